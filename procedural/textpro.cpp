#include "textpro.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "argacces.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"
#include "symbol.h"
#include "sysdep.h"
#include "utility.h"

namespace
  {
   /* A read takes at most this many characters; a longer line is read as
      several lines. */
   constexpr int LINE_LENGTH = 255;

   const char *const HELP_ROUTER = "whelp";
   const char *const END_MARKER = "END-ENTRY";
   const char *const BEGIN_MARKER = "BEGIN-ENTRY-";

   /********************/
   /* Names            */
   /********************/

   /* Copies at most NAME_SIZE - 1 characters of text. */
   void CopyName(char *destination, const char *text, size_t length)
     {
      if (length > NAME_SIZE - 1) length = NAME_SIZE - 1;
      std::memcpy(destination, text, length);
      destination[length] = '\0';
     }

   void UpperCase(char *text)
     {
      for ( ; *text != '\0'; text++)
        { *text = (char) std::toupper((unsigned char) *text); }
     }

   intBool IsBlank(char theChar)
     { return std::isspace((unsigned char) theChar) ? TRUE : FALSE; }

   const char *SkipBlanks(const char *text)
     {
      while ((*text != '\0') && IsBlank(*text)) text++;
      return text;
     }

   /********************/
   /* Records          */
   /********************/

   struct lists *FindFile(void *theEnv, const char *file)
     {
      for (struct lists *theFile = TextProcessingData(theEnv)->LoadedFiles; theFile != nullptr;
           theFile = theFile->next)
        {
         if (std::strcmp(theFile->file, file) == 0) return theFile;
        }
      return nullptr;
     }

   /* Frees an entry, its siblings after it and all their subentries: each
      child list is spliced in front of what follows its parent, so that
      the walk needs no recursion however deep the menus go. */
   void FreeEntries(void *theEnv, struct entries *entry)
     {
      while (entry != nullptr)
        {
         if (entry->child != nullptr)
           {
            struct entries *lastChild = entry->child;
            while (lastChild->next != nullptr) lastChild = lastChild->next;
            lastChild->next = entry->next;
            entry->next = entry->child;
           }
         struct entries *next = entry->next;
         rtn_struct(theEnv, entries, entry);
         entry = next;
        }
     }

   struct topics *NewTopic(void *theEnv, const char *text, size_t length)
     {
      struct topics *topic = get_struct(theEnv, topics);
      CopyName(topic->name, text, length);
      topic->end_list = nullptr;
      topic->next = nullptr;
      return topic;
     }

   void FreeTopics(void *theEnv, struct topics *topic)
     {
      ReturnStructChain(theEnv, topic);
     }

   void DeallocateTextProcessingData(void *theEnv)
     {
      struct textProcessingData *data = TextProcessingData(theEnv);
      while (data->LoadedFiles != nullptr)
        {
         struct lists *theFile = data->LoadedFiles;
         data->LoadedFiles = theFile->next;
         FreeEntries(theEnv, theFile->topics);
         rtn_struct(theEnv, lists, theFile);
        }
      if (data->HelpFileName != nullptr)
        { rm(theEnv, data->HelpFileName, std::strlen(data->HelpFileName) + 1); }
     }

   /********************/
   /* Loading          */
   /********************/

   /* The load errors, numbered as their messages. */
   enum loadError
     {
      NO_LOAD_ERROR = 0,
      UNCLOSED_ENTRY = 4,
      BAD_DELIMITER = 5,
      BAD_ENTRY_TYPE = 6,
      NON_MENU_PARENT = 7,
      UNMATCHED_END = 8,
      LONG_ENTRY_NAME = 9
     };

   const char *LoadErrorText(enum loadError error)
     {
      switch (error)
        {
         case UNCLOSED_ENTRY: return "Previous entry not closed.";
         case BAD_DELIMITER: return "Invalid delimeter string.";
         case BAD_ENTRY_TYPE: return "Invalid entry type.";
         case NON_MENU_PARENT: return "Non-menu entries cannot have subtopics.";
         case UNMATCHED_END: return "Unmatched end marker.";
         case LONG_ENTRY_NAME: return "Entry name longer than 79 characters.";
         default: return "";
        }
     }

   /* The parts of a marker line: level, kind, delimiter and name, each
      after optional blanks; the delimiter is a word of at most twelve
      characters, so that it may be written right against the name. */
   struct markerParts
     {
      int count;
      int level;
      char kind;
      const char *delimiter;
      size_t delimiterLength;
      const char *name;
      size_t nameLength;
     };

   /* A word of at most maximum non-blank characters; its length. */
   size_t ScanWord(const char *text, size_t maximum)
     {
      size_t length = 0;
      while ((length < maximum) && (text[length] != '\0') && (! IsBlank(text[length]))) length++;
      return length;
     }

   /* The level is a decimal integer; one out of the integer range does not
      scan. */
   const char *ScanLevel(const char *text, struct markerParts *parts)
     {
      char *end;
      errno = 0;
      long level = std::strtol(text, &end, 10);
      if ((end == text) || (errno == ERANGE) || (level < INT_MIN) || (level > INT_MAX)) return nullptr;
      parts->level = (int) level;
      parts->count++;
      return end;
     }

   void ScanMarker(const char *line, struct markerParts *parts)
     {
      parts->count = 0;
      const char *text = ScanLevel(SkipBlanks(line), parts);
      if (text == nullptr) return;

      text = SkipBlanks(text);
      if (*text == '\0') return;
      parts->kind = *text++;
      parts->count++;

      text = SkipBlanks(text);
      parts->delimiter = text;
      parts->delimiterLength = ScanWord(text, std::strlen(BEGIN_MARKER));
      if (parts->delimiterLength == 0) return;
      parts->count++;

      text = SkipBlanks(text + parts->delimiterLength);
      parts->name = text;
      parts->nameLength = ScanWord(text, std::strlen(text));
      if (parts->nameLength > 0) parts->count++;
     }

   /* Makes the entry of a marker line, whose text begins at offset; none
      when the line is not a valid marker (error tells why). */
   struct entries *AllocateEntryNode(void *theEnv, const char *line, long offset,
                                     enum loadError *error)
     {
      struct markerParts parts;
      ScanMarker(line, &parts);
      if (parts.count < 4)
        {
         *error = BAD_DELIMITER;
         return nullptr;
        }
      if ((parts.kind != 'M') && (parts.kind != 'I'))
        {
         *error = BAD_ENTRY_TYPE;
         return nullptr;
        }
      if ((parts.delimiterLength != std::strlen(BEGIN_MARKER)) ||
          (std::strncmp(parts.delimiter, BEGIN_MARKER, parts.delimiterLength) != 0))
        {
         *error = BAD_DELIMITER;
         return nullptr;
        }
      if (parts.nameLength > NAME_SIZE - 1)
        {
         *error = LONG_ENTRY_NAME;
         return nullptr;
        }

      struct entries *entry = get_struct(theEnv, entries);
      entry->level = parts.level;
      entry->type = (parts.kind == 'M') ? HELP_MENU : HELP_INFO;
      CopyName(entry->name, parts.name, parts.nameLength);
      UpperCase(entry->name);
      entry->offset = offset;
      entry->child = nullptr;
      entry->parent = nullptr;
      entry->next = nullptr;
      return entry;
     }

   void InsertAfter(struct entries *entry, struct entries *sibling)
     {
      entry->parent = sibling->parent;
      entry->next = sibling->next;
      sibling->next = entry;
     }

   /* Places an entry in the tree relative to the entry attached last: a
      deeper level makes it a child of that entry, an equal one its next
      sibling, and a shallower one climbs to the nearest ancestor of no
      greater level. NON_MENU_PARENT when a deeper entry follows an
      information entry. */
   enum loadError AttachLeaf(void *theEnv, struct lists *theFile, struct entries *entry)
     {
      struct textProcessingData *data = TextProcessingData(theEnv);
      struct entries *last = data->LastEntry;

      if (theFile->topics == nullptr)
        { theFile->topics = entry; }
      else if (entry->level > last->level)
        {
         if (last->type != HELP_MENU) return NON_MENU_PARENT;
         VORTE_ASSERT(last->child == nullptr);
         entry->parent = last;
         last->child = entry;
        }
      else if (entry->level == last->level)
        { InsertAfter(entry, last); }
      else
        {
         do
           { last = last->parent; }
         while ((last != nullptr) && (entry->level < last->level));

         if (last == nullptr)
           {
            entry->next = theFile->topics;
            theFile->topics = entry;
           }
         else if (last->level < entry->level)
           {
            entry->parent = last;
            entry->next = last->child;
            last->child = entry;
           }
         else
           { InsertAfter(entry, last); }
        }
      data->LastEntry = entry;
      return NO_LOAD_ERROR;
     }

   /* Reads one line of a help file into line, as fgets would: at most
      LINE_LENGTH characters, up to and including its newline. A NUL byte
      is read as a blank, so that it neither cuts the rest of the line off
      nor hides a marker that follows it. FALSE at the end of the file. */
   intBool ReadHelpLine(void *theEnv, FILE *fp, char *line)
     {
      int count = 0;
      while (count < LINE_LENGTH)
        {
         int theChar = std::getc(fp);
         if (theChar == EOF) break;
         line[count++] = (char) ReadNulAsBlank(theEnv, theChar);
         if (theChar == '\n') break;
        }
      line[count] = '\0';
      return (count > 0) ? TRUE : FALSE;
     }

   /* Reads the entries of an opened file into the index of theFile;
      *entryCount receives the number of closed entries and *lineCount the
      number of lines read. */
   enum loadError LoadEntries(void *theEnv, FILE *fp, struct lists *theFile, int *entryCount,
                              long *lineCount)
     {
      char line[LINE_LENGTH + 1];
      intBool insideEntry = FALSE;

      *entryCount = 0;
      *lineCount = 0;
      while (ReadHelpLine(theEnv, fp, line))
        {
         (*lineCount)++;
         if (std::strncmp(line, "$$", 2) == 0) continue;

         if (findstr(line, END_MARKER) >= 0)
           {
            if (! insideEntry) return UNMATCHED_END;
            insideEntry = FALSE;
            (*entryCount)++;
           }
         else if (findstr(line, BEGIN_MARKER) >= 0)
           {
            if (insideEntry) return UNCLOSED_ENTRY;
            enum loadError error = NO_LOAD_ERROR;
            struct entries *entry = AllocateEntryNode(theEnv, line, std::ftell(fp), &error);
            if (entry == nullptr) return error;
            error = AttachLeaf(theEnv, theFile, entry);
            if (error != NO_LOAD_ERROR)
              {
               rtn_struct(theEnv, entries, entry);
               return error;
              }
            insideEntry = TRUE;
           }
        }
      return insideEntry ? UNCLOSED_ENTRY : NO_LOAD_ERROR;
     }

   struct lists *AppendFileRecord(void *theEnv, const char *file)
     {
      struct lists *theFile = get_struct(theEnv, lists);
      CopyName(theFile->file, file, std::strlen(file));
      theFile->topics = nullptr;
      theFile->curr_menu = nullptr;
      theFile->next = nullptr;

      struct lists **link = &TextProcessingData(theEnv)->LoadedFiles;
      while (*link != nullptr) link = &(*link)->next;
      *link = theFile;
      return theFile;
     }

   /********************/
   /* Showing entries  */
   /********************/

   /* Opens the file at an offset; none when it cannot be opened or
      positioned. */
   FILE *OpenAt(void *theEnv, const char *file, long offset)
     {
      FILE *fp = GenOpen(theEnv, file, "r");
      if (fp == nullptr) return nullptr;
      if (std::fseek(fp, offset, SEEK_SET) != 0)
        {
         GenClose(theEnv, fp);
         return nullptr;
        }
      return fp;
     }

   /* Hands each line of the entry at the file's position to visit, up to
      the closing line or the end of the file; a "$$" line is handed on
      with blanks for its dollar signs, even when it holds the end
      marker. */
   template <typename LineVisitor>
   void ForEachEntryLine(void *theEnv, FILE *fp, LineVisitor visit)
     {
      char line[LINE_LENGTH + 1];
      while (ReadHelpLine(theEnv, fp, line))
        {
         if (std::strncmp(line, "$$", 2) == 0)
           {
            line[0] = ' ';
            line[1] = ' ';
           }
         else if (findstr(line, END_MARKER) >= 0)
           { return; }
         visit(line);
        }
     }

   void PrintEntry(void *theEnv, FILE *fp, const char *logicalName)
     {
      ForEachEntryLine(theEnv, fp, [&](const char *line) { EnvPrintRouter(theEnv, logicalName, line); });
     }

   /* The statuses under which no entry is shown. */
   intBool NothingFound(int status)
     {
      return ((status == HELP_NO_FILE) || (status == HELP_NO_TOPIC) || (status == HELP_EXIT))
             ? TRUE : FALSE;
     }

   /********************/
   /* Topics           */
   /********************/

   /* The text of an argument as a topic. */
   const char *ArgumentText(void *theEnv, int position)
     {
      DATA_OBJECT value;
      EnvRtnUnknown(theEnv, position, &value);
      switch (value.type)
        {
         case SYMBOL:
         case STRING:
           return DOToString(value);
         case FLOAT:
           return FloatToString(theEnv, DOToDouble(value));
         case INTEGER:
           return LongIntegerToString(theEnv, DOToLong(value));
         default:
           return "***ERROR***";
        }
     }

   /* One topic per argument from position first on. */
   struct topics *TopicsFromArguments(void *theEnv, int first)
     {
      struct topics *head = nullptr;
      struct topics *last = nullptr;
      int count = EnvRtnArgCount(theEnv);
      for (int position = first; position <= count; position++)
        {
         const char *text = ArgumentText(theEnv, position);
         struct topics *topic = NewTopic(theEnv, text, std::strlen(text));
         if (last == nullptr) head = topic;
         else last->next = topic;
         last = topic;
        }
      return head;
     }

   /* The words of a line fill the records of the list in order, new ones
      appended as needed; the first record left unused ends the list. No
      word gives an empty list. */
   struct topics *FillTopics(void *theEnv, struct topics *mainTopic, const char *line)
     {
      if (mainTopic == nullptr) mainTopic = NewTopic(theEnv, "", 0);
      struct topics *topic = mainTopic;
      struct topics *previous = nullptr;

      for (line = SkipBlanks(line); *line != '\0'; line = SkipBlanks(line))
        {
         size_t length = ScanWord(line, std::strlen(line));
         if (topic == nullptr)
           {
            topic = NewTopic(theEnv, "", 0);
            previous->next = topic;
           }
         CopyName(topic->name, line, length);
         line += length;
         previous = topic;
         topic = topic->next;
        }
      mainTopic->end_list = topic;
      return mainTopic;
     }

   /* Reads one line of topics from the help router. The characters read
      are counted in the command input count, which a console uses to keep
      backspaces within the line. */
   struct topics *AskForNewHelpTopic(void *theEnv, struct topics *mainTopic, const char **menu)
     {
      char line[LINE_LENGTH + 1];

      if (*menu != nullptr) EnvPrintRouter(theEnv, HELP_ROUTER, *menu);
      EnvPrintRouter(theEnv, HELP_ROUTER, " Topic? ");

      int &count = RouterData(theEnv)->CommandInputCount;
      count = 0;
      while (TRUE)
        {
         int theChar = ReadNulAsBlank(theEnv, EnvGetcRouter(theEnv, HELP_ROUTER));
         /* The end of the input ends the line, as in the command loop. */
         if (theChar == EOF) theChar = '\n';
         if (theChar == '\t') theChar = ' ';
         if ((theChar == '\b') && (count > 0))
           { count--; }
         else
           { line[count++] = (char) theChar; }
         if ((theChar == '\n') || (count == LINE_LENGTH) || GetHaltExecution(theEnv)) break;
        }

      if (GetHaltExecution(theEnv))
        {
         count = -1;
         EnvPrintRouter(theEnv, HELP_ROUTER, "\n");
         return FillTopics(theEnv, mainTopic, "");
        }
      line[count - 1] = ' ';
      line[count] = '\0';
      count = -1;
      return FillTopics(theEnv, mainTopic, line);
     }

   /********************/
   /* The help router  */
   /********************/

   int QueryHelp(void *, const char *logicalName)
     { return (std::strcmp(logicalName, HELP_ROUTER) == 0) ? TRUE : FALSE; }

   int PrintHelp(void *theEnv, const char *, const char *str)
     {
      EnvPrintRouter(theEnv, STDOUT, str);
      return TRUE;
     }

   int GetcHelp(void *theEnv, const char *)
     { return EnvGetcRouter(theEnv, STDIN); }

   int UngetcHelp(void *theEnv, int theChar, const char *)
     { return EnvUngetcRouter(theEnv, theChar, STDIN); }

   void SetHelpFileName(void *theEnv, const char *name)
     {
      size_t size = std::strlen(name) + 1;
      char *copy = (char *) gm2(theEnv, size);
      std::memcpy(copy, name, size);
      TextProcessingData(theEnv)->HelpFileName = copy;
     }

   void ForgetHelpFileName(void *theEnv)
     {
      struct textProcessingData *data = TextProcessingData(theEnv);
      if (data->HelpFileName == nullptr) return;
      rm(theEnv, data->HelpFileName, std::strlen(data->HelpFileName) + 1);
      data->HelpFileName = nullptr;
     }

   /* The help file is no longer in use: its router goes. */
   void ReleaseHelpRouter(void *theEnv)
     {
      TextProcessingData(theEnv)->HelpLoaded = FALSE;
      EnvDeleteRouter(theEnv, HELP_ROUTER);
     }

   /* Loads the help file the first time help runs; FALSE when it could
      not be loaded. */
   intBool LoadHelpFile(void *theEnv)
     {
      struct textProcessingData *data = TextProcessingData(theEnv);
      if (data->HelpLoaded) return TRUE;

      if (data->HelpFileName == nullptr) SetHelpFileName(theEnv, DEFAULT_HELP_FILE);
      EnvPrintRouter(theEnv, WDIALOG, "Loading help file entries from ");
      EnvPrintRouter(theEnv, WDIALOG, data->HelpFileName);
      EnvPrintRouter(theEnv, WDIALOG, ".\nPlease wait...\n");
      if (TextLookupFetch(theEnv, data->HelpFileName) < 1) return FALSE;

      EnvAddRouter(theEnv, HELP_ROUTER, 10, QueryHelp, PrintHelp, GetcHelp, UngetcHelp, nullptr);
      data->HelpLoaded = TRUE;
      return TRUE;
     }

   /* Climbs to the top so that no current menu remains. */
   void LeaveAllMenus(void *theEnv, const char *file, const char **menu, int status)
     {
      while (status != HELP_EXIT) LookupEntry(theEnv, file, menu, nullptr, &status);
     }

   /* Shows what the topics lead to and asks for more until the user leaves
      the root menu. */
   void BrowseHelp(void *theEnv, const char *file, struct topics **mainTopic)
     {
      const char *menu = nullptr;
      int status;

      while (TRUE)
        {
         FILE *fp = FindTopicInEntries(theEnv, file, *mainTopic, &menu, &status);
         if (status == HELP_NO_FILE)
           {
            PrintErrorIDFormatted(theEnv, "TEXTPRO", 1, FALSE, "Unable to access help file.\n");
            return;
           }
         if (status == HELP_EXIT)
           {
            if (fp != nullptr) GenClose(theEnv, fp);
            return;
           }
         if ((status == HELP_NO_TOPIC) && (fp == nullptr))
           {
            EnvPrintRouter(theEnv, HELP_ROUTER, "Root entry \"MAIN\" not found in ");
            EnvPrintRouter(theEnv, HELP_ROUTER, file);
            EnvPrintRouter(theEnv, HELP_ROUTER, ".\nSee external documentation.\n");
            return;
           }
         if (status == HELP_NO_TOPIC)
           { EnvPrintRouter(theEnv, HELP_ROUTER, "\nSorry, no information available.\n\n"); }
         if (fp != nullptr)
           {
            if (status != HELP_BRANCH_UP) PrintEntry(theEnv, fp, HELP_ROUTER);
            GenClose(theEnv, fp);
           }

         *mainTopic = AskForNewHelpTopic(theEnv, *mainTopic, &menu);
         if (GetHaltExecution(theEnv))
           {
            LeaveAllMenus(theEnv, file, &menu, status);
            return;
           }
        }
     }

   /* The file and the topics of print-region and get-region: the file is
      the argument at filePosition, the topics follow it. */
   FILE *FindRegion(void *theEnv, int filePosition, int *status)
     {
      *status = HELP_NO_FILE;
      if (EnvRtnArgCount(theEnv) < filePosition) return nullptr;
      const char *file = ArgumentText(theEnv, filePosition);
      struct topics *topics = TopicsFromArguments(theEnv, filePosition + 1);
      const char *menu = nullptr;
      FILE *fp = FindTopicInEntries(theEnv, file, topics, &menu, status);
      FreeTopics(theEnv, topics);
      if (NothingFound(*status) && (fp != nullptr))
        {
         GenClose(theEnv, fp);
         return nullptr;
        }
      return fp;
     }

   /* A text that ends in a carriage return and a line feed, in either
      order, loses the pair. */
   void CutLineEnd(char *text, size_t *length)
     {
      if (*length < 2) return;
      char last = text[*length - 1];
      char beforeLast = text[*length - 2];
      if (((last == '\n') && (beforeLast == '\r')) || ((last == '\r') && (beforeLast == '\n')))
        {
         *length -= 2;
         text[*length] = '\0';
        }
     }
  }

