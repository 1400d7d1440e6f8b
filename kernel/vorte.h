#ifndef VORTE_VORTE_H
#define VORTE_VORTE_H

/*
 * The umbrella header: everything a host program or generated C source
 * needs of the system.
 */

#include "setup.h"
#include "envrnmnt.h"
#include "memalloc.h"
#include "symbol.h"
#include "multifld.h"
#include "evaluatn.h"
#include "expressn.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "argacces.h"
#include "router.h"
#include "filertr.h"
#include "strngrtr.h"
#include "filecom.h"
#include "sysdep.h"
#include "scanner.h"
#include "pprint.h"
#include "prntutil.h"
#include "utility.h"
#include "watch.h"
#include "userdata.h"
#include "commline.h"
#include "parsefun.h"
#include "proflfun.h"

#endif
