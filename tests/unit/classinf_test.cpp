#include <string>

#include "fixture.h"

namespace
  {
   /* A class whose slots x (single-field) and y (multifield) can be made to
      lack constraint information, as slots of a binary image saved without
      constraints do. */
   class SlotInformationTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            Run("(defclass A (is-a USER) (slot x (type SYMBOL)) (multislot y (type SYMBOL)))");
            cls = (DEFCLASS *) EnvFindDefclass(theEnv, "A");
            ASSERT_NE(cls, nullptr);
            ASSERT_EQ(cls->instanceSlotCount, 2u);
           }

         void TearDown() override
           {
            for (unsigned i = 0; i < 2; i++)
              { if (saved[i] != nullptr) cls->instanceTemplate[i]->constraint = saved[i]; }
            EnvironmentTest::TearDown();
           }

         void DropConstraints()
           {
            for (unsigned i = 0; i < 2; i++)
              {
               saved[i] = cls->instanceTemplate[i]->constraint;
               cls->instanceTemplate[i]->constraint = nullptr;
              }
           }

         /* The printed form of a value. */
         std::string Text(DATA_OBJECT *value)
           {
            PrintDataObject(theEnv, STDOUT, value);
            return capture->Take();
           }

         DEFCLASS *cls = nullptr;
         CONSTRAINT_RECORD *saved[2] = { nullptr, nullptr };
     };

   /* Without constraint information every type but multifield is allowed,
      so the range is the whole line, as describe-class shows it. */
   TEST_F(SlotInformationTest, ASlotWithoutConstraintsAllowsEveryTypeAndEveryNumber)
     {
      DATA_OBJECT result;
      EnvSlotRange(theEnv, cls, "x", &result);
      EXPECT_EQ(Text(&result), "FALSE");

      DropConstraints();
      EnvSlotTypes(theEnv, cls, "x", &result);
      EXPECT_EQ(Text(&result), "(FLOAT INTEGER SYMBOL STRING EXTERNAL-ADDRESS FACT-ADDRESS "
                               "INSTANCE-ADDRESS INSTANCE-NAME)");
      EnvSlotRange(theEnv, cls, "x", &result);
      EXPECT_EQ(Text(&result), "(-oo +oo)");
      EnvSlotCardinality(theEnv, cls, "y", &result);
      EXPECT_EQ(Text(&result), "(0 +oo)");
      EnvSlotCardinality(theEnv, cls, "x", &result);
      EXPECT_EQ(Text(&result), "()");
      EnvSlotAllowedValues(theEnv, cls, "x", &result);
      EXPECT_EQ(Text(&result), "FALSE");
      EnvSlotAllowedClasses(theEnv, cls, "y", &result);
      EXPECT_EQ(Text(&result), "FALSE");

      EnvDescribeClass(theEnv, STDOUT, cls);
      std::string report = capture->Take();
      EXPECT_NE(report.find("\nx     :  +   +   +   +   +   +   +   +  RNG:[-oo..+oo]\n"),
                std::string::npos) << report;
      EXPECT_NE(report.find("\ny     :  +   +   +   +   +   +   +   +  RNG:[-oo..+oo] CRD:[0..+oo]\n"),
                std::string::npos) << report;
     }

   /* The host operations take slot names as texts and print nothing; a text
      that is no symbol yet names no slot and makes no symbol. */
   TEST_F(SlotInformationTest, HostOperationsOnUnknownSlotNames)
     {
      EXPECT_TRUE(EnvSlotExistP(theEnv, cls, "x", FALSE));
      EXPECT_FALSE(EnvSlotExistP(theEnv, cls, "never-a-symbol-before", TRUE));
      EXPECT_EQ(FindSymbolHN(theEnv, "never-a-symbol-before"), nullptr);
      EXPECT_FALSE(EnvSlotWritableP(theEnv, cls, "never-a-symbol-before"));
      EXPECT_FALSE(EnvSlotPublicP(theEnv, cls, "x"));

      DATA_OBJECT result;
      EXPECT_FALSE(EnvSlotDefaultValue(theEnv, cls, "never-a-symbol-before", &result));
      EXPECT_EQ(Text(&result), "FALSE");
      EXPECT_EQ(capture->Take(), "");

      SetEvaluationError(theEnv, FALSE);
      EnvSlotFacets(theEnv, cls, "never-a-symbol-before", &result);
      EXPECT_EQ(Text(&result), "()");
      EXPECT_TRUE(GetEvaluationError(theEnv));
      EnvSlotFacets(theEnv, cls, "A", &result);
      EXPECT_EQ(capture->Take(), "[INSFUN3] No such slot A in function slot-facets.\n");
     }
  }