void HelpFunctionDefinitions(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, TEXTPRO_DATA, sizeof(struct textProcessingData),
                           DeallocateTextProcessingData);
   DEFINE_FUNCTION(theEnv, "help", 'v', HelpFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "help-path", 'v', HelpPathFunction, "*1k");
   DEFINE_FUNCTION(theEnv, "fetch", 'u', FetchCommand, "11k");
   DEFINE_FUNCTION(theEnv, "toss", 'b', TossCommand, "11k");
   DEFINE_FUNCTION(theEnv, "print-region", 'b', PrintRegionCommand, "2**wk");
   DEFINE_FUNCTION(theEnv, "get-region", 's', GetRegionCommand, "1**k");
  }

/********************/
/* Lookup           */
/********************/

int TextLookupFetch(void *theEnv, const char *file)
  {
   if (std::strlen(file) > NAME_SIZE - 1)
     {
      PrintErrorIDFormatted(theEnv, "TEXTPRO", 10, FALSE,
                            "File name \"%s\" is longer than %d characters.\n", file, NAME_SIZE - 1);
      return -1;
     }

   FILE *fp = GenOpen(theEnv, file, "r");
   if (fp == nullptr)
     {
      PrintErrorIDFormatted(theEnv, "TEXTPRO", 1, FALSE, "Could not open file \"%s\".\n", file);
      return -1;
     }
   if (FindFile(theEnv, file) != nullptr)
     {
      GenClose(theEnv, fp);
      PrintErrorIDFormatted(theEnv, "TEXTPRO", 2, FALSE, "File \"%s\" already loaded.\n", file);
      return -1;
     }

   struct lists *theFile = AppendFileRecord(theEnv, file);
   int entryCount;
   long lineCount;
   TextProcessingData(theEnv)->LastEntry = nullptr;
   enum loadError error = LoadEntries(theEnv, fp, theFile, &entryCount, &lineCount);
   TextProcessingData(theEnv)->LastEntry = nullptr;
   GenClose(theEnv, fp);

   if (error != NO_LOAD_ERROR)
     {
      TextLookupToss(theEnv, file);
      PrintErrorIDFormatted(theEnv, "TEXTPRO", (int) error, FALSE, "Line %ld : %s\n", lineCount,
                            LoadErrorText(error));
      return -1;
     }
   if (entryCount == 0) TextLookupToss(theEnv, file);
   return entryCount;
  }

