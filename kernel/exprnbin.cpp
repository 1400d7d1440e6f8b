#include "exprnbin.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bload.h"
#include "bsave.h"
#include "constrct.h"
#include "evaluatn.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "insfun.h"
#include "moduldef.h"
#include "memalloc.h"
#include "symblbin.h"

enum atomKind AtomKindOf(void *theEnv, unsigned short type)
  {
   switch (type)
     {
      case SYMBOL:
      case STRING:
      case INSTANCE_NAME:
      case GBL_VARIABLE:
      case SINGLE_VARIABLE:
      case MULTI_VARIABLE:
        return SYMBOL_ATOM;
      case FLOAT:
        return FLOAT_ATOM;
      case INTEGER:
        return INTEGER_ATOM;
      default:
        {
         struct entityRecord *record = GetPrimitive(theEnv, type);
         return ((record != nullptr) && record->bitMap) ? BITMAP_ATOM : NOT_AN_ATOM;
        }
     }
  }

namespace
  {
   /* The types whose values name a construct record by its image index. */
   bool IsConstructReference(unsigned short type)
     {
      return (type == GCALL) || (type == PCALL) || (type == DEFTEMPLATE_PTR) ||
             (type == DEFCLASS_PTR) || (type == DEFGLOBAL_PTR);
     }

   /* The value field of a record: an atom's save index, a function's table
      index, a construct's image index; -1 where the value is none or does
      not travel (addresses stand for the dummy fact and instance). */
   long BsaveExpressionValue(void *theEnv, struct expr *node)
     {
      if (node->value == nullptr) return -1;
      if (AtomKindOf(theEnv, node->type) != NOT_AN_ATOM) return BsaveAtomIndex(node->value);
      if (node->type == FUNCTION_CALL)
        { return ((struct FunctionDefinition *) node->value)->bsaveIndex; }
      if (IsConstructReference(node->type))
        { return ((struct constructHeader *) node->value)->bsaveID; }
      return -1;
     }

   intBool LoadedAtomValue(void *theEnv, enum atomKind kind, long index, void **value)
     {
      switch (kind)
        {
         case SYMBOL_ATOM:
           return BloadSymbol(theEnv, index, (struct symbolHashNode **) value);
         case FLOAT_ATOM:
           return BloadFloat(theEnv, index, (struct floatHashNode **) value);
         case INTEGER_ATOM:
           return BloadInteger(theEnv, index, (struct integerHashNode **) value);
         case BITMAP_ATOM:
           return BloadBitMap(theEnv, index, (struct bitMapHashNode **) value);
         case NOT_AN_ATOM:
           break;
        }
      return FALSE;
     }

   /* The types a sound image holds are those the evaluator knows: the
      constants (the codes up to INSTANCE_NAME but multifields, which cannot
      travel), function calls, the no-value type and the variables bound at
      the command level (a defglobal's initial value may read one), which it
      evaluates itself, and the codes with an installed primitive. Codes
      nothing installed (whose evaluation would end the program) are
      refused. */
   bool TypeCanBeLoaded(void *theEnv, unsigned short type)
     {
      if ((type <= INSTANCE_NAME) && (type != MULTIFIELD)) return true;
      if ((type == FUNCTION_CALL) || (type == RVOID)) return true;
      if ((type == SINGLE_VARIABLE) || (type == MULTI_VARIABLE)) return true;
      return GetPrimitive(theEnv, type) != nullptr;
     }

   /* The value of a loaded node; an atom or an address constant gains the
      reference the node holds. */
   intBool LoadedValue(void *theEnv, unsigned short type, long index, void **value)
     {
      *value = nullptr;
      enum atomKind kind = AtomKindOf(theEnv, type);
      if (kind != NOT_AN_ATOM)
        {
         if (! LoadedAtomValue(theEnv, kind, index, value)) return FALSE;
         AtomInstall(theEnv, type, *value);
         return TRUE;
        }

      switch (type)
        {
         case FUNCTION_CALL:
           return BloadFunction(theEnv, index, (struct FunctionDefinition **) value);
         case FACT_ADDRESS:
           *value = EvaluationData(theEnv)->FactServices.dummyFact;
           break;
         case INSTANCE_ADDRESS:
           *value = &InstanceData(theEnv)->DummyInstance;
           break;
         default:
           if (IsConstructReference(type)) return BloadReference(theEnv, type, index, value);
           return TRUE;
        }
      if (*value != nullptr) AtomInstall(theEnv, type, *value);
      return TRUE;
     }

   /* The text of a value that images order shared expressions by. */
   void AppendValueKey(void *theEnv, std::string &key, struct expr *node)
     {
      if (node->value == nullptr) return;
      switch (AtomKindOf(theEnv, node->type))
        {
         case SYMBOL_ATOM:
           {
            const char *text = ValueToString(node->value);
            key += std::to_string(std::strlen(text)) + "=" + text;
            return;
           }
         case FLOAT_ATOM:
           {
            std::uint64_t bits;
            double number = ValueToDouble(node->value);
            std::memcpy(&bits, &number, sizeof(bits));
            key += std::to_string(bits);
            return;
           }
         case INTEGER_ATOM:
           key += std::to_string(ValueToLong(node->value));
           return;
         case BITMAP_ATOM:
           {
            struct bitMapHashNode *theBitMap = (struct bitMapHashNode *) node->value;
            key += std::to_string(theBitMap->size) + "=";
            key.append(theBitMap->contents, theBitMap->size);
            return;
           }
         case NOT_AN_ATOM:
           break;
        }
      if (node->type == FUNCTION_CALL)
        { key += ValueToString(((struct FunctionDefinition *) node->value)->callFunctionName); }
      else if (IsConstructReference(node->type))
        {
         struct constructHeader *theConstruct = (struct constructHeader *) node->value;
         key += ValueToString(theConstruct->whichModule->theModule->name);
         key += "::";
         key += ValueToString(theConstruct->name);
        }
     }

   void AppendExpressionKey(void *theEnv, std::string &key, struct expr *theExpression)
     {
      for (; theExpression != nullptr; theExpression = theExpression->nextArg)
        {
         key += std::to_string(theExpression->type) + ":";
         AppendValueKey(theEnv, key, theExpression);
         key += ";";
         if (theExpression->argList == nullptr) continue;
         key += "(";
         AppendExpressionKey(theEnv, key, theExpression->argList);
         key += ")";
        }
     }

   /* Record i of the image's expressions: links point forward only (the
      arguments right after the node, the next sibling further on), so
      every tree read from an image is finite. */
   intBool UpdateExpression(void *theEnv, const unsigned char *record, long index)
     {
      struct expressionData *data = ExpressionData(theEnv);
      unsigned short type = (unsigned short) BloadUnsigned16(record);
      long value = BloadInteger32(record + 4);
      long argList = BloadInteger32(record + 8);
      long nextArg = BloadInteger32(record + 12);

      if (! TypeCanBeLoaded(theEnv, type)) return FALSE;
      if ((argList != -1) && (argList != index + 1)) return FALSE;
      if ((nextArg != -1) && (nextArg <= index)) return FALSE;

      struct expr *node = &data->LoadedExpressions[index];
      if (! BloadElement(data->LoadedExpressions, data->NumberOfExpressions, argList, &node->argList) ||
          ! BloadElement(data->LoadedExpressions, data->NumberOfExpressions, nextArg, &node->nextArg))
        { return FALSE; }
      if (! LoadedValue(theEnv, type, value, &node->value)) return FALSE;
      node->type = type;
      return TRUE;
     }
  }

