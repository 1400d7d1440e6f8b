#include "multifun.h"

#include <cstring>

#include "argacces.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "multifld.h"
#include "pprint.h"
#include "prccode.h"
#include "prcdrfun.h"
#include "prcdrpsr.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"
#include "utility.h"

namespace
  {
   /***********************************/
   /* Values, ranges and their fields */
   /***********************************/

   long ValueLength(const DATA_OBJECT *value)
     { return (value->end - value->begin) + 1; }

   /* The field at a 1-based position of a multifield value's range. */
   unsigned short FieldType(const DATA_OBJECT *value, long position)
     { return GetMFType(value->value, value->begin + position); }

   void *FieldValue(const DATA_OBJECT *value, long position)
     { return GetMFValue(value->value, value->begin + position); }

   /* The positions first..last (1-based) of the source's range, sharing
      its multifield. */
   void SetSubrange(DATA_OBJECT *result, const DATA_OBJECT *source, long first, long last)
     {
      SetResultMultifield(result, source->value, source->begin + first - 1,
                          source->begin + last - 1);
     }

   void SetWholeMultifield(DATA_OBJECT *result, struct multifield *theSegment)
     { SetResultMultifield(result, theSegment, 0, GetMFLength(theSegment) - 1); }

   /* The result of a failed edit or check: the error value, with the
      evaluation error set. */
   void FailWithErrorValue(void *theEnv, DATA_OBJECT *result)
     {
      SetEvaluationError(theEnv, TRUE);
      EnvSetMultifieldErrorValue(theEnv, result);
     }

   /* Copies positions first..last of the source's range into the segment
      from position at; yields the next free position. */
   long CopyFields(struct multifield *theSegment, long at, const DATA_OBJECT *source,
                   long first, long last)
     {
      for (long position = first; position <= last; position++, at++)
        {
         SetMFType(theSegment, at, FieldType(source, position));
         SetMFValue(theSegment, at, FieldValue(source, position));
        }
      return at;
     }

   /* A multifield value contributes its fields, any other value itself. */
   long FieldCount(const DATA_OBJECT *value)
     { return (value->type == MULTIFIELD) ? ValueLength(value) : 1; }

   long CopyValue(struct multifield *theSegment, long at, const DATA_OBJECT *value)
     {
      if (value->type == MULTIFIELD) return CopyFields(theSegment, at, value, 1, ValueLength(value));
      SetMFType(theSegment, at, value->type);
      SetMFValue(theSegment, at, value->value);
      return at + 1;
     }

   /* A new multifield of the source's fields before first, the value's
      fields (when there is a value) and the source's fields after last. */
   void Splice(void *theEnv, DATA_OBJECT *dst, const DATA_OBJECT *source, long first, long last,
               const DATA_OBJECT *value)
     {
      long n = ValueLength(source);
      long length = (first - 1) + ((value != nullptr) ? FieldCount(value) : 0) + (n - last);
      struct multifield *theSegment = (struct multifield *) EnvCreateMultifield(theEnv, length);

      long at = CopyFields(theSegment, 1, source, 1, first - 1);
      if (value != nullptr) at = CopyValue(theSegment, at, value);
      CopyFields(theSegment, at, source, last + 1, n);
      SetWholeMultifield(dst, theSegment);
     }

   /* A missing source reads as an empty value. */
   DATA_OBJECT SourceOrEmpty(const DATA_OBJECT *src)
     {
      DATA_OBJECT source = { nullptr, MULTIFIELD, nullptr, 0, -1, nullptr };
      if (src != nullptr) source = *src;
      return source;
     }

   intBool RangeWithin(void *theEnv, long rb, long re, long n, const char *funcName)
     {
      if ((rb >= 1) && (rb <= re) && (re <= n)) return TRUE;
      MVRangeError(theEnv, rb, re, n, funcName);
      return FALSE;
     }

   /* Positions and lengths of multifields stay within the integer range
      that the language's indexes have. */
   /*****************/
   /* The search    */
   /*****************/

   /* The fields of a multifield value's range, as an array. */
   const struct field *RangeFields(const DATA_OBJECT *value)
     { return &((const struct multifield *) value->value)->theFields[value->begin]; }

   /* How many fields the sought value takes where it occurs at the head of
      the available fields (at least one), or -1 when it does not occur
      there. An empty sequence occurs only at the first position of the
      list. */
   long OccurrenceLength(const DATA_OBJECT *sought, const struct field *fields, long available,
                         intBool atFirstPosition)
     {
      if (sought->type != MULTIFIELD)
        { return ((fields[0].type == sought->type) && (fields[0].value == sought->value)) ? 1 : -1; }

      long k = ValueLength(sought);
      if (k == 0) return atFirstPosition ? 0 : -1;
      if (k > available) return -1;
      const struct field *soughtFields = RangeFields(sought);
      for (long i = 0; i < k; i++)
        {
         if ((soughtFields[i].type != fields[i].type) || (soughtFields[i].value != fields[i].value))
           { return -1; }
        }
      return k;
     }

   /* Whether the sought value occurs at a position of the list, and where
      the occurrence ends. An empty sequence occurs at position 1, ending
      at 0. */
   intBool OccursAt(const DATA_OBJECT *sought, const DATA_OBJECT *list, long position, long *last)
     {
      long k = OccurrenceLength(sought, RangeFields(list) + position - 1,
                                ValueLength(list) - position + 1, position == 1);
      if (k < 0) return FALSE;
      *last = position + k - 1;
      return TRUE;
     }

   /* The length of the first of the sought values, in their order, that
      occurs at the head of the available fields, or -1 when none does. */
   long FirstOccurrence(const DATA_OBJECT *values, int count, const struct field *fields,
                        long available, intBool atFirstPosition)
     {
      for (int which = 0; which < count; which++)
        {
         long k = OccurrenceLength(&values[which], fields, available, atFirstPosition);
         if (k >= 0) return k;
        }
      return -1;
     }

   long LongestSoughtLength(const DATA_OBJECT *values, int count)
     {
      long longest = 1;
      for (int which = 0; which < count; which++)
        {
         if ((values[which].type == MULTIFIELD) && (ValueLength(&values[which]) > longest))
           { longest = ValueLength(&values[which]); }
        }
      return longest;
     }

   /* A new multifield of the fields. */
   void SetNewMultifield(void *theEnv, DATA_OBJECT *result, const struct field *fields, long length)
     {
      struct multifield *theSegment = (struct multifield *) EnvCreateMultifield(theEnv, length);
      for (long i = 0; i < length; i++)
        {
         SetMFType(theSegment, i + 1, fields[i].type);
         SetMFValue(theSegment, i + 1, fields[i].value);
        }
      SetWholeMultifield(result, theSegment);
     }

   /* An empty sought sequence found at the first position would delete or
      replace the fields 1..0 of the list of that length. */
   void EmptyOccurrenceError(void *theEnv, DATA_OBJECT *result, long length, const char *funcName)
     {
      MVRangeError(theEnv, 1, 0, length, funcName);
      FailWithErrorValue(theEnv, result);
     }

   /*
    * delete-member$ and replace-member$ edit the list in one pass from the
    * front, with the result of searching it again from position 1 after
    * every edit, and with work and memory in proportion to the list.
    */

   /* The list under edit is a scratch copy: the fields kept so far
      (scratch[0..kept)), which hold no occurrence, followed by the fields
      still to examine (scratch[next..n)). A deletion can only make an
      occurrence begin within the longest sought length before it, so that
      many kept fields go back to be examined again; each deletion takes
      at least one field away. */
   void DeleteOccurrences(void *theEnv, DATA_OBJECT *result, const DATA_OBJECT *list,
                          const DATA_OBJECT *values, int count)
     {
      *result = *list;
      long n = ValueLength(list);
      if (n == 0) return;

      long reexamined = LongestSoughtLength(values, count) - 1;
      size_t bytes = sizeof(struct field) * (size_t) n;
      struct field *scratch = (struct field *) genalloc(theEnv, bytes);
      std::memcpy(scratch, RangeFields(list), bytes);

      long kept = 0, next = 0;
      intBool deleted = FALSE;
      while (next < n)
        {
         long k = FirstOccurrence(values, count, scratch + next, n - next, kept == 0);
         if (k < 0)
           {
            scratch[kept++] = scratch[next++];
            continue;
           }
         if (k == 0)
           {
            genfree(theEnv, scratch, bytes);
            EmptyOccurrenceError(theEnv, result, n - next, "delete-member$");
            return;
           }

         deleted = TRUE;
         long back = (kept < reexamined) ? kept : reexamined;
         kept -= back;
         next += k - back;
         std::memmove(scratch + next, scratch + kept, sizeof(struct field) * (size_t) back);
        }

      if (deleted) SetNewMultifield(theEnv, result, scratch, kept);
      genfree(theEnv, scratch, bytes);
     }

   /* The fields of a result being built, in a block that doubles as it
      fills. */
   struct fieldBuffer
     {
      struct field *fields;
      long length;
      long size;
     };

   void AppendField(void *theEnv, struct fieldBuffer *buffer, unsigned short type, void *value)
     {
      if (buffer->length == buffer->size)
        {
         long newSize = (buffer->size == 0) ? 16 : buffer->size * 2;
         buffer->fields = (struct field *) genrealloc(theEnv, buffer->fields,
                                                      sizeof(struct field) * (size_t) buffer->size,
                                                      sizeof(struct field) * (size_t) newSize);
         buffer->size = newSize;
        }
      buffer->fields[buffer->length].type = type;
      buffer->fields[buffer->length].value = value;
      buffer->length++;
     }

   void AppendValueFields(void *theEnv, struct fieldBuffer *buffer, const DATA_OBJECT *value)
     {
      if (value->type != MULTIFIELD)
        {
         AppendField(theEnv, buffer, value->type, value->value);
         return;
        }
      const struct field *fields = RangeFields(value);
      for (long i = 0; i < ValueLength(value); i++)
        { AppendField(theEnv, buffer, fields[i].type, fields[i].value); }
     }

   /* The search resumes after each inserted replacement, which is never
      searched again; the fields it passes are kept as they are. */
   void ReplaceOccurrences(void *theEnv, DATA_OBJECT *result, const DATA_OBJECT *list,
                           const DATA_OBJECT *replacement, const DATA_OBJECT *values, int count)
     {
      *result = *list;
      long n = ValueLength(list);
      if (n == 0) return;

      const struct field *fields = RangeFields(list);
      struct fieldBuffer buffer = { nullptr, 0, 0 };
      intBool replaced = FALSE;
      for (long next = 0; next < n;)
        {
         long k = FirstOccurrence(values, count, fields + next, n - next, buffer.length == 0);
         if (k < 0)
           {
            AppendField(theEnv, &buffer, fields[next].type, fields[next].value);
            next++;
            continue;
           }
         if (k == 0)
           {
            if (buffer.fields != nullptr)
              { rm(theEnv, buffer.fields, sizeof(struct field) * (size_t) buffer.size); }
            EmptyOccurrenceError(theEnv, result, n - next, "replace-member$");
            return;
           }

         AppendValueFields(theEnv, &buffer, replacement);
         replaced = TRUE;
         next += k;
        }

      if (replaced) SetNewMultifield(theEnv, result, buffer.fields, buffer.length);
      if (buffer.fields != nullptr)
        { rm(theEnv, buffer.fields, sizeof(struct field) * (size_t) buffer.size); }
     }

   /**************************************/
   /* Argument access shared by the group */
   /**************************************/

   intBool CountIs(void *theEnv, const char *functionName, int relation, int count)
     {
      return (EnvArgCountCheck(theEnv, functionName, relation, count) == -1) ? FALSE : TRUE;
     }

   intBool MultifieldArgument(void *theEnv, const char *functionName, int position, DATA_OBJECT *value)
     { return EnvArgTypeCheck(theEnv, functionName, position, MULTIFIELD, value); }

   intBool IntegerArgument(void *theEnv, const char *functionName, int position, long *number)
     {
      DATA_OBJECT value;
      if (! EnvArgTypeCheck(theEnv, functionName, position, INTEGER, &value)) return FALSE;
      *number = ValueToLong(value.value);
      return TRUE;
     }

   /* The values of the arguments from position first on: the one value
      when there is one, else a new multifield of them all. */
   intBool ValuesFrom(void *theEnv, int first, DATA_OBJECT *value)
     {
      struct expr *theArgument = GetFirstArgument();
      for (int position = 1; position < first; position++)
        { theArgument = GetNextArgument(theArgument); }
      return EvaluateAndStoreInDataObject(theEnv, FALSE, theArgument, value, TRUE);
     }

   /* The sought values of delete-member$ and replace-member$: arguments
      first..count, in a pooled array of count - first + 1 values. */
   DATA_OBJECT *SoughtValues(void *theEnv, int first, int count)
     {
      DATA_OBJECT *values = (DATA_OBJECT *) gm2(theEnv, sizeof(DATA_OBJECT) * (size_t) (count - first + 1));
      for (int position = first; position <= count; position++)
        { EnvRtnUnknown(theEnv, position, &values[position - first]); }
      return values;
     }

   void ReturnSoughtValues(void *theEnv, DATA_OBJECT *values, int scnt)
     { rm(theEnv, values, sizeof(DATA_OBJECT) * (size_t) scnt); }

   /* subseq$ and mv-subseq: an empty value, without any message, when the
      range lies outside the list; otherwise the range clipped to it. */
   void Subsequence(void *theEnv, DATA_OBJECT *result, const DATA_OBJECT *list, long start, long end)
     {
      long n = ValueLength(list);
      if ((end < 1) || (end < start) || (start > n))
        {
         EnvSetMultifieldErrorValue(theEnv, result);
         return;
        }
      SetSubrange(result, list, (start < 1) ? 1 : start, (end > n) ? n : end);
     }

   /***************/
   /* progn$      */
   /***************/

   void PushFieldVar(void *theEnv)
     {
      struct fieldVarStack *entry = get_struct(theEnv, fieldVarStack);
      entry->type = SYMBOL;
      entry->value = EnvFalseSymbol(theEnv);
      entry->index = 0;
      entry->nxt = MultifieldFunctionData(theEnv)->PrognFieldStack;
      MultifieldFunctionData(theEnv)->PrognFieldStack = entry;
     }

   void PopFieldVar(void *theEnv)
     {
      struct fieldVarStack *entry = MultifieldFunctionData(theEnv)->PrognFieldStack;
      VORTE_ASSERT(entry != nullptr);
      MultifieldFunctionData(theEnv)->PrognFieldStack = entry->nxt;
      rtn_struct(theEnv, fieldVarStack, entry);
     }

   /* The entry of the progn$ that a parser-inserted reference names by its
      depth argument. A call made some other way (through funcall) may name
      none: it finds no entry. */
   struct fieldVarStack *ReferencedFieldVar(void *theEnv)
     {
      struct expr *depthArgument = GetFirstArgument();
      if ((depthArgument == nullptr) || (depthArgument->type != INTEGER)) return nullptr;

      struct fieldVarStack *entry = MultifieldFunctionData(theEnv)->PrognFieldStack;
      vorteInteger depth = ValueToLong(depthArgument->value);
      for ( ; (entry != nullptr) && (depth > 0); depth--)
        { entry = entry->nxt; }
      return entry;
     }

   intBool PrognMustStop(void *theEnv)
     {
      struct proceduralFunctionData *data = ProceduralFunctionData(theEnv);
      return (GetHaltExecution(theEnv) || data->BreakFlag || data->ReturnFlag) ? TRUE : FALSE;
     }

   /* Runs the actions for one field; FALSE when the walk must stop. The
      value that progn$ will hand back (after a return, a break or the last
      action on the last field) is kept out of reach of the cleanup that
      follows its action, which runs one level below the one it was made
      at. */
   intBool RunPrognActions(void *theEnv, struct expr *actions, intBool lastField, DATA_OBJECT *result)
     {
      for (struct expr *action = actions; action != nullptr; action = GetNextArgument(action))
        {
         EvaluationData(theEnv)->EvaluationDepth++;
         EvaluateExpression(theEnv, action, result);
         EvaluationData(theEnv)->EvaluationDepth--;
         intBool stopping = PrognMustStop(theEnv);
         if (stopping || (lastField && (action->nextArg == nullptr)))
           { PropagateReturnValue(theEnv, result); }
         PeriodicCleanup(theEnv, FALSE, TRUE);
         if (stopping) return FALSE;
        }
      return TRUE;
     }

   /***********************/
   /* The progn$ parser   */
   /***********************/

   struct expr *FailPrognParse(void *theEnv, struct expr *top, intBool syntaxError)
     {
      if (syntaxError) SyntaxErrorMessage(theEnv, "progn$");
      ReturnExpression(theEnv, top);
      return nullptr;
     }

   /* The list expression, with the field variable when the form
      (progn$ (?var list) ...) is used; FALSE after an error, which has
      been reported. */
   intBool ParsePrognList(void *theEnv, struct expr *top, const char *infile, SYMBOL_HN **fieldVar)
     {
      struct token theToken;

      GetToken(theEnv, infile, &theToken);
      if (theToken.type != LEFT_PAREN)
        {
         top->argList = ParseAtomOrExpression(theEnv, infile, &theToken);
         return (top->argList != nullptr) ? TRUE : FALSE;
        }

      GetToken(theEnv, infile, &theToken);
      if (theToken.type == SYMBOL)
        {
         top->argList = Function2Parse(theEnv, infile, ValueToString(theToken.value));
         return (top->argList != nullptr) ? TRUE : FALSE;
        }
      if (theToken.type != SINGLE_VARIABLE)
        {
         SyntaxErrorMessage(theEnv, "progn$");
         return FALSE;
        }

      *fieldVar = (SYMBOL_HN *) theToken.value;
      SavePPBuffer(theEnv, " ");
      top->argList = ParseAtomOrExpression(theEnv, infile, nullptr);
      if (top->argList == nullptr) return FALSE;
      GetToken(theEnv, infile, &theToken);
      if (theToken.type != RIGHT_PAREN)
        {
         SyntaxErrorMessage(theEnv, "progn$");
         return FALSE;
        }
      return TRUE;
     }

   /* Break is allowed in the actions, return as far as the text around
      the call allows it. */
   void AllowPrognContexts(void *theEnv)
     {
      struct saved_contexts *saved = ExpressionData(theEnv)->SavedParseContexts;
      ExpressionData(theEnv)->ReturnAllowed = (saved != nullptr) ? saved->rtn : FALSE;
      ExpressionData(theEnv)->BreakAllowed = TRUE;
     }

   /* The actions, three levels deeper, up to the token that ends them,
      left in theToken, with the closing token taking the place of the
      indentation before it; none after an error, which leaves the text
      read so far untouched for the error listing. */
   struct expr *ParsePrognActions(void *theEnv, const char *infile, struct token *theToken)
     {
      AllowPrognContexts(theEnv);
      IncrementIndentDepth(theEnv, 3);
      PPCRAndIndent(theEnv);
      struct expr *actions = GroupActions(theEnv, infile, theToken, TRUE, nullptr, FALSE);
      DecrementIndentDepth(theEnv, 3);
      if (actions == nullptr) return nullptr;
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, theToken->printForm);
      return actions;
     }

   void ReplaceFieldVars(void *theEnv, SYMBOL_HN *fieldVar, SYMBOL_HN *indexVar, struct expr *theExp,
                         int depth)
     {
      for ( ; theExp != nullptr; theExp = theExp->nextArg)
        {
         const char *reader = nullptr;
         if (theExp->type == SINGLE_VARIABLE)
           {
            if (theExp->value == (void *) fieldVar) reader = "(get-progn$-field)";
            else if (theExp->value == (void *) indexVar) reader = "(get-progn$-index)";
           }
         if (reader != nullptr)
           {
            theExp->type = FUNCTION_CALL;
            theExp->value = FindFunction(theEnv, reader);
            theExp->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, depth));
           }
         else if (theExp->argList != nullptr)
           {
            int innerDepth = IsCallOfFunction(theEnv, theExp, "progn$") ? depth + 1 : depth;
            ReplaceFieldVars(theEnv, fieldVar, indexVar, theExp->argList, innerDepth);
           }
        }
     }
  }

