#include "bsave.h"

#include <cstring>

namespace
  {
   /* The low count bytes of the value, least significant first. */
   void WriteLittleEndian(FILE *fp, std::uint64_t value, unsigned count)
     {
      unsigned char bytes[8];
      for (unsigned i = 0; i < count; i++) bytes[i] = (unsigned char) (value >> (8 * i));
      std::fwrite(bytes, 1, count, fp);
     }
  }

void BsaveInteger32(FILE *fp, std::int32_t value)
  {
   WriteLittleEndian(fp, (std::uint32_t) value, 4);
  }

void BsaveUnsigned32(FILE *fp, std::uint32_t value)
  {
   WriteLittleEndian(fp, value, 4);
  }

void BsaveUnsigned16(FILE *fp, std::uint16_t value)
  {
   WriteLittleEndian(fp, value, 2);
  }

void BsaveDouble(FILE *fp, double value)
  {
   std::uint64_t bits;
   std::memcpy(&bits, &value, sizeof(bits));
   WriteLittleEndian(fp, bits, 8);
  }
