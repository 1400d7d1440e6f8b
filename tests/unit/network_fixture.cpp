/*
 * Builds a join network by hand, without parsing any rule, and drives it with simple entities that
 * carry one number. Pattern, Join and Rule lay out the network; Assert then makes an alpha match
 * for each given pattern and sends it through the joins entered from that pattern at that moment,
 * so the network has to be in place first. Retract takes the matches out again and Agenda shows
 * which activations remain. The join tests and hashes are engine functions defined in SetUp, which
 * compare the entities' values.
 */
#include "network_fixture.h"

#include <cstdio>
#include <cstring>

namespace
  {
   /* The entity whose value a hashed pattern hashes on, as a pattern
      network would hold it while matching. */
   struct testEntity *currentEntity = nullptr;

   // Gives null for a missing match, a position outside it, or a bind without an alpha match, so
   // callers have to check the result.
   struct testEntity *EntityOfBind(struct partialMatch *binds, long position)
     {
      if ((binds == nullptr) || (position < 0) || (position >= (long) binds->bcount)) return nullptr;
      struct alphaMatch *theMatch = binds->binds[position].theMatch;
      return (theMatch == nullptr) ? nullptr : (struct testEntity *) theMatch->matchingItem;
     }

   // The argument is the position, from 0, of the entity in the left match. The right side is an
   // alpha match with a single bind, hence position 0. A missing entity on either side makes the
   // test fail.
   int TestJoinEqual(void *theEnv)
     {
      struct testEntity *left = EntityOfBind(EngineData(theEnv)->JoinTestLeftMatch, EnvRtnLong(theEnv, 1));
      struct testEntity *right = EntityOfBind(EngineData(theEnv)->JoinTestRightMatch, 0);
      return (left != nullptr) && (right != nullptr) && (left->value == right->value);
     }

   // For entities that pass TestJoinEqual this has to give the same number as TestRightValue.
   // Otherwise a hashed join would look for the partner in the wrong bucket.
   int TestLeftValue(void *theEnv)
     {
      struct testEntity *left = EntityOfBind(EngineData(theEnv)->JoinTestLeftMatch, EnvRtnLong(theEnv, 1));
      return (left == nullptr) ? -1 : (int) left->value;
     }

   // Takes its value from currentEntity, so Assert has to set that before the hash is computed.
   int TestRightValue(void *)
     { return (int) currentEntity->value; }

   void PrintEntity(void *theEnv, const char *logicalName, void *entity)
     {
      char buffer[32];
      std::snprintf(buffer, sizeof(buffer), "e%d", ((struct testEntity *) entity)->id);
      EnvPrintRouter(theEnv, logicalName, buffer);
     }

   // The cast treats the entity as its header, which works only while the header is the first
   // member of testEntity.
   void IncrementCount(void *, void *entity)
     { ((struct patternEntity *) entity)->busyCount++; }

   void DecrementCount(void *, void *entity)
     { ((struct patternEntity *) entity)->busyCount--; }

   void RetractEntity(void *theEnv, struct testEntity *entity)
     {
      // An entity can come here more than once: from a test, through a logical retraction and from
      // TearDown. Setting the flag before any other work makes the later calls do nothing.
      if (entity->retracted) return;
      entity->retracted = true;
      RemoveEntityDependencies(theEnv, &entity->header);
      EngineData(theEnv)->JoinOperationInProgress = TRUE;
      NetworkRetract(theEnv, entity->matches);
      EngineData(theEnv)->JoinOperationInProgress = FALSE;
      // NetworkRetract has disposed of the list, so the pointer must not be used again.
      entity->matches = nullptr;
      // While a rule is firing, its partial match may still be in use, so the garbage is kept.
      if (EngineData(theEnv)->FiringRule == nullptr) FlushGarbagePartialMatches(theEnv);
      // This may call DeleteEntity for entities that lost their support and so re-enter this
      // function. It comes last, when the matches are gone and the join flag is down.
      ForceLogicalRetractions(theEnv);
     }

   intBool DeleteEntity(void *theEnv, void *entity)
     {
      RetractEntity(theEnv, (struct testEntity *) entity);
      return TRUE;
     }

   // Ties the entities to the engine. DeleteEntity lets it withdraw an entity itself, and the same
   // two count functions serve both the general entry and the pattern matcher.
   struct patternEntityRecord testEntityRecord =
     {
      { "TEST_ENTITY", 0, 0, 0, 0, PrintEntity, PrintEntity, DeleteEntity, nullptr, nullptr,
        DecrementCount, IncrementCount, nullptr, nullptr, nullptr, nullptr, nullptr },
      DecrementCount, IncrementCount, nullptr, nullptr
     };

   /* A pattern parser position no pattern kind uses. */
   const int TEST_PATTERN_TYPE = 7;

   // A negative argument makes a call without arguments, because 0 is a valid position. The caller
   // owns the expression.
   struct expr *Call(void *theEnv, const char *name, int argument)
     {
      struct expr *theCall = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, name));
      if (argument >= 0) theCall->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, argument));
      return theCall;
     }
  }

