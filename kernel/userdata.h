#ifndef VORTE_USERDATA_H
#define VORTE_USERDATA_H

/*
 * User data: typed extra items attached to records such as external
 * functions, kept in one list per owner.
 */

#include "envrnmnt.h"

#define MAXIMUM_USER_DATA_RECORDS 100

struct userData
  {
   unsigned char dataID;
   struct userData *next;
  };

typedef struct userData USER_DATA;
typedef struct userData *USER_DATA_PTR;

struct userDataRecord
  {
   unsigned char dataID;
   void *(*createUserData)(void *);
   void (*deleteUserData)(void *, void *);
  };

typedef struct userDataRecord USER_DATA_RECORD;
typedef struct userDataRecord *USER_DATA_RECORD_PTR;

struct userDataRecordData
  {
   struct userDataRecord *UserDataRecordArray[MAXIMUM_USER_DATA_RECORDS];
   unsigned char UserDataRecordCount;
  };

inline struct userDataRecordData *UserDataRecordData(void *theEnv)
  { return (struct userDataRecordData *) GetEnvironmentData(theEnv, USER_DATA_DATA); }

void InitializeUserDataData(void *theEnv);
/* The id given to the record; -1 once all ids are taken. */
int InstallUserDataRecord(void *theEnv, struct userDataRecord *theRecord);
struct userData *FetchUserData(void *theEnv, unsigned char userDataID, struct userData **theList);
struct userData *TestUserData(unsigned char userDataID, struct userData *theList);
void ClearUserDataList(void *theEnv, struct userData *theList);
struct userData *DeleteUserData(void *theEnv, unsigned char userDataID, struct userData *theList);

#endif
