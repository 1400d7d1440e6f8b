#include "objcmp.h"

#include "classfun.h"

/* The class records are the code generator's second array; its prefix in
   this system's registration order is "D_". */
void PrintClassReference(void *, FILE *theFile, struct defclass *theDefclass,
                         int imageID, int maxIndices)
  {
   if (theDefclass == nullptr)
     {
      std::fprintf(theFile, "NULL");
      return;
     }
   std::fprintf(theFile, "&%s%d_%d[%d]", "D_", imageID,
                (int) (theDefclass->header.bsaveID / maxIndices) + 1,
                (int) (theDefclass->header.bsaveID % maxIndices));
  }

/* No code generator of classes is registered yet. */
void SetupObjectsCompiler(void *)
  {
  }
