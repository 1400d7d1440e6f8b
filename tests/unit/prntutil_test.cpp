/*
 * Checks the texts that the print utilities produce, both as returned strings and as output sent
 * to a router. Most tests print something and then compare capture->Take(), which hands over what
 * was printed since the previous Take, so a check sees just the latest output. Print settings and
 * the halt and error flags are state of the shared environment: a test that turns one on puts it
 * back before going on. The string conversions must leave the captured output empty, which their
 * tests check at the end.
 */
#include "fixture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
  {
   // Adds a builder for value objects to the common environment fixture, so that a test can wrap a
   // bare pointer under whatever type it needs.
   class PrintUtilityTest : public EnvironmentTest
     {
      protected:
         DATA_OBJECT Value(unsigned short type, void *value)
           {
            DATA_OBJECT theValue;
            theValue.supplementalInfo = nullptr;
            theValue.type = type;
            theValue.value = value;
            theValue.begin = 0;
            // An end below begin is an empty range. The range is zero-based and inclusive, so a
            // caller that wraps a multifield has to set end itself: 0 to 2 covers three fields.
            // Atoms do not use the range in these tests.
            theValue.end = -1;
            theValue.next = nullptr;
            return theValue;
           }
     };

   /* A router that keeps each piece printed on "chunks" apart and, when
      asked, halts execution after the first piece. */
   struct PieceRecorder
     {
      // One entry for each call of the print callback, in order, so the sizes show where the text
      // was cut.
      std::vector<std::string> pieces;
      bool haltAfterFirst = false;
     };

   // Claims the one logical name "chunks". Output for other names passes this router by and does
   // not reach the recorder.
   int QueryPieces(void *, const char *logicalName)
     { return std::strcmp(logicalName, "chunks") == 0; }

   // Finds its recorder through the context pointer given when the router was added, so no global
   // is needed. The text is copied into a std::string, which keeps a recorded piece independent of
   // the buffer it came from.
   int PrintPiece(void *theEnv, const char *, const char *str)
     {
      PieceRecorder *recorder = (PieceRecorder *) GetEnvironmentRouterContext(theEnv);
      recorder->pieces.push_back(str);
      // The halt is requested after the piece is stored, so the piece during which execution stops
      // still counts.
      if (recorder->haltAfterFirst) SetHaltExecution(theEnv, TRUE);
      return TRUE;
     }
  }

// A float must stay recognisable as a float when read back, so its text needs a decimal point or
// an exponent.
TEST_F(PrintUtilityTest, FloatToStringAlwaysShowsAFloat)
  {
   struct Case { double number; const char *text; };
   // The rows cover both ways to get there. 2.0 would come out as "2" and gets ".0" added, while
   // 1e+20 already has an exponent and stays as it is. The last two rows sit on either side of the
   // 15 significant digits kept: the number with 17 digits is rounded and takes an exponent, the
   // one with exactly 15 is written in full with ".0".
   const Case cases[] =
     {
      { 2.0, "2.0" },
      { 3.0, "3.0" },
      { 0.1, "0.1" },
      { -2.5, "-2.5" },
      { 1e20, "1e+20" },
      { 1e-5, "1e-05" },
      { 12345678901234567.0, "1.23456789012346e+16" },
      { 123456789012345.0, "123456789012345.0" },
     };

   for (const Case &c : cases)
     {
      EXPECT_STREQ(FloatToString(theEnv, c.number), c.text) << c.text;
      // Printing must give the same text as the conversion, so one expected string serves both.
      PrintFloat(theEnv, STDOUT, c.number);
      EXPECT_EQ(capture->Take(), c.text);
     }
  }

