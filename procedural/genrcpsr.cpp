/*
 * Turns the text of defgeneric and defmethod constructs into entries of a generic's methods array.
 * For a defmethod, control runs from the name and index to AddGeneric, then to ParseMethod, which
 * gathers the parameters in a temporary list, ranks them against the existing methods, reads the
 * body and hands everything to AddMethod. The parsing functions share one token and one
 * pretty-print buffer, so each relies on the token the previous one left in hand and on the pieces
 * it saved last. The temporary list owns its query expressions until ReturnMethodParameters; the
 * installed method holds packed copies. The two construct parsers answer TRUE for an error,
 * whereas the parsing and checking helpers answer FALSE or none.
 */
#include "genrcpsr.h"

#include <cstdio>
#include <cstring>

#include "bload.h"
#include "classcom.h"
#include "classfun.h"
#include "constrct.h"
#include "cstrcpsr.h"
#include "dffnxfun.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "genrccom.h"
#include "immthpsr.h"
#include "memalloc.h"
#include "moduldef.h"
#include "modulpsr.h"
#include "modulutl.h"
#include "pprint.h"
#include "prccode.h"
#include "prntutil.h"
#include "router.h"

/* The outcomes of comparing a new method's restrictions with an existing
   method's. */
#define HIGHER_PRECEDENCE -1
// The new method is the subject of these outcomes: HIGHER_PRECEDENCE places it before the existing
// method, and IDENTICAL makes it take over that method's slot.
#define IDENTICAL 0
#define LOWER_PRECEDENCE 1

