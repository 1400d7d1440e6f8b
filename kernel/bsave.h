#ifndef VORTE_BSAVE_H
#define VORTE_BSAVE_H

/*
 * Writing binary files field by field: every number goes out in a fixed
 * width, least significant byte first, whatever the machine's own order,
 * and records are never written as the bytes of a struct.
 */

#include <cstdint>
#include <cstdio>

void BsaveInteger32(FILE *fp, std::int32_t value);
void BsaveUnsigned32(FILE *fp, std::uint32_t value);
void BsaveUnsigned16(FILE *fp, std::uint16_t value);
/* The 8 bytes of the IEEE double. */
void BsaveDouble(FILE *fp, double value);

#endif
