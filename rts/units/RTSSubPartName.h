// The name rules by which model nodes are marked as sub-parts (turrets,
// orbitals, wheels, treads) and the numbers their names carry.
#pragma once

#include "engine/u/UWideString.h"

/// Sub-part kinds in the order their prefixes are tested; a node becomes at
/// most the first kind whose prefix its name starts with (without case).
enum RTSSubPartKind : uint32_t {
  krtsspNone = 0,
  krtsspOrbital = 1,
  krtsspTurret = 2,
  krtsspWheel = 3,
  krtsspTread = 4,
};

/// True when inName starts with inPrefix, letters compared without case.
bool RTSStartsWithNoCase(const UWideString& inName, const char* inPrefix);
/// The kind a node of that name becomes.
RTSSubPartKind RTSGetSubPartKind(const UWideString& inName);
/// Reads a decimal number at the start of inText as C's "%f" does (leading
/// spaces, sign, digits, fraction, exponent); 0 when none is there.
float RTSParseDecimal(const UWideString& inText);
