#include "inherpsr.h"

#include <map>
#include <unordered_map>

#include "classcom.h"
#include "classini.h"
#include "memalloc.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"

/* One class taking part in the topological sort: the number of its
   predecessors not yet placed and the classes that must come after it. */
struct partialOrder
  {
   DEFCLASS *cls;
   unsigned pre;
   struct successor *suc;
   struct partialOrder *nxt;
  };

typedef struct partialOrder PARTIAL_ORDER;

struct successor
  {
   PARTIAL_ORDER *po;
   struct successor *nxt;
  };

typedef struct successor SUCCESSOR;

/********************/
/* Class lists      */
/********************/

void PackClassLinks(void *theEnv, PACKED_CLASS_LINKS *plinks, CLASS_LINK *lptop)
  {
   unsigned count = 0;
   for (CLASS_LINK *lp = lptop; lp != nullptr; lp = lp->nxt) count++;
   VORTE_ASSERT(count <= MAXIMUM_CLASS_LINKS);

   plinks->classArray = NewClassArray(theEnv, count);
   unsigned i = 0;
   for (CLASS_LINK *lp = lptop; lp != nullptr; lp = lp->nxt) plinks->classArray[i++] = lp->cls;
   VORTE_ASSERT(i == count);
   DeleteClassLinks(theEnv, lptop);
   plinks->classCount = (unsigned short) count;
  }

/* A packed class list counts its classes in 16 bits: a longer list is
   refused before anything is packed. */
static bool ClassListFits(void *theEnv, unsigned long count, const char *what)
  {
   if (count <= MAXIMUM_CLASS_LINKS) return true;
   PrintErrorIDFormatted(theEnv, "INHERPSR", 7, FALSE, "%s may hold at most %u classes.\n", what,
                         (unsigned) MAXIMUM_CLASS_LINKS);
   return false;
  }

static void PrintClassLinks(void *theEnv, const char *logicalName, const char *title,
                            CLASS_LINK *clink)
  {
   if (title != nullptr) EnvPrintRouter(theEnv, logicalName, title);
   for (; clink != nullptr; clink = clink->nxt)
     {
      EnvPrintRouter(theEnv, logicalName, " ");
      PrintClassName(theEnv, logicalName, clink->cls, FALSE);
     }
   EnvPrintRouter(theEnv, logicalName, "\n");
  }

namespace
  {
   /* A growing list of classes, appended at its bottom. */
   struct ClassLinkList
     {
      CLASS_LINK *top = nullptr;
      CLASS_LINK *bottom = nullptr;
      unsigned long count = 0;

      void Append(void *theEnv, DEFCLASS *cls)
        {
         count++;
         CLASS_LINK *link = get_struct(theEnv, classLink);
         link->cls = cls;
         link->nxt = nullptr;
         if (bottom == nullptr) top = link;
         else bottom->nxt = link;
         bottom = link;
        }
     };
  }

/********************/
/* The is-a list    */
/********************/

/* The classes whose instances are values, not objects a user class can
   specialise. */
static intBool InstanceTypeClass(DEFCLASS *cls)
  {
   return cls->system && ((cls->id == INSTANCE_TYPE_CODE) || (cls->id == INSTANCE_ADDRESS) ||
                          (cls->id == INSTANCE_NAME));
  }

/* A class being redefined is already among its superclass's subclasses
   and takes no new place there. */
static bool HasDirectSubclassNamed(DEFCLASS *superclass, struct symbolHashNode *name)
  {
   for (unsigned i = 0; i < superclass->directSubclasses.classCount; i++)
     {
      if (GetConstructNamePointer(&superclass->directSubclasses.classArray[i]->header) == name) return true;
     }
   return false;
  }

