// The table-type dispatcher that the start-up nodes call: loads one table
// from its file by table type, and releases every table at shutdown.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

class FSBasicFile;

/// Loads the table of type inTableType (see KDTableType) from inFile.
/// keseUnsupported for a type this component does not read.
ESResult KDLoadDatabaseTable(uint32_t inTableType, FSBasicFile& inFile);
/// The diagnostic name of a table type ("DBWorld"), "Unknown" for others.
const char* KDGetDatabaseTableName(uint32_t inTableType);
/// Empties every table (shutdown).
void KDReleaseDatabaseTables();

/// The unit-set table (type 22) belongs to the unit-set manager, which is
/// built above the database: it installs its load and release here.
struct KDUnitSetTableHooks {
  ESResult (*mLoad)(FSBasicFile& inFile) = nullptr;
  void (*mRelease)() = nullptr;
};
void KDSetUnitSetTableHooks(const KDUnitSetTableHooks& inHooks);
/// The area-effect table (23) is read by the zones' template manager, which
/// installs its reader the same way.
void KDSetAreaEffectTableHooks(const KDUnitSetTableHooks& inHooks);
/// The default hot keys (41) and the mouse pointers (51) belong to the
/// interface, which installs their readers the same way.
void KDSetHotKeyTableHooks(const KDUnitSetTableHooks& inHooks);
void KDSetMousePointerTableHooks(const KDUnitSetTableHooks& inHooks);
