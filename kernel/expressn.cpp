#include "expressn.h"

#include <cstdint>

#include "bload.h"
#include "evaluatn.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"

static void DeallocateExpressionData(void *theEnv);
static void ReturnHashedExpressions(void *theEnv);
static struct FunctionDefinition *FindRequiredFunction(void *theEnv, const char *name);
static unsigned HashExpression(struct expr *theExp);
static EXPRESSION_HN *FindHashedExpression(void *theEnv, struct expr *theExp, std::uint64_t hash);

/* Sets up the expression record: the five functions the rule compiler and the
   pattern networks build tests from, and the empty table of shared
   expressions. The functions must be registered by then. */
void InitExpressionData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, EXPRESSION_DATA, sizeof(struct expressionData),
                           DeallocateExpressionData);
   InitExpressionPointers(theEnv);

   EXPRESSION_HN **table =
     (EXPRESSION_HN **) genalloc(theEnv, sizeof(EXPRESSION_HN *) * EXPRESSION_HASH_SIZE);
   for (unsigned i = 0; i < EXPRESSION_HASH_SIZE; i++)
     { table[i] = nullptr; }
   ExpressionData(theEnv)->ExpressionHashTable = table;
  }

namespace
  {
   /* The hash under which the index keeps a shared expression: every node
      of the chain and of its arguments, so that trees IdenticalExpression
      holds for share it. */
   std::uint64_t ExpressionIndexHash(const struct expr *theExp)
     {
      std::uint64_t h = 0;
      for (; theExp != nullptr; theExp = theExp->nextArg)
        {
         h = ChainIndexMix(h, theExp->type);
         h = ChainIndexMix(h, (std::uint64_t) (std::uintptr_t) theExp->value);
         h = ChainIndexMix(h, (theExp->argList == nullptr) ? 0 : ExpressionIndexHash(theExp->argList));
        }
      return h;
     }

   struct entryIndexHash
     {
      std::uint64_t operator()(const EXPRESSION_HN *entry) const
        { return ExpressionIndexHash(entry->exp); }
     };

   struct chainIndex<EXPRESSION_HN> *ExpressionIndex(void *theEnv)
     {
      struct expressionData *data = ExpressionData(theEnv);
      ChainIndexEnsure(theEnv, &data->ExpressionIndex, data->ExpressionHashTable, EXPRESSION_HASH_SIZE,
                       CHAIN_INDEX_PUSHES, entryIndexHash());
      return &data->ExpressionIndex;
     }
  }

/* While a binary image is loaded the shared expressions belong to the image,
   which releases them itself. Otherwise every entry is returned with its
   packed copy; the atoms it refers to go with the atom tables, which are torn
   down after this record. */
static void DeallocateExpressionData(void *theEnv)
  {
   struct expressionData *data = ExpressionData(theEnv);

   if (! Bloaded(theEnv))
     { ReturnHashedExpressions(theEnv); }
   genfree(theEnv, data->ExpressionHashTable, sizeof(EXPRESSION_HN *) * EXPRESSION_HASH_SIZE);
   ChainIndexDrop(theEnv, &data->ExpressionIndex);

   if (data->LoadedExpressions != nullptr)
     {
      genfree(theEnv, data->LoadedExpressions,
              sizeof(struct expr) * (size_t) data->NumberOfExpressions);
     }

   while (data->SavedParseContexts != nullptr)
     { PopRtnBrkContexts(theEnv); }
  }

static void ReturnHashedExpressions(void *theEnv)
  {
   EXPRESSION_HN **table = ExpressionData(theEnv)->ExpressionHashTable;

   for (unsigned i = 0; i < EXPRESSION_HASH_SIZE; i++)
     {
      EXPRESSION_HN *entry = table[i];
      while (entry != nullptr)
        {
         EXPRESSION_HN *next = entry->next;
         ReturnPackedExpression(theEnv, entry->exp);
         rtn_struct(theEnv, exprHashNode, entry);
         entry = next;
        }
      table[i] = nullptr;
     }
  }

void InitExpressionPointers(void *theEnv)
  {
   struct expressionData *data = ExpressionData(theEnv);

   data->AndDefinition = FindRequiredFunction(theEnv, "and");
   data->OrDefinition = FindRequiredFunction(theEnv, "or");
   data->EqDefinition = FindRequiredFunction(theEnv, "eq");
   data->NeqDefinition = FindRequiredFunction(theEnv, "neq");
   data->NotDefinition = FindRequiredFunction(theEnv, "not");
  }

/* Without these functions no rule can be compiled: the environment is
   unusable and the process ends. */
static struct FunctionDefinition *FindRequiredFunction(void *theEnv, const char *name)
  {
   struct FunctionDefinition *theFunction = FindFunction(theEnv, name);

   if (theFunction == nullptr)
     {
      SystemError(theEnv, "EXPRESSN", 1);
      EnvExitRouter(theEnv, 1);
     }
   return theFunction;
  }

void ExpressionInstall(void *theEnv, struct expr *expression)
  {
   for (; expression != nullptr; expression = expression->nextArg)
     {
      AtomInstall(theEnv, expression->type, expression->value);
      ExpressionInstall(theEnv, expression->argList);
     }
  }