namespace
  {
   void ParseError(void *theEnv, int errorID, const char *text)
     {
      PrintErrorID(theEnv, "GENRCPSR", errorID, FALSE);
      EnvPrintRouter(theEnv, WERROR, text);
     }

   /*********************/
   /* Names             */
   /*********************/

   /* A generic may replace neither a construct keyword, a visible
      deffunction nor a system function that may not be overloaded, may not
      be seen beside a deffunction of its name from any other module, and
      may not change while one of its methods runs. */
   intBool ValidGenericName(void *theEnv, const char *name)
     {
      if (FindConstruct(theEnv, name) != nullptr)
        {
         ParseError(theEnv, 3, "Defgenerics are not allowed to replace constructs.\n");
         return FALSE;
        }

      DEFFUNCTION *dptr = LookupDeffunctionInScope(theEnv, name);
      if (dptr != nullptr)
        {
         struct defmodule *theModule = dptr->header.whichModule->theModule;
         // The lookup also finds deffunctions imported from elsewhere, so the owning module
         // decides which of the two messages fits.
         if (theModule == EnvGetCurrentModule(theEnv))
           { ParseError(theEnv, 5, "Defgenerics are not allowed to replace deffunctions.\n"); }
         else
           {
            PrintErrorIDFormatted(theEnv, "GENRCPSR", 4, FALSE,
                                  "Deffunction %s imported from module %s conflicts with this "
                                  "defgeneric.\n", name, EnvGetDefmoduleName(theEnv, theModule));
           }
         return FALSE;
        }

      if (FindVisibleKindConflict(theEnv, "defgeneric", EnvGetCurrentModule(theEnv), "deffunction", name))
        {
         ImportExportConflictMessage(theEnv, "defgeneric", name, "deffunction", name);
         return FALSE;
        }

      DEFGENERIC *gfunc = (DEFGENERIC *) EnvFindDefgeneric(theEnv, name);
      // Adding a method may free the methods array or shift its entries, while a running method is
      // referred to by a pointer (ExecutingMethod). The change is therefore refused before
      // anything is touched. A generic that does not exist yet has nothing running.
      if ((gfunc != nullptr) && MethodsExecuting(gfunc))
        {
         MethodAlterError(theEnv, gfunc);
         return FALSE;
        }

      // A name that belongs to no system function passes; one that does passes only when the
      // function is marked overloadable.
      struct FunctionDefinition *sysfunc = FindFunction(theEnv, name);
      if ((sysfunc != nullptr) && (! sysfunc->overloadable))
        {
         PrintErrorIDFormatted(theEnv, "GENRCPSR", 16, FALSE,
                               "The system function %s cannot be overloaded.\n", name);
         return FALSE;
        }
      return TRUE;
     }

   /* Moves the token in hand, which the pretty-print text holds (on a new
      line when freshLine is set), to the head line after one blank, and
      reads the next token. */
   void KeepOnHeadLine(void *theEnv, const char *readSource, struct token *tkn, intBool *freshLine)
     {
      // Each PPBackup takes off one saved piece: first the token, then, on a fresh line, the line
      // break before it. For a method foo with index 3, "foo", a line break and "3" become "foo
      // 3". The token read next follows on the same line, so a second call has one piece fewer to
      // take off.
      PPBackup(theEnv);
      if (*freshLine) PPBackup(theEnv);
      SavePPBuffer(theEnv, " ");
      SavePPBuffer(theEnv, tkn->printForm);
      GetToken(theEnv, readSource, tkn);
      *freshLine = FALSE;
     }

   /* The name, the optional index and the optional comment of a method;
      the token in hand is then the first after them, on a new line of the
      pretty-print text. None after an error. */
   struct symbolHashNode *ParseMethodNameAndIndex(void *theEnv, const char *readSource,
                                                  struct token *tkn, unsigned *theIndex)
     {
      *theIndex = 0;
      // The comment is not read here, because an index may stand between the name and the comment;
      // the string test further down picks it up.
      struct symbolHashNode *gname =
         GetConstructNameAndComment(theEnv, readSource, tkn, "defgeneric", nullptr, nullptr, "&",
                                    TRUE, FALSE, TRUE);
      if (gname == nullptr) return nullptr;

      intBool freshLine = TRUE;
      if (tkn->type == INTEGER)
        {
         vorteInteger number = ValueToLong(tkn->value);
         // Zero is refused together with the negative numbers because 0 in *theIndex means that no
         // index was given.
         if (number < 1)
           {
            ParseError(theEnv, 6, "Method index out of range.\n");
            return nullptr;
           }
         *theIndex = (unsigned) number;
         KeepOnHeadLine(theEnv, readSource, tkn, &freshLine);
        }
      if (tkn->type == STRING) KeepOnHeadLine(theEnv, readSource, tkn, &freshLine);
      // An index or a comment was moved up, which left the token after it on the head line too. It
      // is taken off and saved again behind a line break. With neither present it already stands
      // on its own line.
      if (! freshLine)
        {
         PPBackupToken(theEnv, tkn);
         SavePPBuffer(theEnv, "\n   ");
         SaveTokenPPForm(theEnv, tkn);
        }
      return gname;
     }

   /*********************/
   /* Parameters        */
   /*********************/

   intBool ContainsBind(void *theEnv, struct expr *theExp)
     {
      // Siblings are walked by the loop and arguments by the recursion, so a bind nested at any
      // depth is found, as in (> (bind ?x 3) 2).
      for ( ; theExp != nullptr; theExp = theExp->nextArg)
        {
         if (IsCallOfFunction(theEnv, theExp, "bind")) return TRUE;
         if (ContainsBind(theEnv, theExp->argList)) return TRUE;
        }
      return FALSE;
     }

   /* A class named in a restriction: visible from here, given once, and
      neither a subclass nor a superclass of another class of the list.
      FALSE after the error. */
   intBool AddRestrictionClass(void *theEnv, struct methodParameter *param, const char *className)
     {
      // Class names are given without a module; the lookup below resolves them from the current
      // scope.
      if (FindModuleSeparator(className) != 0)
        {
         IllegalModuleSpecifierMessage(theEnv);
         return FALSE;
        }

      struct defclass *cls = LookupDefclassInScope(theEnv, className);
      if (cls == nullptr)
        {
         ParseError(theEnv, 14, "Unknown class in method.\n");
         return FALSE;
        }

      // The new class is compared with those already accepted, so the list stays free of
      // duplicates and of related pairs after each addition.
      for (struct defclass *other : param->classes)
        {
         if (other == cls)
           {
            ParseError(theEnv, 11, "Duplicate classes not allowed in parameter restriction.\n");
            return FALSE;
           }
         // Of two related classes the subclass is the redundant one, whichever was written first,
         // since the superclass already admits its instances. With NUMBER in the list and INTEGER
         // read next, INTEGER is reported; in the opposite order it is INTEGER again.
         struct defclass *subclass = HasSuperclass(cls, other) ? cls :
                                     HasSuperclass(other, cls) ? other : nullptr;
         if (subclass != nullptr)
           {
            PrintErrorIDFormatted(theEnv, "GENRCPSR", 15, FALSE, "%s class is redundant.\n",
                                  GetConstructNameString(&subclass->header));
            return FALSE;
           }
        }
      // The order of writing is kept, and it matters: TypeListCompare compares the lists position
      // by position.
      param->classes.push_back(cls);
      return TRUE;
     }

   /* The query of a restriction: a call or a global variable, binding
      nothing. FALSE after the error. */
   intBool ParseRestrictionQuery(void *theEnv, const char *readSource, struct token *tkn,
                                 struct methodParameter *param)
     {
      // The opening parenthesis is already consumed, so Function1Parse continues with the function
      // name. A global variable needs no parsing and becomes a single node.
      if (tkn->type == LEFT_PAREN)
        {
         param->query = Function1Parse(theEnv, readSource);
         if (param->query == nullptr) return FALSE;
        }
      else
        { param->query = GenConstant(theEnv, GBL_VARIABLE, tkn->value); }

      if (ContainsBind(theEnv, param->query))
        {
         // The refused query stays in the parameter, and ParseMethod releases it along with the
         // rest of the list.
         ParseError(theEnv, 12, "Binds are not allowed in query expressions.\n");
         return FALSE;
        }
      return TRUE;
     }

   /* The classes and the query of a restricted parameter, up to its ")".
      Each piece is followed by one blank in the pretty-print text, and the
      ")" takes the place of the last one. FALSE after an error. */
   intBool ParseRestriction(void *theEnv, const char *readSource, struct token *tkn,
                            struct methodParameter *param)
     {
      SavePPBuffer(theEnv, " ");
      for (GetToken(theEnv, readSource, tkn); tkn->type != RIGHT_PAREN;
           GetToken(theEnv, readSource, tkn))
        {
         // After a query nothing but the closing parenthesis is accepted, which also limits a
         // parameter to one query.
         if (param->query != nullptr)
           {
            ParseError(theEnv, 10, "Query must be last in parameter restriction.\n");
            return FALSE;
           }
         if (tkn->type == SYMBOL)
           {
            if (! AddRestrictionClass(theEnv, param, ValueToString(tkn->value))) return FALSE;
           }
         else if ((tkn->type == LEFT_PAREN) || (tkn->type == GBL_VARIABLE))
           {
            if (! ParseRestrictionQuery(theEnv, readSource, tkn, param)) return FALSE;
           }
         else
           {
            ParseError(theEnv, 13, "Expected a valid class name or query.\n");
            return FALSE;
           }
         SavePPBuffer(theEnv, " ");
        }

      // The last two pieces are the blank and the parenthesis just read, so "(?x INTEGER )"
      // becomes "(?x INTEGER)". The blank saved before the loop makes this hold even when the loop
      // body never ran.
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
      // This refuses "(?x)": a parameter without a restriction is written as a bare variable.
      if (param->classes.empty() && (param->query == nullptr))
        {
         ParseError(theEnv, 13, "Expected a valid class name or query.\n");
         return FALSE;
        }
      return TRUE;
     }

   /* The variable token names a new parameter; FALSE after [PRCCODE7]. */
   intBool NewParameterName(void *theEnv, const METHOD_PARAMETERS &params, struct token *tkn)
     {
      for (const struct methodParameter &param : params)
        {
         // Symbols are kept once in the symbol table, so comparing the pointers is enough to
         // compare the names.
         if (param.name == tkn->value)
           {
            DuplicateParameterError(theEnv);
            return FALSE;
           }
        }
      return TRUE;
     }

   /* One parameter, from the token in hand: a variable, or "(" with a
      variable and its restriction. FALSE after an error. */
   intBool ParseMethodParameter(void *theEnv, const char *readSource, struct token *tkn,
                                METHOD_PARAMETERS &params, struct symbolHashNode **wildcard)
     {
      // Once a wildcard has been read, any further parameter is an error. The comparison and
      // installation code relies on this when it takes the last parameter to be the wildcard.
      if (*wildcard != nullptr)
        {
         ParameterAfterWildcardError(theEnv);
         return FALSE;
        }

      intBool restricted = (tkn->type == LEFT_PAREN);
      if (restricted)
        {
         GetToken(theEnv, readSource, tkn);
         if ((tkn->type != SINGLE_VARIABLE) && (tkn->type != MULTI_VARIABLE))
           {
            ParseError(theEnv, 8, "Expected a variable for parameter specification.\n");
            return FALSE;
           }
        }
      else if ((tkn->type != SINGLE_VARIABLE) && (tkn->type != MULTI_VARIABLE))
        {
         ParseError(theEnv, 9, "Expected a variable or '(' for parameter specification.\n");
         return FALSE;
        }

      if (! NewParameterName(theEnv, params, tkn)) return FALSE;
      // The parameter joins the list before its restriction is parsed, so that a query read before
      // an error is released with the list. The pointer to the last element passed below stays
      // valid because ParseRestriction adds no parameters.
      params.push_back({ (struct symbolHashNode *) tkn->value, {}, nullptr });
      if (tkn->type == MULTI_VARIABLE) *wildcard = (struct symbolHashNode *) tkn->value;
      return restricted ? ParseRestriction(theEnv, readSource, tkn, &params.back()) : TRUE;
     }

   /* Inside a query, ?current-argument is the argument being tested. */
   int ReplaceCurrentArgRefs(void *theEnv, struct expr *node, void *)
     {
      // Answering 0 leaves the node alone, so that other variables are treated as ordinary
      // parameter references.
      if ((node->type != SINGLE_VARIABLE) ||
          (std::strcmp(ValueToString(node->value), "current-argument") != 0))
        { return 0; }
      // The node is rewritten in place, which keeps its links to the surrounding expression
      // intact; the answer 1 reports the replacement.
      node->type = FUNCTION_CALL;
      node->value = (void *) FindFunction(theEnv, "(gnrc-current-arg)");
      return 1;
     }

   /* The parameters as the procedure machinery lists them: one variable
      node per name. */
   struct expr *ParameterNameList(void *theEnv, const METHOD_PARAMETERS &params)
     {
      // The list follows the order of the parameters and includes the wildcard. It is empty for a
      // method without parameters, and the caller has to release it.
      struct expr *head = nullptr, *last = nullptr;
      for (const struct methodParameter &param : params)
        {
         struct expr *node = GenConstant(theEnv, SINGLE_VARIABLE, param.name);
         if (last == nullptr) head = node;
         else last->nextArg = node;
         last = node;
        }
      return head;
     }

   /* Rewrites the variables of every query into references to the
      parameters; FALSE after an error. */
   intBool ReplaceQueryVariables(void *theEnv, METHOD_PARAMETERS &params, struct expr *nameList,
                                 struct symbolHashNode *wildcard)
     {
      // This runs when the whole parameter list has been read, so a query may refer to any
      // parameter, including one that comes after its own.
      for (struct methodParameter &param : params)
        {
         if (param.query == nullptr) continue;
         // ReplaceProcVars answers nonzero for an error, the reverse of the convention of the
         // functions here.
         if (ReplaceProcVars(theEnv, "method", param.query, nameList, wildcard,
                             ReplaceCurrentArgRefs, nullptr))
           { return FALSE; }
        }
      return TRUE;
     }

   /* The parameter list from its "(" (the token in hand) to its ")".
      FALSE after an error. */
   intBool ParseMethodParameters(void *theEnv, const char *readSource, struct token *tkn,
                                 METHOD_PARAMETERS &params, struct symbolHashNode **wildcard)
     {
      *wildcard = nullptr;
      if (tkn->type != LEFT_PAREN)
        {
         ParseError(theEnv, 7, "Expected a '(' to begin method parameter restrictions.\n");
         return FALSE;
        }

      for (GetToken(theEnv, readSource, tkn); tkn->type != RIGHT_PAREN;
           GetToken(theEnv, readSource, tkn))
        {
         if (! ParseMethodParameter(theEnv, readSource, tkn, params, wildcard)) return FALSE;
         SavePPBuffer(theEnv, " ");
        }
      // A blank followed each parameter, so "(?x ?y )" is turned into "(?x ?y)". For "()" no blank
      // was saved and there is nothing to repair.
      if (! params.empty())
        {
         PPBackup(theEnv);
         PPBackup(theEnv);
         SavePPBuffer(theEnv, ")");
        }
      return TRUE;
     }

   void SystemMethodReplacementError(void *theEnv, unsigned theIndex)
     {
      PrintErrorIDFormatted(theEnv, "GENRCPSR", 17, FALSE, "Cannot replace the implicit system method #%u.\n",
                            theIndex);
     }

   /* The checks of a method against those its generic has: FALSE after an
      error. *replacing tells whether the method replaces one. */
   intBool CheckMethodReplacement(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *meth, unsigned theIndex,
                                  intBool *replacing)
     {
      *replacing = (meth != nullptr);
      // A method with the same restrictions exists, so this definition can only replace that one.
      if (meth != nullptr)
        {
         if (meth->system)
           {
            SystemMethodReplacementError(theEnv, meth->index);
            return FALSE;
           }
         // Suppose method #1 takes (INTEGER). Defining it again without an index or with index 1
         // replaces it, but index 3 would give two methods that no argument could tell apart, and
         // is refused.
         if ((theIndex != 0) && (theIndex != meth->index))
           {
            PrintErrorIDFormatted(theEnv, "GENRCPSR", 2, FALSE,
                                  "New method #%u would be indistinguishable from method #%u.\n",
                                  theIndex, meth->index);
            return FALSE;
           }
         return TRUE;
        }

      // The restrictions are new. Without an index the method is simply added; with one, the index
      // may still belong to a method with other restrictions, which is then replaced as a whole.
      if (theIndex == 0) return TRUE;
      int position = FindMethodByIndex(gfunc, (long) theIndex);
      if (position == -1) return TRUE;
      if (gfunc->methods[position].system)
        {
         SystemMethodReplacementError(theEnv, theIndex);
         return FALSE;
        }
      *replacing = TRUE;
      return TRUE;
     }

   /* The body up to the closing ")" of the definition; none after an
      error. */
   struct expr *ParseMethodBody(void *theEnv, const char *readSource, struct token *tkn,
                                const METHOD_PARAMETERS &params, struct symbolHashNode *wildcard,
                                int *lvars)
     {
      struct expr *nameList = ParameterNameList(theEnv, params);
      // Allows return in the body; it has to be set before ParseProcActions reads the first
      // action.
      ExpressionData(theEnv)->ReturnAllowed = TRUE;
      struct expr *actions = ParseProcActions(theEnv, "method", readSource, tkn, nameList, wildcard,
                                              nullptr, nullptr, lvars, nullptr);
      ReturnExpression(theEnv, nameList);

      // The actions must end at the parenthesis that closes the defmethod. With any other token in
      // hand the body already parsed is released, so the caller sees a plain failure.
      if ((actions != nullptr) && (tkn->type != RIGHT_PAREN))
        {
         SyntaxErrorMessage(theEnv, "defmethod");
         ReturnPackedExpression(theEnv, actions);
         actions = nullptr;
        }
      return actions;
     }

   void AnnounceMethod(void *theEnv, DEFMETHOD *meth, intBool replacing)
     {
      // Both settings must be on: messages during loading and the watching of compilations.
      if (! (GetPrintWhileLoading(theEnv) && GetCompilationsWatch(theEnv))) return;
      EnvPrintRouter(theEnv, WDIALOG, "   Method #");
      PrintLongInteger(theEnv, WDIALOG, (vorteInteger) meth->index);
      EnvPrintRouter(theEnv, WDIALOG, replacing ? " redefined.\n" : " defined.\n");
     }

   void DiscardNewGeneric(void *theEnv, DEFGENERIC *gfunc, intBool newGeneric)
     {
      if (! newGeneric) return;
      // The generic is unlinked first because RemoveDefgeneric expects one that its module no
      // longer lists. A generic that existed before this definition is left alone, together with
      // its methods.
      RemoveConstructFromModule(theEnv, &gfunc->header);
      RemoveDefgeneric(theEnv, gfunc);
     }

   /* The parameters, checks and body of a method of the generic; the
      method installed (none in check-syntax mode) or none after an error
      (*failed). */
   DEFMETHOD *ParseMethod(void *theEnv, const char *readSource, struct token *tkn, DEFGENERIC *gfunc,
                          unsigned theIndex, intBool *failed, intBool *replacing)
     {
      METHOD_PARAMETERS params;
      struct symbolHashNode *wildcard;
      *failed = TRUE;

      IncrementIndentDepth(theEnv, 1);
      intBool parsed = ParseMethodParameters(theEnv, readSource, tkn, params, &wildcard);
      DecrementIndentDepth(theEnv, 1);
      if (parsed)
        {
         // This name list serves the queries alone; ParseMethodBody builds its own for the
         // actions.
         struct expr *nameList = ParameterNameList(theEnv, params);
         parsed = ReplaceQueryVariables(theEnv, params, nameList, wildcard);
         ReturnExpression(theEnv, nameList);
        }

      int position = 0;
      DEFMETHOD *meth = nullptr;
      if (parsed)
        {
         // The ranking must follow the rewriting of the query variables: the queries of existing
         // methods are stored in rewritten form, and IdenticalExpression would otherwise find
         // equal queries different. The position is where a new method would be inserted.
         meth = FindMethodByRestrictions(theEnv, gfunc, params, (wildcard != nullptr), &position);
         parsed = CheckMethodReplacement(theEnv, gfunc, meth, theIndex, replacing);
        }

      struct expr *actions = nullptr;
      int lvars = 0;
      if (parsed)
        {
         PPCRAndIndent(theEnv);
         actions = ParseMethodBody(theEnv, readSource, tkn, params, wildcard, &lvars);
         parsed = (actions != nullptr);
        }

      // Nothing has been added to the generic yet, so releasing the body and the parameters undoes
      // the whole parse. In check-syntax mode a correct method also ends here, with none returned
      // but *failed set to FALSE.
      if ((! parsed) || ConstructData(theEnv)->CheckSyntaxMode)
        {
         ReturnPackedExpression(theEnv, actions);
         ReturnMethodParameters(theEnv, params);
         *failed = ! parsed;
         return nullptr;
        }

      // The closing parenthesis and the piece saved before it are taken off and the parenthesis is
      // put back alone, so that it directly follows the last action.
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, tkn->printForm);
      SavePPBuffer(theEnv, "\n");
      // With conserve-memory on, the method keeps no definition text.
      char *ppForm = EnvGetConserveMemory(theEnv) ? nullptr : CopyPPBuffer(theEnv);
      meth = AddMethod(theEnv, gfunc, meth, position, theIndex, params, lvars, (wildcard != nullptr),
                       actions, ppForm);
      // The method has its own packed queries by now, or kept its old restrictions when just its
      // body was replaced, so the temporary list can go in both cases.
      ReturnMethodParameters(theEnv, params);
      *failed = FALSE;
      return meth;
     }

   /*********************/
   /* Precedence        */
   /*********************/

   int TypeListCompare(const std::vector<struct defclass *> &newClasses, const RESTRICTION *existing)
     {
      // An empty list admits every type and is therefore the least specific: it ranks below any
      // list that names classes.
      if (newClasses.empty() && (existing->tcnt == 0)) return IDENTICAL;
      if (newClasses.empty()) return LOWER_PRECEDENCE;
      if (existing->tcnt == 0) return HIGHER_PRECEDENCE;

      intBool differ = FALSE;
      size_t common = (newClasses.size() < existing->tcnt) ? newClasses.size() : existing->tcnt;
      // The first pair of related classes decides, and later pairs are not looked at. INTEGER
      // against an existing NUMBER gives HIGHER_PRECEDENCE at once.
      for (size_t i = 0; i < common; i++)
        {
         struct defclass *newClass = newClasses[i], *oldClass = existing->types[i];
         if (newClass == oldClass) continue;
         if (HasSuperclass(newClass, oldClass)) return HIGHER_PRECEDENCE;
         /* Only a class with subclasses can be another's superclass; the
            test saves reading the precedence list of every method's class
            when a new class is compared with all of them. */
         if ((newClass->directSubclasses.classCount > 0) && HasSuperclass(oldClass, newClass))
           { return LOWER_PRECEDENCE; }
         // Two unrelated classes do not rank the lists, but they rule out IDENTICAL; the following
         // pairs may still decide.
         differ = TRUE;
        }
      // When no pair decided, the shorter list counts as more specific: (INTEGER) ranks above an
      // existing (INTEGER FLOAT).
      if (newClasses.size() < existing->tcnt) return HIGHER_PRECEDENCE;
      if (newClasses.size() > existing->tcnt) return LOWER_PRECEDENCE;
      // Lists of equal length without any ranking, such as STRING against SYMBOL, put the new
      // method after the existing one. The same classes in a different order also count as
      // different.
      return differ ? LOWER_PRECEDENCE : IDENTICAL;
     }

   /* How the new restrictions (count parameters, the last a wildcard when
      wildcard is set) rank against an existing method. */
   int RestrictionsCompare(const METHOD_PARAMETERS &params, intBool wildcard, DEFMETHOD *cmeth)
     {
      int count = (int) params.size();
      // The wildcard may match no arguments at all, so it does not count as required.
      int required = wildcard ? count - 1 : count;
      intBool existingWildcard = (cmeth->maxRestrictions == -1);
      intBool queriesDiffer = FALSE;

      int common = (count < cmeth->restrictionCount) ? count : cmeth->restrictionCount;
      for (int i = 0; i < common; i++)
        {
         // A single parameter is more specific than a wildcard at the same position. A new ($?r)
         // against an existing (?x) ends here with LOWER_PRECEDENCE, and the next test is its
         // mirror image. Two wildcards are compared by their restrictions like other parameters.
         if ((i == count - 1) && wildcard && (! existingWildcard)) return LOWER_PRECEDENCE;
         if ((i == cmeth->restrictionCount - 1) && existingWildcard && (! wildcard))
           { return HIGHER_PRECEDENCE; }

         const struct methodParameter &param = params[(size_t) i];
         const RESTRICTION *existing = &cmeth->restrictions[i];
         // Parameters are compared from left to right, and the first that ranks the methods
         // settles the result, whatever the later ones say.
         int rtn = TypeListCompare(param.classes, existing);
         if (rtn != IDENTICAL) return rtn;

         // With equal classes, a parameter that has a query is more specific than one without.
         if ((param.query == nullptr) && (existing->query != nullptr)) return LOWER_PRECEDENCE;
         if ((param.query != nullptr) && (existing->query == nullptr)) return HIGHER_PRECEDENCE;
         // Two different queries cannot be ranked. The difference is just noted, since a later
         // parameter may still decide.
         if ((param.query != nullptr) && (! IdenticalExpression(param.query, existing->query)))
           { queriesDiffer = TRUE; }
        }

      // With equal counts, a wildcard in one method alone was already settled in the loop, so both
      // have one or neither has. Methods that differ in their queries alone keep the order in
      // which they were defined.
      if (count == cmeth->restrictionCount) return queriesDiffer ? LOWER_PRECEDENCE : IDENTICAL;
      // The shared parameters are equal in rank, and the method that requires more arguments is
      // the more specific: (?x ?y) goes before an existing (?x).
      if (required > cmeth->minRestrictions) return HIGHER_PRECEDENCE;
      if (required < cmeth->minRestrictions) return LOWER_PRECEDENCE;
      // Equal required counts with different totals mean that exactly one method has a wildcard,
      // and that one ranks lower. A new (?x $?r) against (?x) has totals 2 and 1 but requires 1 in
      // both, so it gets LOWER_PRECEDENCE.
      return wildcard ? LOWER_PRECEDENCE : HIGHER_PRECEDENCE;
     }

   /*********************/
   /* Installation      */
   /*********************/

   DEFGENERIC *NewGeneric(void *theEnv, struct symbolHashNode *gname)
     {
      DEFGENERIC *gfunc = get_struct(theEnv, defgeneric);
      InitializeConstructHeader(theEnv, "defgeneric", &gfunc->header, gname);
      gfunc->busy = 0;
      gfunc->trace = DefgenericData(theEnv)->WatchGenericFunctions;
      gfunc->methods = nullptr;
      gfunc->mcnt = 0;
      // Indexes start at 1, which leaves 0 free to mean that none was given.
      gfunc->new_index = 1;
      return gfunc;
     }

   /* Opens a slot at the position in a new methods array, the others kept
      in their order, and gives it the index (the next free one for 0). */
   DEFMETHOD *AddGenericMethod(void *theEnv, DEFGENERIC *gfunc, int position, unsigned mi)
     {
      VORTE_ASSERT((position >= 0) && (position <= (int) gfunc->mcnt));
      DEFMETHOD *methods = (DEFMETHOD *) gm2(theEnv, sizeof(DEFMETHOD) * (gfunc->mcnt + 1));
      // The target index j skips the position once. With three methods and position 1, entries 0,
      // 1 and 2 go to 0, 2 and 3. With position 3 no skip occurs and the free slot is the last
      // one.
      for (int i = 0, j = 0; i < (int) gfunc->mcnt; i++, j++)
        {
         if (j == position) j++;
         methods[j] = gfunc->methods[i];
        }
      // The entries were copied as they are, so what they own now belongs to the new array and
      // just the old array itself is freed. Pointers into the old array are invalid from here on.
      if (gfunc->methods != nullptr) rm(theEnv, gfunc->methods, sizeof(DEFMETHOD) * gfunc->mcnt);
      gfunc->methods = methods;
      gfunc->mcnt++;

      DEFMETHOD *meth = &methods[position];
      // Keeps new_index above every index in use. With new_index 3, an explicit 7 raises it to 8,
      // while an explicit 2 leaves it at 3.
      if (mi == 0) mi = gfunc->new_index++;
      else if (mi >= gfunc->new_index) gfunc->new_index = mi + 1;
      // Just the index and the trace flag are set here; AddMethod fills in the other fields.
      meth->index = mi;
      meth->trace = DefgenericData(theEnv)->WatchMethods ? 1 : 0;
      return meth;
     }

   /* Deletes the method at oldPosition and moves those between it and the
      insertion position so that the free slot lands where the new method
      ranks. */
   DEFMETHOD *ReuseMethodSlot(void *theEnv, DEFGENERIC *gfunc, int oldPosition, int position)
     {
      // The trace flag is read before the old contents are released and put back at the end, so
      // watching a method survives its replacement.
      unsigned oldTrace = gfunc->methods[oldPosition].trace;
      DeleteMethodInfo(theEnv, gfunc, &gfunc->methods[oldPosition]);
      // This copy carries the slot's index to the new place while the neighbours are shifted over
      // the old one.
      DEFMETHOD freed = gfunc->methods[oldPosition];

      if (oldPosition < position)
        {
         // The position was found while the old method was still in the array, so its removal
         // moves the target down by one. From 1 to position 3, the target becomes 2, entry 2 moves
         // to 1, and the method still stands right before entry 3.
         position--;
         for (int j = oldPosition; j < position; j++) gfunc->methods[j] = gfunc->methods[j + 1];
        }
      else
        {
         // Moving up needs no correction. From 3 to position 1, entries 2 and 1 move to 3 and 2,
         // in that order so that none is overwritten before it is copied. Equal positions move
         // nothing.
         for (int j = oldPosition; j > position; j--) gfunc->methods[j] = gfunc->methods[j - 1];
        }

      DEFMETHOD *meth = &gfunc->methods[position];
      *meth = freed;
      meth->trace = oldTrace;
      return meth;
     }

   /* A new slot's parameter restrictions: each class counted busy, each
      query packed and installed. */
   void InstallRestrictions(void *theEnv, DEFMETHOD *meth, const METHOD_PARAMETERS &params,
                            intBool wildcard)
     {
      int count = (int) params.size();
      meth->restrictionCount = count;
      // For (?x $?r) this gives a count of 2, a minimum of 1 and a maximum of -1; for (?x ?y) all
      // three are 2.
      meth->minRestrictions = wildcard ? count - 1 : count;
      meth->maxRestrictions = wildcard ? -1 : count;
      meth->restrictions = (count > 0) ? (RESTRICTION *) gm2(theEnv, sizeof(RESTRICTION) * (size_t) count)
                                       : nullptr;

      for (int i = 0; i < count; i++)
        {
         const struct methodParameter &param = params[(size_t) i];
         RESTRICTION *rptr = &meth->restrictions[i];
         rptr->tcnt = (unsigned) param.classes.size();
         rptr->types = nullptr;
         if (rptr->tcnt > 0)
           {
            rptr->types = (struct defclass **) gm2(theEnv, sizeof(struct defclass *) * rptr->tcnt);
            for (unsigned k = 0; k < rptr->tcnt; k++)
              {
               rptr->types[k] = param.classes[k];
               // The count is per mention: a class named by two parameters of the method is
               // counted twice.
               IncrementDefclassBusyCount(theEnv, rptr->types[k]);
              }
           }
         // The method gets a packed copy, and the expression in params stays with the caller, who
         // releases it.
         rptr->query = PackExpression(theEnv, param.query);
         ExpressionInstall(theEnv, rptr->query);
        }
     }
  }