void MultifieldFunctionDefinitions(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, MULTIFUN_DATA, sizeof(struct multifieldFunctionData), nullptr);

   DEFINE_FUNCTION(theEnv, "first$", 'm', FirstFunction, "11m");
   DEFINE_FUNCTION(theEnv, "rest$", 'm', RestFunction, "11m");
   DEFINE_FUNCTION(theEnv, "subseq$", 'm', SubseqFunction, "33im");
   DEFINE_FUNCTION(theEnv, "delete-member$", 'm', DeleteMemberFunction, "2*um");
   DEFINE_FUNCTION(theEnv, "replace-member$", 'm', ReplaceMemberFunction, "3*um");
   DEFINE_FUNCTION(theEnv, "delete$", 'm', DeleteFunction, "33im");
   DEFINE_FUNCTION(theEnv, "replace$", 'm', ReplaceFunction, "4**mii");
   DEFINE_FUNCTION(theEnv, "insert$", 'm', InsertFunction, "3**mi");
   DEFINE_FUNCTION(theEnv, "explode$", 'm', ExplodeFunction, "11s");
   DEFINE_FUNCTION(theEnv, "implode$", 's', ImplodeFunction, "11m");
   DEFINE_FUNCTION(theEnv, "nth$", 'u', NthFunction, "22*im");
   DEFINE_FUNCTION(theEnv, "member$", 'u', MemberFunction, "22*um");
   DEFINE_FUNCTION(theEnv, "subsetp", 'b', SubsetpFunction, "22*mm");
   DEFINE_FUNCTION(theEnv, "progn$", 'u', MultifieldPrognFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "str-implode", 's', ImplodeFunction, "11m");
   DEFINE_FUNCTION(theEnv, "str-explode", 'm', ExplodeFunction, "11s");
   DEFINE_FUNCTION(theEnv, "subset", 'b', SubsetpFunction, "22*mm");
   DEFINE_FUNCTION(theEnv, "nth", 'u', NthFunction, "22*im");
   DEFINE_FUNCTION(theEnv, "mv-replace", 'm', MVReplaceFunction, "33*im");
   DEFINE_FUNCTION(theEnv, "member", 'u', MemberFunction, "22*um");
   DEFINE_FUNCTION(theEnv, "mv-subseq", 'm', MVSubseqFunction, "33*iim");
   DEFINE_FUNCTION(theEnv, "mv-delete", 'm', MVDeleteFunction, "22*im");
   AddFunctionParser(theEnv, "progn$", MultifieldPrognParser);
   FuncSeqOvlFlags(theEnv, "progn$", FALSE, FALSE);
   DEFINE_FUNCTION(theEnv, "(get-progn$-field)", 'u', GetMvPrognField, "00");
   DEFINE_FUNCTION(theEnv, "(get-progn$-index)", 'l', GetMvPrognIndex, "00");
  }

