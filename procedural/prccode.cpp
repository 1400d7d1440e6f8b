/*
 * Turns parsed procedure bodies into code that reads numbered slots of a call frame, and runs that
 * code. At parse time, variable names become parameter, wildcard or local references whose number
 * is stored as a four-byte bit map. At run time a caller pushes the evaluated arguments, evaluates
 * the actions, then pops. The current frame lives in the environment's proceduralPrimitiveData,
 * and the caller's frame is kept on a linked stack meanwhile. Four primitives installed at
 * start-up read and write that frame, so a reference is valid only while a frame of the matching
 * shape is current.
 */
#include "prccode.h"

#include "exprnbin.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "globlpsr.h"
#include "memalloc.h"
#include "moduldef.h"
#include "multifld.h"
#include "pprint.h"
#include "prcdrpsr.h"
#include "prntutil.h"
#include "router.h"

namespace
  {
   // The evaluate operations behind the four reference kinds. The value argument is the node's bit
   // map, not the variable itself. FALSE comes back in two cases: a read of an unbound local with
   // nothing to fall back on, and a bind without a value.
   intBool RtnProcParam(void *theEnv, void *value, DATA_OBJECT *result);
   intBool RtnProcWild(void *theEnv, void *value, DATA_OBJECT *result);
   intBool GetProcBind(void *theEnv, void *value, DATA_OBJECT *result);
   intBool PutProcBind(void *theEnv, void *value, DATA_OBJECT *result);

   /* A record of one of the four reference kinds: a bit-map value and an
      evaluate operation, nothing else (the record starts zero-filled). */
   void InitializeProcRecord(ENTITY_RECORD *record, const char *name, unsigned short type,
                             intBool (*evaluateFunction)(void *, void *, DATA_OBJECT *))
     {
      record->name = name;
      record->type = type;
      record->bitMap = 1;
      record->evaluateFunction = evaluateFunction;
     }

   // The permanent empty multifield is kept off the ephemeral list by ReleaseWildcardMultifield,
   // so it has to be returned here by hand.
   void DeallocateProceduralPrimitiveData(void *theEnv)
     {
      ReturnMultifield(theEnv, ProceduralPrimitiveData(theEnv)->MissingArgumentValue);
     }

   // The supplementalInfo field of a local serves as its bound flag: the TRUE symbol when bound,
   // the FALSE symbol when not. The other fields of a local hold nothing usable until its first
   // bind, so this test must come before a read or a deinstall.
   intBool IsBound(void *theEnv, const DATA_OBJECT *local)
     { return (local->supplementalInfo == EnvTrueSymbol(theEnv)) ? TRUE : FALSE; }

   /* Lets go of a wildcard multifield that its frame no longer holds: the
      permanent empty multifield stays, any other becomes ephemeral. */
   void ReleaseWildcardMultifield(void *theEnv, DATA_OBJECT *wildcard)
     {
      // Undoes the install made at the end of GrabProcWildargs. Values handed out earlier may
      // still point to the segment, so it is passed to the ephemeral list rather than freed on the
      // spot.
      struct multifield *segment = (struct multifield *) wildcard->value;
      MultifieldDeinstall(theEnv, segment);
      if (segment != ProceduralPrimitiveData(theEnv)->MissingArgumentValue)
        { AddToMultifieldList(theEnv, segment); }
     }

   // Needs a wildcard record to be present. Clearing the pointer makes a later GrabProcWildargs
   // build a new record and makes PopProcParameters skip the release.
   void ReturnWildcardValue(void *theEnv)
     {
      struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);
      ReleaseWildcardMultifield(theEnv, ppd->WildcardValue);
      rtn_struct(theEnv, dataObject, ppd->WildcardValue);
      ppd->WildcardValue = nullptr;
     }

   /* A frame keeps its argument values installed: an argument can be
      storage that its owner lets go of while the body runs (a slot's own
      multifield, replaced or deleted with its instance), and only a raised
      count keeps the collector from freeing it under the parameter. The
      first installedCount values are deinstalled before the array goes. */
   void ReturnParameterArray(void *theEnv, DATA_OBJECT *values, int installedCount, int count)
     {
      // A call without arguments has no array, and a failed evaluation leaves none behind, so null
      // is an ordinary input.
      if (values == nullptr) return;
      for (int i = 0; i < installedCount; i++)
        { ValueDeinstall(theEnv, &values[i]); }
      // The size is that of the whole array, even when only part of it was filled. If the third of
      // four arguments fails, two values are deinstalled but memory for four is given back.
      rtn_mem(theEnv, sizeof(DATA_OBJECT) * (size_t) count, values);
     }

   // Follows the message of the error itself and names the call whose arguments were being
   // evaluated.
   void ArgumentErrorTail(void *theEnv, const char *pname, const char *bodytype)
     {
      PrintErrorIDFormatted(theEnv, "PRCCODE", 6, FALSE,
                            "This error occurred while evaluating arguments for the %s %s.\n",
                            bodytype, pname);
     }

   /* Evaluates the arguments into a new array (none without arguments);
      FALSE after an error, reported, with nothing left allocated. */
   intBool EvaluateProcParameters(void *theEnv, struct expr *parameterList, int numberOfParameters,
                                  const char *pname, const char *bodytype, DATA_OBJECT **result)
     {
      *result = nullptr;
      // Success with a null array: callers tell this apart from a failure by the return value, not
      // by the pointer.
      if (numberOfParameters == 0) return TRUE;

      DATA_OBJECT *values = (DATA_OBJECT *) get_mem(theEnv, sizeof(DATA_OBJECT) * (size_t) numberOfParameters);
      for (int i = 0; i < numberOfParameters; i++, parameterList = parameterList->nextArg)
        {
         DATA_OBJECT *value = &values[i];
         // EvaluateExpression answers TRUE on error, so the result can be used directly as the
         // failure flag.
         intBool failed = EvaluateExpression(theEnv, parameterList, value);
         if ((! failed) && (value->type == RVOID))
           {
            PrintErrorIDFormatted(theEnv, "PRCCODE", 2, FALSE,
                                  "Functions without a return value are illegal as %s arguments.\n",
                                  bodytype);
            // The evaluation itself succeeded here, so the error flag must be raised by hand for
            // the callers up the line to stop.
            SetEvaluationError(theEnv, TRUE);
            failed = TRUE;
           }
         if (failed)
           {
            ArgumentErrorTail(theEnv, pname, bodytype);
            // Value i was not installed, so exactly the i values before it are let go.
            ReturnParameterArray(theEnv, values, i, numberOfParameters);
            return FALSE;
           }
         // Installed before the next argument is evaluated, because that evaluation can run code
         // that lets go of the storage this value refers to.
         ValueInstall(theEnv, value);
        }
      *result = values;
      return TRUE;
     }

   // Raises the evaluation error as well as printing, since PushProcParameters returns nothing and
   // its caller can learn of the refusal only from that flag.
   void DepthLimitError(void *theEnv, const char *pname, const char *bodytype)
     {
      PrintErrorIDFormatted(theEnv, "PRCCODE", 9, FALSE,
                            "Procedure calls nested deeper than %d levels; the call of %s %s "
                            "is refused.\n", MAXIMUM_PROCEDURE_DEPTH, bodytype, pname);
      SetEvaluationError(theEnv, TRUE);
     }

   intBool RtnProcParam(void *theEnv, void *value, DATA_OBJECT *result)
     {
      struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);
      // Positions are 1-based while the array is 0-based: reference 1 reads ParameterValues[0].
      // The position must lie within the current frame's ParameterCount.
      CopyValueRange(result, &ppd->ParameterValues[ProcBitMapNumber(value) - 1]);
      return TRUE;
     }

   intBool RtnProcWild(void *theEnv, void *value, DATA_OBJECT *result)
     {
      // The number is the position of the first argument that belongs to the wildcard, not a count
      // of arguments.
      GrabProcWildargs(theEnv, result, (int) ProcBitMapNumber(value));
      return TRUE;
     }

   // The name comes from the node that ReplaceBoundVariable put first in the argument list; the
   // bit map holds only numbers. With a callback in the frame, the message stays open after
   // "unbound in " and the callback completes it.
   void UnboundLocalError(void *theEnv, struct expr *nameNode)
     {
      void (*unboundErrFunc)(void *) = ProceduralPrimitiveData(theEnv)->UnboundErrFunc;

      SetEvaluationError(theEnv, TRUE);
      const char *name = ValueToString(nameNode->value);
      if (unboundErrFunc == nullptr)
        {
         PrintErrorIDFormatted(theEnv, "PRCCODE", 5, FALSE, "Variable %s unbound.\n", name);
         return;
        }
      PrintErrorIDFormatted(theEnv, "PRCCODE", 5, FALSE, "Variable %s unbound in ", name);
      (*unboundErrFunc)(theEnv);
     }

   /* A local read: its value when bound; otherwise the fallback the parser
      attached, then the parameter of the same name. */
   intBool GetProcBind(void *theEnv, void *value, DATA_OBJECT *result)
     {
      // The packed number carries three things: the local's 1-based number, the 1-based position
      // of the parameter of the same name (0 for none), and a flag telling whether that parameter
      // is the wildcard.
      struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);
      PACKED_PROC_VAR var = ProcBitMapNumber(value);
      DATA_OBJECT *local = &ppd->LocalVarArray[ProcVarFirst(var) - 1];

      if (IsBound(theEnv, local))
        {
         CopyValueRange(result, local);
         return TRUE;
        }

      // The argument list has a fixed order: first the name node, then the optional fallback. An
      // attached fallback wins over a parameter of the same name.
      struct expr *nameNode = GetFirstArgument();
      if (nameNode->nextArg != nullptr)
        {
         EvaluateExpression(theEnv, nameNode->nextArg, result);
         return TRUE;
        }

      // No local value, no fallback and no parameter of that name: this is the one path that
      // reports the variable as unbound.
      if (ProcVarSecond(var) == 0)
        {
         UnboundLocalError(theEnv, nameNode);
         SetResultFalse(theEnv, result);
         return FALSE;
        }

      // The wildcard has no single entry in ParameterValues. Its fields are gathered from its
      // first argument onward, so it needs the other route.
      if (ProcVarSecondFlag(var))
        { GrabProcWildargs(theEnv, result, (int) ProcVarSecond(var)); }
      else
        { CopyValueRange(result, &ppd->ParameterValues[ProcVarSecond(var) - 1]); }
      return TRUE;
     }

   /* A local bind: without a value the local becomes unbound; the new value
      is computed before the old one is let go, since it may use it. */
   intBool PutProcBind(void *theEnv, void *value, DATA_OBJECT *result)
     {
      // This pointer is taken before the value is evaluated and stays good: a body run during the
      // evaluation gets an array of its own, and EvaluateProcActions puts this one back
      // afterwards.
      DATA_OBJECT *local = &ProceduralPrimitiveData(theEnv)->LocalVarArray[ProcBitMapNumber(value) - 1];
      struct expr *valueExpressions = GetFirstArgument();

      if (valueExpressions == nullptr)
        {
         // Only a bound local holds an install count. Deinstalling an unbound one would touch
         // fields that were never set.
         if (IsBound(theEnv, local)) ValueDeinstall(theEnv, local);
         local->supplementalInfo = EnvFalseSymbol(theEnv);
         SetResultFalse(theEnv, result);
         return FALSE;
        }

      // The value goes to the result first, which is also what the bind itself returns. For (bind
      // ?x (+ ?x 1)) the old ?x must still be bound and installed at this point.
      EvaluateAndStoreInDataObject(theEnv, FALSE, valueExpressions, result, TRUE);

      if (IsBound(theEnv, local)) ValueDeinstall(theEnv, local);
      local->supplementalInfo = EnvTrueSymbol(theEnv);
      CopyValueRange(local, result);
      // This install is paired with the deinstall of the next bind, or with the one at the end of
      // EvaluateProcActions.
      ValueInstall(theEnv, local);
      return TRUE;
     }

   void UndefinedVariableError(void *theEnv, const char *bodytype, SYMBOL_HN *name)
     {
      PrintErrorIDFormatted(theEnv, "PRCCODE", 3, TRUE,
                            "Undefined variable %s referenced in %s.\n",
                            ValueToString(name), bodytype);
     }

   /* A read of a name bound in the body becomes PROC_GET_BIND; the variable
      hook may supply the value to use while the local is unbound. Answers
      TRUE after an error. */
   intBool ReplaceBoundVariable(void *theEnv, struct expr *node, int boundPosn, int position,
                                SYMBOL_HN *wildcard, ProcVariableFunction altvarfunc,
                                void *specdata)
     {
      // Saved first, because the node's value is overwritten by the bit map further down while the
      // name is still needed for the name node.
      SYMBOL_HN *name = (SYMBOL_HN *) node->value;
      struct expr *fallback = nullptr;

      if (altvarfunc != nullptr)
        {
         // The hook works on a copy, so whatever it does, the node keeps its name and type for the
         // conversion below.
         fallback = GenConstant(theEnv, node->type, node->value);
         int answer = (*altvarfunc)(theEnv, fallback, specdata);
         // An answer of 1 means the copy was rewritten and becomes the fallback, -1 means an
         // error, and with other answers there is no fallback. In the last two cases the copy is
         // freed here.
         if (answer != 1)
           {
            ReturnExpression(theEnv, fallback);
            if (answer == -1) return TRUE;
            fallback = nullptr;
           }
        }

      node->type = PROC_GET_BIND;
      // For example, a name that is local 2 and also plain parameter 3 packs as 2, not wildcard,
      // 3. GetProcBind then reads the parameter for as long as the local is unbound.
      node->value = ProcIndexBitMap(theEnv, PackProcVar((unsigned) boundPosn, name == wildcard,
                                                        (unsigned) position));
      // GetProcBind relies on this order: the name node is first and the fallback, possibly null,
      // is its nextArg.
      node->argList = GenConstant(theEnv, SYMBOL, name);
      node->argList->nextArg = fallback;
      return FALSE;
     }

   /* Step 1 of the rewriting for a single-field variable node; TRUE after
      an error. */
   intBool ReplaceVariable(void *theEnv, const char *bodytype, struct expr *node,
                           struct expr *parameterList, SYMBOL_HN *wildcard,
                           ProcVariableFunction altvarfunc, void *specdata)
     {
      SYMBOL_HN *name = (SYMBOL_HN *) node->value;
      // Both lookups are made before a choice, because a name can be a parameter and a local at
      // once. The local then takes the reference and carries the parameter's position along.
      int position = FindProcParameter(name, parameterList, wildcard);
      int boundPosn = SearchParsedBindNames(theEnv, name);

      if (boundPosn > 0)
        { return ReplaceBoundVariable(theEnv, node, boundPosn, position, wildcard, altvarfunc, specdata); }

      // The name is not bound as a local in the body, so its value cannot change during the call
      // and a direct read of the frame is enough.
      if (position > 0)
        {
         node->type = (name == wildcard) ? PROC_WILD_PARAM : PROC_PARAM;
         node->value = ProcIndexBitMap(theEnv, (std::uint32_t) position);
         return FALSE;
        }

      // Here the hook gets the node itself rather than a copy, and must rewrite it in place. Any
      // answer but 1 leaves the name undefined.
      if ((altvarfunc != nullptr) && ((*altvarfunc)(theEnv, node, specdata) == 1))
        { return FALSE; }
      UndefinedVariableError(theEnv, bodytype, name);
      return TRUE;
     }

   /* A bind of a local becomes PROC_BIND: the name node goes, the value
      expressions stay as the arguments. */
   void ReplaceLocalBind(void *theEnv, struct expr *bindCall)
     {
      struct expr *nameNode = bindCall->argList;
      // The lookup needs the parsed bind names as they stand, so the list may be cleared only
      // after the rewriting is finished.
      int theIndex = SearchParsedBindNames(theEnv, (SYMBOL_HN *) nameNode->value);

      bindCall->type = PROC_BIND;
      bindCall->value = ProcIndexBitMap(theEnv, (std::uint32_t) theIndex);
      bindCall->argList = nameNode->nextArg;
      // Cuts the name node off from the value expressions. Without this, returning it would free
      // the expressions that are now the arguments of PROC_BIND.
      nameNode->nextArg = nullptr;
      ReturnExpression(theEnv, nameNode);
     }

   // A first argument of type SYMBOL marks the target as a local. A bind whose target has another
   // type is left as an ordinary function call.
   intBool IsLocalBindCall(void *theEnv, struct expr *theExp)
     {
      return (IsCallOfFunction(theEnv, theExp, "bind") && (theExp->argList != nullptr) &&
              (theExp->argList->type == SYMBOL)) ? TRUE : FALSE;
     }

   void FailBodyParse(void *theEnv, struct expr *actions)
     {
      ReturnExpression(theEnv, actions);
      ClearParsedBindNames(theEnv);
     }

   /* The wildcard's size: each multifield argument adds its own length
      instead of one field. */
   long WildcardFieldCount(const DATA_OBJECT *values, int count)
     {
      // With a single value and a multifield of range 0 to 2, the count starts at 2 and gains 3 -
      // 1, giving 4. An empty multifield (begin 0, end -1) gains -1 and so adds nothing.
      long size = count;
      for (int i = 0; i < count; i++)
        {
         if (values[i].type == MULTIFIELD)
           { size += (values[i].end - values[i].begin + 1) - 1; }
        }
      return size;
     }

   /* TRUE, after its message, when the token cannot be the next parameter
      of the list. */
   intBool RejectParameter(void *theEnv, struct token *tkn, struct expr *parameterList,
                           SYMBOL_HN *wildcard, ProcParameterCheckFunction checkfunc)
     {
      if ((tkn->type != SINGLE_VARIABLE) && (tkn->type != MULTI_VARIABLE))
        {
         SyntaxErrorMessage(theEnv, "parameter list");
         return TRUE;
        }
      // Names are compared by pointer, as equal symbols share one atom. The wildcard is in the
      // list too, so repeating it is reported as a duplicate rather than as a parameter after the
      // wildcard.
      for (struct expr *check = parameterList; check != nullptr; check = check->nextArg)
        {
         if (check->value == tkn->value)
           {
            DuplicateParameterError(theEnv);
            return TRUE;
           }
        }
      if (wildcard != nullptr)
        {
         ParameterAfterWildcardError(theEnv);
         return TRUE;
        }
      // The caller's own check runs last, on a name that has passed the general rules, and answers
      // TRUE to refuse it.
      return ((checkfunc != nullptr) && (*checkfunc)(theEnv, ValueToString(tkn->value))) ? TRUE : FALSE;
     }

   // Joins the arguments into one flat multifield, since a multifield cannot hold another as a
   // field. The length from WildcardFieldCount must match the number of fields written here.
   struct multifield *SpliceArguments(void *theEnv, const DATA_OBJECT *values, int count)
     {
      struct multifield *segment = CreateMultifield2(theEnv, WildcardFieldCount(values, count));
      long j = 1;
      for (int i = 0; i < count; i++)
        {
         if (values[i].type != MULTIFIELD)
           {
            SetMFType(segment, j, values[i].type);
            SetMFValue(segment, j, values[i].value);
            j++;
            continue;
           }
         // A value's begin and end are 0-based while the field access is 1-based, hence the + 1 on
         // both bounds. A range of 1 to 2 copies fields 2 and 3, and an empty range copies none.
         for (long k = values[i].begin + 1; k <= values[i].end + 1; k++, j++)
           {
            SetMFType(segment, j, GetMFType(values[i].value, k));
            SetMFValue(segment, j, GetMFValue(values[i].value, k));
           }
        }
      return segment;
     }
  }