void ReturnMethodParameters(void *theEnv, METHOD_PARAMETERS &params)
  {
   // The classes need no release, since the list holds them without a busy count. Clearing the
   // queries and the list makes a second call on it harmless.
   for (struct methodParameter &param : params)
     {
      ReturnExpression(theEnv, param.query);
      param.query = nullptr;
     }
   params.clear();
  }

int ParseDefgeneric(void *theEnv, const char *readSource)
  {
   SetPPBufferStatus(theEnv, TRUE);
   FlushPPBuffer(theEnv);
   SavePPBuffer(theEnv, "(defgeneric ");
   SetIndentDepth(theEnv, 3);

   // The refusal comes before any token is read, so nothing has to be undone.
   if (ConstructRefusedByBload(theEnv, "defgeneric")) return TRUE;

   struct token *tkn = &DefgenericData(theEnv)->ParseToken;
   struct symbolHashNode *gname =
      GetConstructNameAndComment(theEnv, readSource, tkn, "defgeneric", EnvFindDefgeneric, nullptr,
                                 "^", TRUE, TRUE, TRUE);
   if ((gname == nullptr) || (! ValidGenericName(theEnv, ValueToString(gname)))) return TRUE;

   if (tkn->type != RIGHT_PAREN)
     {
      ParseError(theEnv, 1, "Expected ')' to complete defgeneric.\n");
      return TRUE;
     }
   SavePPBuffer(theEnv, "\n");

   // The text is fully checked at this point, and the generic is neither made nor changed.
   if (ConstructData(theEnv)->CheckSyntaxMode) return FALSE;

   intBool newGeneric;
   // A defgeneric for an existing name keeps the methods; the generic is relinked in its module
   // and its definition text replaced.
   DEFGENERIC *gfunc = AddGeneric(theEnv, gname, &newGeneric);
   SetConstructPPForm(theEnv, &gfunc->header,
                      EnvGetConserveMemory(theEnv) ? nullptr : CopyPPBuffer(theEnv));
   return FALSE;
  }