/***************************************/
/* Editing operations                  */
/***************************************/

intBool DeleteMultiValueField(void *theEnv, DATA_OBJECT_PTR dst, DATA_OBJECT_PTR src,
                              long rb, long re, const char *funcName)
  {
   DATA_OBJECT source = SourceOrEmpty(src);
   if (! RangeWithin(theEnv, rb, re, ValueLength(&source), funcName)) return FALSE;
   Splice(theEnv, dst, &source, rb, re, nullptr);
   return TRUE;
  }

intBool ReplaceMultiValueField(void *theEnv, DATA_OBJECT_PTR dst, DATA_OBJECT_PTR src,
                               long rb, long re, DATA_OBJECT_PTR field, const char *funcName)
  {
   DATA_OBJECT source = SourceOrEmpty(src);
   DATA_OBJECT value = *field;
   if (! RangeWithin(theEnv, rb, re, ValueLength(&source), funcName)) return FALSE;
   Splice(theEnv, dst, &source, rb, re, &value);
   return TRUE;
  }

/* A position past the end appends. */
intBool InsertMultiValueField(void *theEnv, DATA_OBJECT_PTR dst, DATA_OBJECT_PTR src,
                              long theIndex, DATA_OBJECT_PTR field, const char *funcName)
  {
   DATA_OBJECT source = SourceOrEmpty(src);
   DATA_OBJECT value = *field;
   long n = ValueLength(&source);
   if (theIndex <= 0)
     {
      MVRangeError(theEnv, theIndex, theIndex, n + 1, funcName);
      return FALSE;
     }
   if (theIndex > n + 1) theIndex = n + 1;
   Splice(theEnv, dst, &source, theIndex, theIndex - 1, &value);
   return TRUE;
  }