int TextLookupToss(void *theEnv, const char *file)
  {
   struct lists **link = &TextProcessingData(theEnv)->LoadedFiles;
   while ((*link != nullptr) && (std::strcmp((*link)->file, file) != 0))
     { link = &(*link)->next; }
   if (*link == nullptr) return FALSE;

   struct lists *theFile = *link;
   *link = theFile->next;
   FreeEntries(theEnv, theFile->topics);
   rtn_struct(theEnv, lists, theFile);
   return TRUE;
  }

long LookupEntry(void *theEnv, const char *file, const char **menu, char *topic, int *status)
  {
   struct lists *theFile = FindFile(theEnv, file);
   if (theFile == nullptr)
     {
      *status = HELP_NO_FILE;
      return -1;
     }

   struct entries *current = theFile->curr_menu;
   if (topic == nullptr)
     {
      if (current == nullptr)
        {
         *status = HELP_EXIT;
         return -1;
        }
      theFile->curr_menu = current->parent;
      if (current->parent == nullptr)
        {
         *status = HELP_EXIT;
         *menu = nullptr;
         return -1;
        }
      *status = HELP_BRANCH_UP;
      *menu = current->parent->name;
      return current->parent->offset;
     }

   UpperCase(topic);
   size_t length = std::strlen(topic);
   struct entries *entry = (current != nullptr) ? current->child : theFile->topics;
   while ((entry != nullptr) && (std::strncmp(entry->name, topic, length) != 0))
     { entry = entry->next; }

   if (entry == nullptr)
     {
      *status = HELP_NO_TOPIC;
      if (current == nullptr) return -1;
      *menu = current->name;
      return current->offset;
     }

   if (entry->type == HELP_MENU)
     {
      theFile->curr_menu = entry;
      *status = HELP_NEW_MENU;
     }
   else
     { *status = HELP_NORMAL; }
   if (theFile->curr_menu != nullptr) *menu = theFile->curr_menu->name;
   return entry->offset;
  }