/* A defmethod of a generic that does not exist yet makes it, with a
   generated definition text so that save writes it. */
int ParseDefmethod(void *theEnv, const char *readSource)
  {
   SetPPBufferStatus(theEnv, TRUE);
   FlushPPBuffer(theEnv);
   SetIndentDepth(theEnv, 3);
   SavePPBuffer(theEnv, "(defmethod ");

   if (ConstructRefusedByBload(theEnv, "defmethod")) return TRUE;

   struct token *tkn = &DefgenericData(theEnv)->ParseToken;
   unsigned theIndex;
   struct symbolHashNode *gname = ParseMethodNameAndIndex(theEnv, readSource, tkn, &theIndex);
   if ((gname == nullptr) || (! ValidGenericName(theEnv, ValueToString(gname)))) return TRUE;

   intBool newGeneric;
   // The generic must exist before the method is parsed, so that the body can call it and the
   // implicit methods take part in the ranking. In check-syntax mode a new generic is made as well
   // and discarded below.
   DEFGENERIC *gfunc = AddGeneric(theEnv, gname, &newGeneric);
   if (newGeneric && (! ConstructData(theEnv)->CheckSyntaxMode))
     {
      const char *moduleName = EnvGetDefmoduleName(theEnv, EnvGetCurrentModule(theEnv));
      const char *name = ValueToString(gname);
      // The sizeof counts the fixed characters and the terminating null, so the size is exact. For
      // MAIN and foo it is 4 + 3 + 17 = 24, which holds the 23 characters of "(defgeneric
      // MAIN::foo)", its line break included, and the null.
      size_t size = std::strlen(moduleName) + std::strlen(name) + sizeof("(defgeneric ::)\n");
      char *text = (char *) gm2(theEnv, size);
      std::snprintf(text, size, "(defgeneric %s::%s)\n", moduleName, name);
      SetConstructPPForm(theEnv, &gfunc->header, text);
     }

   intBool failed, replacing;
   DEFMETHOD *meth = ParseMethod(theEnv, readSource, tkn, gfunc, theIndex, &failed, &replacing);
   // No method means either an error or a correct definition in check-syntax mode, and failed
   // tells them apart. In both cases a generic made for this definition is removed again.
   if (meth == nullptr)
     {
      DiscardNewGeneric(theEnv, gfunc, newGeneric);
      return failed;
     }
   AnnounceMethod(theEnv, meth, replacing);
   return FALSE;
  }