void MVRangeError(void *theEnv, long brb, long bre, long max, const char *funcName)
  {
   const char *inFunction = (funcName != nullptr) ? " in function " : "";
   if (funcName == nullptr) funcName = "";
   if (brb != bre)
     {
      PrintErrorIDFormatted(theEnv, "MULTIFUN", 1, FALSE,
                            "Multifield index range %ld..%ld out of range 1..%ld%s%s.\n",
                            brb, bre, max, inFunction, funcName);
     }
   else
     {
      PrintErrorIDFormatted(theEnv, "MULTIFUN", 1, FALSE,
                            "Multifield index %ld out of range 1..%ld%s%s.\n",
                            bre, max, inFunction, funcName);
     }
  }

intBool FindDOsInSegment(DATA_OBJECT_PTR searchDOs, int scnt, DATA_OBJECT_PTR value,
                         long *si, long *ei, const long *excludes, int epaircnt)
  {
   long n = ValueLength(value);
   for (long position = 1; position <= n; position++)
     {
      for (int which = 0; which < scnt; which++)
        {
         long last;
         if (OccursAt(&searchDOs[which], value, position, &last) &&
             MVRangeCheck(position, last, excludes, epaircnt))
           {
            *si = position;
            *ei = last;
            return TRUE;
           }
        }
     }
   return FALSE;
  }

