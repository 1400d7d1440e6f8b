/*
 * Parses defmessage-handler constructs, installs the result in the class, and compiles ?self:slot
 * reads and binds into HANDLER_GET and HANDLER_PUT nodes. ParseDefmessageHandler drives the
 * sequence: it resolves and checks the class, reads the head, parses the body, and changes the
 * class only after the closing parenthesis was found. While the body is parsed, the procedure
 * parser calls back into the slot-reference hooks, which resolve slots through CheckSlotReference.
 * Accessor handlers take the same path, since CreateGetAndPutHandlers writes their source text and
 * feeds it to the parser. The pretty-print buffer is shared by these steps, so tokens must be
 * saved and backed up in reading order.
 */
#include "msgpsr.h"

#include <cstdio>
#include <cstring>

#include "bload.h"
#include "classcom.h"
#include "classfun.h"
#include "classini.h"
#include "constrct.h"
#include "constrnt.h"
#include "cstrcpsr.h"
#include "cstrnchk.h"
#include "exprnops.h"
#include "insfun.h"
#include "memalloc.h"
#include "msgfun.h"
#include "pprint.h"
#include "prccode.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"
#include "strngrtr.h"

namespace
  {
   const char *const SELF_SLOT_PREFIX = "self:";
   // Must equal the length of SELF_SLOT_PREFIX: it is both the length compared and the offset of
   // the slot name. In "self:width" the name starts at character 5.
   const size_t SELF_SLOT_PREFIX_LENGTH = 5;
   /* The source that reads the slot name of a ?self:slot reference. */
   const char *const HANDLER_VARIABLE_SOURCE = "hnd-var";
   /* The logical name under which accessor handlers are parsed from
      generated text; compared by address by the fast character source. */
   const char *const DEFAULT_HANDLER_SOURCE = "*** Default Public Handlers ***";

   // The bare name "self:" passes too. The two compiling hooks notice it afterwards, when the
   // token read behind the prefix is END_OF_INPUT; for a parameter name the prefix alone is enough
   // to refuse it.
   intBool HasSelfSlotPrefix(const char *name)
     { return (std::strncmp(name, SELF_SLOT_PREFIX, SELF_SLOT_PREFIX_LENGTH) == 0) ? TRUE : FALSE; }

   /* The token after "self:" in a variable name, read without recording
      it in the pretty-print text. */
   void ReadSlotNameToken(void *theEnv, const char *variableName, struct token *theToken)
     {
      int oldStatus = GetPPBufferStatus(theEnv);
      SetPPBufferStatus(theEnv, FALSE);
      // The source starts just past the prefix, so the scanner decides what the rest is. "self:x"
      // gives a SYMBOL; a rest that scans as a number keeps that type and is refused by
      // CheckSlotReference with MSGPSR 7.
      OpenStringSource(theEnv, HANDLER_VARIABLE_SOURCE, variableName + SELF_SLOT_PREFIX_LENGTH, 0);
      GetToken(theEnv, HANDLER_VARIABLE_SOURCE, theToken);
      CloseStringSource(theEnv, HANDLER_VARIABLE_SOURCE);
      // Puts back the status found on entry instead of switching recording on, so a caller that
      // parses with recording off stays that way.
      SetPPBufferStatus(theEnv, oldStatus);
     }

   /* The classes that stand for instance references themselves:
      INSTANCE-NAME, INSTANCE-ADDRESS and INSTANCE, the first direct
      superclass of INSTANCE-NAME. */
   intBool RefusesHandlers(void *theEnv, DEFCLASS *cls)
     {
      DEFCLASS *instanceName = DefclassData(theEnv)->ClassOfType[INSTANCE_NAME];
      // Reading classArray[0] requires that INSTANCE-NAME has a direct superclass, so the system
      // classes must exist before a handler is parsed.
      return ((cls == instanceName) || (cls == DefclassData(theEnv)->ClassOfType[INSTANCE_ADDRESS]) ||
              (cls == instanceName->directSuperclasses.classArray[0])) ? TRUE : FALSE;
     }

   /* The class the handler is for; none after an error. */
   DEFCLASS *FindHandlerClass(void *theEnv, struct symbolHashNode *cname)
     {
      DEFCLASS *cls = LookupDefclassByMdlOrScope(theEnv, ValueToString(cname));
      if (cls == nullptr)
        {
         PrintErrorIDFormatted(theEnv, "MSGPSR", 1, FALSE,
                               "A class must be defined before its message-handlers.\n");
         return nullptr;
        }
      if (RefusesHandlers(theEnv, cls))
        {
         PrintErrorIDFormatted(theEnv, "MSGPSR", 8, FALSE,
                               "Message-handlers cannot be attached to the class %s.\n",
                               GetConstructNameString(&cls->header));
         return nullptr;
        }
      // A redefinition frees the old action expressions in InstallHandler. If a handler of the
      // class were still running, it would go on evaluating freed nodes, so the class is refused
      // before any parsing.
      if (HandlersExecuting(cls))
        {
         PrintErrorIDFormatted(theEnv, "MSGPSR", 2, FALSE,
                               "Cannot (re)define message-handlers during execution of \n"
                               "  other message-handlers for the same class.\n");
         return nullptr;
        }
      return cls;
     }

   /* The head of the text reads "(defmessage-handler", the class name and
      the message name on one line. The name reader qualified the class name
      by the current module, which is not the class's own when the class is
      imported or a system class; the text is written anew with the class's
      module, so that a saved handler loads back onto its class. */
   void RecordHead(void *theEnv, DEFCLASS *cls, struct token *messageToken)
     {
      // The flush also drops the class name as the reader recorded it. The message name was
      // already read by then, which is why its token is saved again at the end.
      FlushPPBuffer(theEnv);
      SavePPBuffer(theEnv, "(defmessage-handler ");
      SavePPBuffer(theEnv, EnvGetDefmoduleName(theEnv, cls->header.whichModule->theModule));
      SavePPBuffer(theEnv, "::");
      SavePPBuffer(theEnv, GetConstructNameString(&cls->header));
      SavePPBuffer(theEnv, " ");
      SaveTokenPPForm(theEnv, messageToken);
     }

   /* A token of the head after the message name: recorded behind a blank,
      but for the parameter list's "(", which begins a new line. */
   void ReadHeadToken(void *theEnv, const char *readSource, struct token *theToken)
     {
      GetToken(theEnv, readSource, theToken);
      // GetToken has already recorded the token. It is backed out so that the blank or line break
      // can go in front, and then saved again behind it.
      PPBackupToken(theEnv, theToken);
      if (theToken->type == LEFT_PAREN) PPCRAndIndent(theEnv);
      else SavePPBuffer(theEnv, " ");
      SaveTokenPPForm(theEnv, theToken);
     }

   /* The optional type and comment after the message name; MERROR after
      an error. */
   unsigned ParseHandlerType(void *theEnv, const char *readSource, struct token *theToken)
     {
      ReadHeadToken(theEnv, readSource, theToken);
      // A string directly after the message name is the comment, so no type was given and the
      // handler is primary, as in (defmessage-handler C m "text" () ...).
      if (theToken->type == STRING)
        {
         ReadHeadToken(theEnv, readSource, theToken);
         return MPRIMARY;
        }
      if (theToken->type == SYMBOL)
        {
         unsigned mtype = HandlerType(theEnv, "defmessage-handler", ValueToString(theToken->value));
         if (mtype == MERROR) return MERROR;
         // After a type, theToken moves on to what should be the parameter list, with an optional
         // comment skipped. That token is not tested here but handed on to ParseProcParameters.
         ReadHeadToken(theEnv, readSource, theToken);
         if (theToken->type == STRING) ReadHeadToken(theEnv, readSource, theToken);
         return mtype;
        }
      if (theToken->type != LEFT_PAREN)
        {
         SyntaxErrorMessage(theEnv, "defmessage-handler");
         return MERROR;
        }
      return MPRIMARY;
     }

   void AnnounceHandler(void *theEnv, struct symbolHashNode *mname, unsigned mtype, intBool redefining)
     {
      // Both settings must be on. CreateGetAndPutHandlers turns the first one off, which keeps
      // generated accessors silent.
      if (! (GetPrintWhileLoading(theEnv) && GetCompilationsWatch(theEnv))) return;
      EnvPrintRouter(theEnv, WDIALOG, "   Handler ");
      EnvPrintRouter(theEnv, WDIALOG, ValueToString(mname));
      EnvPrintRouter(theEnv, WDIALOG, " ");
      EnvPrintRouter(theEnv, WDIALOG, MessageHandlerData(theEnv)->HandlerTypeNames[mtype]);
      EnvPrintRouter(theEnv, WDIALOG, redefining ? " redefined.\n" : " defined.\n");
     }

   /* The parsed definition of one handler. */
   struct handlerDefinition
     {
      // Both limits count self, so a handler with parameters (?a ?b) has 3 and 3. With a wildcard
      // the maximum is -1: ($?value) gives 1 and -1.
      int minParams;
      int maxParams;
      int localVarCount;
      // A packed expression owned by the definition until InstallHandler gives it to the handler.
      // A path that abandons the definition must release it with ReturnPackedExpression.
      struct expr *actions;
     };

   /* Parameters and body; FALSE after an error, with nothing left
      allocated. */
   intBool ParseHandlerBody(void *theEnv, const char *readSource, struct token *theToken,
                            DEFCLASS *cls, struct handlerDefinition *definition)
     {
      // The list is started with self, so the parameters read from the text come after it and
      // message argument 0 is self in the body.
      struct expr *parameters = GenConstant(theEnv, SINGLE_VARIABLE,
                                            MessageHandlerData(theEnv)->SelfParameterSymbol);
      SYMBOL_HN *wildcard;
      int error;
      parameters = ParseProcParameters(theEnv, readSource, theToken, parameters, &wildcard,
                                       &definition->minParams, &definition->maxParams, &error,
                                       IsParameterSlotReference);
      if (error) return FALSE;

      PPCRAndIndent(theEnv);
      // Must be set before the body is parsed, so that a call of return in it is accepted.
      ExpressionData(theEnv)->ReturnAllowed = TRUE;
      // cls is passed as user data and comes back as theClass in SlotReferenceVar and
      // BindSlotReference, which need it to resolve slot names.
      definition->actions = ParseProcActions(theEnv, "message-handler", readSource, theToken,
                                             parameters, wildcard, SlotReferenceVar,
                                             BindSlotReference, &definition->localVarCount, cls);
      // The parameter list serves only to resolve names while the body is parsed. It is released
      // before the result is tested, so success and failure both free it.
      ReturnExpression(theEnv, parameters);
      if (definition->actions == nullptr) return FALSE;

      if (theToken->type != RIGHT_PAREN)
        {
         SyntaxErrorMessage(theEnv, "defmessage-handler");
         ReturnPackedExpression(theEnv, definition->actions);
         return FALSE;
        }
      // The two backups take out the closing parenthesis and the separator recorded before it, so
      // that ")" follows the last action directly.
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
      SavePPBuffer(theEnv, "\n");
      return TRUE;
     }

   /* A redefinition keeps the record, its place and its trace setting. */
   void InstallHandler(void *theEnv, DEFCLASS *cls, HANDLER *theHandler, struct symbolHashNode *mname,
                       unsigned mtype, struct handlerDefinition *definition)
     {
      if (theHandler == nullptr)
        {
         // The name's count is raised just for a new record; a redefined handler already holds its
         // name.
         theHandler = InsertHandlerHeader(theEnv, cls, mname, (int) mtype);
         IncrementSymbolCount(mname);
        }
      else
        {
         /* The parser refuses to redefine a handler of a busy class. */
         VORTE_ASSERT(theHandler->busy == 0);
         // The atoms counted by the old expression are released first, because its nodes are
         // needed to find them and are freed by the next call.
         ExpressionDeinstall(theEnv, theHandler->actions);
         ReturnPackedExpression(theEnv, theHandler->actions);
         if (theHandler->ppForm != nullptr)
           { rm(theEnv, theHandler->ppForm, std::strlen(theHandler->ppForm) + 1); }
        }
      theHandler->minParams = definition->minParams;
      theHandler->maxParams = definition->maxParams;
      theHandler->localVarCount = definition->localVarCount;
      theHandler->actions = definition->actions;
      ExpressionInstall(theEnv, theHandler->actions);
      // With memory conservation on, the handler keeps no text. A null ppForm is the state that
      // the redefinition branch above tests for before freeing.
      theHandler->ppForm = EnvGetConserveMemory(theEnv) ? nullptr : CopyPPBuffer(theEnv);
     }

   /* Parses one accessor definition from generated text. */
   void ParseGeneratedHandler(void *theEnv, const char *text)
     {
      // The fast source may already be in use by an outer parse, for instance when the class
      // itself is being read from text. Its name, string and position are saved so that this parse
      // can go on where it stopped.
      struct routerData *routers = RouterData(theEnv);
      const char *oldName = routers->FastGetcName;
      const char *oldString = routers->FastGetcString;
      long oldIndex = routers->FastGetcIndex;

      routers->FastGetcName = DEFAULT_HANDLER_SOURCE;
      routers->FastGetcString = text;
      routers->FastGetcIndex = 0;
      ParseDefmessageHandler(theEnv, DEFAULT_HANDLER_SOURCE);
      DestroyPPBuffer(theEnv);

      routers->FastGetcName = oldName;
      routers->FastGetcString = oldString;
      routers->FastGetcIndex = oldIndex;
     }

   /* Error MSGPSR 6 names the class without its module. */
   void NoSuchSlotError(void *theEnv, struct symbolHashNode *sname, DEFCLASS *cls)
     {
      PrintErrorIDFormatted(theEnv, "MSGPSR", 6, FALSE, "No such slot %s in class %s for ?self reference.\n",
                            ValueToString(sname), GetConstructNameString(&cls->header));
     }

   /* With static constraint checking, the values a write would store must
      be able to satisfy the slot's constraint. A write without values
      stores nothing of its own: it gives the slot its default again. */
   intBool WriteViolatesConstraint(void *theEnv, SLOT_DESC *sd, struct expr *writeExpression)
     {
      // The null test comes first: (bind ?self:x) has no value expressions, so there is no chain
      // to check.
      if ((writeExpression == nullptr) || (! EnvGetStaticConstraintChecking(theEnv))) return FALSE;
      int violation = ConstraintCheckExpressionChain(theEnv, writeExpression, sd->constraint);
      if (violation == NO_VIOLATION) return FALSE;

      PrintErrorID(theEnv, "CSTRNCHK", 1, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Expression for ");
      PrintSlot(theEnv, WERROR, sd, nullptr, "direct slot write");
      ConstraintViolationErrorMessage(theEnv, nullptr, nullptr, FALSE, 0, nullptr, 0, violation,
                                      sd->constraint, FALSE);
      return TRUE;
     }
  }

// Until ParseHandlerBody succeeds there is no expression to release, so the early returns just
// pass the error on. FALSE means success, also when only the syntax was checked.
int ParseDefmessageHandler(void *theEnv, const char *readSource)
  {
   SetPPBufferStatus(theEnv, TRUE);
   FlushPPBuffer(theEnv);
   SetIndentDepth(theEnv, 3);
   SavePPBuffer(theEnv, "(defmessage-handler ");

   if (ConstructRefusedByBload(theEnv, "defmessage-handler")) return TRUE;

   struct token theToken;
   // On return theToken already holds the token after the class name. That is the message name, so
   // no further token is read before its type is tested.
   struct symbolHashNode *cname =
      GetConstructNameAndComment(theEnv, readSource, &theToken, "defmessage-handler", nullptr, nullptr,
                                 "~", TRUE, FALSE, TRUE);
   if (cname == nullptr) return TRUE;
   DEFCLASS *cls = FindHandlerClass(theEnv, cname);
   if (cls == nullptr) return TRUE;

   if (theToken.type != SYMBOL)
     {
      SyntaxErrorMessage(theEnv, "defmessage-handler");
      return TRUE;
     }
   RecordHead(theEnv, cls, &theToken);
   struct symbolHashNode *mname = (struct symbolHashNode *) theToken.value;
   unsigned mtype = ParseHandlerType(theEnv, readSource, &theToken);
   if (mtype == MERROR) return TRUE;

   // A handler is identified by class, name and type together: a before handler and a primary
   // handler of the same name are two handlers.
   HANDLER *theHandler = FindHandlerByAddress(cls, mname, mtype);
   AnnounceHandler(theEnv, mname, mtype, (theHandler != nullptr) ? TRUE : FALSE);
   if ((theHandler != nullptr) && theHandler->system)
     {
      SystemHandlerError(theEnv);
      return TRUE;
     }

   /* Nothing of the class changes until the whole text has parsed. */
   struct handlerDefinition definition;
   if (! ParseHandlerBody(theEnv, readSource, &theToken, cls, &definition)) return TRUE;
   // In syntax-check mode the body has been parsed and its errors reported, but nobody takes the
   // actions over, so they are freed and the class stays as it was.
   if (ConstructData(theEnv)->CheckSyntaxMode)
     {
      ReturnPackedExpression(theEnv, definition.actions);
      return FALSE;
     }
   InstallHandler(theEnv, cls, theHandler, mname, mtype, &definition);
   return FALSE;
  }

void CreateGetAndPutHandlers(void *theEnv, SLOT_DESC *sd)
  {
   if (! (sd->createReadAccessor || sd->createWriteAccessor)) return;

   const char *className = GetConstructNameString(&sd->cls->header);
   const char *slotName = ValueToString(sd->slotName->name);
   // The longer put- text has 37 fixed characters besides the class name and two slot names. For
   // class POINT and slot x, 87 bytes are allocated and the text needs 44 and its terminator.
   size_t bufferSize = std::strlen(className) + 2 * std::strlen(slotName) + 80;
   char *buffer = (char *) gm2(theEnv, bufferSize);

   intBool oldPrintWhileLoading = GetPrintWhileLoading(theEnv);
   SetPrintWhileLoading(theEnv, FALSE);
   // Makes InstallHandler store no pretty-print text for the accessors. The old value is kept and
   // put back below, as the user may have set it.
   intBool oldConserveMemory = EnvSetConserveMemory(theEnv, TRUE);

   if (sd->createReadAccessor)
     {
      // The text begins at the class name because the parser is entered as if
      // "(defmessage-handler" had been read. POINT and x give "POINT get-x () ?self:x)". The bare
      // class name must be resolvable from the current module.
      std::snprintf(buffer, bufferSize, "%s get-%s () ?self:%s)", className, slotName, slotName);
      ParseGeneratedHandler(theEnv, buffer);
     }
   if (sd->createWriteAccessor)
     {
      // The wildcard gathers whatever follows self, so a put- handler accepts no value, one value
      // or several.
      std::snprintf(buffer, bufferSize, "%s put-%s ($?value) (bind ?self:%s ?value))", className,
                    slotName, slotName);
      ParseGeneratedHandler(theEnv, buffer);
     }

   SetPrintWhileLoading(theEnv, oldPrintWhileLoading);
   EnvSetConserveMemory(theEnv, oldConserveMemory);
   rm(theEnv, buffer, bufferSize);
  }

int SlotReferenceVar(void *theEnv, struct expr *varexp, void *theClass)
  {
   if ((varexp->type != SINGLE_VARIABLE) && (varexp->type != MULTI_VARIABLE)) return 0;
   const char *name = ValueToString(varexp->value);
   if (! HasSelfSlotPrefix(name)) return 0;

   struct token theToken;
   ReadSlotNameToken(theEnv, name, &theToken);
   // Nothing follows the prefix, so the variable is no slot reference and stays untouched for
   // ordinary variable handling.
   if (theToken.type == END_OF_INPUT) return 0;

   SLOT_DESC *sd = CheckSlotReference(theEnv, (DEFCLASS *) theClass, theToken.type, theToken.value,
                                      FALSE, nullptr);
   if (sd == nullptr) return -1;
   // The node is changed in place. Just its type and value are replaced, so it keeps its position
   // in the body.
   GenHandlerSlotReference(theEnv, varexp, HANDLER_GET, sd);
   return 1;
  }

/* The bind node becomes the write: its variable-name argument goes and
   its value expressions become the node's arguments. */
int BindSlotReference(void *theEnv, struct expr *bindExp, void *theClass)
  {
   const char *bindName = ValueToString(bindExp->argList->value);
   // An exact comparison: "self:x" and a name such as "selfish" get past it, and only self itself
   // is protected from being bound.
   if (std::strcmp(bindName, "self") == 0)
     {
      PrintErrorIDFormatted(theEnv, "MSGPSR", 5, FALSE, "Active instance parameter cannot be changed.\n");
      return -1;
     }
   if (! HasSelfSlotPrefix(bindName)) return 0;

   struct token theToken;
   ReadSlotNameToken(theEnv, bindName, &theToken);
   if (theToken.type == END_OF_INPUT) return 0;

   struct expr *nameNode = bindExp->argList;
   // Checked while the name node is still linked, so an error leaves the bind node unchanged.
   // nameNode->nextArg is the first value expression, or null when the bind has none.
   SLOT_DESC *sd = CheckSlotReference(theEnv, (DEFCLASS *) theClass, theToken.type, theToken.value,
                                      TRUE, nameNode->nextArg);
   if (sd == nullptr) return -1;

   bindExp->argList = nameNode->nextArg;
   // The name node must be cut off before it is freed: ReturnExpression releases a whole argument
   // chain and would take the value expressions along, which now belong to bindExp.
   nameNode->nextArg = nullptr;
   ReturnExpression(theEnv, nameNode);
   GenHandlerSlotReference(theEnv, bindExp, HANDLER_PUT, sd);
   return 1;
  }

int IsParameterSlotReference(void *theEnv, const char *pname)
  {
   if (! HasSelfSlotPrefix(pname)) return FALSE;
   PrintErrorIDFormatted(theEnv, "MSGPSR", 4, FALSE, "Illegal slot reference in parameter list.\n");
   return TRUE;
  }

SLOT_DESC *CheckSlotReference(void *theEnv, DEFCLASS *theDefclass, int theType, void *theValue,
                              intBool writeFlag, struct expr *writeExpression)
  {
   if (theType != SYMBOL)
     {
      PrintErrorIDFormatted(theEnv, "MSGPSR", 7, FALSE, "Illegal value for ?self reference.\n");
      return nullptr;
     }

   struct symbolHashNode *sname = (struct symbolHashNode *) theValue;
   int position = FindInstanceTemplateSlot(theEnv, theDefclass, sname);
   if (position == -1)
     {
      NoSuchSlotError(theEnv, sname, theDefclass);
      return nullptr;
     }

   // The template includes inherited slots, so the descriptor returned may belong to a superclass.
   SLOT_DESC *sd = theDefclass->instanceTemplate[position];
   // A slot without public visibility is open only to handlers of the class that defines it. If A
   // defines such a slot x and B inherits it, a handler of A may name ?self:x but one of B may
   // not.
   if ((! sd->publicVisibility) && (sd->cls != theDefclass))
     {
      SlotVisibilityViolationError(theEnv, sd, theDefclass);
      return nullptr;
     }
   if (! writeFlag) return sd;

   /* Initialize-only slots are checked when the write runs. */
   if (sd->noWrite && (! sd->initializeOnly))
     {
      SlotAccessViolationError(theEnv, ValueToString(sname), FALSE, theDefclass);
      return nullptr;
     }
   return WriteViolatesConstraint(theEnv, sd, writeExpression) ? nullptr : sd;
  }

void GenHandlerSlotReference(void *theEnv, struct expr *theExp, unsigned short theType, SLOT_DESC *sd)
  {
   HANDLER_SLOT_REFERENCE reference;
   // Bit maps are hashed and compared byte by byte, so padding must be cleared for equal
   // references to share one atom.
   std::memset(&reference, 0, sizeof(reference));
   // The id of the class that defines the slot. For an inherited slot it differs from the id of
   // the handler's class.
   reference.classID = sd->cls->id;
   reference.slotID = sd->slotName->id;
   theExp->type = theType;
   theExp->value = AddBitMap(theEnv, &reference, (unsigned) sizeof(reference));
  }
