#ifndef VORTE_GENRCPSR_H
#define VORTE_GENRCPSR_H

/*
 * The parsers of "defgeneric" and "defmethod", and the installation of
 * generics and methods: a generic's methods are kept in precedence order
 * (more specific classes first, a restriction with a query before the same
 * one without, a wildcard parameter after every required parameter in its
 * position, unrelated methods in their order of definition).
 */

#include <vector>

#include "genrcfun.h"
#include "symbol.h"

/* One parameter of a method being defined: its name (none for the
   parameters of system methods), its classes in the order written and its
   query, a linked expression that the parameter owns until the method is
   installed. */
struct methodParameter
  {
   struct symbolHashNode *name;
   std::vector<struct defclass *> classes;
   struct expr *query;
  };

typedef std::vector<struct methodParameter> METHOD_PARAMETERS;

/* Frees the queries the parameters still own. */
void ReturnMethodParameters(void *theEnv, METHOD_PARAMETERS &params);

/* The parse operations of the two construct kinds: TRUE after an error. */
int ParseDefgeneric(void *theEnv, const char *readSource);
int ParseDefmethod(void *theEnv, const char *readSource);

/* The generic of the name in the current module, made (with its implicit
   methods) when there is none; *newGeneric tells which. */
DEFGENERIC *AddGeneric(void *theEnv, struct symbolHashNode *name, intBool *newGeneric);

/* The method whose restrictions are identical to the parameters', or none
   and in *position the place a new method of them takes. */
DEFMETHOD *FindMethodByRestrictions(void *theEnv, DEFGENERIC *gfunc, const METHOD_PARAMETERS &params,
                                    intBool wildcard, int *position);

/* Installs a method: a redefinition of meth (its restrictions, place,
   index and trace bit stay), or a new method of index mi (0: the next
   free index) at position, replacing any method that has index mi. The
   body (packed) and the text become the method's; each query is packed
   from the parameters, which keep their own. The generic's busy count is
   left as it was. */
DEFMETHOD *AddMethod(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *meth, int position, unsigned mi,
                     const METHOD_PARAMETERS &params, int lvars, intBool wildcard,
                     struct expr *actions, char *ppForm);

#endif
