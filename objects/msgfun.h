#ifndef VORTE_MSGFUN_H
#define VORTE_MSGFUN_H

/*
 * Message handler records: one per handler, element of its class's
 * handler array.
 */

#include "envrnmnt.h"
#include "expressn.h"
#include "symbol.h"
#include "userdata.h"

struct defclass;

struct messageHandler
  {
   unsigned system : 1;
   /* 0 around, 1 before, 2 primary, 3 after. */
   unsigned type : 2;
   unsigned mark : 1;
   unsigned trace : 1;
   unsigned busy;
   struct symbolHashNode *name;
   struct defclass *cls;
   int minParams;
   int maxParams;
   int localVarCount;
   struct expr *actions;
   char *ppForm;
   struct userData *usrData;
  };

typedef struct messageHandler HANDLER;

#endif