/* The superclass a token names, or none after its error. */
static DEFCLASS *ParseOneSuperclass(void *theEnv, struct token *theToken,
                                    struct symbolHashNode *newClassName,
                                    const ClassLinkList &supers)
  {
   if (theToken->type != SYMBOL)
     {
      SyntaxErrorMessage(theEnv, "defclass");
      return nullptr;
     }

   const char *name = ValueToString(theToken->value);
   if (theToken->value == newClassName)
     {
      PrintErrorIDFormatted(theEnv, "INHERPSR", 1, FALSE,
                            "A class may not have itself as a superclass.\n");
      return nullptr;
     }
   for (CLASS_LINK *link = supers.top; link != nullptr; link = link->nxt)
     {
      if (GetConstructNamePointer(&link->cls->header) == theToken->value)
        {
         PrintErrorIDFormatted(theEnv, "INHERPSR", 2, FALSE,
                               "A class may inherit from a superclass only once.\n");
         return nullptr;
        }
     }

   DEFCLASS *superclass = LookupDefclassInScope(theEnv, name);
   if (superclass == nullptr)
     {
      PrintErrorIDFormatted(theEnv, "INHERPSR", 3, FALSE,
                            "A class must be defined after all its superclasses.\n");
      return nullptr;
     }
   if (InstanceTypeClass(superclass))
     {
      PrintErrorIDFormatted(theEnv, "INHERPSR", 6, FALSE,
                            "A user-defined class cannot be a subclass of %s.\n", name);
      return nullptr;
     }
   if ((superclass->directSubclasses.classCount == MAXIMUM_CLASS_LINKS) &&
       (! HasDirectSubclassNamed(superclass, newClassName)))
     {
      PrintErrorIDFormatted(theEnv, "INHERPSR", 7, FALSE,
                            "Class %s already has %u direct subclasses, the most a class may have.\n", name,
                            (unsigned) MAXIMUM_CLASS_LINKS);
      return nullptr;
     }
   return superclass;
  }

PACKED_CLASS_LINKS *ParseSuperclasses(void *theEnv, const char *readSource,
                                      struct symbolHashNode *newClassName)
  {
   struct token *theToken = &DefclassData(theEnv)->ClassParseToken;
   if (theToken->type != LEFT_PAREN)
     {
      SyntaxErrorMessage(theEnv, "defclass inheritance");
      return nullptr;
     }
   GetToken(theEnv, readSource, theToken);
   if ((theToken->type != SYMBOL) || (theToken->value != DefclassData(theEnv)->IsaSymbol))
     {
      SyntaxErrorMessage(theEnv, "defclass inheritance");
      return nullptr;
     }

   ClassLinkList supers;
   while (TRUE)
     {
      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, readSource, theToken);
      if (theToken->type == RIGHT_PAREN) break;

      DEFCLASS *superclass = ParseOneSuperclass(theEnv, theToken, newClassName, supers);
      if (superclass == nullptr)
        {
         DeleteClassLinks(theEnv, supers.top);
         return nullptr;
        }
      supers.Append(theEnv, superclass);
     }

   if (supers.top == nullptr)
     {
      PrintErrorIDFormatted(theEnv, "INHERPSR", 4, FALSE, "Must have at least one superclass.\n");
      return nullptr;
     }
   if (! ClassListFits(theEnv, supers.count, "A superclass list"))
     {
      DeleteClassLinks(theEnv, supers.top);
      return nullptr;
     }

   /* No blank before the closing parenthesis. */
   PPBackup(theEnv);
   PPBackup(theEnv);
   SavePPBuffer(theEnv, ")");

   PACKED_CLASS_LINKS *plinks = get_struct(theEnv, packedClassLinks);
   PackClassLinks(theEnv, plinks, supers.top);
   return plinks;
  }

/********************/
/* Partial orders   */
/********************/

namespace
  {
   /* The classes taking part in one sort, in table order, with each class's
      node at hand: a chain of N classes looks up and appends O(N) nodes for
      each of O(N) classes, which a scan of the table would make cubic. */
   struct PartialOrderTable
     {
      PARTIAL_ORDER *top = nullptr;
      PARTIAL_ORDER *bottom = nullptr;
      std::unordered_map<DEFCLASS *, PARTIAL_ORDER *> nodes;

      PARTIAL_ORDER *Find(DEFCLASS *cls) const
        {
         auto found = nodes.find(cls);
         return (found == nodes.end()) ? nullptr : found->second;
        }
     };
  }

static PARTIAL_ORDER *NewPartialOrder(void *theEnv, DEFCLASS *cls)
  {
   PARTIAL_ORDER *node = get_struct(theEnv, partialOrder);
   node->cls = cls;
   node->pre = 0;
   node->suc = nullptr;
   node->nxt = nullptr;
   return node;
  }