TEST_F(PrintUtilityTest, IntegerTexts)
  {
   EXPECT_STREQ(LongIntegerToString(theEnv, -5), "-5");
   // The smallest 32-bit integer has no positive counterpart of the same width, so a conversion
   // that negates first and then writes digits would go wrong here.
   EXPECT_STREQ(LongIntegerToString(theEnv, VORTE_INTEGER_MIN), "-2147483648");
   PrintLongInteger(theEnv, STDOUT, VORTE_INTEGER_MAX);
   EXPECT_EQ(capture->Take(), "2147483647");
  }

TEST_F(PrintUtilityTest, PrintAtomForms)
  {
   // The symbol's text is nine characters long: say, a space, hi between two quotes, and one
   // backslash at the end. The further backslashes belong to the C++ literal.
   void *quoted = EnvAddSymbol(theEnv, "say \"hi\"\\");

   // Without KeepEscapes the string is merely put between quotes, and the inner quotes and the
   // backslash stay bare. With it, those three characters each get a backslash in front, so the
   // nine characters become 14 with the outer quotes.
   PrintAtom(theEnv, STDOUT, STRING, quoted);
   EXPECT_EQ(capture->Take(), "\"say \"hi\"\\\"");
   PrintUtilityData(theEnv)->KeepEscapes = TRUE;
   PrintAtom(theEnv, STDOUT, STRING, quoted);
   PrintUtilityData(theEnv)->KeepEscapes = FALSE;
   EXPECT_EQ(capture->Take(), "\"say \\\"hi\\\"\\\\\"");

   /* A backspace is a character of the string like any other: a saved
      file must read back the very text. */
   PrintUtilityData(theEnv)->KeepEscapes = TRUE;
   // The literal holds three characters, a, backspace and b, because \b is a single escape in C++.
   PrintAtom(theEnv, STDOUT, STRING, EnvAddSymbol(theEnv, "a\bb"));
   PrintUtilityData(theEnv)->KeepEscapes = FALSE;
   EXPECT_EQ(capture->Take(), "\"a\bb\"");

   // The very same symbol printed as SYMBOL gets neither quotes nor escapes: the type passed in
   // decides the form, not the value.
   PrintAtom(theEnv, STDOUT, SYMBOL, quoted);
   EXPECT_EQ(capture->Take(), "say \"hi\"\\");
   PrintAtom(theEnv, STDOUT, INSTANCE_NAME, EnvAddSymbol(theEnv, "i1"));
   EXPECT_EQ(capture->Take(), "[i1]");
   PrintAtom(theEnv, STDOUT, FLOAT, EnvAddDouble(theEnv, 4.0));
   EXPECT_EQ(capture->Take(), "4.0");
   PrintAtom(theEnv, STDOUT, INTEGER, EnvAddLong(theEnv, -12));
   EXPECT_EQ(capture->Take(), "-12");
   // A symbol is passed as the value, yet nothing may appear, because the type is RVOID.
   PrintAtom(theEnv, STDOUT, RVOID, EnvFalseSymbol(theEnv));
   EXPECT_EQ(capture->Take(), "");

   int target = 0;
   char address[64];
   // How %p writes a pointer depends on the platform, so the expected text is built at run time
   // with the same format instead of being spelled out.
   std::snprintf(address, sizeof(address), "<Pointer-%p>", (void *) &target);
   PrintAtom(theEnv, STDOUT, EXTERNAL_ADDRESS, &target);
   EXPECT_EQ(capture->Take(), address);
   // With this setting the address form is wrapped in quotes, so it reads as a string.
   PrintUtilityData(theEnv)->PrintAddressesAsStrings = TRUE;
   PrintAtom(theEnv, STDOUT, EXTERNAL_ADDRESS, &target);
   PrintUtilityData(theEnv)->PrintAddressesAsStrings = FALSE;
   EXPECT_EQ(capture->Take(), std::string("\"") + address + "\"");
  }

