#ifndef VORTE_ENVRNMNT_H
#define VORTE_ENVRNMNT_H

/*
 * The environment record: every module keeps its state in one numbered data
 * slot of it. Environments live in a process-wide table keyed by their index;
 * one of them is the current environment.
 *
 * Functions registered with the environment (external functions, routers,
 * hook lists) may also be plain C functions without it: such a function is
 * stored under the environment-aware pointer type with a flag saying so,
 * and CallEnvironmentAware casts it back before each call.
 */

#include "setup.h"

#define MAXIMUM_ENVIRONMENT_POSITIONS 100
#define SIZE_ENVIRONMENT_HASH 131

/* Data slot ids. */
#define DEFFACTS_DATA                0
#define DEFGLOBAL_DATA               1
#define FACTNETWORK_DATA             2
#define FACTS_DATA                   3
#define DEFMODULE_DATA               4
#define DEFTEMPLATE_DATA             5
#define BMATHFUN_DATA                6
#define SORTFUN_DATA                 7
#define TEXTPRO_DATA                 8
#define MISCFUN_DATA                 9
#define MULTIFUN_DATA               10
#define PARSEFUN_DATA               11
#define PRCDRPSR_DATA               12
#define PRCDRFUN_DATA               13
#define FILECOM_DATA                14
#define PROFLFUN_DATA               15
#define DEFRULE_DATA                16
#define AGENDA_DATA                 17
#define ENGINE_DATA                 18
#define PATTERN_DATA                19
#define RULEBIN_DATA                20
#define DEFCLASS_DATA               21
#define DEFINSTANCES_DATA           22
#define DEFFUNCTION_DATA            23
#define DFFNXBIN_DATA               24
#define DFINSBIN_DATA               25
#define DFFCTBIN_DATA               26
#define DEFGENERIC_DATA             27
#define GENRCBIN_DATA               28
#define INSTANCE_DATA               29
#define INSTANCE_FILE_DATA          30
#define INSTANCE_QUERY_DATA         31
#define MESSAGE_HANDLER_DATA        32
#define OBJECT_BLOAD_DATA           33
#define OBJECT_RETE_BINARY_DATA     34
#define OBJECT_RETE_DATA            35
#define OBJECT_COMPILER_DATA        36
#define PROCEDURAL_PRIMITIVE_DATA   37
#define BLOAD_DATA                  38
#define BSAVE_DATA                  39
#define COMMANDLINE_DATA            40
#define CONSTRUCT_COMPILER_DATA     41
#define CONSTRUCT_DATA              42
#define CONSTRAINT_DATA             43
#define EVALUATION_DATA             44
#define EXPRESSION_DATA             45
#define ROUTER_DATA                 46
#define FILE_ROUTER_DATA            47
#define STRING_ROUTER_DATA          48
#define SYMBOL_DATA                 49
#define EXTERNAL_FUNCTION_DATA      50
#define MULTIFIELD_DATA             51
#define PRETTY_PRINT_DATA           52
#define PRINT_UTILITY_DATA          53
#define WATCH_DATA                  54
#define UTILITY_DATA                55
#define USER_DATA_DATA              56
#define SCANNER_DATA                57
#define SYSTEM_DEPENDENT_DATA       58
#define MEMORY_DATA                 59
#define GLOBLBIN_DATA               60
#define TMPLTBIN_DATA               61
#define FACTBIN_DATA                62
#define FACT_QUERY_DATA             63
#define IO_FUNCTION_DATA            64

struct symbolHashNode;
struct floatHashNode;
struct integerHashNode;
struct bitMapHashNode;

struct environmentCleanupFunction
  {
   const char *name;
   void (*func)(void *);
   int priority;
   struct environmentCleanupFunction *next;
  };

struct environmentData
  {
   unsigned int initialized : 1;
   unsigned long environmentIndex;
   void *context;
   void *routerContext;
   void *functionContext;
   void **theData;
   void (**cleanupFunctions)(void *);
   struct environmentCleanupFunction *listOfCleanupEnvironmentFunctions;
   struct environmentData *next;
  };

typedef struct environmentData ENVIRONMENT_DATA;
typedef struct environmentData *ENVIRONMENT_DATA_PTR;

/* The record of data slot `position`; each module wraps this in a typed
   accessor of its own. */
inline void *GetEnvironmentData(void *theEnv, unsigned int position)
  { return ((struct environmentData *) theEnv)->theData[position]; }

/* Calls function with the environment as its first argument when
   environmentAware, and otherwise as the plain function of the remaining
   parameters that it was registered as. The detour through a function
   type without parameters marks the change of signature as intended. */
template <typename Result, typename... Parameters, typename... Arguments>
inline Result CallEnvironmentAware(void *theEnv, int environmentAware,
                                   Result (*function)(void *, Parameters...), Arguments... arguments)
  {
   if (environmentAware) return (*function)(theEnv, arguments...);
   return (*(Result (*)(Parameters...)) (void (*)(void)) function)(arguments...);
  }

void *CreateEnvironment(void);
void *CreateRuntimeEnvironment(struct symbolHashNode **symbolTable,
                               struct floatHashNode **floatTable,
                               struct integerHashNode **integerTable,
                               struct bitMapHashNode **bitmapTable);
intBool DestroyEnvironment(void *theEnv);
intBool DeallocateEnvironmentData(void);
intBool AllocateEnvironmentData(void *theEnv, unsigned int position, unsigned long size,
                                void (*cleanupFunction)(void *));
intBool AddEnvironmentCleanupFunction(void *theEnv, const char *name,
                                      void (*func)(void *), int priority);
void RemoveEnvironmentCleanupFunctions(void *theEnv);
void SetCurrentEnvironment(void *theEnv);
intBool SetCurrentEnvironmentByIndex(unsigned long environmentIndex);
void *GetEnvironmentByIndex(unsigned long environmentIndex);
void *GetCurrentEnvironment(void);
unsigned long GetEnvironmentIndex(void *theEnv);
void *GetEnvironmentContext(void *theEnv);
void *SetEnvironmentContext(void *theEnv, void *theContext);
void *GetEnvironmentRouterContext(void *theEnv);
void *SetEnvironmentRouterContext(void *theEnv, void *theContext);
void *GetEnvironmentFunctionContext(void *theEnv);
void *SetEnvironmentFunctionContext(void *theEnv, void *theContext);

#endif
