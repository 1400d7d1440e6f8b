#ifndef VORTE_INSFILE_H
#define VORTE_INSFILE_H

/*
 * Instance files. save-instances writes the selected instances as text
 * (each as "([name] of class (slot value...)...)" and an empty line);
 * load-instances reads such text and makes each instance as make-instance
 * does, with its messages; restore-instances reads it and makes each one
 * without any message. bsave-instances writes the selected instances to a
 * binary file whose values refer to an atom table, and bload-instances
 * reads it back, building each instance as make-instance does before
 * initialisation and putting its slots directly.
 *
 * The instances saved: with save code LOCAL_SAVE those whose class is
 * defined in the current module, with VISIBLE_SAVE those whose class is in
 * scope there; without a class list in creation order, with one the
 * instances of each listed class (and with inherit of its subclasses, each
 * class once, depth first).
 *
 * A save checks its arguments and class list before it opens the file, so
 * a failed call leaves an existing file as it was. A binary load checks
 * every count and index of the file against what was read before it and
 * the file's length: a damaged file stops the load at the first instance
 * that cannot be read whole, with the instances before it made.
 */

#include <cstdint>

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "modulutl.h"

struct instanceFileData
  {
   /* The bytes 05 06 07 and "VORTE", and "V6.00", each written with its
      terminating NUL. */
   const char *BinaryPrefix;
   const char *BinaryVersion;
   /* Saving: the declared size of the instance data; loading: what the
      file declares. */
   std::uint32_t BinaryDataSize;
   /* Bytes of instance data read into buffers so far. */
   std::uint32_t BinaryDataRead;
   char *ReadBuffer;
   std::uint32_t ReadBufferSize;
   std::uint32_t ReadBufferPosition;
  };

inline struct instanceFileData *InstanceFileData(void *theEnv)
  { return (struct instanceFileData *) GetEnvironmentData(theEnv, INSTANCE_FILE_DATA); }

void SetupInstanceFileCommands(void *theEnv);

/* Host operations. The saves answer the number of instances written, 0
   after any error; the loads the number of instances made, -1 when the
   file (or text) cannot be opened or a binary file's header is wrong. A
   class expression list names the classes whose instances are saved (none
   for every instance). */
long EnvSaveInstances(void *theEnv, const char *file, int saveCode, struct expr *classExpressionList,
                      intBool inheritFlag);
long EnvBinarySaveInstances(void *theEnv, const char *file, int saveCode,
                            struct expr *classExpressionList, intBool inheritFlag);
long EnvLoadInstances(void *theEnv, const char *file);
long EnvRestoreInstances(void *theEnv, const char *file);
long EnvBinaryLoadInstances(void *theEnv, const char *file);
/* The text is read up to theMax characters (all of it for -1). */
long EnvLoadInstancesFromString(void *theEnv, const char *theString, long theMax);
long EnvRestoreInstancesFromString(void *theEnv, const char *theString, long theMax);

/* User functions. */
int SaveInstancesCommand(void *theEnv);
int LoadInstancesCommand(void *theEnv);
int RestoreInstancesCommand(void *theEnv);
int BinarySaveInstancesCommand(void *theEnv);
int BinaryLoadInstancesCommand(void *theEnv);

#endif
