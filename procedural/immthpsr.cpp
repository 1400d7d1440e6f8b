#include "immthpsr.h"

#include <algorithm>

#include "classfun.h"
#include "classini.h"
#include "constrnt.h"
#include "cstrnutl.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "genrcpsr.h"
#include "prccode.h"

namespace
  {
   struct defclass *SystemClass(void *theEnv, unsigned short id)
     {
      struct defclass *cls = DefclassData(theEnv)->ClassById[id];
      VORTE_ASSERT((cls != nullptr) && cls->system);
      return cls;
     }

   /* Puts the class in front of the list, unless it is there already. */
   void PushClass(std::vector<struct defclass *> &classes, struct defclass *cls)
     {
      if (std::find(classes.begin(), classes.end(), cls) != classes.end()) return;
      classes.insert(classes.begin(), cls);
     }

   /* The letter that restricts a parameter: "*" stands for the default. */
   int ParameterLetter(char letter, char defaultLetter)
     { return (letter == '*') ? defaultLetter : letter; }

   void AddSystemMethod(void *theEnv, DEFGENERIC *gfunc, const METHOD_PARAMETERS &params,
                        intBool wildcard, struct expr *call)
     {
      int position;
      FindMethodByRestrictions(theEnv, gfunc, params, wildcard, &position);
      DEFMETHOD *meth = AddMethod(theEnv, gfunc, nullptr, position, 0, params, 0, wildcard,
                                  PackExpression(theEnv, call), nullptr);
      meth->system = 1;
     }

   struct methodParameter RestrictedParameter(void *theEnv, int letter)
     { return { nullptr, ParseRestrictionType(theEnv, letter), nullptr }; }

   /* The query that keeps a wildcard starting at the parameter position to
      at most the given number of fields: (<= (length$ wildcard) most). */
   struct expr *WildcardLengthQuery(void *theEnv, int position, int most)
     {
      struct expr *query = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "<="));
      query->argList = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "length$"));
      query->argList->argList = GenProcWildcardReference(theEnv, position);
      query->argList->nextArg = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, (vorteInteger) most));
      return query;
     }

   /* Each method runs the call; the text gives the argument counts and
      types: one method per optional argument written out (the last of them
      folded into the wildcard when it would reach the maximum), one with a
      wildcard for the remaining arguments, and one for the required
      arguments alone unless the wildcard method covers them. */
   void FormMethodsFromRestrictions(void *theEnv, DEFGENERIC *gfunc, const char *rstring,
                                    struct expr *call)
     {
      METHOD_PARAMETERS params;

      if (rstring == nullptr)
        {
         params.push_back({ nullptr, {}, nullptr });
         AddSystemMethod(theEnv, gfunc, params, TRUE, call);
         return;
        }

      int min = (rstring[0] == '*') ? 0 : rstring[0] - '0';
      int max = (rstring[1] == '*') ? -1 : rstring[1] - '0';
      char defaultLetter = 'u';
      size_t next = 2;
      if (rstring[2] != '\0')
        {
         defaultLetter = rstring[2];
         next = 3;
        }

      for (int i = 0; i < min; i++)
        {
         char letter = (rstring[next] != '\0') ? rstring[next++] : defaultLetter;
         params.push_back(RestrictedParameter(theEnv, ParameterLetter(letter, defaultLetter)));
        }

      int optional = 0;
      while (rstring[next] != '\0')
        {
         if ((rstring[next + 1] == '\0') && ((min + optional + 1) == max))
           {
            defaultLetter = (char) ParameterLetter(rstring[next], defaultLetter);
            break;
           }
         params.push_back(RestrictedParameter(theEnv, ParameterLetter(rstring[next], defaultLetter)));
         optional++;
         next++;
         if ((rstring[next] != '\0') || ((min + optional) == max))
           { AddSystemMethod(theEnv, gfunc, params, FALSE, call); }
        }

      intBool wildcardMethod = ((min + optional) != max);
      if (wildcardMethod)
        {
         struct methodParameter rest = RestrictedParameter(theEnv, defaultLetter);
         if (max != -1)
           { rest.query = WildcardLengthQuery(theEnv, min + optional + 1, max - min - optional); }
         METHOD_PARAMETERS withRest = params;
         withRest.push_back(rest);
         AddSystemMethod(theEnv, gfunc, withRest, TRUE, call);
         ReturnMethodParameters(theEnv, withRest);
        }

      if ((! wildcardMethod) || (optional > 0))
        {
         params.resize((size_t) min);
         AddSystemMethod(theEnv, gfunc, params, FALSE, call);
        }
     }
  }

void AddImplicitMethods(void *theEnv, DEFGENERIC *gfunc)
  {
   struct FunctionDefinition *sysfunc = FindFunction(theEnv, EnvGetDefgenericName(theEnv, gfunc));
   if (sysfunc == nullptr) return;

   struct expr *call = GenConstant(theEnv, FUNCTION_CALL, sysfunc);
   FormMethodsFromRestrictions(theEnv, gfunc, sysfunc->restrictions, call);
   ReturnExpression(theEnv, call);
  }

/* The types are examined as lexemes, numbers, instances, addresses and
   multifields, each group giving its common class when all its types are
   allowed and the classes of the types allowed otherwise. */
std::vector<struct defclass *> ParseRestrictionType(void *theEnv, int letter)
  {
   std::vector<struct defclass *> classes;
   struct constraintRecord *rv = ArgumentTypeToConstraintRecord(theEnv, letter);
   struct defclass **classOfType = DefclassData(theEnv)->ClassOfType;

   if (! rv->anyAllowed)
     {
      if (rv->symbolsAllowed && rv->stringsAllowed) PushClass(classes, SystemClass(theEnv, LEXEME_TYPE_CODE));
      else if (rv->symbolsAllowed) PushClass(classes, classOfType[SYMBOL]);
      else if (rv->stringsAllowed) PushClass(classes, classOfType[STRING]);

      if (rv->floatsAllowed && rv->integersAllowed) PushClass(classes, SystemClass(theEnv, NUMBER_TYPE_CODE));
      else if (rv->integersAllowed) PushClass(classes, classOfType[INTEGER]);
      else if (rv->floatsAllowed) PushClass(classes, classOfType[FLOAT]);

      if (rv->instanceNamesAllowed && rv->instanceAddressesAllowed)
        { PushClass(classes, SystemClass(theEnv, INSTANCE_TYPE_CODE)); }
      else if (rv->instanceNamesAllowed) PushClass(classes, classOfType[INSTANCE_NAME]);
      else if (rv->instanceAddressesAllowed) PushClass(classes, classOfType[INSTANCE_ADDRESS]);

      if (rv->externalAddressesAllowed && rv->instanceAddressesAllowed && rv->factAddressesAllowed)
        { PushClass(classes, SystemClass(theEnv, ADDRESS_TYPE_CODE)); }
      else
        {
         if (rv->externalAddressesAllowed) PushClass(classes, classOfType[EXTERNAL_ADDRESS]);
         if (rv->factAddressesAllowed) PushClass(classes, classOfType[FACT_ADDRESS]);
        }

      if (rv->multifieldsAllowed) PushClass(classes, classOfType[MULTIFIELD]);
     }

   ReturnConstraintRecord(theEnv, rv);
   return classes;
  }
