/*
 * Declares the in-memory texts that the router serves, kept as one list of records. Opening adds a
 * record under an unused name, reads and prints move its position, and the matching close takes it
 * off the list.
 */
#ifndef VORTE_STRNGRTR_H
#define VORTE_STRNGRTR_H

/*
 * The router "string": text sources and destinations in memory, each under a
 * logical name of its own.
 */

#include "envrnmnt.h"

struct stringRouter
  {
   const char *name;
   /* Borrowed from the caller: closing does not free it. */
   char *str;
   /* Can pass maximumPosition, as it counts dropped characters too. */
   size_t currentPosition;
   size_t maximumPosition;
   int readWriteType;
   struct stringRouter *next;
  };

struct stringRouterData
  {
   struct stringRouter *StringRouterList;
  };

inline struct stringRouterData *StringRouterData(void *theEnv)
  { return (struct stringRouterData *) GetEnvironmentData(theEnv, STRING_ROUTER_DATA); }

void InitializeStringRouter(void *theEnv);
int OpenStringSource(void *theEnv, const char *name, const char *str, size_t currentPosition);
int OpenTextSource(void *theEnv, const char *name, const char *str, size_t currentPosition,
                   size_t maximumPosition);
int CloseStringSource(void *theEnv, const char *name);
int OpenStringDestination(void *theEnv, const char *name, char *str, size_t maximumPosition);
int CloseStringDestination(void *theEnv, const char *name);

#endif
