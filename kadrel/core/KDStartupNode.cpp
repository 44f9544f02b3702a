// Start-up nodes.
#include "kadrel/core/KDStartupNode.h"

#include "engine/fs/FSFile.h"
#include "kadrel/core/KDStartupManager.h"

// Runs numbered pieces of start-up work, each at most once between resets, and frees the files
// that table nodes own. Execute marks its node, finds each dependency by id through the manager,
// runs it recursively, and only then calls the node's own function.
void KDStartupNode::Reset() {
  mDependencies.clear();
  mFunction = nullptr;
  mID = 0;
  mExecuted = false;
}

bool KDStartupNode::Execute() {
  if (mExecuted) return false;
  // Set before the dependencies run, not after. If nodes 3 and 5 name each other, running 3 starts
  // 5, whose call back into 3 returns false at once, so the recursion ends.
  mExecuted = true;
  if (mManager != nullptr) {
    for (uint32_t theID : mDependencies) {
      KDStartupNode* theNode = mManager->FindNodeWithoutLock(theID);
      // The enabled state is asked again for each dependency. Switching it off midway skips the
      // remaining ones, but this node's own function is still called.
      if (theNode != nullptr && mManager->GetEnabled()) theNode->Execute();
    }
  }
  return mFunction != nullptr ? mFunction(this) : true;
}

KDDatabaseTableNode::KDDatabaseTableNode(uint32_t inID, std::vector<uint32_t> inDependencies,
                                         KDStartupNodeFunction inFunction, FSFileSpec* inTableFile)
    : KDStartupNode(inID, std::move(inDependencies), inFunction), mTableFile(inTableFile) {}

KDDatabaseTableNode::~KDDatabaseTableNode() { ReleaseFiles(); }

void KDDatabaseTableNode::Reset() {
  ReleaseFiles();
  KDStartupNode::Reset();
}

void KDDatabaseTableNode::AddExtraFile(FSFileSpec* inFile) {
  if (mExtraFiles == nullptr) mExtraFiles = new std::vector<FSFileSpec*>();
  mExtraFiles->push_back(inFile);
}

// Nulls both pointers after deleting, so that Reset followed by the destructor deletes nothing
// twice.
void KDDatabaseTableNode::ReleaseFiles() {
  delete mTableFile;
  mTableFile = nullptr;
  if (mExtraFiles != nullptr) {
    for (FSFileSpec* theFile : *mExtraFiles) delete theFile;
    delete mExtraFiles;
    mExtraFiles = nullptr;
  }
}

const char* KDGetStartupNodeName(uint32_t inID) {
  static const char* const kNames[] = {
      nullptr, "DBMusicObjects", "DBUnits", "DBGraphics", "DBSounds", "DBButtons", "DBTechTree", "DBEffects",
      "DBEvents", "DBFamily", "DBColorTable", "DBAIUnitTargetingTable", "DBTerrain", "DBTerrainColor",
      "DBTerrainType ", "DBWorld", "DBRandomMap", "DBCivilization", "DBGfxEffects", nullptr, "DBWeaponToHit",
      "DBCalamity", "DBUnitSet", "DBAreaEffect", "DBFonts", "DBUpgrade", "DBComputerPlayerBehaviorTable",
      "DBAmbientSounds", "DBAnimals", "DBUnitBehavior", "DBStartingResources", "DBGameVariant", "DBPremadeCivs",
      "DBCliffTerrain", "DBCivPowers", "DBTerrainEffects", "DBActionTable", "DBSpecialUnitTable",
      "DBNewGfxEffectTable", "DBDuvozerCivTable", "DBCivSpecificUnitDefinesTableName", "DBUIHotKey",
      "LoadUnitClasses", "InitEffects", nullptr, "InitMemoryPools", "InitKDPCivilizationSpecialization",
      "AllocatePhysicalModels", "InitSounds", nullptr, "KDTechTreeCreateEffectPreLoadTable", "MousePointers",
      "Civ Specific AI"};
  // The position in kNames is the node id, so a new name must keep its place. The gaps at 0, 19,
  // 44 and 49 give "Unknown", as do ids from 53 up.
  if (inID < sizeof(kNames) / sizeof(kNames[0]) && kNames[inID] != nullptr) return kNames[inID];
  return "Unknown";
}