intBool MVRangeCheck(long si, long ei, const long *elist, int epaircnt)
  {
   for (int pair = 0; pair < epaircnt; pair++)
     {
      long first = elist[2 * pair];
      long last = elist[2 * pair + 1];
      if (((si >= first) && (si <= last)) || ((ei >= first) && (ei <= last))) return FALSE;
     }
   return TRUE;
  }

/***************************************/
/* Fields and ranges                   */
/***************************************/

void FirstFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList;
   if (! CountIs(theEnv, "first$", EXACTLY, 1) || ! MultifieldArgument(theEnv, "first$", 1, &theList))
     {
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   long n = ValueLength(&theList);
   SetSubrange(returnValue, &theList, 1, (n > 0) ? 1 : 0);
  }

void RestFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList;
   if (! CountIs(theEnv, "rest$", EXACTLY, 1) || ! MultifieldArgument(theEnv, "rest$", 1, &theList))
     {
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   long n = ValueLength(&theList);
   SetSubrange(returnValue, &theList, (n > 0) ? 2 : 1, n);
  }

void SubseqFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList;
   long start, end;
   if (! CountIs(theEnv, "subseq$", EXACTLY, 3) ||
       ! MultifieldArgument(theEnv, "subseq$", 1, &theList) ||
       ! IntegerArgument(theEnv, "subseq$", 2, &start) ||
       ! IntegerArgument(theEnv, "subseq$", 3, &end))
     {
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   Subsequence(theEnv, returnValue, &theList, start, end);
  }