// Stores the lowest byte first whatever the byte order of the machine: 258 becomes 2, 1, 0, 0.
// ProcBitMapNumber must read in the same order.
void *ProcIndexBitMap(void *theEnv, std::uint32_t number)
  {
   unsigned char bytes[4];
   for (int i = 0; i < 4; i++)
     { bytes[i] = (unsigned char) ((number >> (8 * i)) & 0xFFu); }
   return AddBitMap(theEnv, bytes, sizeof(bytes));
  }

// The inverse of ProcIndexBitMap. It starts at the highest byte, so each shift makes room for the
// next lower one: 2, 1, 0, 0 gives 258 again. The atom must hold at least four bytes.
std::uint32_t ProcBitMapNumber(void *bitMapAtom)
  {
   const unsigned char *bytes = (const unsigned char *) ValueToBitMap(bitMapAtom);
   std::uint32_t number = 0;
   for (int i = 3; i >= 0; i--)
     { number = (number << 8) | bytes[i]; }
   return number;
  }

namespace
  {
   /* The number a reference holds, or 0 when its value is no number record
      (no reference holds 0). */
   std::uint32_t ReferenceNumber(const struct expr *reference)
     {
      // The size is tested before the bytes are read, because a bit map of another length is not a
      // number written by ProcIndexBitMap.
      if (((struct bitMapHashNode *) reference->value)->size != sizeof(std::uint32_t)) return 0;
      return ProcBitMapNumber(reference->value);
     }

   bool NamesParameter(std::uint32_t number, const struct procFrameShape &frame)
     { return (number >= 1) && (number <= (std::uint32_t) frame.count); }

   // The wildcard's number follows the last plain parameter. In a frame with count 2 and a
   // wildcard, it is 3, the same position FindProcParameter gives it.
   bool NamesWildcard(std::uint32_t number, const struct procFrameShape &frame)
     { return frame.wildcard && (number == (std::uint32_t) frame.count + 1); }

   bool NamesLocal(std::uint32_t number, const struct procFrameShape &frame)
     { return (number >= 1) && (number <= (std::uint32_t) frame.localCount); }

   /* A local's read names its local and the parameter of the same name, if
      any, and keeps the name node that its unbound message prints. */
   bool LocalReadFits(const struct expr *reference, const struct procFrameShape &frame)
     {
      // Checks the conditions GetProcBind depends on: it indexes the local array and, for an
      // unbound local, reads the first argument without testing either.
      PACKED_PROC_VAR var = ReferenceNumber(reference);
      if (! NamesLocal(ProcVarFirst(var), frame)) return false;
      if ((reference->argList == nullptr) || (reference->argList->type != SYMBOL)) return false;
      unsigned second = ProcVarSecond(var);
      // Without a parameter position the wildcard flag has nothing to refer to, so the two must be
      // absent together.
      if (second == 0) return ! ProcVarSecondFlag(var);
      return ProcVarSecondFlag(var) ? NamesWildcard(second, frame) : NamesParameter(second, frame);
     }
  }