DEFGENERIC *AddGeneric(void *theEnv, struct symbolHashNode *name, intBool *newGeneric)
  {
   DEFGENERIC *gfunc = (DEFGENERIC *) EnvFindDefgeneric(theEnv, ValueToString(name));
   if (gfunc != nullptr)
     {
      *newGeneric = FALSE;
      if (! ConstructData(theEnv)->CheckSyntaxMode)
        {
         // Unlinking and adding again gives the generic the place in its module that a newly
         // defined one would get. Check-syntax mode must leave that order alone.
         RemoveConstructFromModule(theEnv, &gfunc->header);
         AddConstructToModule(&gfunc->header);
        }
      return gfunc;
     }

   gfunc = NewGeneric(theEnv, name);
   // The header keeps a pointer to the name, and this count keeps the symbol from being released
   // while the generic exists.
   IncrementSymbolCount(name);
   // The implicit methods come first, so a user's method is ranked against them and receives an
   // index after theirs.
   AddImplicitMethods(theEnv, gfunc);
   AddConstructToModule(&gfunc->header);
   *newGeneric = TRUE;
   return gfunc;
  }

DEFMETHOD *FindMethodByRestrictions(void *, DEFGENERIC *gfunc, const METHOD_PARAMETERS &params,
                                    intBool wildcard, int *position)
  {
   // The array runs from the most to the least specific, so the first method that the new one
   // outranks marks the insertion point. With methods for INTEGER, NUMBER and any type, a new
   // FLOAT is LOWER against INTEGER and HIGHER against NUMBER, which gives position 1.
   for (unsigned i = 0; i < gfunc->mcnt; i++)
     {
      int cmp = RestrictionsCompare(params, wildcard, &gfunc->methods[i]);
      if (cmp == HIGHER_PRECEDENCE)
        {
         *position = (int) i;
         return nullptr;
        }
      if (cmp == IDENTICAL)
        {
         *position = (int) i;
         return &gfunc->methods[i];
        }
     }
   *position = (int) gfunc->mcnt;
   // The new method outranks none of the others, or the generic has no methods yet, so it goes to
   // the end.
   return nullptr;
  }