/* The list is not evaluated when the bounds already give an empty
   range. */
void MVSubseqFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList;
   long start, end;
   if (! CountIs(theEnv, "mv-subseq", EXACTLY, 3) ||
       ! IntegerArgument(theEnv, "mv-subseq", 1, &start) ||
       ! IntegerArgument(theEnv, "mv-subseq", 2, &end))
     {
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   if ((end < 1) || (end < start) || ! MultifieldArgument(theEnv, "mv-subseq", 3, &theList))
     {
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   Subsequence(theEnv, returnValue, &theList, start, end);
  }

void NthFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList;
   long position;
   if (! CountIs(theEnv, "nth$", EXACTLY, 2) ||
       ! IntegerArgument(theEnv, "nth$", 1, &position) ||
       ! MultifieldArgument(theEnv, "nth$", 2, &theList) ||
       (position < 1) || (position > ValueLength(&theList)))
     {
      SetResultSymbol(theEnv, returnValue, "nil");
      return;
     }
   returnValue->type = FieldType(&theList, position);
   returnValue->value = FieldValue(&theList, position);
  }

/***************************************/
/* Deleting, replacing and inserting   */
/***************************************/

void DeleteFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList;
   long start, end;
   if (! CountIs(theEnv, "delete$", EXACTLY, 3) ||
       ! MultifieldArgument(theEnv, "delete$", 1, &theList) ||
       ! IntegerArgument(theEnv, "delete$", 2, &start) ||
       ! IntegerArgument(theEnv, "delete$", 3, &end) ||
       ! DeleteMultiValueField(theEnv, returnValue, &theList, start, end, "delete$"))
     { FailWithErrorValue(theEnv, returnValue); }
  }

void MVDeleteFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList;
   long position;
   if (! CountIs(theEnv, "mv-delete", EXACTLY, 2) ||
       ! IntegerArgument(theEnv, "mv-delete", 1, &position) ||
       ! MultifieldArgument(theEnv, "mv-delete", 2, &theList) ||
       ! DeleteMultiValueField(theEnv, returnValue, &theList, position, position, "mv-delete"))
     { FailWithErrorValue(theEnv, returnValue); }
  }

void ReplaceFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList, replacement;
   long start, end;
   if (! CountIs(theEnv, "replace$", AT_LEAST, 4) ||
       ! MultifieldArgument(theEnv, "replace$", 1, &theList) ||
       ! IntegerArgument(theEnv, "replace$", 2, &start) ||
       ! IntegerArgument(theEnv, "replace$", 3, &end) ||
       ! ValuesFrom(theEnv, 4, &replacement) ||
       ! ReplaceMultiValueField(theEnv, returnValue, &theList, start, end, &replacement, "replace$"))
     { FailWithErrorValue(theEnv, returnValue); }
  }

void MVReplaceFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList, replacement;
   long position;
   if (! CountIs(theEnv, "mv-replace", EXACTLY, 3) ||
       ! IntegerArgument(theEnv, "mv-replace", 1, &position) ||
       ! MultifieldArgument(theEnv, "mv-replace", 2, &theList) ||
       ! ValuesFrom(theEnv, 3, &replacement) ||
       ! ReplaceMultiValueField(theEnv, returnValue, &theList, position, position, &replacement,
                                "mv-replace"))
     { FailWithErrorValue(theEnv, returnValue); }
  }

void InsertFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList, insertion;
   long position;
   if (! CountIs(theEnv, "insert$", AT_LEAST, 3) ||
       ! MultifieldArgument(theEnv, "insert$", 1, &theList) ||
       ! IntegerArgument(theEnv, "insert$", 2, &position) ||
       ! ValuesFrom(theEnv, 3, &insertion) ||
       ! InsertMultiValueField(theEnv, returnValue, &theList, position, &insertion, "insert$"))
     { FailWithErrorValue(theEnv, returnValue); }
  }

/* Every occurrence of any of the values goes; occurrences that a deletion
   brings together go as well. */
void DeleteMemberFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList;
   if (! CountIs(theEnv, "delete-member$", AT_LEAST, 2) ||
       ! MultifieldArgument(theEnv, "delete-member$", 1, &theList))
     {
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   int count = EnvRtnArgCount(theEnv);
   DATA_OBJECT *values = SoughtValues(theEnv, 2, count);
   DeleteOccurrences(theEnv, returnValue, &theList, values, count - 1);
   ReturnSoughtValues(theEnv, values, count - 1);
  }

/* Occurrences are replaced from the front; a replacement that contains a
   sought value is not replaced in turn. */
void ReplaceMemberFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList, replacement;
   if (! CountIs(theEnv, "replace-member$", AT_LEAST, 3) ||
       ! MultifieldArgument(theEnv, "replace-member$", 1, &theList))
     {
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   EnvRtnUnknown(theEnv, 2, &replacement);
   int count = EnvRtnArgCount(theEnv);
   DATA_OBJECT *values = SoughtValues(theEnv, 3, count);
   ReplaceOccurrences(theEnv, returnValue, &theList, &replacement, values, count - 2);
   ReturnSoughtValues(theEnv, values, count - 2);
  }

/***************************************/
/* Strings                             */
/***************************************/

/* A failed check halts execution even when the check found the
   evaluation error already set and so reported nothing itself. */
void ExplodeFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT text;
   if (! CountIs(theEnv, "explode$", EXACTLY, 1) ||
       ! EnvArgTypeCheck(theEnv, "explode$", 1, STRING, &text))
     {
      FailWithErrorValue(theEnv, returnValue);
      return;
     }
   SetWholeMultifield(returnValue, (struct multifield *) StringToMultifield(theEnv, DOToString(text)));
  }

void *ImplodeFunction(void *theEnv)
  {
   DATA_OBJECT theList;
   if (! CountIs(theEnv, "implode$", EXACTLY, 1) ||
       ! MultifieldArgument(theEnv, "implode$", 1, &theList))
     { return EnvAddSymbol(theEnv, ""); }
   return ImplodeMultifield(theEnv, &theList);
  }

/***************************************/
/* Searching                           */
/***************************************/

/* A sequence found is reported by its first and last position, unless it
   is one field long. */
void MemberFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT sought, theList;
   SetResultFalse(theEnv, returnValue);
   if (! CountIs(theEnv, "member$", EXACTLY, 2)) return;
   EnvRtnUnknown(theEnv, 1, &sought);
   if (! MultifieldArgument(theEnv, "member$", 2, &theList)) return;

   long si, ei;
   if (! FindDOsInSegment(&sought, 1, &theList, &si, &ei, nullptr, 0)) return;
   if (si == ei)
     {
      SetResultInteger(theEnv, returnValue, (vorteInteger) si);
      return;
     }
   struct multifield *positions = (struct multifield *) EnvCreateMultifield(theEnv, 2);
   SetMFType(positions, 1, INTEGER);
   SetMFValue(positions, 1, EnvAddLong(theEnv, (vorteInteger) si));
   SetMFType(positions, 2, INTEGER);
   SetMFValue(positions, 2, EnvAddLong(theEnv, (vorteInteger) ei));
   SetWholeMultifield(returnValue, positions);
  }

