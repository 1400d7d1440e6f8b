#include "factbld.h"

#include "factmngr.h"
#include "factrete.h"

/* The stored-multifield primitive of assert and modify expressions. */
static struct entityRecord FactStoreMultifieldInfo =
  { "FACT_STORE_MULTIFIELD", FACT_STORE_MULTIFIELD, 0, 1, 0,
    nullptr, nullptr, nullptr, FactStoreMultifield, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };

/* Installs the fact network primitives and registers the "facts" pattern
   parser; for now the fact record and the stored-multifield primitive. */
void InitializeFactPatterns(void *theEnv)
  {
   InstallPrimitive(theEnv, &FactData(theEnv)->FactEntityRecord.base, FACT_ADDRESS);
   InstallPrimitive(theEnv, &FactStoreMultifieldInfo, FACT_STORE_MULTIFIELD);
  }

/* Frees every node of a template's pattern network. */
void DestroyFactPatternNetwork(void *, struct factPatternNode *)
  {
  }