// A count of zero prints nothing at all, one takes the singular word and two the plural.
TEST_F(PrintUtilityTest, PrintTally)
  {
   PrintTally(theEnv, STDOUT, 0, "rule", "rules");
   EXPECT_EQ(capture->Take(), "");
   PrintTally(theEnv, STDOUT, 1, "rule", "rules");
   EXPECT_EQ(capture->Take(), "For a total of 1 rule.\n");
   PrintTally(theEnv, STDOUT, 2, "rule", "rules");
   EXPECT_EQ(capture->Take(), "For a total of 2 rules.\n");
  }

TEST_F(PrintUtilityTest, PrintInChunks)
  {
   PieceRecorder recorder;
   // 1201 characters, with a different letter for each expected piece: two of 500 and a rest of
   // 201. A cut at the wrong place would mix letters in a piece.
   std::string text = std::string(500, 'a') + std::string(500, 'b') + std::string(201, 'c');
   // PrintInChunks needs a buffer it may write to, so the text is copied into a vector. The vector
   // has no terminator of its own, hence the added zero.
   std::vector<char> writable(text.begin(), text.end());
   writable.push_back('\0');

   // The recorder is handed over by address as the context. It is a local, so the router is
   // deleted at the end of the test, before the recorder goes out of scope.
   EnvAddRouterWithContext(theEnv, "pieces", 200, QueryPieces, PrintPiece,
                           nullptr, nullptr, nullptr, &recorder);
   PrintInChunks(theEnv, "chunks", writable.data());
   // A fatal check, because the lines below index three entries.
   ASSERT_EQ(recorder.pieces.size(), 3u);
   EXPECT_EQ(recorder.pieces[0], std::string(500, 'a'));
   EXPECT_EQ(recorder.pieces[1], std::string(500, 'b'));
   EXPECT_EQ(recorder.pieces[2], std::string(201, 'c'));
   // The buffer must read the same after the call as before, here and again after the halted run.
   EXPECT_EQ(std::string(writable.data()), text);

   recorder.pieces.clear();
   recorder.haltAfterFirst = true;
   PrintInChunks(theEnv, "chunks", writable.data());
   // The flag is cleared before the null case, so that an empty result there comes from the null
   // text and not from a halt left over.
   SetHaltExecution(theEnv, FALSE);
   EXPECT_EQ(recorder.pieces.size(), 1u);
   EXPECT_EQ(std::string(writable.data()), text);

   recorder.pieces.clear();
   PrintInChunks(theEnv, "chunks", nullptr);
   EXPECT_TRUE(recorder.pieces.empty());
   EnvDeleteRouter(theEnv, "pieces");
  }

TEST_F(PrintUtilityTest, SystemErrorBanner)
  {
   // The banner joins the module name and the number into the ID, UTILITY and 1 giving UTILITY1.
   // Printing it must not set the evaluation error flag.
   SystemError(theEnv, "UTILITY", 1);
   EXPECT_EQ(capture->Take(),
             "\n[PRNTUTIL3] \n*** VORTE SYSTEM ERROR ***\n"
             "ID = UTILITY1\n"
             "VORTE data structures are in an inconsistent or corrupted state.\n"
             "This error may have occurred from errors in user defined code.\n"
             "**************************\n");
   EXPECT_FALSE(GetEvaluationError(theEnv));
  }