/* The codes below the networks' (atoms, calls, variables), of which most
   nodes are, read nothing of a frame. */
bool ProcReferenceFits(const struct expr *node, const struct procFrameShape &frame)
  {
   unsigned short type = node->type;
   // Relies on the numeric order of the type codes: codes added below FACT_PN_CMP1 are accepted
   // here without a look at the frame.
   if (type < FACT_PN_CMP1) return true;
   // Network codes read the bindings of a join, so they need a frame that has them. Codes of the
   // pattern network are refused in either case.
   if (FactNetworkCode(type) || ObjectNetworkCode(type)) return frame.joinBinds && ! PatternNetworkCode(type);
   switch (type)
     {
      case PROC_PARAM: return NamesParameter(ReferenceNumber(node), frame);
      case PROC_WILD_PARAM: return NamesWildcard(ReferenceNumber(node), frame);
      case PROC_GET_BIND: return LocalReadFits(node, frame);
      case PROC_BIND: return NamesLocal(ReferenceNumber(node), frame);
      // Both handler codes work on the instance of the running message handler, so they fit only a
      // frame that has one.
      case HANDLER_GET:
      case HANDLER_PUT: return frame.handlerInstance;
      default: return true;
     }
  }

/* Nodes below the networks' codes are passed over without a call. */
intBool ProcReferencesFit(const struct expr *code, const struct procFrameShape &frame)
  {
   // Walks siblings in the loop and recurses only into arguments, so the stack depth follows the
   // nesting of calls and not the length of a list. The first misfit ends the walk.
   for (; code != nullptr; code = code->nextArg)
     {
      if ((code->type >= FACT_PN_CMP1) && ! ProcReferenceFits(code, frame)) return FALSE;
      if ((code->argList != nullptr) && ! ProcReferencesFit(code->argList, frame)) return FALSE;
     }
   return TRUE;
  }

