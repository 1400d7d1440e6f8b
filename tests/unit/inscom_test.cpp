/*
 * Checks how instance values that cannot be written as constants are classified, printed, counted
 * and reported. The fixture registers small helper functions as commands, so a command run as text
 * can hand a dummy instance address, a null external address or a void value to the class command.
 * Other tests skip the command line and call the services on the dummy instance directly. Printed
 * text is compared after being taken from the capture, so each check must take its own output
 * before the next one prints.
 */
#include <string>

#include "fixture.h"

namespace
  {
   /* Functions that hand over values which no typed constant can be. */
   void *DummyInstanceFunction(void *theEnv)
     { return &InstanceData(theEnv)->DummyInstance; }

   // A null pointer is enough here: the class command answers EXTERNAL-ADDRESS from the value's
   // type, whatever the address is.
   void *NoAddressFunction(void *)
     { return nullptr; }

   // Registered with return code 'u', so it fills in the result itself instead of returning a
   // value. The type RVOID has no system class, which leads to the INSCOM1 message.
   void VoidValueFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     {
      SetpType(result, RVOID);
      SetpValue(result, EnvFalseSymbol(theEnv));
     }

   class InstanceServicesTest : public EnvironmentTest
     {
      protected:
         // The base set-up must come first, since the definitions below go into its environment.
         // The return code must fit the C signature: 'x' and 'a' functions return a pointer, while
         // 'u' functions write into a result argument.
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            EnvDefineFunction2(theEnv, "t-class", 'u', PTIEF ClassCommand, "ClassCommand", "11u");
            EnvDefineFunction2(theEnv, "t-dummy", 'x', PTIEF DummyInstanceFunction,
                               "DummyInstanceFunction", "00");
            EnvDefineFunction2(theEnv, "t-address", 'a', PTIEF NoAddressFunction,
                               "NoAddressFunction", "00");
            EnvDefineFunction2(theEnv, "t-void", 'u', PTIEF VoidValueFunction,
                               "VoidValueFunction", "00");
           }

         struct instance *Dummy() { return &InstanceData(theEnv)->DummyInstance; }
     };

   TEST_F(InstanceServicesTest, ClassOfAValueNamesItsSystemClass)
     {
      struct
        {
         const char *command;
         std::string printed;
        }
      // The last three cases fail in different ways: a name without an instance, an address of a
      // deleted instance, and a type without a class. Each prints its message and then FALSE, the
      // value the command still returns.
      cases[] =
        {
         { "(t-class 1.5)", "FLOAT\n" },
         { "(t-class 7)", "INTEGER\n" },
         { "(t-class abc)", "SYMBOL\n" },
         { "(t-class \"abc\")", "STRING\n" },
         { "(t-class (t-address))", "EXTERNAL-ADDRESS\n" },
         { "(t-class [abc])", "[INSFUN2] No such instance abc in function t-class.\nFALSE\n" },
         { "(t-class (t-dummy))", "[INSFUN4] Invalid instance-address in function t-class.\nFALSE\n" },
         { "(t-class (t-void))", "[INSCOM1] Undefined type in function t-class.\nFALSE\n" },
        };

      for (const auto &c : cases)
        { EXPECT_EQ(Run(c.command), c.printed) << c.command; }
     }

   TEST_F(InstanceServicesTest, ClassOfAMultifieldIsMultifield)
     {
      EXPECT_EQ(Run("(t-class (create$ a b))"), "MULTIFIELD\n");
     }

   TEST_F(InstanceServicesTest, DummyInstanceIsADeletedInstanceAddress)
     {
      // The garbage flag makes the dummy count as deleted, so its class is null although its name
      // can still be read.
      EXPECT_TRUE(Dummy()->garbage);
      EXPECT_EQ(Dummy()->header.theInfo, &InstanceData(theEnv)->InstanceEntityRecord);
      EXPECT_EQ(EvaluationData(theEnv)->PrimitiveTable[INSTANCE_ADDRESS],
                &InstanceData(theEnv)->InstanceEntityRecord.base);
      EXPECT_STREQ(ValueToString(GetFullInstanceName(theEnv, Dummy())), "Dummy Instance");
      EXPECT_EQ(EnvGetInstanceClass(theEnv, Dummy()), nullptr);
     }

   TEST_F(InstanceServicesTest, DummyInstancePrintsByTheSettings)
     {
      struct
        {
         intBool asStrings;
         intBool asNames;
         std::string printed;
        }
      cases[] =
        {
         { FALSE, FALSE, "<Dummy Instance>" },
         { TRUE, FALSE, "\"<Dummy Instance>\"" },
         { FALSE, TRUE, "\"<Dummy Instance>\"" },
        };

      for (const auto &c : cases)
        {
         // Either setting puts the address form in quotes. Even with the names setting on, the
         // dummy prints as an address and not as [Dummy Instance].
         PrintUtilityData(theEnv)->PrintAddressesAsStrings = c.asStrings;
         PrintUtilityData(theEnv)->PrintInstanceAddressesAsNames = c.asNames;
         PrintAtom(theEnv, STDOUT, INSTANCE_ADDRESS, Dummy());
         EXPECT_EQ(capture->Take(), c.printed);
        }
      // Put back before the next print, which is to run with both settings off.
      PrintUtilityData(theEnv)->PrintAddressesAsStrings = FALSE;
      PrintUtilityData(theEnv)->PrintInstanceAddressesAsNames = FALSE;

      PrintInstanceName(theEnv, STDOUT, Dummy());
      EXPECT_EQ(capture->Take(), "<stale instance [Dummy Instance]>");
     }

   TEST_F(InstanceServicesTest, InstalledAddressCountsItsReferences)
     {
      // Compared with the count found at the start, so the test holds whatever references the
      // dummy already has.
      unsigned before = Dummy()->busy;
      AtomInstall(theEnv, INSTANCE_ADDRESS, Dummy());
      EXPECT_EQ(Dummy()->busy, before + 1);
      AtomDeinstall(theEnv, INSTANCE_ADDRESS, Dummy());
      EXPECT_EQ(Dummy()->busy, before);
     }

   TEST_F(InstanceServicesTest, NoInstanceExists)
     {
      // Adding the symbol first shows that a symbol which exists but names no instance is answered
      // with null.
      EXPECT_EQ(FindInstanceBySymbol(theEnv, (struct symbolHashNode *) EnvAddSymbol(theEnv, "abc")),
                nullptr);
      EXPECT_EQ(GetGlobalNumberOfInstances(theEnv), 0u);
      EXPECT_TRUE(InstancesPurge(theEnv));
     }

   TEST_F(InstanceServicesTest, StaleAddressMessageNamesTheArgument)
     {
      StaleInstanceAddress(theEnv, "send", 2);
      EXPECT_EQ(capture->Take(), "[INSFUN4] Invalid instance-address in function send, argument #2.\n");
      // The stale address message only prints and leaves the error flag alone, while
      // NoInstanceError also raises it. That is why the flags are cleared at the end.
      EXPECT_FALSE(GetEvaluationError(theEnv));
      NoInstanceError(theEnv, "x", "send");
      EXPECT_EQ(capture->Take(), "[INSFUN2] No such instance x in function send.\n");
      EXPECT_TRUE(GetEvaluationError(theEnv));
      SetEvaluationError(theEnv, FALSE);
      SetHaltExecution(theEnv, FALSE);
     }
  }