TEST_F(PrintUtilityTest, StandardMessages)
  {
   // The lambdas in the table capture nothing, which lets them convert to plain function pointers.
   // A new row must likewise take what it needs from its argument. The flag setsError stands for
   // two things at once, the evaluation error and the halt.
   struct Case { void (*print)(void *); const char *text; bool setsError; };
   // Rows come in pairs where an argument changes the form. The last argument of PrintErrorID
   // decides whether a newline comes first, and a null name drops the part that would mention it.
   // AlreadyParsedErrorMessage joins its two texts directly, so the caller supplies the space, as
   // in "slot " followed by "x".
   const Case cases[] =
     {
      { [](void *e) { PrintErrorID(e, "XMOD", 12, FALSE); }, "[XMOD12] ", false },
      { [](void *e) { PrintErrorID(e, "XMOD", 12, TRUE); }, "\n[XMOD12] ", false },
      { [](void *e) { PrintWarningID(e, "XMOD", 3, TRUE); }, "\n[XMOD3] WARNING: ", false },
      { [](void *e) { CantFindItemErrorMessage(e, "defrule", "r1"); },
        "[PRNTUTIL1] Unable to find defrule r1.\n", false },
      { [](void *e) { CantFindItemInFunctionErrorMessage(e, "fact", "f-3", "retract"); },
        "[PRNTUTIL1] Unable to find fact f-3 in function retract.\n", false },
      { [](void *e) { SyntaxErrorMessage(e, "defrule"); },
        "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for defrule.\n", true },
      { [](void *e) { SyntaxErrorMessage(e, nullptr); }, "\n[PRNTUTIL2] Syntax Error.\n", true },
      { [](void *e) { CantDeleteItemErrorMessage(e, "defrule", "r1"); },
        "[PRNTUTIL4] Unable to delete defrule r1.\n", false },
      { [](void *e) { AlreadyParsedErrorMessage(e, "salience declaration", nullptr); },
        "\n[PRNTUTIL5] The salience declaration has already been parsed.\n", false },
      { [](void *e) { AlreadyParsedErrorMessage(e, "slot ", "x"); },
        "\n[PRNTUTIL5] The slot x has already been parsed.\n", false },
      { [](void *e) { LocalVariableErrorMessage(e, "a defglobal"); },
        "\n[PRNTUTIL6] Local variables can not be accessed by a defglobal.\n", false },
      { [](void *e) { DivideByZeroErrorMessage(e, "/"); },
        "[PRNTUTIL7] Attempt to divide by zero in / function.\n", false },
      { [](void *e) { SalienceInformationError(e, "defrule", "r1"); },
        "\n[PRNTUTIL8] This error occurred while evaluating the salience for defrule r1.\n", false },
      { [](void *e) { SalienceInformationError(e, "defrule", nullptr); },
        "\n[PRNTUTIL8] This error occurred while evaluating the salience.\n", false },
      { [](void *e) { SalienceRangeError(e, -10000, 10000); },
        "\n[PRNTUTIL9] Salience value out of range -10000 to 10000.\n", false },
      { [](void *e) { SalienceNonIntegerError(e); },
        "\n[PRNTUTIL10] Salience value must be an integer value.\n", false },
      { [](void *e) { SlotExistError(e, "width", "modify"); },
        "[INSFUN3] No such slot width in function modify.\n", true },
     };

   for (const Case &c : cases)
     {
      c.print(theEnv);
      EXPECT_EQ(capture->Take(), c.text);
      // Both flags are compared through != 0, since they are integers and the table holds a bool.
      EXPECT_EQ(GetEvaluationError(theEnv) != 0, c.setsError) << c.text;
      EXPECT_EQ(GetHaltExecution(theEnv) != 0, c.setsError) << c.text;
      // Both flags are cleared after each row. Otherwise a row that sets them would make the
      // following rows, which expect them clear, fail.
      SetEvaluationError(theEnv, FALSE);
      SetHaltExecution(theEnv, FALSE);
     }
  }