void InstallProcedurePrimitives(void *theEnv)
  {
   // Must come first: the records, the start index and the empty multifield below all live in this
   // block.
   AllocateEnvironmentData(theEnv, PROCEDURAL_PRIMITIVE_DATA,
                           sizeof(struct proceduralPrimitiveData), DeallocateProceduralPrimitiveData);
   struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);

   InitializeProcRecord(&ppd->ProcParameterInfo, "PROC_PARAM", PROC_PARAM, RtnProcParam);
   InitializeProcRecord(&ppd->ProcWildInfo, "PROC_WILD_PARAM", PROC_WILD_PARAM, RtnProcWild);
   InitializeProcRecord(&ppd->ProcGetInfo, "PROC_GET_BIND", PROC_GET_BIND, GetProcBind);
   InitializeProcRecord(&ppd->ProcBindInfo, "PROC_BIND", PROC_BIND, PutProcBind);
   InstallPrimitive(theEnv, &ppd->ProcParameterInfo, PROC_PARAM);
   InstallPrimitive(theEnv, &ppd->ProcWildInfo, PROC_WILD_PARAM);
   InstallPrimitive(theEnv, &ppd->ProcGetInfo, PROC_GET_BIND);
   InstallPrimitive(theEnv, &ppd->ProcBindInfo, PROC_BIND);

   // Real start positions begin at 1, so -1 matches no request for a wildcard.
   ppd->WildcardStartIndex = -1;
   ppd->MissingArgumentValue = CreateMultifield2(theEnv, 0L);
   // This install has no matching deinstall, so the paired installs and deinstalls made by
   // wildcard calls never bring the count down to zero.
   MultifieldInstall(theEnv, ppd->MissingArgumentValue);
  }

