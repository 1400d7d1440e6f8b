#include "strngrtr.h"

#include <cstring>

#include "memalloc.h"
#include "prntutil.h"
#include "router.h"
#include "utility.h"

#define STRING_SOURCE      0
#define STRING_DESTINATION 1

namespace
  {
   struct stringRouter **LinkToStringRouter(void *theEnv, const char *name)
     {
      return LinkToNamedRecord(&StringRouterData(theEnv)->StringRouterList, &stringRouter::name, name);
     }

   struct stringRouter *FindStringRouter(void *theEnv, const char *name)
     { return *LinkToStringRouter(theEnv, name); }

   /* The query rules out unknown names, so a request for one means the
      router's data are corrupted. */
   void StringRouterInconsistency(void *theEnv, int errorID)
     {
      SystemError(theEnv, "ROUTER", errorID);
      EnvExitRouter(theEnv, 1);
     }

   int FindString(void *theEnv, const char *name)
     {
      return (FindStringRouter(theEnv, name) != nullptr);
     }

   /* A destination keeps its last byte for the terminator and drops what
      does not fit; the position still counts every character, so once the
      buffer is full every later print is dropped. */
   int PrintString(void *theEnv, const char *name, const char *str)
     {
      struct stringRouter *head = FindStringRouter(theEnv, name);
      if (head == nullptr)
        {
         StringRouterInconsistency(theEnv, 3);
         return FALSE;
        }
      if (head->readWriteType == STRING_SOURCE) return TRUE;

      size_t length = std::strlen(str);
      if (head->currentPosition + 1 < head->maximumPosition)
        {
         size_t room = head->maximumPosition - head->currentPosition - 1;
         size_t count = (length < room) ? length : room;
         std::memcpy(head->str + head->currentPosition, str, count);
         head->str[head->currentPosition + count] = '\0';
        }
      head->currentPosition += length;
      return TRUE;
     }

   /* Reading past the end still advances, so that ungetting the end
      restores the position. */
   int GetcString(void *theEnv, const char *name)
     {
      struct stringRouter *head = FindStringRouter(theEnv, name);
      if (head == nullptr)
        {
         StringRouterInconsistency(theEnv, 1);
         return -1;
        }
      if (head->readWriteType == STRING_DESTINATION) return -1;

      if (head->currentPosition >= head->maximumPosition)
        {
         head->currentPosition++;
         return -1;
        }
      return (unsigned char) head->str[head->currentPosition++];
     }

   int UngetcString(void *theEnv, int, const char *name)
     {
      struct stringRouter *head = FindStringRouter(theEnv, name);
      if (head == nullptr)
        {
         StringRouterInconsistency(theEnv, 2);
         return -1;
        }
      if (head->readWriteType == STRING_DESTINATION) return 0;

      if (head->currentPosition > 0) head->currentPosition--;
      return 1;
     }

   void ReturnStringRouter(void *theEnv, struct stringRouter *theRouter)
     {
      FreeLogicalName(theEnv, theRouter->name);
      rtn_struct(theEnv, stringRouter, theRouter);
     }

   /* The texts belong to the callers: only names and records go back. */
   void DeallocateStringRouterData(void *theEnv)
     {
      struct stringRouter *theRouter = StringRouterData(theEnv)->StringRouterList;
      while (theRouter != nullptr)
        {
         struct stringRouter *nextRouter = theRouter->next;
         ReturnStringRouter(theEnv, theRouter);
         theRouter = nextRouter;
        }
      StringRouterData(theEnv)->StringRouterList = nullptr;
     }

   /* A new router at the head of the list; FALSE when the name is taken. */
   intBool CreateStringRouter(void *theEnv, const char *name, char *str, size_t currentPosition,
                              size_t maximumPosition, int readWriteType)
     {
      if (FindStringRouter(theEnv, name) != nullptr) return FALSE;
      VORTE_ASSERT((str != nullptr) || (maximumPosition == 0));

      struct stringRouter *newRouter = get_struct(theEnv, stringRouter);
      newRouter->name = CopyLogicalName(theEnv, name);
      newRouter->str = str;
      newRouter->currentPosition = currentPosition;
      newRouter->maximumPosition = maximumPosition;
      newRouter->readWriteType = readWriteType;
      newRouter->next = StringRouterData(theEnv)->StringRouterList;
      StringRouterData(theEnv)->StringRouterList = newRouter;
      return TRUE;
     }

   intBool CloseStringRouter(void *theEnv, const char *name)
     {
      struct stringRouter **link = LinkToStringRouter(theEnv, name);
      struct stringRouter *theRouter = *link;
      if (theRouter == nullptr) return FALSE;
      *link = theRouter->next;
      ReturnStringRouter(theEnv, theRouter);
      return TRUE;
     }
  }

void InitializeStringRouter(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, STRING_ROUTER_DATA, sizeof(struct stringRouterData),
                           DeallocateStringRouterData);
   EnvAddRouter(theEnv, "string", 0, FindString, PrintString, GetcString, UngetcString, nullptr);
  }

int OpenStringSource(void *theEnv, const char *name, const char *str, size_t currentPosition)
  {
   return OpenTextSource(theEnv, name, str, currentPosition, (str == nullptr) ? 0 : std::strlen(str));
  }

/* Sources never write through str; the cast only lets sources and
   destinations share one record. */
int OpenTextSource(void *theEnv, const char *name, const char *str, size_t currentPosition,
                   size_t maximumPosition)
  {
   if (str == nullptr) return CreateStringRouter(theEnv, name, nullptr, 0, 0, STRING_SOURCE);
   return CreateStringRouter(theEnv, name, (char *) str, currentPosition, maximumPosition,
                             STRING_SOURCE);
  }

int CloseStringSource(void *theEnv, const char *name)
  {
   return CloseStringRouter(theEnv, name);
  }

/* The destination holds a terminated text from the start, so that a
   caller reading it back before any print finds the empty text. Without a
   buffer it has no room at all and drops every print. */
int OpenStringDestination(void *theEnv, const char *name, char *str, size_t maximumPosition)
  {
   if (str == nullptr) maximumPosition = 0;
   if (! CreateStringRouter(theEnv, name, str, 0, maximumPosition, STRING_DESTINATION))
     { return FALSE; }
   if (maximumPosition > 0) str[0] = '\0';
   return TRUE;
  }

int CloseStringDestination(void *theEnv, const char *name)
  {
   return CloseStringRouter(theEnv, name);
  }