void ExpressionDeinstall(void *theEnv, struct expr *expression)
  {
   for (; expression != nullptr; expression = expression->nextArg)
     {
      AtomDeinstall(theEnv, expression->type, expression->value);
      ExpressionDeinstall(theEnv, expression->argList);
     }
  }

struct expr *PackExpression(void *theEnv, struct expr *original)
  {
   if (original == nullptr) return nullptr;

   size_t size = (size_t) ExpressionSize(original);
   struct expr *packPtr = (struct expr *) gm2(theEnv, sizeof(struct expr) * size);
   ListToPacked(original, packPtr, 0);
   return packPtr;
  }

void ReturnPackedExpression(void *theEnv, struct expr *packPtr)
  {
   if (packPtr == nullptr) return;

   size_t size = (size_t) ExpressionSize(packPtr);
   rm(theEnv, packPtr, sizeof(struct expr) * size);
  }

void ReturnExpression(void *theEnv, struct expr *waste)
  {
   while (waste != nullptr)
     {
      struct expr *next = waste->nextArg;
      ReturnExpression(theEnv, waste->argList);
      rtn_struct(theEnv, expr, waste);
      waste = next;
     }
  }

/* The bucket of an expression chain. Only the first node's arguments enter
   the hash recursively; the pointers are hashed as unsigned 32-bit numbers. */
static unsigned HashExpression(struct expr *theExp)
  {
   std::uint32_t h = 269;

   if (theExp->argList != nullptr)
     { h = (std::uint32_t) HashExpression(theExp->argList) * 257u + 269u; }

   for (; theExp != nullptr; theExp = theExp->nextArg)
     {
      h += (std::uint32_t) theExp->type * 263u;
      h += (std::uint32_t) (std::uintptr_t) theExp->value;
     }
   return (unsigned) (h % EXPRESSION_HASH_SIZE);
  }

/* The entry whose packed expression is identical to the given tree, whose
   index hash is given. */
static EXPRESSION_HN *FindHashedExpression(void *theEnv, struct expr *theExp, std::uint64_t hash)
  {
   return ChainIndexFind(ExpressionIndex(theEnv), hash, [theExp](const EXPRESSION_HN *entry)
                           { return IdenticalExpression(entry->exp, theExp); });
  }

/* The caller keeps its own linked tree; what it gets back is the shared,
   installed packed copy, counted once more. */
struct expr *AddHashedExpression(void *theEnv, struct expr *theExp)
  {
   if (theExp == nullptr) return nullptr;

   std::uint64_t hash = ExpressionIndexHash(theExp);
   EXPRESSION_HN *entry = FindHashedExpression(theEnv, theExp, hash);
   if (entry != nullptr)
     {
      entry->count++;
      return entry->exp;
     }

   entry = get_struct(theEnv, exprHashNode);
   entry->hashval = HashExpression(theExp);
   entry->count = 1;
   entry->exp = PackExpression(theEnv, theExp);
   ExpressionInstall(theEnv, entry->exp);
   entry->bsaveID = 0;
   ChainIndexPush(theEnv, ExpressionIndex(theEnv), ExpressionData(theEnv)->ExpressionHashTable,
                  entry->hashval, entry, hash, entryIndexHash());
   return entry->exp;
  }

void RemoveHashedExpression(void *theEnv, struct expr *theExp)
  {
   if (theExp == nullptr) return;

   std::uint64_t hash = ExpressionIndexHash(theExp);
   EXPRESSION_HN *entry = FindHashedExpression(theEnv, theExp, hash);
   if (entry == nullptr) return;

   VORTE_ASSERT(entry->count > 0);
   if (--entry->count != 0) return;

   ChainIndexUnlink(theEnv, ExpressionIndex(theEnv), ExpressionData(theEnv)->ExpressionHashTable,
                    entry->hashval, entry, hash, entryIndexHash());
   ExpressionDeinstall(theEnv, entry->exp);
   ReturnPackedExpression(theEnv, entry->exp);
   rtn_struct(theEnv, exprHashNode, entry);
  }

long HashedExpressionIndex(void *theEnv, struct expr *theExp)
  {
   if (theExp == nullptr) return -1;

   EXPRESSION_HN *entry = FindHashedExpression(theEnv, theExp, ExpressionIndexHash(theExp));
   return (entry == nullptr) ? -1 : entry->bsaveID;
  }

struct expr *FindSharedExpression(void *theEnv, struct expr *theExp)
  {
   if (theExp == nullptr) return nullptr;

   EXPRESSION_HN *entry = FindHashedExpression(theEnv, theExp, ExpressionIndexHash(theExp));
   return (entry == nullptr) ? nullptr : entry->exp;
  }

intBool ExpressionIndexAgrees(void *theEnv)
  {
   return ChainIndexAgrees(ExpressionIndex(theEnv), ExpressionData(theEnv)->ExpressionHashTable,
                           EXPRESSION_HASH_SIZE, entryIndexHash());
  }