void DuplicateParameterError(void *theEnv)
  {
   PrintErrorID(theEnv, "PRCCODE", 7, FALSE);
   EnvPrintRouter(theEnv, WERROR, "Duplicate parameter names not allowed.\n");
  }

void ParameterAfterWildcardError(void *theEnv)
  {
   PrintErrorID(theEnv, "PRCCODE", 8, FALSE);
   EnvPrintRouter(theEnv, WERROR, "No parameters allowed after wildcard parameter.\n");
  }

// The incoming list may already hold parameters; they count toward the minimum and new ones are
// appended. The list is owned here: after an error it is freed and null is returned. Null can also
// mean an empty list, so callers must test error. For (?a ?b $?rest) with no incoming list, min is
// 2 and max is -1, meaning no upper limit; without $?rest both are 2.
struct expr *ParseProcParameters(void *theEnv, const char *readSource, struct token *tkn,
                                 struct expr *parameterList, SYMBOL_HN **wildcard,
                                 int *min, int *max, int *error,
                                 ProcParameterCheckFunction checkfunc)
  {
   struct expr *lastOne = nullptr;
   intBool readParameter = FALSE;

   *wildcard = nullptr;
   *min = 0;
   *error = TRUE;
   for (struct expr *p = parameterList; p != nullptr; p = p->nextArg)
     {
      (*min)++;
      // After the loop this is the tail of the incoming list, to which the first new parameter is
      // linked.
      lastOne = p;
     }

   if (tkn->type != LEFT_PAREN)
     {
      SyntaxErrorMessage(theEnv, "parameter list");
      ReturnExpression(theEnv, parameterList);
      return nullptr;
     }

   for (GetToken(theEnv, readSource, tkn); tkn->type != RIGHT_PAREN;
        GetToken(theEnv, readSource, tkn))
     {
      if (RejectParameter(theEnv, tkn, parameterList, *wildcard, checkfunc))
        {
         ReturnExpression(theEnv, parameterList);
         return nullptr;
        }

      struct expr *nextOne = GenConstant(theEnv, tkn->type, tkn->value);
      // The wildcard may match no arguments at all, so it does not raise the minimum.
      if (tkn->type == MULTI_VARIABLE)
        { *wildcard = (SYMBOL_HN *) tkn->value; }
      else
        { (*min)++; }
      if (lastOne == nullptr)
        { parameterList = nextOne; }
      else
        { lastOne->nextArg = nextOne; }
      lastOne = nextOne;
      SavePPBuffer(theEnv, " ");
      readParameter = TRUE;
     }

   if (readParameter)
     {
      // Each parameter was followed by a space, so the buffer now ends in a space and the closing
      // parenthesis. Both are taken back and the parenthesis is written again right after the last
      // name.
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
     }
   *error = FALSE;
   *max = (*wildcard != nullptr) ? -1 : *min;
   return parameterList;
  }