TEST_F(PrintUtilityTest, DataObjectToString)
  {
   // Fields of the segment are numbered from 1, while the range in the value object counts from 0.
   // That is why begin 1 and end 1 below pick the second field, b.
   void *segment = EnvCreateMultifield(theEnv, 3);
   SetMFType(segment, 1, SYMBOL);
   SetMFValue(segment, 1, EnvAddSymbol(theEnv, "a"));
   SetMFType(segment, 2, SYMBOL);
   SetMFValue(segment, 2, EnvAddSymbol(theEnv, "b"));
   SetMFType(segment, 3, STRING);
   SetMFValue(segment, 3, EnvAddSymbol(theEnv, "c"));

   DATA_OBJECT multifield = Value(MULTIFIELD, segment);
   multifield.end = 2;
   EXPECT_STREQ(DataObjectToString(theEnv, &multifield), "(a b \"c\")");
   // The same segment seen through a narrower range. The parentheses stay even with one field.
   multifield.begin = 1;
   multifield.end = 1;
   EXPECT_STREQ(DataObjectToString(theEnv, &multifield), "(b)");

   DATA_OBJECT theValue = Value(STRING, EnvAddSymbol(theEnv, "x\"y"));
   // The inner quote is not escaped here, so the result is the bare text between two quotes.
   EXPECT_STREQ(DataObjectToString(theEnv, &theValue), "\"x\"y\"");
   theValue = Value(INSTANCE_NAME, EnvAddSymbol(theEnv, "i1"));
   EXPECT_STREQ(DataObjectToString(theEnv, &theValue), "[i1]");
   theValue = Value(SYMBOL, EnvAddSymbol(theEnv, "sym"));
   EXPECT_STREQ(DataObjectToString(theEnv, &theValue), "sym");
   theValue = Value(FLOAT, EnvAddDouble(theEnv, 2.0));
   EXPECT_STREQ(DataObjectToString(theEnv, &theValue), "2.0");
   theValue = Value(INTEGER, EnvAddLong(theEnv, 42));
   EXPECT_STREQ(DataObjectToString(theEnv, &theValue), "42");
   theValue = Value(RVOID, EnvFalseSymbol(theEnv));
   EXPECT_STREQ(DataObjectToString(theEnv, &theValue), "");
   // A type without a text form here gives "TBD". The value is null and the type alone settles the
   // answer.
   theValue = Value(BITMAP, nullptr);
   EXPECT_STREQ(DataObjectToString(theEnv, &theValue), "TBD");

   int target = 0;
   char address[64];
   std::snprintf(address, sizeof(address), "<Pointer-%p>", (void *) &target);
   theValue = Value(EXTERNAL_ADDRESS, &target);
   EXPECT_STREQ(DataObjectToString(theEnv, &theValue), address);
   EXPECT_EQ(capture->Take(), "");
  }

/* Instance addresses have fixed forms here, whatever the print settings:
   the dummy instance, a deleted instance under its plain name, a live one
   under its name qualified by its class's module where that is not the
   current one. */
TEST_F(PrintUtilityTest, DataObjectToStringOfInstanceAddresses)
  {
   // The class and the instances are built by hand, with just the links the conversion follows:
   // instance to class, class to module header, header to the module MAIN.
   struct defmoduleItemHeader classModule = { EnvFindDefmodule(theEnv, "MAIN"), nullptr, nullptr };
   DEFCLASS cls = DEFCLASS();
   cls.header.whichModule = &classModule;
   INSTANCE_TYPE live = INSTANCE_TYPE();
   live.name = (struct symbolHashNode *) EnvAddSymbol(theEnv, "i1");
   // Counts the test's own hold on the name, as the hand-built instances outlive the Run call
   // below. The last line gives it back.
   IncrementSymbolCount(live.name);
   live.cls = &cls;
   // Copied once name and class are set, so the two instances differ in the garbage flag alone.
   INSTANCE_TYPE deleted = live;
   deleted.garbage = 1;

   DATA_OBJECT dummyValue = Value(INSTANCE_ADDRESS, &InstanceData(theEnv)->DummyInstance);
   DATA_OBJECT liveValue = Value(INSTANCE_ADDRESS, &live);
   DATA_OBJECT deletedValue = Value(INSTANCE_ADDRESS, &deleted);

   PrintUtilityData(theEnv)->PrintAddressesAsStrings = TRUE;
   PrintUtilityData(theEnv)->PrintInstanceAddressesAsNames = TRUE;
   EXPECT_STREQ(DataObjectToString(theEnv, &dummyValue), "<Dummy Instance>");
   EXPECT_STREQ(DataObjectToString(theEnv, &liveValue), "<Instance-i1>");
   EXPECT_STREQ(DataObjectToString(theEnv, &deletedValue), "<Stale Instance-i1>");
   PrintUtilityData(theEnv)->PrintAddressesAsStrings = FALSE;
   PrintUtilityData(theEnv)->PrintInstanceAddressesAsNames = FALSE;

   // The new module becomes the current one, so MAIN no longer is and now has to appear in front
   // of the live name.
   EXPECT_EQ(Run("(defmodule OTHER)"), "");
   EXPECT_STREQ(DataObjectToString(theEnv, &liveValue), "<Instance-MAIN::i1>");
   EXPECT_STREQ(DataObjectToString(theEnv, &deletedValue), "<Stale Instance-i1>");

   /* The form is collected whole, however long the name. */
   std::string longName(700, 'n');
   // The prefix "<Instance-MAIN::" has 16 characters, so the whole text is 717 long with the
   // closing bracket.
   live.name = (struct symbolHashNode *) EnvAddSymbol(theEnv, longName.c_str());
   EXPECT_EQ(std::string(DataObjectToString(theEnv, &liveValue)), "<Instance-MAIN::" + longName + ">");
   // The counted name goes back in first, so that the decrement below meets the symbol that was
   // incremented and not the long one.
   live.name = deleted.name;
   EXPECT_EQ(capture->Take(), "");
   DecrementSymbolCount(theEnv, live.name);
  }