std::vector<EXPRESSION_HN *> HashedExpressionsInImageOrder(void *theEnv)
  {
   std::vector<std::pair<std::string, EXPRESSION_HN *>> keyed;
   EXPRESSION_HN **table = ExpressionData(theEnv)->ExpressionHashTable;
   for (unsigned i = 0; i < EXPRESSION_HASH_SIZE; i++)
     {
      for (EXPRESSION_HN *entry = table[i]; entry != nullptr; entry = entry->next)
        {
         std::string key;
         AppendExpressionKey(theEnv, key, entry->exp);
         keyed.emplace_back(std::move(key), entry);
        }
     }
   std::stable_sort(keyed.begin(), keyed.end(),
                    [](const auto &a, const auto &b) { return a.first < b.first; });

   std::vector<EXPRESSION_HN *> ordered;
   ordered.reserve(keyed.size());
   for (auto &entry : keyed) ordered.push_back(entry.second);
   return ordered;
  }

void FindHashedExpressions(void *theEnv)
  {
   struct expressionData *data = ExpressionData(theEnv);
   for (EXPRESSION_HN *entry : HashedExpressionsInImageOrder(theEnv))
     {
      MarkNeededItems(theEnv, entry->exp);
      entry->bsaveID = data->ExpressionCount;
      data->ExpressionCount += ExpressionSize(entry->exp);
     }
  }

void BsaveHashedExpressions(void *theEnv, FILE *fp)
  {
   for (EXPRESSION_HN *entry : HashedExpressionsInImageOrder(theEnv))
     { BsaveExpression(theEnv, entry->exp, fp); }
  }