// Reads the actions and resolves their variables, returning a packed copy or null after an error.
// The steps depend on the list of parsed bind names, which belongs to one body at a time: it is
// emptied on entry and again on each way out.
struct expr *ParseProcActions(void *theEnv, const char *bodytype, const char *readSource,
                              struct token *tkn, struct expr *params, SYMBOL_HN *wildcard,
                              ProcVariableFunction altvarfunc, ProcBindFunction altbindfunc,
                              int *lvarcnt, void *userBuffer)
  {
   ClearParsedBindNames(theEnv);

   struct expr *actions = GroupActions(theEnv, readSource, tkn, TRUE, nullptr, FALSE);
   if (actions == nullptr)
     {
      ClearParsedBindNames(theEnv);
      return nullptr;
     }

   // Runs before the locals are counted and numbered. A bind that altbindfunc takes over drops its
   // name from the list, and that name must not receive a local slot.
   if ((altbindfunc != nullptr) && ReplaceProcBinds(theEnv, actions, altbindfunc, userBuffer))
     {
      FailBodyParse(theEnv, actions);
      return nullptr;
     }

   *lvarcnt = CountParsedBindNames(theEnv);
   if (ReplaceProcVars(theEnv, bodytype, actions, params, wildcard, altvarfunc, userBuffer))
     {
      FailBodyParse(theEnv, actions);
      return nullptr;
     }

   actions = CompactActions(theEnv, actions);
   struct expr *packed = PackExpression(theEnv, actions);
   // The packed copy stands on its own, so the tree it was made from is returned here.
   ReturnExpression(theEnv, actions);
   ClearParsedBindNames(theEnv);
   return packed;
  }

// Answers 1 at the first error, possibly leaving the tree half rewritten; ParseProcActions then
// discards it as a whole.
int ReplaceProcVars(void *theEnv, const char *bodytype, struct expr *actions,
                    struct expr *parameterList, SYMBOL_HN *wildcard,
                    ProcVariableFunction altvarfunc, void *specdata)
  {
   for ( ; actions != nullptr; actions = actions->nextArg)
     {
      if (actions->type == SINGLE_VARIABLE)
        {
         if (ReplaceVariable(theEnv, bodytype, actions, parameterList, wildcard, altvarfunc, specdata))
           { return 1; }
        }
      else if (actions->type == GBL_VARIABLE)
        {
         if (! ReplaceGlobalVariable(theEnv, actions)) return 1;
        }

      // The hook sees nodes of all types, including references that were just rewritten, and can
      // stop the parse with -1.
      if ((altvarfunc != nullptr) && ((*altvarfunc)(theEnv, actions, specdata) == -1))
        { return 1; }

      // A rewritten local read now has arguments of its own, so the walk goes on into them: the
      // name node is a SYMBOL and is not replaced, and an attached fallback is visited as well.
      if (actions->argList != nullptr)
        {
         if (ReplaceProcVars(theEnv, bodytype, actions->argList, parameterList, wildcard,
                             altvarfunc, specdata))
           { return 1; }
         // Done after the arguments, so the value expressions are already resolved when they move
         // under PROC_BIND. The name node is still first in the list here, which IsLocalBindCall
         // requires.
         if (IsLocalBindCall(theEnv, actions))
           { ReplaceLocalBind(theEnv, actions); }
        }
     }
   return 0;
  }

intBool ReplaceProcBinds(void *theEnv, struct expr *actions, ProcBindFunction altbindfunc,
                         void *userBuffer)
  {
   for ( ; actions != nullptr; actions = actions->nextArg)
     {
      if (actions->argList == nullptr) continue;

      // Inner binds are handled first, so in (bind ?x (bind ?y 1)) the hook sees ?y before ?x.
      if (ReplaceProcBinds(theEnv, actions->argList, altbindfunc, userBuffer))
        { return TRUE; }
      if (! IsLocalBindCall(theEnv, actions)) continue;

      // Taken before the hook runs, since the hook may rewrite the call and its arguments.
      SYMBOL_HN *bindName = (SYMBOL_HN *) actions->argList->value;
      int answer = (*altbindfunc)(theEnv, actions, userBuffer);
      if (answer == -1) return TRUE;
      // An answer of 1 means the hook has taken the bind over. Removing the name keeps it from
      // being counted or found as a local later.
      if (answer == 1) RemoveParsedBindName(theEnv, bindName);
     }
   return FALSE;
  }

struct expr *CompactActions(void *theEnv, struct expr *actions)
  {
   if (! IsCallOfFunction(theEnv, actions, "progn")) return actions;

   // A body without actions still has to yield a value, so the node itself is changed into the
   // constant FALSE.
   if (actions->argList == nullptr)
     {
      actions->type = SYMBOL;
      actions->value = EnvFalseSymbol(theEnv);
      return actions;
     }
   return RemoveUnneededProgn(theEnv, actions);
  }

// Gives a 1-based position, or 0 when the name is no parameter. A wildcard kept outside the list
// gets the position after its end: with ?a and ?b in the list it is 3.
int FindProcParameter(SYMBOL_HN *name, struct expr *parameterList, SYMBOL_HN *wildcard)
  {
   int position = 1;
   for ( ; parameterList != nullptr; parameterList = parameterList->nextArg, position++)
     {
      if (parameterList->value == (void *) name) return position;
     }
   return ((wildcard != nullptr) && (name == wildcard)) ? position : 0;
  }