FILE *GetCurrentMenu(void *theEnv, const char *file, int *status)
  {
   struct lists *theFile = FindFile(theEnv, file);
   if (theFile == nullptr)
     {
      *status = HELP_NO_FILE;
      return nullptr;
     }
   if (theFile->curr_menu == nullptr)
     {
      *status = HELP_NO_TOPIC;
      return nullptr;
     }
   FILE *fp = OpenAt(theEnv, file, theFile->curr_menu->offset);
   *status = (fp != nullptr) ? HELP_NORMAL : HELP_NO_FILE;
   return fp;
  }

/* "^" goes up, a "?" that is the last topic shows the current menu again,
   any other topic is looked up by name. Processing stops at a topic that
   finds nothing; leaving the top does not stop it. */
FILE *FindTopicInEntries(void *theEnv, const char *file, struct topics *mainTopic,
                         const char **menu, int *status)
  {
   FILE *fp = nullptr;

   if ((mainTopic == nullptr) || (mainTopic->end_list == mainTopic))
     {
      long offset = LookupEntry(theEnv, file, menu, nullptr, status);
      if (offset < 0) return nullptr;
      fp = OpenAt(theEnv, file, offset);
      if (fp == nullptr) *status = HELP_NO_FILE;
      return fp;
     }

   struct topics *end = mainTopic->end_list;
   for (struct topics *topic = mainTopic; topic != end; topic = topic->next)
     {
      if (fp != nullptr)
        {
         GenClose(theEnv, fp);
         fp = nullptr;
        }

      long offset = -1;
      if (std::strcmp(topic->name, "^") == 0)
        { offset = LookupEntry(theEnv, file, menu, nullptr, status); }
      else if ((std::strcmp(topic->name, "?") == 0) && (topic->next == end))
        { fp = GetCurrentMenu(theEnv, file, status); }
      else
        { offset = LookupEntry(theEnv, file, menu, topic->name, status); }

      if (offset >= 0)
        {
         fp = OpenAt(theEnv, file, offset);
         if (fp == nullptr) *status = HELP_NO_FILE;
        }
      if ((*status == HELP_NO_FILE) || (*status == HELP_NO_TOPIC)) break;
     }
   return fp;
  }