/* Every class reachable through is-a links, in depth-first pre-order. */
static void InitializePartialOrderTable(void *theEnv, PartialOrderTable *table,
                                        PACKED_CLASS_LINKS *links)
  {
   for (unsigned i = 0; i < links->classCount; i++)
     {
      DEFCLASS *cls = links->classArray[i];
      if (table->Find(cls) != nullptr) continue;

      PARTIAL_ORDER *node = NewPartialOrder(theEnv, cls);
      if (table->bottom == nullptr) table->top = node;
      else table->bottom->nxt = node;
      table->bottom = node;
      table->nodes.emplace(cls, node);
      InitializePartialOrderTable(theEnv, table, &cls->directSuperclasses);
     }
  }

/* cls precedes every class of the links from position start on. */
static void RecordPartialOrders(void *theEnv, const PartialOrderTable &table, DEFCLASS *cls,
                                PACKED_CLASS_LINKS *links, unsigned start)
  {
   PARTIAL_ORDER *clsNode = table.Find(cls);
   for (unsigned i = start; i < links->classCount; i++)
     {
      PARTIAL_ORDER *laterNode = table.Find(links->classArray[i]);
      /* The table holds every class reachable from the new is-a list. */
      VORTE_ASSERT((clsNode != nullptr) && (laterNode != nullptr));
      SUCCESSOR *stmp = get_struct(theEnv, successor);
      stmp->po = laterNode;
      stmp->nxt = clsNode->suc;
      clsNode->suc = stmp;
      laterNode->pre++;
     }
  }

static void FreeSuccessors(void *theEnv, PARTIAL_ORDER *node)
  {
   ReturnStructChain(theEnv, node->suc, &SUCCESSOR::nxt);
   node->suc = nullptr;
  }

static void FreePartialOrderTable(void *theEnv, PARTIAL_ORDER *po_table)
  {
   while (po_table != nullptr)
     {
      PARTIAL_ORDER *next = po_table->nxt;
      FreeSuccessors(theEnv, po_table);
      rtn_struct(theEnv, partialOrder, po_table);
      po_table = next;
     }
  }

/* Places the classes in order; those left in the table lie on or behind a
   cycle. The scan goes round the table from the last placement on and
   stops after a full circuit that placed nothing. */
static void PlaceClasses(void *theEnv, PARTIAL_ORDER **po_table, ClassLinkList *placed)
  {
   PARTIAL_ORDER *current = *po_table;
   PARTIAL_ORDER *previous = nullptr;
   PARTIAL_ORDER *mark = nullptr;

   while (current != nullptr)
     {
      if (current->pre == 0)
        {
         for (SUCCESSOR *stmp = current->suc; stmp != nullptr; stmp = stmp->nxt)
           {
            VORTE_ASSERT(stmp->po->pre > 0);
            stmp->po->pre--;
           }
         FreeSuccessors(theEnv, current);
         PARTIAL_ORDER *next = current->nxt;
         if (previous == nullptr) *po_table = next;
         else previous->nxt = next;
         placed->Append(theEnv, current->cls);
         rtn_struct(theEnv, partialOrder, current);
         mark = previous;
         current = next;
        }
      else
        {
         previous = current;
         current = current->nxt;
        }

      if (current == mark) return;
      if (current == nullptr)
        {
         current = *po_table;
         previous = nullptr;
         mark = mark->nxt;
         if (current == mark) return;
        }
     }
  }

/* Prints one loop: each remaining class keeps the first class in table
   order that must precede it; following those predecessors from the first
   class must reach a class twice, which lies on a loop. */
