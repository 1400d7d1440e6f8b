#ifndef VORTE_BLOAD_H
#define VORTE_BLOAD_H

/*
 * The binary loader: the guard that forbids defining or deleting constructs
 * while a binary image is in effect, and the decoding of the fixed-width,
 * least-significant-byte-first numbers of binary files from the bytes
 * read.
 */

#include <cstdint>

#include "envrnmnt.h"

/* TRUE while a binary image is loaded. */
intBool Bloaded(void *theEnv);
/* The error construct parsers print instead of defining while an image is
   loaded. */
void CannotLoadWithBloadMessage(void *theEnv, const char *constructName);

/* The number whose bytes start at bytes. */
std::int32_t BloadInteger32(const void *bytes);
std::uint32_t BloadUnsigned32(const void *bytes);
std::uint16_t BloadUnsigned16(const void *bytes);
double BloadDouble(const void *bytes);

#endif