void BsaveExpression(void *theEnv, struct expr *testPtr, FILE *fp)
  {
   struct expressionData *data = ExpressionData(theEnv);
   for (; testPtr != nullptr; testPtr = testPtr->nextArg)
     {
      long index = data->ExpressionCount++;
      BsaveUnsigned16(fp, testPtr->type);
      BsaveUnsigned16(fp, 0);
      BsaveInteger32(fp, BsaveExpressionValue(theEnv, testPtr));
      BsaveInteger32(fp, (testPtr->argList == nullptr) ? -1 : index + 1);
      BsaveInteger32(fp, (testPtr->nextArg == nullptr) ? -1 : index + 1 + ExpressionSize(testPtr->argList));
      BsaveExpression(theEnv, testPtr->argList, fp);
     }
  }

void BsaveFindExpression(void *theEnv, struct expr *theExpression)
  {
   ExpressionData(theEnv)->ExpressionCount += ExpressionSize(theExpression);
   MarkNeededItems(theEnv, theExpression);
  }

long BsaveExpressionIndex(void *theEnv, struct expr *theExpression)
  {
   if (theExpression == nullptr) return -1;
   struct expressionData *data = ExpressionData(theEnv);
   long index = data->ExpressionCount;
   data->ExpressionCount += ExpressionSize(theExpression);
   return index;
  }

/* Every node starts as no value, so that releasing an image whose reading
   stopped half way releases only what was read. */
intBool AllocateExpressions(void *theEnv)
  {
   struct expressionData *data = ExpressionData(theEnv);
   long count;
   if (! BloadReadLong(theEnv, &count)) return FALSE;
   if ((count < 0) || ! BloadRecordsFit(theEnv, count, BSAVE_EXPRESSION_SIZE)) return FALSE;

   data->NumberOfExpressions = count;
   if (count == 0) return TRUE;
   data->LoadedExpressions = (struct expr *) genalloc(theEnv, sizeof(struct expr) * (size_t) count);
   for (long i = 0; i < count; i++)
     { data->LoadedExpressions[i] = { RVOID, nullptr, nullptr, nullptr }; }
   return TRUE;
  }

namespace
  {
   /* An image lays every expression tree out in preorder: a node's
      arguments follow it at once and its next sibling follows the last node
      of its arguments. A sibling link anywhere else would make two trees
      share nodes (a pattern test inside a rule's actions) or leave a call
      without some of its arguments. Walking back from the last record, each
      node's span (the node, its arguments and the siblings after it) is
      known when its links are checked. */
   intBool ExpressionsInPreorder(void *theEnv)
     {
      struct expressionData *data = ExpressionData(theEnv);
      std::vector<long> span((std::size_t) data->NumberOfExpressions);
      for (long i = data->NumberOfExpressions - 1; i >= 0; i--)
        {
         struct expr *node = &data->LoadedExpressions[i];
         long size = 1 + ((node->argList != nullptr) ? span[(std::size_t) i + 1] : 0);
         long next = (node->nextArg != nullptr) ? node->nextArg - data->LoadedExpressions : -1;
         if ((next != -1) && (next != i + size)) return FALSE;
         span[(std::size_t) i] = size + ((next != -1) ? span[(std::size_t) next] : 0);
        }
      return TRUE;
     }
  }

intBool RefreshExpressions(void *theEnv)
  {
   return BloadandRefresh(theEnv, ExpressionData(theEnv)->NumberOfExpressions,
                          BSAVE_EXPRESSION_SIZE, UpdateExpression) &&
          ExpressionsInPreorder(theEnv);
  }

void ClearBloadedExpressions(void *theEnv)
  {
   struct expressionData *data = ExpressionData(theEnv);
   for (long i = 0; i < data->NumberOfExpressions; i++)
     {
      struct expr *node = &data->LoadedExpressions[i];
      if (node->value == nullptr) continue;
      if ((AtomKindOf(theEnv, node->type) != NOT_AN_ATOM) ||
          (node->type == FACT_ADDRESS) || (node->type == INSTANCE_ADDRESS))
        { AtomDeinstall(theEnv, node->type, node->value); }
     }

   if (data->LoadedExpressions != nullptr)
     { genfree(theEnv, data->LoadedExpressions, sizeof(struct expr) * (size_t) data->NumberOfExpressions); }
   data->LoadedExpressions = nullptr;
   data->NumberOfExpressions = 0;
  }

intBool BloadExpression(void *theEnv, long index, struct expr **result)
  {
   struct expressionData *data = ExpressionData(theEnv);
   return BloadElement(data->LoadedExpressions, data->NumberOfExpressions, index, result);
  }

intBool LoadedPackedRecordsFit(void *theEnv, unsigned short firstType, unsigned short lastType,
                               const std::size_t *sizes)
  {
   struct expressionData *data = ExpressionData(theEnv);
   for (long i = 0; i < data->NumberOfExpressions; i++)
     {
      struct expr *node = &data->LoadedExpressions[i];
      if ((node->type < firstType) || (node->type > lastType)) continue;
      if (((struct bitMapHashNode *) node->value)->size != sizes[node->type - firstType]) return FALSE;
     }
   return TRUE;
  }