namespace
  {
   /* A fact long form as the fact entity record writes it: quoted when
      addresses print as strings. */
   void PrintFactLongForm(void *theEnv, const char *logicalName, void *)
     {
      // Read once, so that the opening and the closing quote agree. The quotes also reveal whether
      // the caller had the setting on when it called.
      intBool quoted = PrintUtilityData(theEnv)->PrintAddressesAsStrings;
      if (quoted) EnvPrintRouter(theEnv, logicalName, "\"");
      EnvPrintRouter(theEnv, logicalName, "<Fact-3>");
      if (quoted) EnvPrintRouter(theEnv, logicalName, "\"");
     }
  }

/* A fact address takes the fact entity record's long form, unquoted; with
   no such record the type is unknown. */
TEST_F(PrintUtilityTest, DataObjectToStringOfFactAddresses)
  {
   // The address is enough: PrintFactLongForm never looks at the value.
   int fact = 0;
   DATA_OBJECT factValue = Value(FACT_ADDRESS, &fact);
   // Points into the environment's own table of type records. The test swaps the entry and has to
   // put the installed one back, since factRecord is a local that ends with the test.
   struct entityRecord **slot = &EvaluationData(theEnv)->PrimitiveTable[FACT_ADDRESS];
   struct entityRecord *installed = *slot;

   *slot = nullptr;
   EXPECT_STREQ(DataObjectToString(theEnv, &factValue), "TBD");

   struct entityRecord factRecord = entityRecord();
   factRecord.name = "FACT_ADDRESS";
   factRecord.type = FACT_ADDRESS;
   factRecord.longPrintFunction = PrintFactLongForm;
   *slot = &factRecord;
   // Switched on to show that the conversion ignores it. The text can come out unquoted only if
   // the setting is off while PrintFactLongForm runs, and it must be on again afterwards, which
   // the variable restored records.
   PrintUtilityData(theEnv)->PrintAddressesAsStrings = TRUE;
   const char *text = DataObjectToString(theEnv, &factValue);
   intBool restored = PrintUtilityData(theEnv)->PrintAddressesAsStrings;
   // The results are held in variables, so the setting and the table entry are back in place
   // before the checks run.
   PrintUtilityData(theEnv)->PrintAddressesAsStrings = FALSE;
   *slot = installed;

   EXPECT_STREQ(text, "<Fact-3>");
   EXPECT_TRUE(restored);
   EXPECT_EQ(capture->Take(), "");
  }
