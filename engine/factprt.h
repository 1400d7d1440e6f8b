#ifndef VORTE_FACTPRT_H
#define VORTE_FACTPRT_H

/*
 * The print operations of the fact network primitives. The primitives are
 * internal to compiled rule conditions and have no source form, so their
 * print operations write nothing.
 */

void PrintFactNetworkPrimitive(void *theEnv, const char *logicalName, void *theValue);

#endif
