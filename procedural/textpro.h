#ifndef VORTE_TEXTPRO_H
#define VORTE_TEXTPRO_H

/*
 * Text lookup in plain-text files divided into named entries that form a
 * menu tree, and the help browser built on it: help, help-path, fetch,
 * toss, print-region and get-region.
 *
 * An entry opens with a marker line: a level, a kind ("M" a menu, "I" an
 * information entry), the delimiter "BEGIN-ENTRY-" and a name, usually
 * written together (1MBEGIN-ENTRY-MAIN); it closes with a line containing
 * "END-ENTRY". A line beginning with "$$" is never a marker and is shown
 * with blanks for the two dollar signs. Loading a file keeps only the index
 * of its entries (level, kind, name and the byte offset of each entry's
 * text); the text is read from the file again each time it is shown.
 *
 * Names are held in fixed fields of NAME_SIZE characters: a file or an
 * entry whose name does not fit is refused; topics typed or passed as
 * arguments keep their first NAME_SIZE - 1 characters.
 */

#include <cstdio>

#include "envrnmnt.h"
#include "evaluatn.h"

#define NAME_SIZE 80

/* The kinds of entries. */
#define HELP_MENU -45
#define HELP_INFO -50

/* Lookup status codes. */
#define HELP_NORMAL 0
#define HELP_NO_FILE -10
#define HELP_NO_TOPIC -25
#define HELP_EXIT -30
#define HELP_BRANCH_UP -35
#define HELP_NEW_MENU -40

/* The help file that help reads while no other name is set. */
#define DEFAULT_HELP_FILE "vorte.hlp"

struct entries
  {
   int level;
   int type;
   char name[NAME_SIZE];
   long offset;
   struct entries *child;
   struct entries *parent;
   struct entries *next;
  };

/* One loaded file. Every lookup starts from its current menu, which
   persists between calls. */
struct lists
  {
   char file[NAME_SIZE];
   struct entries *topics;
   struct entries *curr_menu;
   struct lists *next;
  };

/* One topic of a request. The first record's end_list is the record at
   which processing stops (none: the end of the list). */
struct topics
  {
   char name[NAME_SIZE];
   struct topics *end_list;
   struct topics *next;
  };

struct textProcessingData
  {
   struct lists *LoadedFiles;
   struct entries *LastEntry;
   int HelpLoaded;
   char *HelpFileName;
  };

inline struct textProcessingData *TextProcessingData(void *theEnv)
  { return (struct textProcessingData *) GetEnvironmentData(theEnv, TEXTPRO_DATA); }

void HelpFunctionDefinitions(void *theEnv);

/* The number of entries loaded; 0 when the file holds none and -1 after an
   error (reported): in both cases nothing of the file stays loaded. */
int TextLookupFetch(void *theEnv, const char *file);
/* TRUE after unloading the file of exactly that name. */
int TextLookupToss(void *theEnv, const char *file);
/* The offset of the entry that topic names below the file's current menu
   (none: go up to the parent menu), or -1; *menu receives the current
   menu's name as the status codes say. The topic is upper-cased. */
long LookupEntry(void *theEnv, const char *file, const char **menu, char *topic, int *status);
/* The file opened at its current menu, or none. */
FILE *GetCurrentMenu(void *theEnv, const char *file, int *status);
/* Resolves a list of topics one after the other; the file opened at the
   entry found, or none. */
FILE *FindTopicInEntries(void *theEnv, const char *file, struct topics *mainTopic,
                         const char **menu, int *status);
/* The index of the first occurrence of pattern in text; -1 when there is
   none or either is empty. */
int findstr(const char *text, const char *pattern);
/* One topic per argument of the call being evaluated, in order. */
struct topics *GetCommandLineTopics(void *theEnv);

void HelpFunction(void *theEnv);
void HelpPathFunction(void *theEnv);
void FetchCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
int TossCommand(void *theEnv);
int PrintRegionCommand(void *theEnv);
void *GetRegionCommand(void *theEnv);

#endif
