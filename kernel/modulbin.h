#ifndef VORTE_MODULBIN_H
#define VORTE_MODULBIN_H

/*
 * The "defmodule" item of binary images: every module (20-byte records:
 * name, first import and export port item, next module, image index) and
 * every port item (16-byte records: module name, construct type and
 * construct name, each -1 when absent, and the next item of the list).
 * A loaded module's list of each construct kind is the kind's loaded
 * module item for that module; a kind the image does not hold starts empty
 * in every module.
 */

#include "envrnmnt.h"

void DefmoduleBinarySetup(void *theEnv);
/* Environment teardown while an image is loaded: the modules are the
   image's arrays. */
void DeallocateBloadedDefmodules(void *theEnv);

#endif
