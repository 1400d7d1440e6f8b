#ifndef VORTE_TEST_NETWORK_FIXTURE_H
#define VORTE_TEST_NETWORK_FIXTURE_H

/*
 * A join network built by hand, for tests of the join memories, the drive
 * and retraction algorithms and the agenda without a pattern network.
 * Entities are test records holding one integer value, printed "e<id>";
 * patterns are plain pattern node headers; a join's test compares the
 * value of one left bind with the value of the right entity, and hashed
 * patterns hash on that value.
 */

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"
#include "agenda.h"
#include "crstrtgy.h"
#include "drive.h"
#include "engine.h"
#include "lgcldpnd.h"
#include "retract.h"
#include "reteutil.h"
#include "rulebld.h"
#include "rulebsc.h"
#include "rulecom.h"
#include "ruledef.h"
#include "ruledlt.h"

struct testEntity
  {
   struct patternEntity header;
   int id;
   long value;
   struct patternMatch *matches;
   bool retracted;
  };

class NetworkTest : public EnvironmentTest
  {
   protected:
      void SetUp() override;
      void TearDown() override;

      /* A terminal pattern node; a hashed one hashes on the entity's
         value. */
      struct patternNodeHeader *Pattern(bool hashed = false);
      /* A join of the left input (none: a first join) with the pattern;
         equalBind >= 0 tests that the value of that left bind equals the
         right entity's, hashed by that value when the pattern is. */
      struct joinNode *Join(struct joinNode *left, struct patternNodeHeader *right, bool negated = false,
                            int equalBind = -1);
      /* The closing join of a nested group whose first join follows left. */
      struct joinNode *JoinFromRight(struct joinNode *left, struct joinNode *groupEnd);
      /* A rule in the current module completed by the join. */
      struct defrule *Rule(const char *name, struct joinNode *lastJoin, int salience = 0, int complexity = 0);

      /* A new entity with the next time tag. */
      struct testEntity *Entity(long value);
      /* Matches the entity at the patterns and drives it into their joins. */
      void Assert(struct testEntity *entity, std::initializer_list<struct patternNodeHeader *> patterns);
      void Retract(struct testEntity *entity);

      /* The agenda of the current module, one "rule: binds" per line. */
      std::string Agenda();

      unsigned nextTimeTag = 1;

   private:
      std::vector<std::unique_ptr<struct testEntity>> entities;
      std::vector<std::unique_ptr<struct patternNodeHeader>> patterns;
  };

#endif
