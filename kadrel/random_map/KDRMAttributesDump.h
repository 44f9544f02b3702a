// The random-map record written out field by field: every field in the
// record's order, little-endian, grids as width, height and cells, lists as
// their count and their elements field by field. Pointers and padding are
// left out, so two runs that made the same map from the same script folder
// write the same bytes, whatever their compiler laid the record out as.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/random_map/KDRMAttributes.h"

/// Appends the record's dump to ioBytes.
void KDRMDumpAttributes(const KDRMAttributes& inAttributes, std::vector<uint8_t>& ioBytes);
/// A 32-bit checksum of the record's dump.
uint32_t KDRMAttributesChecksum(const KDRMAttributes& inAttributes);
