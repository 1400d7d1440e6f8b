#ifndef VORTE_EXTNFUNC_H
#define VORTE_EXTNFUNC_H

/*
 * The registry of external functions: every built-in and host function,
 * registered by name with a return-type letter and an argument restriction
 * text, kept in a list (newest first) and a 517-bucket hash table keyed by
 * the interned name.
 *
 * A function is stored through the generic pointer type below and called
 * through the pointer type of its return letter:
 *   a o s w x  void *F(env)       b c i l  int F(env)
 *   d f        double F(env)      v        void F(env)
 *   j k m n u  void F(env, DATA_OBJECT_PTR_ARG)
 * (without the environment argument when the function is not
 * environment-aware).
 */

#include "envrnmnt.h"
#include "symbol.h"
#include "expressn.h"
#include "evaluatn.h"

typedef void (*GenericFunctionPtr)(void);

/* Casts a function to the registry's stored pointer type. */
#define PTIEF (GenericFunctionPtr)
#define PTIF (GenericFunctionPtr)

#define SIZE_FUNCTION_HASH 517

struct FunctionDefinition
  {
   struct symbolHashNode *callFunctionName;
   const char *actualFunctionName;
   char returnValueType;
   GenericFunctionPtr functionPointer;
   struct expr *(*parser)(void *, struct expr *, const char *);
   const char *restrictions;
   short int overloadable;
   short int sequenceuseok;
   short int environmentAware;
   short int bsaveIndex;
   struct FunctionDefinition *next;
   struct userData *usrData;
   void *context;
  };

#define ValueFunctionType(target) (((struct FunctionDefinition *) (target))->returnValueType)
#define ExpressionFunctionType(target) (((struct FunctionDefinition *) ((target)->value))->returnValueType)
#define ExpressionFunctionPointer(target) (((struct FunctionDefinition *) ((target)->value))->functionPointer)
#define ExpressionFunctionCallName(target) (((struct FunctionDefinition *) ((target)->value))->callFunctionName)
#define ExpressionFunctionRealName(target) (((struct FunctionDefinition *) ((target)->value))->actualFunctionName)

struct FunctionHash
  {
   struct FunctionDefinition *fdPtr;
   struct FunctionHash *next;
  };

struct externalFunctionData
  {
   struct FunctionDefinition *ListOfFunctions;
   struct FunctionHash **FunctionHashTable;
  };

inline struct externalFunctionData *ExternalFunctionData(void *theEnv)
  { return (struct externalFunctionData *) GetEnvironmentData(theEnv, EXTERNAL_FUNCTION_DATA); }

void InitializeExternalFunctionData(void *theEnv);
int DefineFunction(const char *name, int returnType, GenericFunctionPtr pointer,
                   const char *actualName);
int DefineFunction2(const char *name, int returnType, GenericFunctionPtr pointer,
                    const char *actualName, const char *restrictions);
int EnvDefineFunction(void *theEnv, const char *name, int returnType, GenericFunctionPtr pointer,
                      const char *actualName);
int EnvDefineFunction2(void *theEnv, const char *name, int returnType, GenericFunctionPtr pointer,
                       const char *actualName, const char *restrictions);
int EnvDefineFunctionWithContext(void *theEnv, const char *name, int returnType,
                                 GenericFunctionPtr pointer, const char *actualName, void *context);
int EnvDefineFunction2WithContext(void *theEnv, const char *name, int returnType,
                                  GenericFunctionPtr pointer, const char *actualName,
                                  const char *restrictions, void *context);
int DefineFunction3(void *theEnv, const char *name, int returnType, GenericFunctionPtr pointer,
                    const char *actualName, const char *restrictions, intBool environmentAware,
                    void *context);
/*
 * Registration of built-in functions. DEFINE_FUNCTION stores the function's
 * own C name, and the function must have exactly the signature that its
 * return letter is called through; a mismatch does not compile.
 */
template <char Letter> struct FunctionSignature;
template <> struct FunctionSignature<'a'> { typedef void *(*type)(void *); };
template <> struct FunctionSignature<'o'> { typedef void *(*type)(void *); };
template <> struct FunctionSignature<'s'> { typedef void *(*type)(void *); };
template <> struct FunctionSignature<'w'> { typedef void *(*type)(void *); };
template <> struct FunctionSignature<'x'> { typedef void *(*type)(void *); };
template <> struct FunctionSignature<'b'> { typedef int (*type)(void *); };
template <> struct FunctionSignature<'c'> { typedef int (*type)(void *); };
template <> struct FunctionSignature<'i'> { typedef int (*type)(void *); };
template <> struct FunctionSignature<'l'> { typedef int (*type)(void *); };
template <> struct FunctionSignature<'d'> { typedef double (*type)(void *); };
template <> struct FunctionSignature<'f'> { typedef double (*type)(void *); };
template <> struct FunctionSignature<'v'> { typedef void (*type)(void *); };
template <> struct FunctionSignature<'j'> { typedef void (*type)(void *, DATA_OBJECT_PTR_ARG); };
template <> struct FunctionSignature<'k'> { typedef void (*type)(void *, DATA_OBJECT_PTR_ARG); };
template <> struct FunctionSignature<'m'> { typedef void (*type)(void *, DATA_OBJECT_PTR_ARG); };
template <> struct FunctionSignature<'n'> { typedef void (*type)(void *, DATA_OBJECT_PTR_ARG); };
template <> struct FunctionSignature<'u'> { typedef void (*type)(void *, DATA_OBJECT_PTR_ARG); };

template <char Letter>
inline int DefineTypedFunction(void *theEnv, const char *name,
                               typename FunctionSignature<Letter>::type pointer,
                               const char *actualName, const char *restrictions)
  {
   return EnvDefineFunction2(theEnv, name, Letter, (GenericFunctionPtr) pointer, actualName,
                             restrictions);
  }

#define DEFINE_FUNCTION(theEnv, name, letter, function, restrictions) \
  DefineTypedFunction<letter>(theEnv, name, function, #function, restrictions)

int UndefineFunction(void *theEnv, const char *functionName);
struct FunctionDefinition *FindFunction(void *theEnv, const char *functionName);
struct FunctionDefinition *GetFunctionList(void *theEnv);
void InstallFunctionList(void *theEnv, struct FunctionDefinition *value);
void AddHashFunction(void *theEnv, struct FunctionDefinition *fdPtr);
int RemoveHashFunction(void *theEnv, struct FunctionDefinition *fdPtr);
int AddFunctionParser(void *theEnv, const char *functionName,
                      struct expr *(*functionPtr)(void *, struct expr *, const char *));
int RemoveFunctionParser(void *theEnv, const char *functionName);
int FuncSeqOvlFlags(void *theEnv, const char *functionName, int seqp, int ovlp);
int GetNthRestriction(struct FunctionDefinition *theFunction, int position);
const char *GetArgumentTypeName(int theRestriction);
int GetMinimumArgs(struct FunctionDefinition *theFunction);
int GetMaximumArgs(struct FunctionDefinition *theFunction);

#endif
