#ifndef VORTE_TEST_IMAGE_LAYOUT_H
#define VORTE_TEST_IMAGE_LAYOUT_H

/*
 * Where the parts of a binary image lie, for tests that read or damage one
 * record of an image on purpose: the header, the function table, the
 * atoms, the expression count, the storage sections, the expressions, the
 * constraint records and the data sections, as the image writes them
 * (little-endian longs, sections led by their byte count).
 */

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct ImageLayout
  {
   /* The offset of each section's first byte after its byte count. */
   std::map<std::string, std::size_t> storage;
   std::map<std::string, std::size_t> data;
   std::size_t expressions = 0;
   std::size_t expressionCount = 0;
   /* The first bit map's length byte. */
   std::size_t bitMaps = 0;
   bool valid = false;

   static std::int32_t Long(const std::string &image, std::size_t at)
     {
      std::uint32_t value = 0;
      for (int i = 3; i >= 0; i--) value = (value << 8) | (unsigned char) image[at + (std::size_t) i];
      return (std::int32_t) value;
     }

   static void SetLong(std::string &image, std::size_t at, std::int32_t value)
     {
      for (int i = 0; i < 4; i++) image[at + (std::size_t) i] = (char) ((std::uint32_t) value >> (8 * i));
     }

   static void SetShort(std::string &image, std::size_t at, unsigned value)
     {
      image[at] = (char) (value & 0xFF);
      image[at + 1] = (char) ((value >> 8) & 0xFF);
     }

   explicit ImageLayout(const std::string &image)
     {
      std::size_t at = 16;
      auto skipCounted = [&](std::size_t recordSize, bool sized)
        {
         std::int32_t count = Long(image, at);
         at += 4;
         if (sized)
           {
            at += 4 + (std::size_t) Long(image, at);
            return;
           }
         at += recordSize * (std::size_t) count;
        };
      skipCounted(0, true);
      skipCounted(0, true);
      skipCounted(8, false);
      skipCounted(4, false);
      bitMaps = at + 8;
      skipCounted(0, true);
      expressionCount = (std::size_t) Long(image, at);
      at += 4;
      if (! Sections(image, at, storage)) return;
      expressions = at;
      at += 16 * expressionCount;
      skipCounted(28, false);
      valid = Sections(image, at, data);
     }

   /* The first content byte of bit map index (from 0) of the atoms. */
   std::size_t BitMap(const std::string &image, std::int32_t index) const
     {
      std::size_t at = bitMaps;
      for (std::int32_t i = 0; i < index; i++) at += 1 + (unsigned char) image[at];
      return at + 1;
     }

   /* The first content byte of the bit map of the first expression whose
      type is one of types and whose bit map holds contents (any, when
      empty), or npos. */
   std::size_t PackedRecordOf(const std::string &image, const std::vector<unsigned> &types,
                              const std::string &contents = "") const
     {
      for (std::size_t i = 0; i < expressionCount; i++)
        {
         std::size_t record = expressions + 16 * i;
         if (std::find(types.begin(), types.end(), ExpressionType(image, i)) == types.end()) continue;
         std::size_t at = BitMap(image, Long(image, record + 4));
         if (contents.empty() || (image.compare(at, contents.size(), contents) == 0)) return at;
        }
      return std::string::npos;
     }

   /* The type code of expression record index (from 0). */
   unsigned ExpressionType(const std::string &image, std::size_t index) const
     {
      std::size_t at = expressions + 16 * index;
      return (unsigned char) image[at] | ((unsigned) (unsigned char) image[at + 1] << 8);
     }

   /* The record of the first expression of that type, or npos. */
   std::size_t ExpressionOfType(const std::string &image, unsigned type) const
     {
      for (std::size_t i = 0; i < expressionCount; i++)
        { if (ExpressionType(image, i) == type) return expressions + 16 * i; }
      return std::string::npos;
     }

   /* The index of the first expression of that type, or -1. */
   std::int32_t IndexOfType(const std::string &image, unsigned type) const
     {
      std::size_t at = ExpressionOfType(image, type);
      return (at == std::string::npos) ? -1 : (std::int32_t) ((at - expressions) / 16);
     }

   /* The record of deftemplate index (from 0, in image order) in the
      deftemplate data section. */
   std::size_t TemplateRecord(const std::string &image, std::size_t index) const
     { return data.at("deftemplate") + 12 * (std::size_t) Long(image, storage.at("deftemplate") + 8) + 24 * index; }

   /* The record of template slot index (from 0, templates in image
      order), which follows the last template's. */
   std::size_t TemplateSlotRecord(const std::string &image, std::size_t index) const
     { return TemplateRecord(image, (std::size_t) Long(image, storage.at("deftemplate"))) + 20 * index; }

   /* The record of rule disjunct index (from 0) in the defrule data
      section. */
   std::size_t RuleRecord(const std::string &image, std::size_t index) const
     { return data.at("defrule") + 12 * (std::size_t) Long(image, storage.at("defrule")) + 44 * index; }

   /* The record of join index (from 0) in the defrule data section. */
   std::size_t JoinRecord(const std::string &image, std::size_t index) const
     { return RuleRecord(image, (std::size_t) Long(image, storage.at("defrule") + 4)) + 36 * index; }

   /* The record of construct index (from 0) of a kind whose constructs
      hold one expression (deffacts, definstances), after the module
      records, whose count the kind's storage section gives first or
      second. */
   std::size_t ExpressionConstructRecord(const std::string &image, const std::string &kind, bool modulesFirst,
                                         std::size_t index) const
     { return data.at(kind) + 12 * (std::size_t) Long(image, storage.at(kind) + (modulesFirst ? 0 : 4)) + 16 * index; }

   /* The number of class slots, and the record of slot index (from 0) in
      the defclass data section, after the module, class, link and slot
      name records. */
   std::size_t ClassSlotCount(const std::string &image) const
     { return (std::size_t) Long(image, storage.at("defclass") + 16); }

   std::size_t ClassSlotRecord(const std::string &image, std::size_t index) const
     {
      auto count = [&](int i) { return (std::size_t) Long(image, storage.at("defclass") + 4 * (std::size_t) i); };
      return data.at("defclass") + 12 * count(0) + 80 * count(1) + 4 * count(2) + 16 * count(3) + 24 * index;
     }

   /* The number of fact pattern network nodes, and the record of node
      index (from 0) in the facts data section. */
   std::size_t FactPatternCount(const std::string &image) const
     { return (std::size_t) Long(image, storage.at("facts")); }

   std::size_t FactPatternRecord(std::size_t index) const
     { return data.at("facts") + 40 * index; }

   private:
      /* Name fields and sections up to the footer, whose name starts with
         the prefix bytes 1 2 3 4. */
      static bool Sections(const std::string &image, std::size_t &at, std::map<std::string, std::size_t> &found)
        {
         while (at + 20 <= image.size())
           {
            std::string name(image.c_str() + at, strnlen(image.c_str() + at, 20));
            at += 20;
            if ((name.size() > 0) && (name[0] == '\1')) return true;
            if (at + 4 > image.size()) return false;
            std::int32_t size = Long(image, at);
            found[name] = at + 4;
            at += 4 + (std::size_t) size;
           }
         return false;
        }
  };

#endif
