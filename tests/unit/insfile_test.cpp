#include <cstdint>
#include <random>
#include <string>

#include "fixture.h"
#include "scratch_dir.h"

namespace
  {
   /* Instances whose slots hold every kind of value a binary instance file
      carries, saved to a real file. */
   class BinaryInstanceFileTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            ASSERT_TRUE(scratch.Valid());
            Run("(set-dynamic-constraint-checking TRUE)");
            Run("(defclass ITEM (is-a USER) (slot label) (slot weight (type FLOAT))"
                " (slot count (type INTEGER)) (multislot tags) (slot next))");
            Run("(defclass BIN (is-a ITEM) (multislot contents) (slot owner (default \"nobody\")))");
            Run("(defclass EMPTY (is-a USER))");
            Run("(make-instance i1 of ITEM (label \"a \\\"quoted\\\" \\\\ label\") (weight 2.5)"
                " (count 7) (tags red green 3 4.5 \"s\") (next [i2]))");
            Run("(make-instance i2 of ITEM (label nil) (count -12) (tags))");
            Run("(make-instance b1 of BIN (contents [i1] [i2] x) (weight 0.125))");
            Run("(make-instance e1 of EMPTY)");
            Run("(send [i2] put-next (instance-address [b1]))");
            path = scratch.Path("items.bin");
            std::string saved = Run(("(bsave-instances \"" + path + "\")").c_str());
            ASSERT_EQ(saved, "4\n");
            original = scratch.Read("items.bin");
            ASSERT_GT(original.size(), 100u);
            ListInstances();
            listing = capture->Take();
           }

         /* Prints every instance with all its slots, so that whatever a
            load made is read whole. */
         void ListInstances()
           {
            for (void *ins = EnvGetNextInstance(theEnv, nullptr); ins != nullptr;
                 ins = EnvGetNextInstance(theEnv, ins))
              {
               DATA_OBJECT result;
               DATA_OBJECT receiver;
               SetResult(&receiver, INSTANCE_ADDRESS, ins);
               EnvSend(theEnv, &receiver, "print", "", &result);
              }
           }

         /* Loads the bytes as a binary instance file into an environment
            without instances; answers what the load answered. */
         long LoadBytes(const std::string &bytes)
           {
            EnvDeleteInstance(theEnv, nullptr);
            PeriodicCleanup(theEnv, TRUE, FALSE);
            scratch.Write("fuzz.bin", bytes);
            SetEvaluationError(theEnv, FALSE);
            SetHaltExecution(theEnv, FALSE);
            long loaded = EnvBinaryLoadInstances(theEnv, scratch.Path("fuzz.bin").c_str());
            SetEvaluationError(theEnv, FALSE);
            SetHaltExecution(theEnv, FALSE);
            ListInstances();
            PeriodicCleanup(theEnv, TRUE, FALSE);
            capture->Take();
            return loaded;
           }

         ScratchDirectory scratch;
         std::string path;
         std::string original;
         std::string listing;
     };

   std::uint32_t Unsigned32At(const std::string &bytes, size_t offset)
     {
      std::uint32_t value = 0;
      for (size_t i = 4; i > 0; i--) value = (value << 8) | (unsigned char) bytes[offset + i - 1];
      return value;
     }

   /* The file of the initial instance alone, byte by byte: header, two
      texts, no numbers or bit maps, the declared size 24, one record of 12
      bytes without a total value count. */
   TEST_F(EnvironmentTest, TheInitialInstanceAloneMakesTheSmallestFile)
     {
      ScratchDirectory scratch;
      ASSERT_TRUE(scratch.Valid());
      Run("(reset)");
      std::string file = scratch.Path("initial.bin");
      EXPECT_EQ(Run(("(bsave-instances \"" + file + "\")").c_str()), "1\n");
      std::string bytes = scratch.Read("initial.bin");
      ASSERT_EQ(bytes.size(), 89u);
      EXPECT_EQ(bytes.substr(0, 15), std::string("\005\006\007VORTE\0V6.00\0", 15));
      EXPECT_EQ(Unsigned32At(bytes, 15), 2u);
      EXPECT_EQ(Unsigned32At(bytes, 19), 30u);
      std::string first(bytes.c_str() + 23);
      std::string second(bytes.c_str() + 23 + first.size() + 1);
      EXPECT_TRUE(((first == "initial-object") && (second == "INITIAL-OBJECT")) ||
                  ((first == "INITIAL-OBJECT") && (second == "initial-object")));
      for (size_t offset = 53; offset < 69; offset += 4) EXPECT_EQ(Unsigned32At(bytes, offset), 0u);
      EXPECT_EQ(Unsigned32At(bytes, 69), 24u);
      EXPECT_EQ(Unsigned32At(bytes, 73), 1u);
      std::uint32_t nameIndex = (first == "initial-object") ? 0 : 1;
      EXPECT_EQ(Unsigned32At(bytes, 77), nameIndex);
      EXPECT_EQ(Unsigned32At(bytes, 81), 1 - nameIndex);
      EXPECT_EQ(Unsigned32At(bytes, 85), 0u);
     }

   /* An instance address comes back as the instance's name. */
   TEST_F(BinaryInstanceFileTest, TheSavedFileLoadsBackTheSameInstances)
     {
      EXPECT_EQ(LoadBytes(original), 4);
      ListInstances();
      std::string expected = listing;
      size_t address = expected.find("<Instance-b1>");
      ASSERT_NE(address, std::string::npos);
      expected.replace(address, 13, "[b1]");
      EXPECT_EQ(capture->Take(), expected);
     }

   /* Every prefix of the file loads at most the instances recorded whole
      before its end, never more as the prefix grows shorter; only the whole
      file loads them all. */
   TEST_F(BinaryInstanceFileTest, EveryCutOffFileLoadsOnlyTheInstancesBeforeTheCut)
     {
      long previous = -1;
      for (size_t length = 0; length <= original.size(); length++)
        {
         long loaded = LoadBytes(original.substr(0, length));
         EXPECT_GE(loaded, previous) << "cut at " << length;
         if (length < original.size()) { EXPECT_LT(loaded, 4) << "cut at " << length; }
         previous = loaded;
        }
      EXPECT_EQ(previous, 4);
     }

   /* Random bytes changed anywhere in the file: the load reports what it
      could make and everything it made is sound to use. */
   TEST_F(BinaryInstanceFileTest, FlippedBytesNeverBreakTheLoad)
     {
      std::mt19937 generator(20061119);
      std::uniform_int_distribution<size_t> position(0, original.size() - 1);
      std::uniform_int_distribution<int> byte(0, 255);
      std::uniform_int_distribution<int> flips(1, 4);
      int partlyLoaded = 0;
      for (int trial = 0; trial < 3000; trial++)
        {
         std::string damaged = original;
         for (int n = flips(generator); n > 0; n--)
           { damaged[position(generator)] = (char) byte(generator); }
         if ((trial % 3) == 0) damaged.resize(position(generator));
         long loaded = LoadBytes(damaged);
         EXPECT_GE(loaded, -1) << "trial " << trial;
         EXPECT_LE(loaded, 4) << "trial " << trial;
         if (loaded > 0) partlyLoaded++;
        }
      /* The damage reached the instance records, not only the header. */
      EXPECT_GT(partlyLoaded, 300);
     }
  }

namespace
  {
   /* Texts are read as files are; a limit cuts the text at that position. */
   TEST_F(EnvironmentTest, InstancesRestoredAndLoadedFromTexts)
     {
      Run("(defclass CRATE (is-a USER) (slot size (default 1)))");
      Run("(defmessage-handler CRATE init after () (printout t \"init \" (instance-name ?self) crlf))");
      const char *text = "([a] of CRATE (size 2)) ([b] of CRATE)";
      EXPECT_EQ(EnvRestoreInstancesFromString(theEnv, text, -1), 2);
      EXPECT_EQ(capture->Take(), "");
      EXPECT_EQ(EnvLoadInstancesFromString(theEnv, text, 24), 1);
      EXPECT_EQ(capture->Take(), "init [a]\n");
      EXPECT_EQ(Run("(send [a] get-size)"), "2\n");
     }
  }
