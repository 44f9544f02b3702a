// The start-up nodes that read database tables: queueing one with its file
// found on the data search path, and reading it when the node runs.
#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDCivilizationManager.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"

namespace {
constexpr uint32_t kTechTreeTable = 6, kEventTable = 8;
constexpr uint32_t kCategoryTable = 17, kPremadeTable = 32, kPowerTable = 34;
constexpr const char* kEffectsFile = "db\\dbeffects.dat";

/// Reads a whole file into memory, so that its reader works on a stream
/// that knows its length.
ESResult LoadWholeFile(FSFileSpec& inFile, FSMemoryFile& outBytes) {
  const ESResult theResult = outBytes.Load(inFile);
  if (theResult == keseOK) outBytes.Rewind();
  return theResult;
}

bool IsGameTable(uint32_t inID) {
  return inID == kTechTreeTable || inID == kEventTable || inID == kCategoryTable || inID == kPremadeTable ||
         inID == kPowerTable;
}

/// The game's own tables: the technology tree, the civilization attributes,
/// premade civilizations and powers, and the events with the extra effects
/// file found on the data search path (without it nothing is read).
ESResult LoadGameTable(uint32_t inID, FSFileSpec& inFile) {
  FSMemoryFile theBytes(1000, true, 1);
  ESResult theResult = LoadWholeFile(inFile, theBytes);
  if (theResult != keseOK) return theResult;
  if (inID == kTechTreeTable) return gTechTree.LoadFromDatabase(theBytes);
  if (inID == kCategoryTable) return gCivilizationManager.LoadCategories(theBytes);
  if (inID == kPremadeTable) return gCivilizationManager.LoadPremadeCivilizations(theBytes);
  if (inID == kPowerTable) return gCivPowersManager.LoadPowers(theBytes);
  FSFileSpec theEffectsFile;
  theResult = gDataPath != nullptr ? gDataPath->FindFile(kEffectsFile, theEffectsFile) : keseNotInitialized;
  if (theResult != keseOK) return theResult;
  FSMemoryFile theEffects(1000, true, 1);
  theResult = LoadWholeFile(theEffectsFile, theEffects);
  if (theResult != keseOK) return theResult;
  return KDLoadEventTables(theBytes, theEffects);
}

bool IsTableReaderID(uint32_t inID) {
  return (inID >= 1 && inID <= 6) || (inID >= 9 && inID <= 12) || (inID >= 14 && inID <= 18) ||
         (inID >= 20 && inID <= 23) || (inID >= 25 && inID <= 35) || (inID >= 38 && inID <= 41) || inID == 51 ||
         inID == 52;
}
}  // namespace

void KDQueueDatabaseTable(const std::string& inFileName, uint32_t inTableID, std::vector<uint32_t>& ioDependencies,
                          KDStartupNodeFunction inFunction) {
  FSFileSpec* theDBFile = nullptr;
  ESResult theResult = keseNotInitialized;
  if (gDataPath != nullptr) theResult = gDataPath->FindFile(inFileName, theDBFile);
  ESVerify(theResult == keseOK);
  ESVerify(theDBFile != NULL);
  gStartupManager.QueueNode(new KDDatabaseTableNode(inTableID, ioDependencies, inFunction, theDBFile));
  ioDependencies.clear();
}

bool KDExecuteDatabaseTableNode(KDStartupNode* inNode) {
  if (inNode == nullptr) return false;
  const uint32_t theID = inNode->GetID();
  if (theID == 13 || (theID != kEventTable && !IsTableReaderID(theID))) {
    // The terrain colour palette has its own node; ids outside the tables
    // have no table.
    ESDebugOut("Start-up node %u (%s): no table reader for it in this build\n", theID, KDGetStartupNodeName(theID));
    return false;
  }
  KDDatabaseTableNode* theTableNode = dynamic_cast<KDDatabaseTableNode*>(inNode);
  FSFileSpec theEmpty;
  FSFileSpec& theFile =
      theTableNode != nullptr && theTableNode->GetTableFile() != nullptr ? *theTableNode->GetTableFile() : theEmpty;
  // The whole table is read into memory first, so that the reader works on
  // a stream that knows its length; a file that cannot be read leaves the
  // table as it was.
  ESResult theResult = keseOK;
  if (IsGameTable(theID)) {
    theResult = LoadGameTable(theID, theFile);
  } else {
    FSMemoryFile theBytes(1000, true, 1);
    theResult = LoadWholeFile(theFile, theBytes);
    if (theResult == keseOK) theResult = KDLoadDatabaseTable(theID, theBytes);
  }
  if (theResult != keseOK) {
    ESDebugOut("Start-up node %u (%s): %s\n", theID, KDGetStartupNodeName(theID),
               theResult == keseUnsupported ? "no table reader for it in this build" : ESResultName(theResult));
  }
  return theResult == keseOK;
}
