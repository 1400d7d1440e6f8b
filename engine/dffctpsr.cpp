/*
 * Parses a deffacts into a single assert expression and turns it into a record in its module. Each
 * failure returns TRUE before a record is made, so a half-built deffacts never enters a module.
 */
#include "dffctpsr.h"

#include "bload.h"
#include "constrct.h"
#include "cstrcpsr.h"
#include "dffctbsc.h"
#include "dffctdef.h"
#include "expressn.h"
#include "exprnops.h"
#include "factrhs.h"
#include "memalloc.h"
#include "pprint.h"
#include "prntutil.h"
#include "scanner.h"

int ParseDeffacts(void *theEnv, const char *readSource)
  {
   SetPPBufferStatus(theEnv, TRUE);
   FlushPPBuffer(theEnv);
   SetIndentDepth(theEnv, 3);
   // The opening is put in the buffer by hand, since reading resumes at the name.
   SavePPBuffer(theEnv, "(deffacts ");

   if (ConstructRefusedByBload(theEnv, "deffacts")) return TRUE;

   struct token inputToken;
   struct symbolHashNode *deffactsName =
      GetConstructNameAndComment(theEnv, readSource, &inputToken, "deffacts", EnvFindDeffacts,
                                 EnvUndeffacts, "$", TRUE, TRUE, TRUE);
   if (deffactsName == nullptr) return TRUE;

   int deffactsError;
   struct expr *temp = BuildRHSAssert(theEnv, readSource, &inputToken, &deffactsError, FALSE, FALSE,
                                      "deffacts");
   if (deffactsError) return TRUE;
   /* One call of assert, or of progn around several; none for no facts. */
   VORTE_ASSERT((temp == nullptr) || (temp->type == FUNCTION_CALL));

   // A reset evaluates the list outside any rule or procedure, so nothing could give a variable
   // its value.
   if (ExpressionContainsVariables(temp, FALSE))
     {
      LocalVariableErrorMessage(theEnv, "a deffacts construct");
      ReturnExpression(theEnv, temp);
      return TRUE;
     }

   SavePPBuffer(theEnv, "\n");

   if (ConstructData(theEnv)->CheckSyntaxMode)
     {
      // Nothing is installed yet, so freeing the chain is enough; a syntax check succeeds without
      // creating a record.
      ReturnExpression(theEnv, temp);
      return FALSE;
     }

   // Install, pack, then return: the counts taken here pass to the packed copy.
   ExpressionInstall(theEnv, temp);
   struct deffacts *newDeffacts = CreateDeffacts(theEnv, deffactsName, temp);
   ReturnExpression(theEnv, temp);

   if (! EnvGetConserveMemory(theEnv))
     { SetConstructPPForm(theEnv, &newDeffacts->header, CopyPPBuffer(theEnv)); }

   // Linking comes last, when the record is complete.
   AddConstructToModule(&newDeffacts->header);
   return FALSE;
  }