int SubsetpFunction(void *theEnv)
  {
   DATA_OBJECT subset, superset;
   if (! CountIs(theEnv, "subsetp", EXACTLY, 2) ||
       ! MultifieldArgument(theEnv, "subsetp", 1, &subset) ||
       ! MultifieldArgument(theEnv, "subsetp", 2, &superset))
     { return FALSE; }

   long n = ValueLength(&subset);
   if (n == 0) return TRUE;
   if (ValueLength(&superset) == 0) return FALSE;

   long si, ei;
   for (long position = 1; position <= n; position++)
     {
      DATA_OBJECT field = { nullptr, FieldType(&subset, position), FieldValue(&subset, position), 0, 0, nullptr };
      if (! FindDOsInSegment(&field, 1, &superset, &si, &ei, nullptr, 0)) return FALSE;
     }
   return TRUE;
  }

/***************************************/
/* progn$                              */
/***************************************/

/* Runs the actions once for each field of the list. The field and its
   position are kept on the field stack, where the references rewritten by
   the parser read them. */
void MultifieldPrognFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theList;

   PushFieldVar(theEnv);
   SetResultFalse(theEnv, returnValue);
   if (! MultifieldArgument(theEnv, "progn$", 1, &theList))
     {
      PopFieldVar(theEnv);
      return;
     }
   struct expr *actions = GetFirstArgument()->nextArg;

   ValueInstall(theEnv, &theList);
   struct fieldVarStack *entry = MultifieldFunctionData(theEnv)->PrognFieldStack;
   long n = ValueLength(&theList);
   for (long position = 1; position <= n; position++)
     {
      entry->type = FieldType(&theList, position);
      entry->value = FieldValue(&theList, position);
      entry->index = position;
      if (! RunPrognActions(theEnv, actions, (position == n) ? TRUE : FALSE, returnValue)) break;
     }
   ValueDeinstall(theEnv, &theList);

   ProceduralFunctionData(theEnv)->BreakFlag = FALSE;
   if (GetHaltExecution(theEnv)) SetResultFalse(theEnv, returnValue);
   PopFieldVar(theEnv);
  }

void GetMvPrognField(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   struct fieldVarStack *entry = ReferencedFieldVar(theEnv);
   if (entry == nullptr)
     {
      SetResultFalse(theEnv, returnValue);
      return;
     }
   returnValue->type = entry->type;
   returnValue->value = entry->value;
  }

int GetMvPrognIndex(void *theEnv)
  {
   struct fieldVarStack *entry = ReferencedFieldVar(theEnv);
   return (entry == nullptr) ? 0 : (int) entry->index;
  }

/***************************************/
/* The progn$ parser                   */
/***************************************/

struct expr *MultifieldPrognParser(void *theEnv, struct expr *top, const char *infile)
  {
   struct token theToken;
   SYMBOL_HN *fieldVar = nullptr;

   SavePPBuffer(theEnv, " ");
   if (! ParsePrognList(theEnv, top, infile, &fieldVar)) return FailPrognParse(theEnv, top, FALSE);
   if (CheckArgumentAgainstRestriction(theEnv, top->argList, 'm')) return FailPrognParse(theEnv, top, TRUE);

   struct BindInfo *oldBindList = GetParsedBindNames(theEnv);
   SetParsedBindNames(theEnv, nullptr);
   struct expr *actions = ParsePrognActions(theEnv, infile, &theToken);
   if (actions == nullptr)
     {
      ClearParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, oldBindList);
      return FailPrognParse(theEnv, top, FALSE);
     }
   if ((fieldVar != nullptr) && (SearchParsedBindNames(theEnv, fieldVar) != 0))
     {
      ClearParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, oldBindList);
      ReturnExpression(theEnv, actions);
      PrintErrorID(theEnv, "MULTIFUN", 2, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Cannot rebind field variable in function progn$.\n");
      return FailPrognParse(theEnv, top, FALSE);
     }
   MergeBindNames(theEnv, oldBindList);

   /* The actions themselves, not their progn, follow the list. */
   top->argList->nextArg = actions->argList;
   actions->argList = nullptr;
   ReturnExpression(theEnv, actions);
   if (theToken.type != RIGHT_PAREN) return FailPrognParse(theEnv, top, TRUE);

   if (fieldVar != nullptr) ReplaceMvPrognFieldVars(theEnv, fieldVar, top->argList->nextArg, 0);
   return top;
  }

void ReplaceMvPrognFieldVars(void *theEnv, SYMBOL_HN *fieldVar, struct expr *theExp, int depth)
  {
   SYMBOL_HN *indexVar = (SYMBOL_HN *) EnvAddSymbol(theEnv, AppendStrings(theEnv, ValueToString(fieldVar), "-index"));
   ReplaceFieldVars(theEnv, fieldVar, indexVar, theExp, depth);
  }
