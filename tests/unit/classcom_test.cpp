#include <cstdio>
#include <string>

#include "fixture.h"
#include "scratch_dir.h"

namespace
  {
   /* Hand-made classes: C is a direct subclass of B, B of A; C has two
      handlers. Only the fields the services read are filled. */
   class ClassServicesTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            classA = DEFCLASS();
            classB = DEFCLASS();
            classC = DEFCLASS();
            Precedence(0, classA, { &classA });
            Precedence(1, classB, { &classB, &classA });
            Precedence(2, classC, { &classC, &classB, &classA });

            handlers[0] = HANDLER();
            handlers[1] = HANDLER();
            handlers[0].name = (struct symbolHashNode *) EnvAddSymbol(theEnv, "print");
            handlers[1].name = (struct symbolHashNode *) EnvAddSymbol(theEnv, "init");
            classC.handlers = handlers;
            classC.handlerCount = 2;
           }

         void Precedence(int which, DEFCLASS &cls, std::initializer_list<DEFCLASS *> classes)
           {
            size_t i = 0;
            for (DEFCLASS *c : classes) lists[which][i++] = c;
            cls.allSuperclasses.classCount = (unsigned short) classes.size();
            cls.allSuperclasses.classArray = lists[which];
           }

         DEFCLASS classA, classB, classC;
         DEFCLASS *lists[3][3];
         HANDLER handlers[2];
     };

   TEST_F(ClassServicesTest, SuperclassTestsSkipTheClassItself)
     {
      EXPECT_TRUE(HasSuperclass(&classC, &classA));
      EXPECT_TRUE(HasSuperclass(&classC, &classB));
      EXPECT_FALSE(HasSuperclass(&classC, &classC));
      EXPECT_FALSE(HasSuperclass(&classA, &classC));
      EXPECT_TRUE(EnvSubclassP(theEnv, &classB, &classA));
      EXPECT_FALSE(EnvSubclassP(theEnv, &classA, &classB));
      EXPECT_FALSE(EnvSubclassP(theEnv, &classA, &classA));
     }

   TEST_F(ClassServicesTest, BusyCountHoldsStillWhileAClearRuns)
     {
      IncrementDefclassBusyCount(theEnv, &classA);
      IncrementDefclassBusyCount(theEnv, &classA);
      DecrementDefclassBusyCount(theEnv, &classA);
      EXPECT_EQ(classA.busy, 1u);

      ConstructData(theEnv)->ClearInProgress = TRUE;
      DecrementDefclassBusyCount(theEnv, &classA);
      ConstructData(theEnv)->ClearInProgress = FALSE;
      EXPECT_EQ(classA.busy, 1u);
     }

   TEST_F(ClassServicesTest, HandlersAreWalkedByPosition)
     {
      EXPECT_EQ(EnvGetNextDefmessageHandler(theEnv, &classC, 0), 1u);
      EXPECT_EQ(EnvGetNextDefmessageHandler(theEnv, &classC, 1), 2u);
      EXPECT_EQ(EnvGetNextDefmessageHandler(theEnv, &classC, 2), 0u);
      EXPECT_EQ(EnvGetNextDefmessageHandler(theEnv, &classA, 0), 0u);
      EXPECT_EQ(GetDefmessageHandlerPointer(&classC, 2), &handlers[1]);
      EXPECT_STREQ(EnvGetDefmessageHandlerName(theEnv, &classC, 1), "print");
     }

   TEST_F(ClassServicesTest, NoClassIsFound)
     {
      EXPECT_EQ(EnvFindDefclass(theEnv, "OBJECT"), nullptr);
      EXPECT_EQ(EnvFindDefclass(theEnv, "MAIN::A"), nullptr);
      EXPECT_EQ(LookupDefclassInScope(theEnv, "USER"), nullptr);
      EXPECT_EQ(LookupDefclassByMdlOrScope(theEnv, "MAIN::USER"), nullptr);
      EXPECT_EQ(EnvGetNextDefclass(theEnv, nullptr), nullptr);
      for (int type = FLOAT; type < PRIMITIVE_CLASSES; type++)
        { EXPECT_EQ(DefclassData(theEnv)->ClassOfType[type], nullptr); }
     }

   TEST_F(ClassServicesTest, ClassReferencesInGeneratedCode)
     {
      ScratchDirectory scratch;
      ASSERT_TRUE(scratch.Valid());
      FILE *theFile = std::fopen(scratch.Path("ref.c").c_str(), "w");
      ASSERT_NE(theFile, nullptr);
      classB.header.bsaveID = 7;
      PrintClassReference(theEnv, theFile, nullptr, 1, 5);
      std::fputs(" ", theFile);
      PrintClassReference(theEnv, theFile, &classB, 3, 5);
      std::fclose(theFile);
      EXPECT_EQ(scratch.Read("ref.c"), "NULL &D_3_2[2]");
     }
  }