void NetworkTest::SetUp()
  {
   EnvironmentTest::SetUp();
   // "11i" demands exactly one integer, the bind position; "00" allows no argument.
   DEFINE_FUNCTION(theEnv, "(test-join-equal)", 'b', TestJoinEqual, "11i");
   DEFINE_FUNCTION(theEnv, "(test-left-value)", 'i', TestLeftValue, "11i");
   DEFINE_FUNCTION(theEnv, "(test-right-value)", 'i', TestRightValue, "00");
  }

void NetworkTest::TearDown()
  {
   // The order matters: retracting empties the memories, removing the rules takes down the joins
   // that point at the patterns, and only then can the patterns go.
   for (auto &entity : entities) RetractEntity(theEnv, entity.get());
   EnvUndefrule(theEnv, nullptr);
   for (auto &pattern : patterns)
     {
      EXPECT_EQ(pattern->firstHash, nullptr);
      DestroyAlphaMemory(theEnv, pattern.get(), TRUE);
      if (pattern->rightHash != nullptr) RemoveHashedExpression(theEnv, pattern->rightHash);
     }
   EnvironmentTest::TearDown();
  }

struct patternNodeHeader *NetworkTest::Pattern(bool hashed)
  {
   // Joins keep bare pointers to the headers, so each is allocated on its own and stays put when
   // the vector grows.
   patterns.push_back(std::make_unique<struct patternNodeHeader>());
   struct patternNodeHeader *theHeader = patterns.back().get();
   InitializePatternHeader(theEnv, theHeader);
   theHeader->stopNode = 1;
   if (hashed)
     {
      struct expr *hashExpression = Call(theEnv, "(test-right-value)", -1);
      theHeader->rightHash = AddHashedExpression(theEnv, hashExpression);
      // The hash table keeps its own entry, so the expression built here is returned at once.
      // TearDown gives the entry back.
      ReturnExpression(theEnv, hashExpression);
     }
   return theHeader;
  }

// A negative equalBind makes a join without a test; 0 demands the same value as the first entity
// on the left. The left hash is added only when the pattern is hashed, as both sides must hash
// alike.
struct joinNode *NetworkTest::Join(struct joinNode *left, struct patternNodeHeader *right, bool negated,
                                   int equalBind)
  {
   struct expr *joinTest = nullptr, *leftHash = nullptr;
   if (equalBind >= 0)
     {
      joinTest = Call(theEnv, "(test-join-equal)", equalBind);
      if (right->rightHash != nullptr) leftHash = Call(theEnv, "(test-left-value)", equalBind);
     }
   struct joinNode *theJoin = CreateNewJoin(theEnv, joinTest, left, right, FALSE, negated, leftHash);
   theJoin->rhsType = TEST_PATTERN_TYPE;
   ReturnExpression(theEnv, joinTest);
   ReturnExpression(theEnv, leftHash);
   return theJoin;
  }

