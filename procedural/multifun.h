#ifndef VORTE_MULTIFUN_H
#define VORTE_MULTIFUN_H

/*
 * The multifield function group: fields and ranges of a multifield value,
 * searching, deleting, replacing and inserting fields, conversion between
 * a string and a multifield, and progn$, which runs its actions once for
 * each field with a field variable. Positions given by users are 1-based
 * within the value's range.
 *
 * The editing operations build new ephemeral multifields and report range
 * errors with [MULTIFUN1] without setting any flag: the caller decides.
 * They also serve the multifield slot functions of the object system,
 * which pass their own function names for the message.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"

/* One progn$ call in progress: the field being visited and its 1-based
   position in the list. */
struct fieldVarStack
  {
   unsigned short type;
   void *value;
   long index;
   struct fieldVarStack *nxt;
  };

struct multifieldFunctionData
  {
   struct fieldVarStack *PrognFieldStack;
  };

inline struct multifieldFunctionData *MultifieldFunctionData(void *theEnv)
  { return (struct multifieldFunctionData *) GetEnvironmentData(theEnv, MULTIFUN_DATA); }

void MultifieldFunctionDefinitions(void *theEnv);

void FirstFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void RestFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void SubseqFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void DeleteMemberFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void ReplaceMemberFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void DeleteFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void ReplaceFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void InsertFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void ExplodeFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void *ImplodeFunction(void *theEnv);
void NthFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void MemberFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
int SubsetpFunction(void *theEnv);
void MultifieldPrognFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void MVReplaceFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void MVSubseqFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void MVDeleteFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void GetMvPrognField(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
int GetMvPrognIndex(void *theEnv);

/* Editing operations. The source is a multifield value (or none, read as
   empty); the result may be the same record as the source. Each answers
   FALSE after a range error. */
intBool DeleteMultiValueField(void *theEnv, DATA_OBJECT_PTR dst, DATA_OBJECT_PTR src,
                              long rb, long re, const char *funcName);
intBool ReplaceMultiValueField(void *theEnv, DATA_OBJECT_PTR dst, DATA_OBJECT_PTR src,
                               long rb, long re, DATA_OBJECT_PTR field, const char *funcName);
intBool InsertMultiValueField(void *theEnv, DATA_OBJECT_PTR dst, DATA_OBJECT_PTR src,
                              long theIndex, DATA_OBJECT_PTR field, const char *funcName);
void MVRangeError(void *theEnv, long brb, long bre, long max, const char *funcName);

/* The search of member$, subsetp, delete-member$ and replace-member$:
   the first occurrence, by position and then by the order of the values,
   of any of the scnt values in the multifield value. A multifield value is
   sought as a contiguous sequence. Occurrences that start or end inside one
   of the epaircnt excluded ranges (pairs of first and last position in
   excludes) are passed over. TRUE with the occurrence's 1-based first and
   last positions in *si and *ei. */
intBool FindDOsInSegment(DATA_OBJECT_PTR searchDOs, int scnt, DATA_OBJECT_PTR value,
                         long *si, long *ei, const long *excludes, int epaircnt);
/* TRUE when neither si nor ei lies inside one of the excluded ranges. */
intBool MVRangeCheck(long si, long ei, const long *elist, int epaircnt);

struct expr *MultifieldPrognParser(void *theEnv, struct expr *top, const char *infile);
/* Rewrites the references to a progn$ field variable (and to its -index
   companion) in the actions into calls that read the field stack; depth
   counts the progn$ calls between the actions and the reference. */
void ReplaceMvPrognFieldVars(void *theEnv, struct symbolHashNode *fieldVar, struct expr *theExp,
                             int depth);

#endif
