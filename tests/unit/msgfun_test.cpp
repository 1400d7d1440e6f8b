/*
 * Checks how a class stores its message-handlers and how lookup, deletion and sending work on that
 * store. The handlers lie in order of definition, and a separate order map lists their indexes
 * sorted by the hash bucket of the name, with handlers of one name side by side. Tests define
 * classes and handlers as text, fetch the class, and then call the functions directly. Internal
 * lookups count from 0 and give -1 for no match, while the host functions number handlers from 1
 * and give 0. Run returns the output of a command; after a direct call the test takes it from
 * capture.
 */
#include <map>
#include <string>
#include <vector>

#include "fixture.h"

namespace
  {
   class HandlerTableTest : public EnvironmentTest
     {
      protected:
         // The pointer is good only while the class exists, so it has to be fetched again after a
         // clear.
         DEFCLASS *Class(const char *name)
           { return LookupDefclassInScope(theEnv, name); }

         // Handlers hold their names as symbol nodes, and equal text gives the same node. The node
         // is not installed here, so it is used at once and not kept across commands.
         struct symbolHashNode *Symbol(const char *name)
           { return (struct symbolHashNode *) EnvAddSymbol(theEnv, name); }

         /* Two handler names whose symbols share a hash bucket. */
         void FindCollidingNames(std::string *first, std::string *second)
           {
            // Maps each bucket to the first name that fell into it. There are finitely many
            // buckets, so the endless loop must reach a name whose bucket is taken.
            std::map<unsigned, std::string> seen;
            for (int i = 0; ; i++)
              {
               std::string name = "h" + std::to_string(i);
               // Insertion fails when the bucket already has a name, and the returned iterator
               // then points to that earlier name, the partner of the new one.
               auto entry = seen.emplace((unsigned) Symbol(name.c_str())->bucket, name);
               if (! entry.second)
                 {
                  *first = entry.first->second;
                  *second = name;
                  return;
                 }
              }
           }

         // Definitions are silent when they succeed, so any output, such as a parser error, fails
         // the test at this point.
         void Define(const std::string &text)
           { EXPECT_EQ(Run(text.c_str()), ""); }

         // Reads exactly handlerCount entries, so the result compares by value and a class without
         // handlers gives an empty vector.
         std::vector<unsigned> OrderMap(DEFCLASS *cls)
           { return std::vector<unsigned>(cls->handlerOrderMap, cls->handlerOrderMap + cls->handlerCount); }
     };

   TEST_F(HandlerTableTest, NamesOfOneBucketStayTogetherInTheOrderMap)
     {
      std::string p, q;
      FindCollidingNames(&p, &q);
      // The three handlers get indexes 0, 1 and 2. The map grows from 0 to 0 1, as q goes behind
      // its bucket, and then to 2 0 1, as the second handler of p goes in front of the first.
      Define("(defclass A (is-a USER))");
      Define("(defmessage-handler A " + p + " () 1)");
      Define("(defmessage-handler A " + q + " () 2)");
      Define("(defmessage-handler A " + p + " before () 3)");
      DEFCLASS *cls = Class("A");

      /* A new name goes behind its bucket; a further handler of a present
         name in front of its group. */
      EXPECT_EQ(OrderMap(cls), (std::vector<unsigned> { 2, 0, 1 }));
      // This lookup returns a position in the map, not a handler index: the group of p starts at
      // position 0 and that of q at position 2. The next one returns the index stored there, after
      // matching the type as well.
      EXPECT_EQ(FindHandlerNameGroup(cls, Symbol(p.c_str())), 0);
      EXPECT_EQ(FindHandlerNameGroup(cls, Symbol(q.c_str())), 2);
      EXPECT_EQ(FindHandlerByIndex(cls, Symbol(p.c_str()), MPRIMARY), 0);
      EXPECT_EQ(FindHandlerByIndex(cls, Symbol(p.c_str()), MBEFORE), 2);
      EXPECT_EQ(FindHandlerByIndex(cls, Symbol(q.c_str()), MPRIMARY), 1);
      EXPECT_EQ(FindHandlerByIndex(cls, Symbol(q.c_str()), MBEFORE), -1);

      // Index 3 goes in front of the group of p, ahead of 2 and 0, while q stays last.
      Define("(defmessage-handler A " + p + " after () 4)");
      EXPECT_EQ(OrderMap(cls), (std::vector<unsigned> { 3, 2, 0, 1 }));

      /* Deleting the first handler lowers the indexes behind it, and the
         map still finds every survivor. */
      EXPECT_TRUE(EnvUndefmessageHandler(theEnv, cls, 1));
      EXPECT_EQ(cls->handlerCount, 3u);
      // Host index 1 is handler 0. Taking 0 out of 3 2 0 1 leaves 3 2 1, and lowering each larger
      // index by one gives 2 1 0.
      EXPECT_EQ(OrderMap(cls), (std::vector<unsigned> { 2, 1, 0 }));
      // The host numbers are one above the table index: q moved from 1 to 0 and so answers 1. The
      // deleted primary of p answers 0, meaning not found.
      EXPECT_EQ(EnvFindDefmessageHandler(theEnv, cls, q.c_str(), "primary"), 1u);
      EXPECT_EQ(EnvFindDefmessageHandler(theEnv, cls, p.c_str(), "before"), 2u);
      EXPECT_EQ(EnvFindDefmessageHandler(theEnv, cls, p.c_str(), "after"), 3u);
      EXPECT_EQ(EnvFindDefmessageHandler(theEnv, cls, p.c_str(), "primary"), 0u);
     }

   TEST_F(HandlerTableTest, EveryHandlerIsFoundAmongMany)
     {
      Define("(defclass A (is-a USER))");
      const int count = 60;
      for (int i = 0; i < count; i++)
        { Define("(defmessage-handler A m" + std::to_string(i) + " () " + std::to_string(i) + ")"); }
      DEFCLASS *cls = Class("A");
      for (int i = 0; i < count; i++)
        {
         HANDLER *theHandler = FindHandlerByAddress(cls, Symbol(("m" + std::to_string(i)).c_str()), MPRIMARY);
         ASSERT_NE(theHandler, nullptr) << i;
         // The address must be that of entry i: the handlers themselves stay in order of
         // definition, and only the map is sorted by bucket.
         EXPECT_EQ(theHandler, &cls->handlers[i]);
        }

      for (int i = 0; i < count; i += 2)
        { Define("(undefmessage-handler A m" + std::to_string(i) + ")"); }
      // All even-numbered handlers are gone, so each odd one moves down by the number of even ones
      // before it: m5 loses m0, m2 and m4 and lands at index 2, which is 5 / 2.
      EXPECT_EQ(cls->handlerCount, (unsigned) count / 2);
      for (int i = 0; i < count; i++)
        {
         HANDLER *theHandler = FindHandlerByAddress(cls, Symbol(("m" + std::to_string(i)).c_str()), MPRIMARY);
         if (i % 2 == 0) { EXPECT_EQ(theHandler, nullptr) << i; }
         else { ASSERT_NE(theHandler, nullptr) << i; EXPECT_EQ(theHandler, &cls->handlers[i / 2]); }
        }
     }

   TEST_F(HandlerTableTest, DeleteHandlerCases)
     {
      // One call of DeleteHandler and its outcome. A type of -1 means all types and the name "*"
      // all names; survivors lists the names left, in table order.
      struct deleteCase
        {
         const char *name;
         int mtype;
         int indicateMissing;
         int result;
         const char *message;
         std::vector<std::string> survivors;
        };
      // The slot x gives the class the system handlers get-x and put-x, which no case may remove.
      // Asking for all types of get-x reports this even when missing handlers are not to be
      // indicated, while asking for its primary alone stays silent then. A wildcard passes over
      // them without a message. An unknown name with all types succeeds, but with one type it
      // fails, and prints only if asked to.
      const deleteCase cases[] =
        {
         { "foo", -1, TRUE, TRUE, "", { "get-x", "put-x" } },
         { "foo", MBEFORE, TRUE, TRUE, "", { "get-x", "put-x", "foo" } },
         { "get-x", -1, FALSE, FALSE, "[MSGPSR3] System message-handlers may not be modified.\n",
           { "get-x", "put-x", "foo", "foo" } },
         { "get-x", MPRIMARY, FALSE, FALSE, "", { "get-x", "put-x", "foo", "foo" } },
         { "get-x", MPRIMARY, TRUE, FALSE, "[MSGPSR3] System message-handlers may not be modified.\n",
           { "get-x", "put-x", "foo", "foo" } },
         { "bar", -1, TRUE, TRUE, "", { "get-x", "put-x", "foo", "foo" } },
         { "bar", MPRIMARY, TRUE, FALSE, "[MSGFUN8] Unable to delete message-handler(s) from class A.\n",
           { "get-x", "put-x", "foo", "foo" } },
         { "bar", MPRIMARY, FALSE, FALSE, "", { "get-x", "put-x", "foo", "foo" } },
         { "*", -1, TRUE, TRUE, "", { "get-x", "put-x" } },
         { "*", MBEFORE, TRUE, TRUE, "", { "get-x", "put-x", "foo" } },
        };
      for (const deleteCase &c : cases)
        {
         // Each case starts from a new class, since an earlier one may have deleted its handlers;
         // the class pointer is therefore fetched inside the loop.
         Run("(clear)");
         Define("(defclass A (is-a USER) (slot x))");
         Define("(defmessage-handler A foo () 1)");
         Define("(defmessage-handler A foo before () 2)");
         DEFCLASS *cls = Class("A");

         EXPECT_EQ(DeleteHandler(theEnv, cls, Symbol(c.name), c.mtype, c.indicateMissing), c.result) << c.name;
         EXPECT_EQ(capture->Take(), c.message) << c.name;
         std::vector<std::string> names;
         // Names alone are compared, so a handler foo left over appears once for each of its
         // types.
         for (unsigned i = 0; i < cls->handlerCount; i++) names.push_back(ValueToString(cls->handlers[i].name));
         EXPECT_EQ(names, c.survivors) << c.name;
        }
     }

   TEST_F(HandlerTableTest, EmptyOrBusyClassRefusesDeletion)
     {
      Define("(defclass A (is-a USER))");
      DEFCLASS *cls = Class("A");
      EXPECT_EQ(cls->handlers, nullptr);
      EXPECT_EQ(FindHandlerNameGroup(cls, Symbol("foo")), -1);
      // With no handlers at all, deleting succeeds when missing ones are ignored and fails with a
      // message when they are to be indicated.
      EXPECT_TRUE(DeleteHandler(theEnv, cls, Symbol("foo"), -1, FALSE));
      EXPECT_FALSE(DeleteHandler(theEnv, cls, Symbol("foo"), -1, TRUE));
      EXPECT_EQ(capture->Take(), "[MSGFUN8] Unable to delete message-handler(s) from class A.\n");

      Define("(defmessage-handler A foo () 1)");
      Define("(defmessage-handler A bar () 2)");
      /* Held as a message core holds a handler: the handler and its class. */
      cls->handlers[1].busy = 1;
      IncrementDefclassBusyCount(theEnv, cls);
      // The busy handler is bar, at index 1, but deleting foo is refused too: removing an entry
      // would move the handler that is in use.
      EXPECT_FALSE(DeleteHandler(theEnv, cls, Symbol("foo"), -1, FALSE));
      EXPECT_FALSE(EnvUndefmessageHandler(theEnv, cls, 1));
      // Asking whether a handler can be deleted prints nothing; the two messages expected below
      // come from the two deletions before it.
      EXPECT_FALSE(EnvIsDefmessageHandlerDeletable(theEnv, cls, 1));
      EXPECT_EQ(capture->Take(), "[MSGFUN8] Unable to delete message-handler(s) from class A.\n"
                                 "[MSGFUN8] Unable to delete message-handler(s) from class A.\n");
      // Redefining foo is refused for the same reason as deleting it, and the echo ends at the
      // name, before the parameters are read.
      EXPECT_EQ(Run("(defmessage-handler A foo () 3)"),
                "[MSGPSR2] Cannot (re)define message-handlers during execution of \n"
                "  other message-handlers for the same class.\n\nERROR:\n(defmessage-handler MAIN::A\n   foo\n");
      // Both holds are released in turn, so that the class can be removed when the environment is
      // cleaned up; the count shows that no refused call took a handler away.
      cls->handlers[1].busy = 0;
      DecrementDefclassBusyCount(theEnv, cls);
      EXPECT_EQ(cls->handlerCount, 2u);
     }

   /* A running handler refuses a new handler of its class; once the
      message is done the same definition is taken. */
   TEST_F(HandlerTableTest, RunningHandlerRefusesDefinitionsForItsClass)
     {
      Define("(defclass A (is-a USER))");
      // The handler tries to add another handler to its own class while it runs, so the class is
      // busy at exactly the moment of the build.
      Define("(defmessage-handler A grow () (build \"(defmessage-handler A extra () 1)\"))");
      // The FALSE at the end is the result of build, passed back as the value of the send and
      // printed after the error text.
      EXPECT_EQ(Run("(printout t (send (make-instance a of A) grow) crlf)"),
                "[MSGPSR2] Cannot (re)define message-handlers during execution of \n"
                "  other message-handlers for the same class.\n\nERROR:\n(defmessage-handler MAIN::A\n   extra\nFALSE\n");
      EXPECT_EQ(FindHandlerByIndex(Class("A"), Symbol("extra"), MPRIMARY), -1);
      // The same text is accepted outside the send, so only the running handler stood in the way.
      EXPECT_EQ(Run("(printout t (build \"(defmessage-handler A extra () 1)\") crlf)"), "TRUE\n");
      EXPECT_NE(FindHandlerByIndex(Class("A"), Symbol("extra"), MPRIMARY), -1);
     }

   /* Many names, some of one bucket, defined and deleted in a mixed order:
      the order map stays sorted by bucket with each name's handlers
      together, and every handler is found where it is. */
   TEST_F(HandlerTableTest, OrderMapStaysSortedAsTheTableGrowsAndShrinks)
     {
      Define("(defclass A (is-a USER))");
      std::string p, q;
      FindCollidingNames(&p, &q);
      const char *types[] = { "primary", "before", "after", "around" };
      // Of every seven rounds one defines p, one q and five a name of their own, and the type
      // changes with each group of seven. After four groups p and q have all four types, so later
      // rounds redefine handlers already present: round 28 replaces the primary of p from round 0.
      for (int i = 0; i < 70; i++)
        {
         std::string name = (i % 7 == 0) ? p : (i % 7 == 1) ? q : "n" + std::to_string(i);
         Define("(defmessage-handler A " + name + " " + types[(i / 7) % 4] + " () " + std::to_string(i) + ")");
        }
      // Removes one handler from the middle of the work and puts it back after the other
      // deletions, so that insertion also meets a table that has shrunk.
      Define("(undefmessage-handler A " + q + " before)");
      for (int i = 2; i < 70; i += 3)
        {
         // Rounds with a remainder of 0 or 1 used p or q, so no name n with that number exists and
         // deleting it would print an error. The type must be worked out just as it was in the
         // defining loop.
         if (i % 7 > 1) Define("(undefmessage-handler A n" + std::to_string(i) + " " + types[(i / 7) % 4] + ")");
        }
      Define("(defmessage-handler A " + q + " before () 0)");

      DEFCLASS *cls = Class("A");
      // Remembers where each name was last met. A name met before must have been at i - 1, or its
      // handlers are not side by side.
      std::map<struct symbolHashNode *, unsigned> lastPosition;
      for (unsigned i = 0; i < cls->handlerCount; i++)
        {
         HANDLER *theHandler = &cls->handlers[cls->handlerOrderMap[i]];
         if (i > 0)
           {
            HANDLER *previous = &cls->handlers[cls->handlerOrderMap[i - 1]];
            // Equal buckets are allowed, since different names may share one.
            EXPECT_LE(previous->name->bucket, theHandler->name->bucket) << i;
           }
         auto seen = lastPosition.find(theHandler->name);
         if (seen != lastPosition.end()) { EXPECT_EQ(seen->second, i - 1) << i; }
         lastPosition[theHandler->name] = i;
         EXPECT_EQ(FindHandlerByAddress(cls, theHandler->name, theHandler->type), theHandler) << i;
        }
      EXPECT_NE(FindHandlerByAddress(cls, Symbol(q.c_str()), MBEFORE), nullptr);
      // n2 was defined as a primary in round 2 and is the first one deleted by the loop.
      EXPECT_EQ(FindHandlerByAddress(cls, Symbol("n2"), MPRIMARY), nullptr);
     }

   TEST_F(HandlerTableTest, HostDeletionByIndexKeepsSystemHandlers)
     {
      DEFCLASS *user = Class("USER");
      unsigned init = EnvFindDefmessageHandler(theEnv, user, "init", "primary");
      // Host numbers start at 1, so this is the first handler of USER.
      ASSERT_EQ(init, 1u);
      // The question is silent; only the deletion that follows prints the message, and all eight
      // handlers stay.
      EXPECT_FALSE(EnvIsDefmessageHandlerDeletable(theEnv, user, init));
      EXPECT_FALSE(EnvUndefmessageHandler(theEnv, user, init));
      EXPECT_EQ(capture->Take(), "[MSGPSR3] System message-handlers may not be modified.\n");
      EXPECT_EQ(user->handlerCount, 8u);

      Define("(defclass A (is-a USER) (slot x))");
      Define("(defmessage-handler A foo () 1)");
      DEFCLASS *cls = Class("A");
      unsigned foo = EnvFindDefmessageHandler(theEnv, cls, "foo", "primary");
      // The slot x has put get-x and put-x in places 1 and 2 before foo was defined.
      EXPECT_EQ(foo, 3u);
      EXPECT_TRUE(EnvIsDefmessageHandlerDeletable(theEnv, cls, foo));
      EXPECT_TRUE(EnvUndefmessageHandler(theEnv, cls, foo));
      EXPECT_EQ(cls->handlerCount, 2u);

      /* Index 0 deletes all but the system handlers; a NULL class needs
         index 0. */
      Define("(defmessage-handler A foo () 1)");
      EXPECT_TRUE(EnvUndefmessageHandler(theEnv, cls, 0));
      EXPECT_EQ(cls->handlerCount, 2u);
      EXPECT_FALSE(EnvUndefmessageHandler(theEnv, nullptr, 1));
      EXPECT_EQ(capture->Take(), "[MSGCOM1] Incomplete message-handler specification for deletion.\n");
     }

   TEST_F(HandlerTableTest, HostAccessorsOfOneHandler)
     {
      Define("(defclass A (is-a USER))");
      Define("(defmessage-handler A foo after (?x) ?x)");
      DEFCLASS *cls = Class("A");
      // Zero asks for the first handler, and zero is also the answer after the last, so a walk can
      // loop until it gets 0 back.
      EXPECT_EQ(EnvGetNextDefmessageHandler(theEnv, cls, 0), 1u);
      EXPECT_EQ(EnvGetNextDefmessageHandler(theEnv, cls, 1), 0u);
      EXPECT_STREQ(EnvGetDefmessageHandlerName(theEnv, cls, 1), "foo");
      EXPECT_STREQ(EnvGetDefmessageHandlerType(theEnv, cls, 1), "after");
      EXPECT_STREQ(EnvGetDefmessageHandlerPPForm(theEnv, cls, 1),
                   "(defmessage-handler MAIN::A foo after\n   (?x)\n   ?x)\n");
      // The receiver counts as a parameter: ?self and ?x make two. Without a wildcard the maximum
      // is the same.
      EXPECT_EQ(GetDefmessageHandlerPointer(cls, 1)->minParams, 2);
      EXPECT_EQ(GetDefmessageHandlerPointer(cls, 1)->maxParams, 2);

      EXPECT_EQ(EnvGetDefmessageHandlerWatch(theEnv, cls, 1), 0u);
      EnvSetDefmessageHandlerWatch(theEnv, TRUE, cls, 1);
      EXPECT_EQ(EnvGetDefmessageHandlerWatch(theEnv, cls, 1), 1u);

      // A missing type and a name that was never made a symbol both give 0 without a message.
      EXPECT_EQ(EnvFindDefmessageHandler(theEnv, cls, "foo", "primary"), 0u);
      EXPECT_EQ(EnvFindDefmessageHandler(theEnv, cls, "never-interned-name", "after"), 0u);
      EXPECT_EQ(capture->Take(), "");
      // Type names are case-sensitive. An unknown type is reported, unlike a handler that is
      // merely missing.
      EXPECT_EQ(EnvFindDefmessageHandler(theEnv, cls, "foo", "Primary"), 0u);
      EXPECT_EQ(capture->Take(), "[MSGFUN7] Unrecognized message-handler type in handler-lookup.\n");
     }

   /* References are cleared whole before they are filled, so equal ones
      share a bit-map atom. */
   TEST_F(HandlerTableTest, EqualSlotReferencesShareOneAtom)
     {
      Define("(defclass A (is-a USER) (slot x) (slot y))");
      Define("(defmessage-handler A r1 () ?self:x)");
      Define("(defmessage-handler A r2 () ?self:x)");
      Define("(defmessage-handler A r3 () ?self:y)");
      DEFCLASS *cls = Class("A");
      HANDLER *r1 = FindHandlerByAddress(cls, Symbol("r1"), MPRIMARY);
      HANDLER *r2 = FindHandlerByAddress(cls, Symbol("r2"), MPRIMARY);
      HANDLER *r3 = FindHandlerByAddress(cls, Symbol("r3"), MPRIMARY);
      // The body is the bare slot reference, so the first action is the reference itself and its
      // value is the atom to compare.
      ASSERT_EQ(r1->actions->type, HANDLER_GET);
      // Pointers are compared: two references to x must be one atom, and the one to y must differ,
      // so the sharing does depend on the content.
      EXPECT_EQ(r1->actions->value, r2->actions->value);
      EXPECT_NE(r1->actions->value, r3->actions->value);
     }

   TEST_F(HandlerTableTest, HostSendAndPreview)
     {
      // The result is the receiver, plus the first argument, plus the number of the rest: 100 + 10
      // + 2 for x and y gives 112. INTEGER inherits from NUMBER, so the before handler of NUMBER
      // runs first.
      Define("(defmessage-handler INTEGER sum (?a $?b) (+ ?self ?a (length$ ?b)))");
      Define("(defmessage-handler NUMBER sum before ($?any) (printout t \"before\" crlf))");

      DATA_OBJECT receiver;
      SetResult(&receiver, INTEGER, EnvAddLong(theEnv, 100));
      // Installed because the receiver is used for several sends, and an uncounted value could be
      // collected between them.
      ValueInstall(theEnv, &receiver);
      DATA_OBJECT result;
      EnvSend(theEnv, &receiver, "sum", "10 x y", &result);
      EXPECT_EQ(capture->Take(), "before\n");
      ASSERT_EQ(result.type, INTEGER);
      EXPECT_EQ(DOToLong(result), 112);

      // The argument text is parsed as constants, so an opening parenthesis is refused before any
      // handler runs; the result is then FALSE with the error flag set.
      EnvSend(theEnv, &receiver, "sum", "(", &result);
      EXPECT_EQ(capture->Take(), "[EXPRNPSR7] Only constant arguments allowed for external function call.\n");
      EXPECT_TRUE(GetEvaluationError(theEnv));
      EXPECT_EQ(result.value, EnvFalseSymbol(theEnv));

      EnvSend(theEnv, &receiver, "no-such-message-name", nullptr, &result);
      EXPECT_EQ(capture->Take(),
                "[MSGFUN1] No applicable primary message-handlers found for no-such-message-name.\n");
      EXPECT_EQ(result.type, SYMBOL);
      EXPECT_EQ(result.value, EnvFalseSymbol(theEnv));
      EXPECT_TRUE(GetEvaluationError(theEnv));
      ValueDeinstall(theEnv, &receiver);

      /* A multifield receiver keeps its range. The host holds the value
         it passes, as the collection before the send would free it. */
      Define("(defmessage-handler MULTIFIELD size () (length$ ?self))");
      DATA_OBJECT fields;
      EnvFunctionCall(theEnv, "create$", "1 2 3 4", &fields);
      ValueInstall(theEnv, &fields);
      // Ranges count from zero and the end stays at 3, so the receiver is now 2 3 4, and the
      // expected length is 3 and not 4.
      fields.begin = 1;
      EnvSend(theEnv, &fields, "size", "", &result);
      ValueDeinstall(theEnv, &fields);
      ASSERT_EQ(result.type, INTEGER);
      EXPECT_EQ(DOToLong(result), 3);

      // A preview prints the handlers in the order they would start and finish, without running
      // them: the word printed by the before handler does not appear.
      EnvPreviewSend(theEnv, WDISPLAY, Class("INTEGER"), "sum");
      EXPECT_EQ(capture->Take(), ">> sum before in class NUMBER\n<< sum before in class NUMBER\n"
                                 ">> sum primary in class INTEGER\n<< sum primary in class INTEGER\n");
     }
  }
