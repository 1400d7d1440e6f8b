#include "objrtidx.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objrtbld.h"

namespace
  {
   /* A constant as a test compares it: its type and its atom. */
   struct constantKey
     {
      unsigned short type;
      const void *value;

      bool operator==(const constantKey &other) const = default;
     };

   struct constantKeyHash
     {
      std::size_t operator()(const constantKey &key) const
        { return std::hash<const void *>()(key.value) ^ ((std::size_t) key.type << 3); }
     };

   constantKey KeyOfTest(const struct objectPatternNode *node)
     { return { node->networkTest->argList->type, node->networkTest->argList->value }; }
  }

struct indexedConstantRun
  {
   struct objectPatternNode *last;
   /* Each node by its constant, with its place in the run. */
   std::unordered_map<constantKey, std::pair<struct objectPatternNode *, unsigned>, constantKeyHash> byConstant;
  };

/* Every node of each run looked at, with its run (none when the run is
   not indexed) and its place. */
struct objectConstantIndex
  {
   std::unordered_map<const struct objectPatternNode *, struct constantRunPlace> nodes;
   std::vector<std::unique_ptr<struct indexedConstantRun>> runs;
  };

namespace
  {
   bool SameGroupAs(const struct objectPatternNode *node, const struct objectPatternNode *other)
     { return SameGroup(node, other->slotNameID, other->whichField); }

   /* A node that the walk may pass over when its constant is not the
      field: its test is a constant equality test of the run's record read
      in line, at a node that is no multifield item and not the last item
      of its slot. */
   bool IndexableNode(const struct objectPatternNode *node, const void *record)
     {
      return IsConstantEquality(node->networkTest) && (node->networkTest->value == record) &&
             (! node->multifieldNode) && (! node->endSlot);
     }

   /* The run of constant equality tests of the node's group around the
      node. */
   struct runBounds
     {
      struct objectPatternNode *first;
      struct objectPatternNode *last;
      unsigned length;
     };

   runBounds RunAround(struct objectPatternNode *node)
     {
      runBounds bounds = { node, node, 1 };
      for (; (bounds.first->leftNode != nullptr) && SameGroupAs(bounds.first->leftNode, node) &&
             IsConstantEquality(bounds.first->leftNode->networkTest);
           bounds.length++)
        { bounds.first = bounds.first->leftNode; }
      for (; (bounds.last->rightNode != nullptr) && SameGroupAs(bounds.last->rightNode, node) &&
             IsConstantEquality(bounds.last->rightNode->networkTest);
           bounds.length++)
        { bounds.last = bounds.last->rightNode; }
      return bounds;
     }

   /* The run indexed, or none when it is too short, or a node of it reads
      the field otherwise or tests a constant that another node of it
      tests too. */
   std::unique_ptr<struct indexedConstantRun> IndexRun(const runBounds &bounds, unsigned threshold)
     {
      const void *record = bounds.first->networkTest->value;
      if ((bounds.length < threshold) || UnpackObjectCmpPNConstant(ValueToBitMap(record)).general) return nullptr;

      auto run = std::make_unique<struct indexedConstantRun>();
      run->last = bounds.last;
      run->byConstant.reserve(bounds.length);
      unsigned place = 0;
      for (struct objectPatternNode *node = bounds.first; ; node = node->rightNode, place++)
        {
         if (! IndexableNode(node, record)) return nullptr;
         if (! run->byConstant.emplace(KeyOfTest(node), std::make_pair(node, place)).second) return nullptr;
         if (node == bounds.last) break;
        }
      return run;
     }

   struct objectConstantIndex &ConstantIndex(void *theEnv)
     {
      struct objectReteData *data = ObjectReteData(theEnv);
      if (data->ConstantIndex == nullptr) data->ConstantIndex = new objectConstantIndex;
      return *data->ConstantIndex;
     }
  }

struct constantRunPlace ConstantRunPlaceOf(void *theEnv, struct objectPatternNode *node)
  {
   VORTE_ASSERT(IsConstantEquality(node->networkTest));
   struct objectConstantIndex &index = ConstantIndex(theEnv);
   auto found = index.nodes.find(node);
   if (found != index.nodes.end()) return found->second;

   runBounds bounds = RunAround(node);
   std::unique_ptr<struct indexedConstantRun> run = IndexRun(bounds, ObjectReteData(theEnv)->ConstantIndexThreshold);
   unsigned place = 0;
   for (struct objectPatternNode *member = bounds.first; ; member = member->rightNode, place++)
     {
      index.nodes[member] = { run.get(), place };
      if (member == bounds.last) break;
     }
   if (run != nullptr) index.runs.push_back(std::move(run));
   return index.nodes[node];
  }

struct objectPatternNode *RunNodeHolding(const struct constantRunPlace &at, const struct testedField &field)
  {
   auto found = at.run->byConstant.find({ field.type, field.value });
   if ((found == at.run->byConstant.end()) || (found->second.second < at.place)) return nullptr;
   return found->second.first;
  }

struct objectPatternNode *LastOfRun(const struct indexedConstantRun *run)
  {
   return run->last;
  }

bool IndexedRunAgrees(const struct constantRunPlace &at, const struct objectPatternNode *from,
                      const struct objectPatternNode *holder, const struct testedField &field)
  {
   const void *record = from->networkTest->value;
   unsigned place = at.place;
   for (const struct objectPatternNode *node = from; ; node = node->rightNode, place++)
     {
      if ((node == nullptr) || (! SameGroupAs(node, from)) || (! IndexableNode(node, record))) return false;
      auto found = at.run->byConstant.find(KeyOfTest(node));
      if ((found == at.run->byConstant.end()) || (found->second.first != node) || (found->second.second != place))
        { return false; }
      bool holds = (KeyOfTest(node) == constantKey{ field.type, field.value });
      if (holds != (node == holder)) return false;
      if (node == at.run->last) break;
     }
   const struct objectPatternNode *after = at.run->last->rightNode;
   return (after == nullptr) || (! SameGroupAs(after, from));
  }

unsigned IndexedConstantRuns(void *theEnv)
  {
   const struct objectConstantIndex *index = ObjectReteData(theEnv)->ConstantIndex;
   return (index == nullptr) ? 0 : (unsigned) index->runs.size();
  }

void DropObjectConstantIndex(void *theEnv)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   delete data->ConstantIndex;
   data->ConstantIndex = nullptr;
  }