struct expr *GenProcWildcardReference(void *theEnv, int theIndex)
  {
   return GenConstant(theEnv, PROC_WILD_PARAM, ProcIndexBitMap(theEnv, (std::uint32_t) theIndex));
  }

// Compares the function record found by name with the one in the node, so a null expression or a
// node of another type simply answers FALSE.
intBool IsCallOfFunction(void *theEnv, struct expr *theExp, const char *functionName)
  {
   return ((theExp != nullptr) && (theExp->type == FUNCTION_CALL) &&
           (theExp->value == (void *) FindFunction(theEnv, functionName))) ? TRUE : FALSE;
  }

// After TRUE the caller owes one LeaveProcedureCall. After FALSE nothing was counted, and leaving
// would unbalance the depth.
intBool EnterProcedureCall(void *theEnv, const char *pname, const char *bodytype)
  {
   struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);
   if (ppd->ProcedureDepth >= MAXIMUM_PROCEDURE_DEPTH)
     {
      DepthLimitError(theEnv, pname, bodytype);
      return FALSE;
     }
   ppd->ProcedureDepth++;
   return TRUE;
  }

void LeaveProcedureCall(void *theEnv)
  {
   VORTE_ASSERT(ProceduralPrimitiveData(theEnv)->ProcedureDepth > 0);
   ProceduralPrimitiveData(theEnv)->ProcedureDepth--;
  }

// Makes a new frame current. If it fails, the evaluation error is set and the caller's frame is
// still in place with nothing to undo, so PopProcParameters may be called only after a push that
// succeeded.
void PushProcParameters(void *theEnv, struct expr *parameterList, int numberOfParameters,
                        const char *pname, const char *bodytype,
                        void (*UnboundErrFunc)(void *))
  {
   struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);

   /* Counted before the arguments are evaluated: a call nested in its own
      arguments recurses without ever completing a push. */
   if (! EnterProcedureCall(theEnv, pname, bodytype)) return;

   PROC_PARAM_STACK *saved = get_struct(theEnv, ProcParamStack);
   saved->ParamArray = ppd->ParameterValues;
   saved->ParamArraySize = ppd->ParameterCount;
   saved->UnboundErrFunc = ppd->UnboundErrFunc;
   saved->ParamExpressions = nullptr;
   saved->WildcardValue = nullptr;
   saved->WildcardStartIndex = ppd->WildcardStartIndex;
   saved->nxt = ppd->ParamStack;
   // The record is linked before the arguments are evaluated, while the caller's values stay
   // current. The arguments can therefore still read the caller's parameters, and calls nested in
   // them push and pop above this record.
   ppd->ParamStack = saved;

   DATA_OBJECT *values;
   if ((! EvaluateProcParameters(theEnv, parameterList, numberOfParameters, pname, bodytype, &values)) ||
       GetEvaluationError(theEnv))
     {
      // Covers two cases: a failed evaluation has already cleaned up and left a null pointer,
      // while an error flag raised despite complete values means that all of them are installed.
      ReturnParameterArray(theEnv, values, numberOfParameters, numberOfParameters);
      ppd->ParamStack = saved->nxt;
      rtn_struct(theEnv, ProcParamStack, saved);
      LeaveProcedureCall(theEnv);
      return;
     }

   // From here on parameter references read the callee's arguments.
   ppd->ParameterValues = values;
   ppd->ParameterCount = numberOfParameters;
   /* The caller's argument expressions and wildcard stay valid while the
      callee runs; the callee builds its own on demand. */
   saved->ParamExpressions = ppd->ParamExpressions;
   // Moved only now because the arguments were evaluated in the caller's frame, which may have
   // built these on the way. Clearing them keeps the callee from seeing the caller's expressions.
   ppd->ParamExpressions = nullptr;
   saved->WildcardValue = ppd->WildcardValue;
   ppd->WildcardValue = nullptr;
   ppd->UnboundErrFunc = UnboundErrFunc;
  }

void PopProcParameters(void *theEnv)
  {
   struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);

   // This release and the next one take their sizes from the callee's ParameterCount, so both must
   // come before the caller's count is restored.
   ReturnParameterArray(theEnv, ppd->ParameterValues, ppd->ParameterCount, ppd->ParameterCount);
   if (ppd->ParamExpressions != nullptr)
     { rtn_mem(theEnv, sizeof(struct expr) * (size_t) ppd->ParameterCount, ppd->ParamExpressions); }

   PROC_PARAM_STACK *saved = ppd->ParamStack;
   ppd->ParamStack = saved->nxt;
   ppd->ParameterValues = saved->ParamArray;
   ppd->ParameterCount = saved->ParamArraySize;
   ppd->ParamExpressions = saved->ParamExpressions;

   // The callee's wildcard is let go before the pointer is overwritten with the caller's. It is
   // null if the body never asked for one, or returned it as its result.
   if (ppd->WildcardValue != nullptr) ReturnWildcardValue(theEnv);
   ppd->WildcardValue = saved->WildcardValue;
   ppd->WildcardStartIndex = saved->WildcardStartIndex;
   ppd->UnboundErrFunc = saved->UnboundErrFunc;
   rtn_struct(theEnv, ProcParamStack, saved);
   LeaveProcedureCall(theEnv);
  }

// Presents the current arguments as a list of constant expressions, built on first use and kept
// until the pop. The nodes form one block owned by the frame, so they must not be returned one by
// one as ordinary expressions.
struct expr *GetProcParamExpressions(void *theEnv)
  {
   struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);

   if ((ppd->ParameterValues == nullptr) || (ppd->ParamExpressions != nullptr))
     { return ppd->ParamExpressions; }

   int count = ppd->ParameterCount;
   struct expr *nodes = (struct expr *) get_mem(theEnv, sizeof(struct expr) * (size_t) count);
   for (int i = 0; i < count; i++)
     {
      DATA_OBJECT *argument = &ppd->ParameterValues[i];
      nodes[i].type = argument->type;
      // A multifield node points to the whole argument record, because its begin and end are
      // needed along with the fields. The nodes are thus valid only as long as ParameterValues.
      nodes[i].value = (argument->type == MULTIFIELD) ? (void *) argument : argument->value;
      nodes[i].argList = nullptr;
      nodes[i].nextArg = (i + 1 < count) ? &nodes[i + 1] : nullptr;
     }
   ppd->ParamExpressions = nodes;
   return nodes;
  }

