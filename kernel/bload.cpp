#include "bload.h"

#include <cstring>

#include "prntutil.h"
#include "router.h"

/* This build has no binary image loader, so no image is ever in effect. */
intBool Bloaded(void *)
  {
   return FALSE;
  }

void CannotLoadWithBloadMessage(void *theEnv, const char *constructName)
  {
   PrintErrorIDFormatted(theEnv, "BLOAD", 1, TRUE,
                         "Cannot load %s construct with binary load in effect.\n", constructName);
  }

namespace
  {
   std::uint64_t ReadLittleEndian(const void *bytes, unsigned count)
     {
      const unsigned char *p = (const unsigned char *) bytes;
      std::uint64_t value = 0;
      for (unsigned i = count; i > 0; i--) value = (value << 8) | p[i - 1];
      return value;
     }
  }

std::int32_t BloadInteger32(const void *bytes)
  {
   return (std::int32_t) (std::uint32_t) ReadLittleEndian(bytes, 4);
  }

std::uint32_t BloadUnsigned32(const void *bytes)
  {
   return (std::uint32_t) ReadLittleEndian(bytes, 4);
  }

std::uint16_t BloadUnsigned16(const void *bytes)
  {
   return (std::uint16_t) ReadLittleEndian(bytes, 2);
  }

double BloadDouble(const void *bytes)
  {
   std::uint64_t bits = ReadLittleEndian(bytes, 8);
   double value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
  }