DEFMETHOD *AddMethod(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *meth, int position, unsigned mi,
                     const METHOD_PARAMETERS &params, int lvars, intBool wildcard,
                     struct expr *actions, char *ppForm)
  {
   // The hold spans all releasing and installing below, because the old and new bodies and queries
   // may call this very generic, and such calls must not change its busy count.
   genericBusyHold hold = HoldGenericBusyCount(theEnv, gfunc);
   intBool newSlot = (meth == nullptr);

   // The restrictions are identical, so the slot stays where it is: the body and the text are
   // exchanged, while the index, the trace flag and the restrictions are kept. The position and mi
   // are not used in this case.
   if (meth != nullptr)
     {
      ExpressionDeinstall(theEnv, meth->actions);
      ReturnPackedExpression(theEnv, meth->actions);
      // The size handed back must be the size allocated, so a definition text has to be allocated
      // to exactly its length plus one.
      if (meth->ppForm != nullptr) rm(theEnv, meth->ppForm, std::strlen(meth->ppForm) + 1);
     }
   else
     {
      // An index that is already taken belongs here to a method with other restrictions. Its slot
      // is emptied and moved to the new rank; otherwise a slot is added.
      int oldPosition = (mi != 0) ? FindMethodByIndex(gfunc, (long) mi) : -1;
      if (oldPosition != -1)
        { meth = ReuseMethodSlot(theEnv, gfunc, oldPosition, position); }
      else
        {
         meth = AddGenericMethod(theEnv, gfunc, position, mi);
         meth->restrictions = nullptr;
         meth->restrictionCount = 0;
        }
      // A replaced body skips these resets and so keeps its user data, whereas a new or reused
      // slot starts without any.
      meth->busy = 0;
      meth->usrData = nullptr;
     }

   meth->system = 0;
   meth->actions = actions;
   // From here on the method owns the actions; the caller must not release them.
   ExpressionInstall(theEnv, actions);
   meth->ppForm = ppForm;
   meth->localVarCount = lvars;
   // A method whose body alone was replaced still has its restrictions, and installing them again
   // would count its classes twice.
   if (newSlot) InstallRestrictions(theEnv, meth, params, wildcard);

   RestoreGenericBusyCount(theEnv, hold);
   // Finding the method at its own position by its index confirms that no earlier entry has the
   // same index.
   VORTE_ASSERT(FindMethodByIndex(gfunc, (long) meth->index) == (int) (meth - gfunc->methods));
   VORTE_ASSERT(meth->index < gfunc->new_index);
   return meth;
  }
