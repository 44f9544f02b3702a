// The table-type dispatcher.
#include "kadrel/database/KDDatabaseTables.h"

#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDDatabase.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTerrainColorTable.h"
#include "kadrel/database/KDTerrainEffectTable.h"
#include "kadrel/database/KDTerrainTables.h"

namespace {
/// Tables whose readers live above this component, installed through hooks.
KDUnitSetTableHooks sUnitSetHooks, sAreaEffectHooks, sHotKeyHooks, sMousePointerHooks;

// The hooks' address is a template argument, so an instance is an ordinary function that fits the
// mLoad pointer of a table row. The hooks are looked up when it is called, so they can be
// installed long after kTables is set up.
template <KDUnitSetTableHooks* inHooks>
ESResult LoadThrough(FSBasicFile& inFile) {
  // With no hook installed the file is not touched and the caller gets the same result as for an
  // unknown table type.
  return inHooks->mLoad != nullptr ? inHooks->mLoad(inFile) : keseUnsupported;
}
// The release counterpart, giving a plain function for the mRelease pointer in the same way.
template <KDUnitSetTableHooks* inHooks>
void ReleaseThrough() {
  // A missing hook is passed over, because KDReleaseDatabaseTables calls the release of every row,
  // including tables whose hooks were not set.
  if (inHooks->mRelease != nullptr) inHooks->mRelease();
}

// One row joins a table type to its reader and its release. The rows serve two purposes: loading
// searches them by type, and releasing walks them from top to bottom, so their order matters only
// for release.
struct TableEntry {
  uint32_t mType;
  ESResult (*mLoad)(FSBasicFile&);
  void (*mRelease)();
};

// In release order: tables that hold media of another table (animals hold
// graphic objects, effects point at them) go before that table.
const TableEntry kTables[] = {
    {kkdttAnimals, KDAnimal::Load, KDAnimal::Release},
    {kkdttTerrainEffects, KDLoadTerrainEffectTable, KDReleaseTerrainEffectTable},
    {kkdttGfxEffects, KDLoadDBGfxEffects, KDReleaseDBGfxEffects},
    {kkdttGraphics, KDLoadDBGraphics, KDReleaseDBGraphics},
    {kkdttMusicObjects, KDLoadDBMusicObjects, KDReleaseDBMusicObjects},
    {kkdttUnits, [](FSBasicFile& inFile) { return gDatabase.LoadDBUnits(inFile); }, [] { gDatabase.Release(); }},
    {kkdttSounds, KDLoadDBSounds, KDReleaseDBSounds},
    {kkdttButtons, KDLoadDBButtons, KDReleaseDBButtons},
    {kkdttFamily, KDFamilyTable::Load, KDFamilyTable::Release},
    {kkdttColorTable, KDColorTable::Load, KDColorTable::Release},
    {kkdttAIUnitTargeting, KDAIUnitTargetingTable::Load, KDAIUnitTargetingTable::Release},
    {kkdttTerrain, KDTerrainTable::Load, KDTerrainTable::Release},
    {kkdttTerrainColor, KDTerrainColorTable::Load, KDTerrainColorTable::Release},
    {kkdttTerrainType, KDTerrainTypeTable::Load, KDTerrainTypeTable::Release},
    {kkdttWorld, KDWorldTable::Load, KDWorldTable::Release},
    {kkdttRandomMap, KDRandomMapTable::Load, KDRandomMapTable::Release},
    {kkdttWeaponToHit, KDWeaponToHit::Load, KDWeaponToHit::Release},
    {kkdttUnitSet, LoadThrough<&sUnitSetHooks>, ReleaseThrough<&sUnitSetHooks>},
    {kkdttAreaEffect, LoadThrough<&sAreaEffectHooks>, ReleaseThrough<&sAreaEffectHooks>},
    {kkdttUpgrade, KDUCUpgradeTable::Load, KDUCUpgradeTable::Release},
    {kkdttComputerPlayerBehavior, KDComputerPlayerBehaviorTable::Load, KDComputerPlayerBehaviorTable::Release},
    {kkdttUnitBehavior, KDUnitBehavior::Load, KDUnitBehavior::Release},
    {kkdttStartingResources, KDStartingResources::Load, KDStartingResources::Release},
    {kkdttGameVariant, KDGameVariant::Load, KDGameVariant::Release},
    {kkdttCliffTerrain, KDCliffTerrainTable::Load, KDCliffTerrainTable::Release},
    {kkdttDuvozerCiv, KDDuvozerCivilizationTable::Load, KDDuvozerCivilizationTable::Release},
    {kkdttCivSpecificUnitDefines, KDCivSpecificUnitDefine::Load, KDCivSpecificUnitDefine::Release},
    {kkdttCivSpecificAI, KDCivSpecificAITable::Load, KDCivSpecificAITable::Release},
    {kkdttHotKeys, LoadThrough<&sHotKeyHooks>, ReleaseThrough<&sHotKeyHooks>},
    {kkdttMousePointers, LoadThrough<&sMousePointerHooks>, ReleaseThrough<&sMousePointerHooks>},
};
}  // namespace

ESResult KDLoadDatabaseTable(uint32_t inTableType, FSBasicFile& inFile) {
  for (const TableEntry& theEntry : kTables) {
    if (theEntry.mType != inTableType) continue;
    // Held in a variable because graphics need one more step after the load before the result can
    // be returned.
    const ESResult theResult = theEntry.mLoad(inFile);
    // Has to follow the load, and runs whatever the load returned; the caller still gets the
    // load's own result.
    if (inTableType == kkdttGraphics) KDBuildGraphicObjectGroups();
    return theResult;
  }
  return keseUnsupported;
}

// Searches the layouts and not kTables, so a type with a layout gets its name even where no reader
// row exists. A number without a layout gives the fixed text "Unknown" and not null.
const char* KDGetDatabaseTableName(uint32_t inTableType) {
  for (const KDTableLayout* theLayout : KDGetTableLayouts()) {
    if (theLayout->mTableType == inTableType) return theLayout->mTypeName;
  }
  return "Unknown";
}

// Assigns the whole set over the earlier one, so a later call replaces both functions. Hooks with
// null pointers turn the table back to unsupported.
void KDSetUnitSetTableHooks(const KDUnitSetTableHooks& inHooks) { sUnitSetHooks = inHooks; }

void KDSetAreaEffectTableHooks(const KDUnitSetTableHooks& inHooks) { sAreaEffectHooks = inHooks; }
void KDSetHotKeyTableHooks(const KDUnitSetTableHooks& inHooks) { sHotKeyHooks = inHooks; }
void KDSetMousePointerTableHooks(const KDUnitSetTableHooks& inHooks) { sMousePointerHooks = inHooks; }

// Must run while the hooks are still installed, or hooked tables are passed over. It does not
// check what was loaded, so a release function has to cope with a table that was not.
void KDReleaseDatabaseTables() {
  for (const TableEntry& theEntry : kTables) theEntry.mRelease();
}
