/*
 * Tests routers that read from or write to memory instead of a file or terminal. A test opens a
 * source or destination under a name, drives it through the general router calls, and closes it by
 * that name. Destinations are checked for what reaches the buffer, sources for the characters and
 * the end mark -1 they return. The caller's buffer has to stay alive until the router is closed or
 * the environment is torn down.
 */
#include <cstring>
#include <string>

#include "fixture.h"

namespace
  {
   class StringRouterTest : public EnvironmentTest
     {
      protected:
         std::string ReadAll(const char *name)
           {
            std::string text;
            // ch is an int so that the byte 0xff stays distinct from the end mark -1; it is
            // narrowed to char after that test.
            for (int ch; (ch = EnvGetcRouter(theEnv, name)) != -1; ) text += (char) ch;
            return text;
           }
     };

   TEST_F(StringRouterTest, DestinationKeepsWhatFitsAndDropsTheRest)
     {
      char buffer[10];
      // Filling the buffer first shows that opening the destination itself writes the terminator.
      std::memset(buffer, 'z', sizeof(buffer));
      ASSERT_TRUE(OpenStringDestination(theEnv, "dest", buffer, sizeof(buffer)));
      EXPECT_STREQ(buffer, "");

      EXPECT_EQ(EnvPrintRouter(theEnv, "dest", "abcdef"), 1);
      EXPECT_STREQ(buffer, "abcdef");
      EXPECT_EQ(EnvPrintRouter(theEnv, "dest", "ghijkl"), 1);
      // Ten bytes hold nine characters and the terminator. Six are in use, so "ghi" still fits and
      // "jkl" is dropped, yet the print returns 1 as if all had been taken.
      EXPECT_STREQ(buffer, "abcdefghi");
      EXPECT_EQ(EnvPrintRouter(theEnv, "dest", "m"), 1);
      EXPECT_STREQ(buffer, "abcdefghi");

      // A destination cannot be read: it answers with the end mark, and pushing a character back
      // returns 0.
      EXPECT_EQ(EnvGetcRouter(theEnv, "dest"), -1);
      EXPECT_EQ(EnvUngetcRouter(theEnv, 'a', "dest"), 0);
      EXPECT_TRUE(CloseStringDestination(theEnv, "dest"));
      EXPECT_EQ(capture->Take(), "");
     }

   /* The last byte is the terminator's: a buffer of one byte holds the
      empty text, a buffer of none (or no buffer) is never written. */
   TEST_F(StringRouterTest, TinyDestinationsNeverOverrun)
     {
      char buffer[4] = { 'z', 'z', 'z', 'z' };

      // The buffer is real but its stated size is 0, so the z's would reveal even a lone
      // terminator.
      ASSERT_TRUE(OpenStringDestination(theEnv, "none", buffer, 0));
      EnvPrintRouter(theEnv, "none", "abc");
      EnvPrintRouter(theEnv, "none", "def");
      EXPECT_EQ(std::string(buffer, 4), "zzzz");
      CloseStringDestination(theEnv, "none");

      ASSERT_TRUE(OpenStringDestination(theEnv, "no-buffer", nullptr, 8));
      EXPECT_EQ(EnvPrintRouter(theEnv, "no-buffer", "abc"), 1);
      CloseStringDestination(theEnv, "no-buffer");

      ASSERT_TRUE(OpenStringDestination(theEnv, "one", buffer, 1));
      EXPECT_EQ(buffer[0], '\0');
      EnvPrintRouter(theEnv, "one", "abc");
      // The length is given because the expected text starts with a zero byte, at which a plain C
      // string would end.
      EXPECT_EQ(std::string(buffer, 4), std::string("\0zzz", 4));
      CloseStringDestination(theEnv, "one");
     }

   // The position moves on even when a read returns -1. After "ab" and one read past the end it is
   // 3; an unget and a read take it to 2 and back to 3, and two ungets then leave it at 1, where
   // 'b' is read again.
   TEST_F(StringRouterTest, ReadingPastTheEndCountsEveryRead)
     {
      ASSERT_TRUE(OpenStringSource(theEnv, "src", "ab", 0));
      EXPECT_EQ(EnvGetcRouter(theEnv, "src"), 'a');
      EXPECT_EQ(EnvGetcRouter(theEnv, "src"), 'b');
      EXPECT_EQ(EnvGetcRouter(theEnv, "src"), -1);
      EXPECT_EQ(EnvUngetcRouter(theEnv, -1, "src"), 1);
      EXPECT_EQ(EnvGetcRouter(theEnv, "src"), -1);
      EXPECT_EQ(EnvUngetcRouter(theEnv, -1, "src"), 1);
      EXPECT_EQ(EnvUngetcRouter(theEnv, 'b', "src"), 1);
      EXPECT_EQ(EnvGetcRouter(theEnv, "src"), 'b');
      EXPECT_EQ(EnvGetcRouter(theEnv, "src"), -1);
      EXPECT_EQ(EnvGetcRouter(theEnv, "src"), -1);
      EXPECT_TRUE(CloseStringSource(theEnv, "src"));
     }

   TEST_F(StringRouterTest, UngetAtTheStartStaysThere)
     {
      ASSERT_TRUE(OpenStringSource(theEnv, "src", "q", 0));
      // The unget reports success, but the position stays at 0 and the 'x' is not stored.
      EXPECT_EQ(EnvUngetcRouter(theEnv, 'x', "src"), 1);
      EXPECT_EQ(ReadAll("src"), "q");
      CloseStringSource(theEnv, "src");
     }

   TEST_F(StringRouterTest, SourcesStartWhereTheyAreToldAndStopAtTheirLength)
     {
      struct
        {
         const char *text;
         size_t start;
         // A negative length opens the source as a terminated string. Otherwise it counts from the
         // beginning of the text, not from start: start 1 and length 3 on "abcdef" read offsets 1
         // and 2, "bc".
         long length;
         std::string expected;
        }
      cases[] =
        {
         { "hello", 3, -1, "lo" },
         { "hello", 9, -1, "" },
         { nullptr, 5, -1, "" },
         { "abcdef", 1, 3, "bc" },
         { nullptr, 2, 4, "" },
         { "\xe9\x01", 0, -1, "\xe9\x01" },
        };

      for (const auto &c : cases)
        {
         int opened = (c.length < 0) ? OpenStringSource(theEnv, "src", c.text, c.start)
                                     : OpenTextSource(theEnv, "src", c.text, c.start, (size_t) c.length);
         ASSERT_TRUE(opened);
         // A null text is replaced in the failure message, since a null character pointer must not
         // be streamed.
         EXPECT_EQ(ReadAll("src"), c.expected) << (c.text ? c.text : "(none)");
         CloseStringSource(theEnv, "src");
        }
     }

   TEST_F(StringRouterTest, HighBytesAreReadAsUnsignedCharacters)
     {
      ASSERT_TRUE(OpenStringSource(theEnv, "src", "\xff", 0));
      // Read as a signed char this byte would become -1 and look like the end of the text.
      EXPECT_EQ(EnvGetcRouter(theEnv, "src"), 0xff);
      CloseStringSource(theEnv, "src");
     }

   TEST_F(StringRouterTest, SourceIgnoresPrints)
     {
      ASSERT_TRUE(OpenStringSource(theEnv, "src", "ab", 0));
      EXPECT_EQ(EnvPrintRouter(theEnv, "src", "xyz"), 1);
      EXPECT_EQ(ReadAll("src"), "ab");
      CloseStringSource(theEnv, "src");
     }

   TEST_F(StringRouterTest, NamesAreUniqueAcrossSourcesAndDestinations)
     {
      char buffer[8];
      ASSERT_TRUE(OpenStringSource(theEnv, "taken", "abc", 0));
      // Sources and destinations share one set of names, so a taken name is refused whichever kind
      // is opened next, and closing frees it.
      EXPECT_FALSE(OpenStringSource(theEnv, "taken", "def", 0));
      EXPECT_FALSE(OpenTextSource(theEnv, "taken", "def", 0, 3));
      EXPECT_FALSE(OpenStringDestination(theEnv, "taken", buffer, sizeof(buffer)));
      EXPECT_TRUE(QueryRouters(theEnv, "taken"));

      EXPECT_TRUE(CloseStringSource(theEnv, "taken"));
      EXPECT_FALSE(CloseStringSource(theEnv, "taken"));
      EXPECT_FALSE(CloseStringDestination(theEnv, "taken"));
      EXPECT_FALSE(QueryRouters(theEnv, "taken"));
     }

   TEST_F(StringRouterTest, ClosingOneRouterKeepsTheOthers)
     {
      ASSERT_TRUE(OpenStringSource(theEnv, "first", "1", 0));
      ASSERT_TRUE(OpenStringSource(theEnv, "second", "2", 0));
      ASSERT_TRUE(OpenStringSource(theEnv, "third", "3", 0));
      // The middle one of three is closed, so the list has to be joined up again with a neighbour
      // on either side.
      EXPECT_TRUE(CloseStringSource(theEnv, "second"));
      EXPECT_EQ(ReadAll("first"), "1");
      EXPECT_EQ(ReadAll("third"), "3");
      EXPECT_FALSE(QueryRouters(theEnv, "second"));
      CloseStringSource(theEnv, "first");
      CloseStringSource(theEnv, "third");
     }

   /* Routers left open are returned at tear-down; their texts are the
      callers' and stay untouched. */
   TEST_F(StringRouterTest, TearDownReturnsOpenRouters)
     {
      // The buffer is static because the destination is still open when the test body returns; a
      // local one would be gone before tear-down.
      static char buffer[4];
      ASSERT_TRUE(OpenStringSource(theEnv, "left-source", "abc", 0));
      ASSERT_TRUE(OpenStringDestination(theEnv, "left-destination", buffer, sizeof(buffer)));
     }
  }
