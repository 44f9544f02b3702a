// The unit-class table and its loader: one class per usable object record,
// linked and given its flag, ability and movement-domain bits.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kadrel/units/KDUnitClassTypes.h"

class KDRecord;

/// Entries 0..2048 by class id; each holds one reference, or is null.
extern std::array<KDUnitClass*, kkdUnitClassCount> gUnitClasses;
/// Registered class ids, sorted by display name at the end of loading.
extern std::vector<int32_t> gUnitClassIdsByName;

/// The class of id inClassID, or null (no class, or an id out of range).
KDUnitClass* KDGetUnitClass(int64_t inClassID);

/// Makes the class that kind code inKind selects, from the object record
/// (reference count 1); null for a kind outside 0..31.
KDUnitClass* KDMakeUnitClass(int32_t inKind, const KDRecord& inRecord);

/// Takes a reference on the class and enters it at its id. A class whose id
/// is outside 0..2048, or whose id already has a class, is refused (false)
/// with a diagnostic line; null does nothing.
bool KDRegisterUnitClass(KDUnitClass* inClass);
/// Drops the class at inClassID with its packed and attached links.
void KDReleaseUnitClass(int32_t inClassID);
void KDReleaseAllUnitClasses();
/// Display name of class a sorts before that of class b.
bool KDCompareUnitClassNames(int32_t inClassA, int32_t inClassB);

/// Start-up node 42: reads "db\dbobjects.dat" through the unit data path
/// into the game database, then builds the classes (below). Always true.
bool KDLoadUnitClasses();
/// Builds the class table from the object records the game database holds:
/// the first pass makes and registers the classes, the second links them
/// and derives their bits; then the scripts are finished, the records
/// released and the name list sorted.
void KDBuildUnitClassesFromDatabase();