static void PrintPartialOrderLoop(void *theEnv, PARTIAL_ORDER *po_table)
  {
   std::map<PARTIAL_ORDER *, PARTIAL_ORDER *> predecessor;
   for (PARTIAL_ORDER *node = po_table; node != nullptr; node = node->nxt)
     {
      for (SUCCESSOR *stmp = node->suc; stmp != nullptr; stmp = stmp->nxt)
        { predecessor.emplace(stmp->po, node); }
      FreeSuccessors(theEnv, node);
     }

   std::map<PARTIAL_ORDER *, bool> marked;
   PARTIAL_ORDER *node = po_table;
   while (! marked[node])
     {
      marked[node] = true;
      node = predecessor[node];
     }

   EnvPrintRouter(theEnv, WERROR, "Precedence loop in superclasses:");
   PARTIAL_ORDER *first = node;
   do
     {
      EnvPrintRouter(theEnv, WERROR, " ");
      PrintClassName(theEnv, WERROR, node->cls, FALSE);
      node = predecessor[node];
     }
   while (node != first);
   EnvPrintRouter(theEnv, WERROR, " ");
   PrintClassName(theEnv, WERROR, first->cls, TRUE);
  }

/* The constraints of the sort: a redefined class precedes its new
   superclasses; every class of the table precedes its direct superclasses,
   which precede one another in is-a order; so do the new superclasses. */
static void RecordPrecedenceConstraints(void *theEnv, PartialOrderTable &table, DEFCLASS *cls,
                                        PACKED_CLASS_LINKS *supers)
  {
   /* A class being redefined precedes all its new superclasses, so that
      an is-a list naming one of its own subclasses shows up as a loop. Its
      node heads the table and stands for the class from now on, even
      where the class is reachable from its new superclasses too. */
   if (cls != nullptr)
     {
      PARTIAL_ORDER *node = NewPartialOrder(theEnv, cls);
      node->nxt = table.top;
      table.top = node;
      table.nodes[cls] = node;
      RecordPartialOrders(theEnv, table, cls, supers, 0);
     }

   for (PARTIAL_ORDER *node = table.top; node != nullptr; node = node->nxt)
     {
      if (node->cls == cls) continue;
      PACKED_CLASS_LINKS *directSupers = &node->cls->directSuperclasses;
      RecordPartialOrders(theEnv, table, node->cls, directSupers, 0);
      for (unsigned i = 0; i < directSupers->classCount; i++)
        { RecordPartialOrders(theEnv, table, directSupers->classArray[i], directSupers, i + 1); }
     }
   for (unsigned i = 0; i < supers->classCount; i++)
     { RecordPartialOrders(theEnv, table, supers->classArray[i], supers, i + 1); }
  }

/* Packs the placed classes with position 0 left empty for the new class:
   a redefined class was placed there already, a new one gets its place
   now. None when the list grows too long. */
static PACKED_CLASS_LINKS *PackPrecedenceList(void *theEnv, DEFCLASS *cls, const ClassLinkList &placed)
  {
   CLASS_LINK *result = placed.top;
   VORTE_ASSERT((cls == nullptr) || (result->cls == cls));
   if (! ClassListFits(theEnv, placed.count + ((cls == nullptr) ? 1 : 0), "A precedence list"))
     {
      DeleteClassLinks(theEnv, placed.top);
      return nullptr;
     }
   if (cls == nullptr)
     {
      result = get_struct(theEnv, classLink);
      result->nxt = placed.top;
     }
   result->cls = nullptr;

   PACKED_CLASS_LINKS *plinks = get_struct(theEnv, packedClassLinks);
   PackClassLinks(theEnv, plinks, result);
   return plinks;
  }

PACKED_CLASS_LINKS *FindPrecedenceList(void *theEnv, DEFCLASS *cls, PACKED_CLASS_LINKS *supers)
  {
   PartialOrderTable table;
   InitializePartialOrderTable(theEnv, &table, supers);
   RecordPrecedenceConstraints(theEnv, table, cls, supers);

   PARTIAL_ORDER *po_table = table.top;
   ClassLinkList placed;
   PlaceClasses(theEnv, &po_table, &placed);

   if (po_table != nullptr)
     {
      PrintErrorID(theEnv, "INHERPSR", 5, FALSE);
      PrintClassLinks(theEnv, WERROR, "Partial precedence list formed:", placed.top);
      PrintPartialOrderLoop(theEnv, po_table);
      FreePartialOrderTable(theEnv, po_table);
      DeleteClassLinks(theEnv, placed.top);
      return nullptr;
     }
   return PackPrecedenceList(theEnv, cls, placed);
  }