// The right input is the last join of a group instead of a pattern, which the TRUE argument
// announces. Such a join has no test and is not negated.
struct joinNode *NetworkTest::JoinFromRight(struct joinNode *left, struct joinNode *groupEnd)
  {
   return CreateNewJoin(theEnv, nullptr, left, groupEnd, TRUE, FALSE, nullptr);
  }

struct defrule *NetworkTest::Rule(const char *name, struct joinNode *lastJoin, int salience, int complexity)
  {
   struct defrule *theRule = get_struct(theEnv, defrule);
   // get_struct does not clear the memory, so fields not set below would hold leftovers.
   std::memset((void *) theRule, 0, sizeof(struct defrule));
   struct symbolHashNode *ruleName = (struct symbolHashNode *) EnvAddSymbol(theEnv, name);
   // The rule refers to its name, so the count is raised to keep the symbol from being collected.
   IncrementSymbolCount(ruleName);
   InitializeConstructHeader(theEnv, "defrule", &theRule->header, ruleName);
   theRule->salience = salience;
   theRule->complexity = (unsigned) complexity;
   theRule->lastJoin = lastJoin;
   // The link from join to rule is the one that turns a complete match into an activation.
   lastJoin->ruleToActivate = theRule;
   AddConstructToModule(&theRule->header);
   return theRule;
  }

struct testEntity *NetworkTest::Entity(long value)
  {
   entities.push_back(std::make_unique<struct testEntity>());
   struct testEntity *entity = entities.back().get();
   entity->header.theInfo = &testEntityRecord;
   entity->header.dependents = nullptr;
   entity->header.busyCount = 0;
   // Time tags grow with creation, whatever the order in which entities are asserted.
   entity->header.timeTag = nextTimeTag++;
   // Taken after the push, so the first entity has id 1 and prints as e1.
   entity->id = (int) entities.size();
   entity->value = value;
   entity->matches = nullptr;
   entity->retracted = false;
   return entity;
  }

void NetworkTest::Assert(struct testEntity *entity, std::initializer_list<struct patternNodeHeader *> patternList)
  {
   EngineData(theEnv)->JoinOperationInProgress = TRUE;
   for (struct patternNodeHeader *theHeader : patternList)
     {
      currentEntity = entity;
      // With join hashing switched off the hash is 0 for all matches and the hash expression is
      // not evaluated.
      struct rightHashValue hash =
         DefruleData(theEnv)->JoinHashing ? ComputeRightHashValue(theEnv, theHeader) : rightHashValue { 0, 0 };
      struct partialMatch *theMatch = CreateAlphaMatch(theEnv, entity, nullptr, theHeader, hash);

      // Records the match with the entity so that RetractEntity can find it later. New entries go
      // to the front of the list.
      struct patternMatch *entry = get_struct(theEnv, patternMatch);
      entry->theMatch = theMatch;
      entry->matchingPattern = theHeader;
      entry->next = entity->matches;
      entity->matches = entry;

      // A pattern may feed several joins, which are chained through rightMatchNode.
      for (struct joinNode *theJoin = theHeader->entryJoin; theJoin != nullptr; theJoin = theJoin->rightMatchNode)
        { NetworkAssert(theEnv, theMatch, theJoin); }
     }
   EngineData(theEnv)->JoinOperationInProgress = FALSE;
   if (EngineData(theEnv)->FiringRule == nullptr) FlushGarbagePartialMatches(theEnv);
  }

void NetworkTest::Retract(struct testEntity *entity)
  { RetractEntity(theEnv, entity); }

std::string NetworkTest::Agenda()
  {
   std::string text;
   char buffer[256];
   // Passing null asks for the first activation, and passing one asks for its successor. A rule
   // named r on entity e1 would give a line that starts with "r: ", and an empty agenda gives an
   // empty string.
   for (void *theActivation = EnvGetNextActivation(theEnv, nullptr);
        theActivation != nullptr;
        theActivation = EnvGetNextActivation(theEnv, theActivation))
     {
      EnvGetActivationBasisPPForm(theEnv, buffer, sizeof(buffer), theActivation);
      text += std::string(EnvGetActivationName(theEnv, theActivation)) + ": " + buffer + "\n";
     }
   return text;
  }