int findstr(const char *text, const char *pattern)
  {
   if ((*text == '\0') || (*pattern == '\0')) return -1;
   const char *found = std::strstr(text, pattern);
   return (found != nullptr) ? (int) (found - text) : -1;
  }

struct topics *GetCommandLineTopics(void *theEnv)
  { return TopicsFromArguments(theEnv, 1); }

/********************/
/* Commands         */
/********************/

void HelpFunction(void *theEnv)
  {
   if (! LoadHelpFile(theEnv)) return;
   const char *file = TextProcessingData(theEnv)->HelpFileName;

   EnvActivateRouter(theEnv, HELP_ROUTER);
   struct topics *mainTopic = NewTopic(theEnv, "MAIN", 4);
   mainTopic->next = GetCommandLineTopics(theEnv);
   EnvPrintRouter(theEnv, HELP_ROUTER, "\n");

   BrowseHelp(theEnv, file, &mainTopic);

   EnvDeactivateRouter(theEnv, HELP_ROUTER);
   FreeTopics(theEnv, mainTopic);
  }

void HelpPathFunction(void *theEnv)
  {
   struct textProcessingData *data = TextProcessingData(theEnv);

   if (EnvRtnArgCount(theEnv) == 0)
     {
      EnvPrintRouter(theEnv, WDIALOG, "The current help entries file is ");
      EnvPrintRouter(theEnv, WDIALOG,
                     (data->HelpFileName != nullptr) ? data->HelpFileName : DEFAULT_HELP_FILE);
      EnvPrintRouter(theEnv, WDIALOG, "\n");
      return;
     }

   if ((data->HelpFileName != nullptr) && data->HelpLoaded)
     {
      EnvPrintRouter(theEnv, WDIALOG, "Releasing help entries from file ");
      EnvPrintRouter(theEnv, WDIALOG, data->HelpFileName);
      EnvPrintRouter(theEnv, WDIALOG, "...\n");
      TextLookupToss(theEnv, data->HelpFileName);
      ReleaseHelpRouter(theEnv);
     }
   ForgetHelpFileName(theEnv);

   DATA_OBJECT argument;
   if (! EnvArgTypeCheck(theEnv, "help-path", 1, LEXEME, &argument)) return;
   SetHelpFileName(theEnv, DOToString(argument));
   EnvPrintRouter(theEnv, WDIALOG, "Help entries file reset to ");
   EnvPrintRouter(theEnv, WDIALOG, data->HelpFileName);
   EnvPrintRouter(theEnv, WDIALOG, "\n");
  }

void FetchCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   DATA_OBJECT argument;
   if (! EnvArgTypeCheck(theEnv, "fetch", 1, LEXEME, &argument)) return;

   int count = TextLookupFetch(theEnv, DOToString(argument));
   if (count > 0)
     { SetResultInteger(theEnv, result, count); }
   else if (count == 0)
     { PrintErrorIDFormatted(theEnv, "TEXTPRO", 3, FALSE, "No entries found.\n"); }
  }

int TossCommand(void *theEnv)
  {
   struct textProcessingData *data = TextProcessingData(theEnv);
   DATA_OBJECT argument;
   if (! EnvArgTypeCheck(theEnv, "toss", 1, LEXEME, &argument)) return FALSE;
   const char *file = DOToString(argument);

   if ((data->HelpFileName != nullptr) && data->HelpLoaded &&
       (std::strcmp(file, data->HelpFileName) == 0))
     {
      ForgetHelpFileName(theEnv);
      ReleaseHelpRouter(theEnv);
     }
   return TextLookupToss(theEnv, file);
  }

int PrintRegionCommand(void *theEnv)
  {
   if (EnvRtnArgCount(theEnv) < 2) return FALSE;
   const char *logicalName = ArgumentText(theEnv, 1);
   if (std::strcmp(logicalName, "t") == 0) logicalName = STDOUT;

   int status;
   FILE *fp = FindRegion(theEnv, 2, &status);
   if (fp == nullptr) return FALSE;
   EnvPrintRouter(theEnv, logicalName, "\n");
   PrintEntry(theEnv, fp, logicalName);
   GenClose(theEnv, fp);
   return TRUE;
  }

void *GetRegionCommand(void *theEnv)
  {
   int status;
   FILE *fp = FindRegion(theEnv, 1, &status);
   if (fp == nullptr) return EnvAddSymbol(theEnv, "");

   char *text = nullptr;
   size_t length = 0;
   size_t size = 0;
   ForEachEntryLine(theEnv, fp, [&](const char *line)
     { text = AppendToString(theEnv, line, text, &length, &size); });
   GenClose(theEnv, fp);
   if (text == nullptr) return EnvAddSymbol(theEnv, "");

   CutLineEnd(text, &length);
   void *result = EnvAddSymbol(theEnv, text);
   rm(theEnv, text, size);
   return result;
  }