// Runs a body in the current frame and gives it locals of its own. A caller with parameters pushes
// them before this call and pops them after it, since the result is checked here against the
// frame's wildcard.
void EvaluateProcActions(void *theEnv, struct defmodule *theModule, struct expr *actions,
                         int lvarcnt, DATA_OBJECT *result, void (*crtproc)(void *))
  {
   struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);

   DATA_OBJECT *oldLocalVarArray = ppd->LocalVarArray;
   DATA_OBJECT *locals = nullptr;
   if (lvarcnt > 0)
     {
      locals = (DATA_OBJECT *) get_mem(theEnv, sizeof(DATA_OBJECT) * (size_t) lvarcnt);
      // Memory from get_mem is not initialised, so each local must be marked unbound before the
      // body can read or bind it.
      for (int i = 0; i < lvarcnt; i++)
        { locals[i].supplementalInfo = EnvFalseSymbol(theEnv); }
     }
   ppd->LocalVarArray = locals;

   /* Only a switch made here is undone: a body of the current module may
      change the current module for its caller (set-current-module). */
   struct defmodule *oldModule = EnvGetCurrentModule(theEnv);
   intBool switchModule = (oldModule != theModule) ? TRUE : FALSE;
   if (switchModule) EnvSetCurrentModule(theEnv, theModule);

   struct expr *oldActions = ppd->ActiveProcedureActions;
   ppd->ActiveProcedureActions = actions;
   // EvaluateExpression answers TRUE on error; the result is then set to FALSE so that the caller
   // does not receive a partial value.
   if (EvaluateExpression(theEnv, actions, result)) SetResultFalse(theEnv, result);
   ppd->ActiveProcedureActions = oldActions;

   if (switchModule) EnvSetCurrentModule(theEnv, oldModule);

   // Tested only after the caller's module is restored, so the message is printed in that module's
   // context. Without a crtproc, a halt passes silently.
   if ((crtproc != nullptr) && GetHaltExecution(theEnv))
     {
      PrintErrorID(theEnv, "PRCCODE", 4, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Execution halted during the actions of ");
      (*crtproc)(theEnv);
     }

   /* A body that returns its wildcard hands the multifield to its caller:
      the pop must not let go of it again. */
   if ((ppd->WildcardValue != nullptr) && (result->type == MULTIFIELD) &&
       (result->value == ppd->WildcardValue->value))
     { ReturnWildcardValue(theEnv); }

   for (int i = 0; i < lvarcnt; i++)
     {
      // Only locals still bound hold an install count; an unbound one has nothing to release.
      if (IsBound(theEnv, &locals[i])) ValueDeinstall(theEnv, &locals[i]);
     }
   if (locals != nullptr)
     { rtn_mem(theEnv, sizeof(DATA_OBJECT) * (size_t) lvarcnt, locals); }
   ppd->LocalVarArray = oldLocalVarArray;
  }

void PrintProcParamArray(void *theEnv, const char *logName)
  {
   struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);

   EnvPrintRouter(theEnv, logName, " (");
   for (int i = 0; i < ppd->ParameterCount; i++)
     {
      if (i != 0) EnvPrintRouter(theEnv, logName, " ");
      PrintDataObject(theEnv, logName, &ppd->ParameterValues[i]);
     }
   EnvPrintRouter(theEnv, logName, ")\n");
  }

// Returns the arguments from position theIndex on as one multifield, keeping the last one built.
// Repeated reads with the same position share that segment, so its fields must not be changed in
// place.
void GrabProcWildargs(void *theEnv, DATA_OBJECT *result, int theIndex)
  {
   struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);

   result->type = MULTIFIELD;
   result->begin = 0;
   if (ppd->WildcardValue == nullptr)
     {
      ppd->WildcardValue = get_struct(theEnv, dataObject);
      ppd->WildcardValue->begin = 0;
     }
   else if (theIndex == ppd->WildcardStartIndex)
     {
      // Same position as last time: the arguments of a frame do not change, so the stored segment
      // is still right.
      result->value = ppd->WildcardValue->value;
      result->end = ppd->WildcardValue->end;
      return;
     }
   else
     { ReleaseWildcardMultifield(theEnv, ppd->WildcardValue); }

   ppd->WildcardStartIndex = theIndex;
   DATA_OBJECT *wildcard = ppd->WildcardValue;
   wildcard->type = MULTIFIELD;
   // With 5 arguments and position 3 the count is 3, covering arguments 3 to 5. With position 6 it
   // is 0, which means that nothing was left for the wildcard.
   int count = ppd->ParameterCount - theIndex + 1;
   if (count <= 0)
     {
      wildcard->value = ppd->MissingArgumentValue;
      // Begin 0 with end -1 is the form of an empty range, matching a length of 0 minus 1 in the
      // other branch.
      wildcard->end = -1;
     }
   else
     {
      struct multifield *segment = SpliceArguments(theEnv, &ppd->ParameterValues[theIndex - 1], count);
      wildcard->value = segment;
      wildcard->end = GetMFLength(segment) - 1;
     }
   // The shared empty multifield is installed too, so that ReleaseWildcardMultifield can deinstall
   // without first asking which kind it holds.
   MultifieldInstall(theEnv, (struct multifield *) wildcard->value);
   result->value = wildcard->value;
   result->end = wildcard->end;
  }
