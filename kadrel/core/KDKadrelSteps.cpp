// The start-up steps after the game window: sounds, managers, messages, the
// database nodes, the game services and the worker objects; and the node
// table they queue from.
#include <algorithm>

#include <cmath>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ge/GEWindow.h"
#include "engine/is/ISInitialize.h"
#include "engine/ne/NEInitialize.h"
#include "engine/se/SEConductor.h"
#include "engine/se/SEInitialize.h"
#include "engine/se/SESoundManager.h"
#include "engine/tm/TMTimer.h"
#include "engine/u/UShutdown.h"
#include "engine/um/UMFloatingPoint.h"
#include "engine/ui/UIInitialize.h"
#include "engine/ui/UIManager.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDGameSpyRooms.h"
#include "kadrel/communications/KDMessageFactory.h"
#include "kadrel/core/KDDefinitionSources.h"
#include "kadrel/core/KDDisplayServices.h"
#include "kadrel/core/KDCheatCodes.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDKadrelShutdown.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDSimulationPreferences.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/graphics/KDGraphicsQuality.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTerrainColorTable.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"
#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/physics/KDPlayerRequirements.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDLineOfSightTable.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/calamities/KDCalamityKinds.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDUnitScript.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/graphics/RTSEnvironmentManager.h"
#include "rts/sounds/RTSSoundManager.h"
#include "rts/units/RTSUnitManager.h"

namespace {

/// The function of a node whose work belongs to a part of the game this
/// build does not have: it says so and fails.
bool ExecuteNotBuiltNode(KDStartupNode* inNode) {
  // The node stays in the queue under its own id with its dependencies, so the order of the
  // start-up graph is kept. Returning false makes the node count as failed, and nothing is loaded
  // on its behalf.
  ESDebugOut("Start-up node %u (%s): not part of this build yet\n", inNode->GetID(),
             KDGetStartupNodeName(inNode->GetID()));
  return false;
}

// The node succeeds or fails with SEInitialize, because that is the single early exit in
// KDInitSounds. A missing conductor or sound manager is checked there but still gives true.
bool ExecuteSoundNode(KDStartupNode*) { return KDInitSounds(); }

bool ExecuteDataChecksumNode(KDStartupNode*) {
  // The data path of this moment: its archives' time stamps count too.
  gBinaryChecksumManager.SetDataPath(gDataPath);
  // The checksum is worked out while the data path is set, so these three calls must stay in this
  // order. The path is taken away again straight after, so the manager does not hold a pointer to
  // gDataPath beyond this node. The returned value is not used here.
  gBinaryChecksumManager.GetChecksum(true);
  gBinaryChecksumManager.SetDataPath(nullptr);
  return true;
}

/// What media loading reads of the stored preferences, asked at each load
/// so that a change in the options applies to the next media loaded.
KDMediaPreferences QueryMediaPreferences() {
  // The preferences are held by reference and copied into the result, so the caller gets a
  // snapshot that later changes in the options do not touch. Media loading is given this function
  // and not a value, which is what lets it see the new settings.
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  // The values are matched to fields by position. They are all booleans, so a new or reordered
  // field in KDMediaPreferences would compile without complaint and swap meanings; change both
  // places together.
  return KDMediaPreferences{thePreferences.mShowBlood != 0, thePreferences.mIsBloodAllowed != 0,
                            thePreferences.mHighResolutionAnimations != 0};
}

/// What the graphics thread reads of the stored preferences, asked at each
/// use so that a change in the options applies at once.
KDGraphicsSettings QueryGraphicsSettings() {
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  // This also fills its fields by position with booleans, so the order here must follow the
  // declaration of KDGraphicsSettings.
  return KDGraphicsSettings{thePreferences.mAllowScreenshots != 0, thePreferences.mTakeJPGScreenshots != 0};
}

// Builds a fresh settings value from the preferences on each call and keeps nothing between calls.
// KDCreateWorkerObjects installs it as the render settings query, so rendering never needs to be
// told that an option changed.
KDRenderSettings QueryRenderSettings() {
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  KDRenderSettings theSettings;
  // The clamp has to come before the cast. A stored -5 becomes 0 and a stored 130 becomes 100,
  // while casting -5 directly to an unsigned number would give a huge quality.
  theSettings.mGraphicsQuality = static_cast<uint32_t>(std::clamp(thePreferences.mGraphicsQuality, 0, 100));
  theSettings.mShadowQuality = gPreferences.GetShadowQuality();
  theSettings.mRenderReflections = thePreferences.mRenderReflections != 0;
  theSettings.mMovieMode = thePreferences.mMovieMode != 0;
  theSettings.mMusicEnabled = thePreferences.mMusicEnabled != 0;
  theSettings.mAmbientSounds = thePreferences.mAmbientSounds != 0;
  // The sense is turned round here: the preference says whether high-quality sounds are wanted,
  // the setting says whether ambient sound is reduced. A stored 0 therefore gives true.
  theSettings.mAmbientReduced = thePreferences.mUseHighQualitySounds == 0;
  theSettings.mBrightnessFactor = thePreferences.mBrightnessFactor1;
  theSettings.mDetailReduction = thePreferences.mModelDetail;
  // This one comes from the global cinematic mode and not from the stored preferences, so it
  // follows the running game and is not saved with the other options.
  theSettings.mOverlaysHidden = gCinematicMode != 0;
  // The preference is a whole number of hundredths: 50 gives a speed of 0.5 and 100 gives 1.0.
  theSettings.mSideScrollSpeed = thePreferences.mSideScrollSpeed * 0.01f;
  theSettings.mMovieModeClipPlaneModifier = thePreferences.mMovieModeClipPlaneModifier;
  theSettings.mZoomStyle = thePreferences.mZoomStyle;
  theSettings.mCameraView = thePreferences.mCameraView;
  theSettings.mDisplayWidth = thePreferences.mGameWindowWidth;
  return theSettings;
}

/// Node 13: the terrain colour palette is a picture on the data search
/// path, not a table file.
bool ExecuteTerrainColorNode(KDStartupNode*) {
  // The work goes in three steps, each of which can fail: find the picture on the data path, load
  // its bytes into memory, and let the table read them. Without a data path the result is
  // keseNotInitialized, so the search is not attempted on a null pointer.
  FSFileSpec theFile;
  ESResult theResult =
      gDataPath != nullptr ? gDataPath->FindFile(KDTerrainColorTable::kFileName, theFile) : keseNotInitialized;
  if (!ESVerify(theResult == keseOK)) {
    // When the picture cannot be found the table is released before the node fails, so colours
    // from an earlier load do not stay in use as if they were current.
    KDTerrainColorTable::Release();
    return false;
  }
  FSMemoryFile theBytes(1000, true, 1);
  theResult = theBytes.Load(theFile);
  if (theResult == keseOK) {
    // The table reader starts at the first byte, whatever position the load left the memory file
    // in.
    theBytes.Rewind();
    theResult = KDTerrainColorTable::Load(theBytes);
  }
  return ESVerify(theResult == keseOK);
}

/// Node 38: the table of effects by position, read whole into memory first
/// so that its reader works on a stream that knows its length.
bool ExecuteNewGfxEffectsNode(KDStartupNode* inNode) {
  // The node is handed over as its base type. It can be cast because KDQueueStartupNode sends an
  // entry with a file name through the database-table queue. A node of another kind gives null
  // here and ends as keseFileNotFound, not as a crash.
  auto* theTableNode = dynamic_cast<KDDatabaseTableNode*>(inNode);
  FSFileSpec* theFile = theTableNode != nullptr ? theTableNode->GetTableFile() : nullptr;
  FSMemoryFile theBytes(1000, true, 1);
  ESResult theResult = theFile != nullptr ? theBytes.Load(*theFile) : keseFileNotFound;
  // One result variable runs through the whole chain, so the table is read only if the load
  // worked, and the message below names the first thing that failed.
  if (theResult == keseOK) theResult = KDDNewGfxEffects::LoadTable(theBytes);
  if (theResult != keseOK) {
    ESDebugOut("Start-up node 38 (%s): %s\n", KDGetStartupNodeName(38), ESResultName(theResult));
  }
  return theResult == keseOK;
}

/// Node 27: the ambient sound table, read by the ambient sound manager.
bool ExecuteAmbientTableNode(KDStartupNode* inNode) {
  auto* theTableNode = dynamic_cast<KDDatabaseTableNode*>(inNode);
  FSFileSpec* theFile = theTableNode != nullptr ? theTableNode->GetTableFile() : nullptr;
  FSMemoryFile theBytes(1000, true, 1);
  ESResult theResult = theFile != nullptr ? theBytes.Load(*theFile) : keseFileNotFound;
  // The entries go into the global ambient sound manager. The memory file is a local and is gone
  // when the node returns, so the manager has to take what it needs during this call.
  if (theResult == keseOK) theResult = gAmbientSoundManager.ReadTable(theBytes);
  if (theResult != keseOK) {
    ESDebugOut("Start-up node 27 (%s): %s\n", KDGetStartupNodeName(27), ESResultName(theResult));
  }
  return theResult == keseOK;
}

/// Node 21: the calamity classes, kept by the calamity manager until
/// shutdown.
bool ExecuteCalamityNode(KDStartupNode* inNode) {
  auto* theTableNode = dynamic_cast<KDDatabaseTableNode*>(inNode);
  FSFileSpec* theFile = theTableNode != nullptr ? theTableNode->GetTableFile() : nullptr;
  FSMemoryFile theBytes(1000, true, 1);
  ESResult theResult = theFile != nullptr ? theBytes.Load(*theFile) : keseFileNotFound;
  if (theResult == keseOK) {
    theBytes.Rewind();
    // The calamity kinds are registered before the class records are read, so the loader runs with
    // them already in place. Keep this order when adding a kind.
    KDRegisterGameCalamityKinds();
    theResult = KDCalamityManager::Instance().LoadClasses(theBytes);
  }
  // The clean-up is registered even when loading failed, so classes read before an error are
  // deleted too. The lambda captures nothing and can therefore be passed as a plain function; it
  // reaches the manager through Instance() and ignores the clean flag.
  ESVerify(URegisterShutdown([](bool) { KDCalamityManager::Instance().DeleteClasses(); }) == keseOK);
  if (theResult != keseOK) {
    ESDebugOut("Start-up node 21 (%s): %s\n", KDGetStartupNodeName(21), ESResultName(theResult));
  }
  return theResult == keseOK;
}

/// Node 42: the unit classes read their records and behaviour scripts
/// through the data search path and their names from the string tables.
bool ExecuteUnitClassNode(KDStartupNode*) {
  // The data path and both string tables must be handed over before KDLoadUnitClasses runs,
  // because it takes no arguments and finds them through these settings. The result of the load is
  // the result of the node.
  KDSetUnitDataPath(gDataPath);
  KDUnitClass::SetStringTables(gDBResource, gResource);
  return KDLoadUnitClasses();
}

/// Node 45: the pools that exist are set up; the others come with their
/// classes. The node reports success in every case.
bool ExecuteMemoryPoolNode(KDStartupNode*) {
  SESoundManager::InitializeSoundsPool(512, 150, 10);
  KDPForceObject::ReservePools(256, 128, 16);
  RTSEffectInstanceManager::InitializePools(256, 128, 2, 512, 64, 3, 512, 64, 3);
  KDEffectInstance::InitializePool(256, 128, 2);
  gDoppelgangerManager.InitializePools();
  ESDebugOut("Start-up node 45 (InitMemoryPools): the tile unit-list and player-event "
             "pools are not part of this build yet\n");
  return true;
}

/// Node 47: the eleven movement models, with the collision threshold of the
/// world table (15), and the line-of-sight rings.
bool ExecuteMovementModelNode(KDStartupNode*) {
  KDPhysicsModel::CreateModels();
  KDLineOfSightTable::Build();
  return true;
}

// The effect index reads the technology tree (6), the events and effects
// (8) and the unit classes and sets (42).
bool ExecuteTechEffectIndexNode(KDStartupNode*) {
  KDTechTree::BuildTechEffectIndex();
  return true;
}

// Chooses the work for a table entry. The built flag is tested first, so nodes 43 and 46 get the
// failing function whatever their id. The default serves entries with a table file and no special
// reader. An entry without a file needs its own case here, or it would reach the table reader with
// no table to read.
KDStartupNodeFunction GetNodeFunction(const KDStartupNodeEntry& inEntry) {
  if (!inEntry.mReaderBuilt) return ExecuteNotBuiltNode;
  switch (inEntry.mID) {
    case 48: return ExecuteSoundNode;
    case 49: return ExecuteDataChecksumNode;
    case 45: return ExecuteMemoryPoolNode;
    case 42: return ExecuteUnitClassNode;
    case 50: return ExecuteTechEffectIndexNode;
    case 47: return ExecuteMovementModelNode;
    case 13: return ExecuteTerrainColorNode;
    case 38: return ExecuteNewGfxEffectsNode;
    case 27: return ExecuteAmbientTableNode;
    case 21: return ExecuteCalamityNode;
    default: return KDExecuteDatabaseTableNode;
  }
}

// Sets the calling thread's floating-point unit to the 53-bit precision of a double, and its
// rounding mode. Both are processor state that other code can change, so KDCreateGameServices
// calls this again after each node it runs.
void ForceFloatingPoint() {
  UMSetFloatingPointPrecision(kumPrecision53);
  UMSetFloatingPointRoundingMode(0);
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. Ids must be unique, because a lookup stops at the first match. Only rows of the
// database step are queued by walking the table; rows of the other steps are queued by id in the
// step's function, so a new row there also needs a call.
const std::vector<KDStartupNodeEntry>& KDGetStartupNodeTable() {
  // Queue order, dependencies and run-at-once flags. Node 28 (animals) reads
  // graphic objects of table 3; node 40 copies unit sets of node 22; the
  // unit-class loader (42) reads tables 3, 5, 6, 25, 28, 29 and 40 besides
  // 2 and 22: each declares what it reads, so that no result depends on
  // the order in which nodes happen to run.
  static const std::vector<KDStartupNodeEntry> kTable = {
      {51, "db\\dbmousepointer.dat", {}, kkdStepCreateMainWindow, true, true},
      {48, nullptr, {}, kkdStepStartEngine, true, true},
      {4, "db\\dbsounds.dat", {}, kkdStepStartEngine, true, true},
      {10, "db\\dbcolortable.dat", {}, kkdStepCreateManagers, false, true},
      {49, nullptr, {}, kkdStepMessagesAndChecksum, false, true},
      {30, "db\\dbStartingResources.dat", {31}, kkdStepDatabaseNodes, false, true},
      {2, "db\\dbobjects.dat", {}, kkdStepDatabaseNodes, false, true},
      {29, "db\\dbUnitBehavior.dat", {}, kkdStepDatabaseNodes, false, true},
      {3, "db\\dbgraphics.dat", {4}, kkdStepDatabaseNodes, false, true},
      {18, "db\\dbgfxeffects.dat", {}, kkdStepDatabaseNodes, false, true},
      {38, "db\\dbnewgfxeffecttable.dat", {}, kkdStepDatabaseNodes, false, true},
      {1, "db\\dbmusic.dat", {}, kkdStepDatabaseNodes, false, true},
      {9, "db\\dbfamily.dat", {}, kkdStepDatabaseNodes, false, true},
      {5, "db\\dbButtons.dat", {}, kkdStepDatabaseNodes, false, true},
      {6, "db\\dbtechtree.dat", {5}, kkdStepDatabaseNodes, false, true},
      {8, "db\\dbevents.dat", {}, kkdStepDatabaseNodes, false, true},
      {28, "db\\dbAnimals.dat", {3}, kkdStepDatabaseNodes, false, true},
      {41, "DB\\dbuihotkey.dat", {}, kkdStepDatabaseNodes, false, true},
      {11, "db\\dbaiunittargeting.dat", {}, kkdStepDatabaseNodes, false, true},
      {12, "db\\dbterrain.dat", {}, kkdStepDatabaseNodes, false, true},
      {13, nullptr, {}, kkdStepDatabaseNodes, false, true},
      {14, "db\\dbterrainType.dat", {}, kkdStepDatabaseNodes, false, true},
      {33, "db\\dbcliffterrain.dat", {}, kkdStepDatabaseNodes, false, true},
      {34, "db\\dbcivpowers.dat", {}, kkdStepDatabaseNodes, false,true},
      {17, "db\\dbcivilization.dat", {}, kkdStepDatabaseNodes, false,true},
      {16, "db\\dbrandommap.dat", {}, kkdStepDatabaseNodes, false, true},
      {15, "db\\dbworld.dat", {}, kkdStepDatabaseNodes, false, true},
      {20, "db\\dbweapontohit.dat", {}, kkdStepDatabaseNodes, false, true},
      {21, "db\\dbcalamity.dat", {}, kkdStepDatabaseNodes, false, true},
      {22, "db\\dbunitset.dat", {}, kkdStepDatabaseNodes, false, true},
      {23, "db\\dbareaeffect.dat", {}, kkdStepDatabaseNodes, false, true},
      {25, "db\\dbupgrade.dat", {}, kkdStepDatabaseNodes, false, true},
      {26, "db\\dbcpbehavior.dat", {}, kkdStepDatabaseNodes, false, true},
      {52, "DB\\dbcivspecai.dat", {26}, kkdStepDatabaseNodes, false, true},
      {31, "db\\dbGameVariant.dat", {}, kkdStepDatabaseNodes, false, true},
      {32, "db\\dbpremadecivs.dat", {}, kkdStepDatabaseNodes, false, true},
      {35, "db\\dbterraineffects.dat", {18}, kkdStepDatabaseNodes, false, true},
      {39, "db\\dbduvozercivtable.dat", {}, kkdStepDatabaseNodes, false, true},
      {40, "db\\dbcivspecificunitdefines.dat", {22}, kkdStepDatabaseNodes, false, true},
      {27, "db\\dbambientsounds.dat", {}, kkdStepDatabaseNodes, false, true},
      {43, nullptr, {3, 18, 38, 35}, kkdStepDatabaseNodes, false, false},
      {45, nullptr, {}, kkdStepDatabaseNodes, false, true},
      {46, nullptr, {6}, kkdStepDatabaseNodes, false, false},
      {47, nullptr, {15, 2}, kkdStepGameServices, false, true},
      {42, nullptr, {2, 22, 3, 5, 6, 25, 28, 29, 40}, kkdStepGameServices, false, true},
      {50, nullptr, {7, 2, 6, 8, 42}, kkdStepGameServices, false, true},
  };
  return kTable;
}

// Each call makes and queues a new node without looking for an earlier one of the same id, so a
// step should queue an id once. Dependencies may name nodes queued later: node 30 comes before
// node 31, on which it depends.
bool KDQueueStartupNode(uint32_t inID) {
  for (const KDStartupNodeEntry& theEntry : KDGetStartupNodeTable()) {
    if (theEntry.mID != inID) continue;
    if (theEntry.mFileName != nullptr && theEntry.mReaderBuilt) {
      // The call gets a copy of the dependencies, so whatever it does with the list cannot alter
      // the shared table.
      std::vector<uint32_t> theDependencies = theEntry.mDependencies;
      KDQueueDatabaseTable(theEntry.mFileName, theEntry.mID, theDependencies, GetNodeFunction(theEntry));
    } else {
      // Entries without a file, and entries whose work is not built, become plain nodes with no
      // table file attached. The new node is handed to the start-up manager, and nothing here
      // keeps a pointer to it.
      gStartupManager.QueueNode(new KDStartupNode(theEntry.mID, theEntry.mDependencies, GetNodeFunction(theEntry)));
    }
    return true;
  }
  return false;
}

bool KDInitSounds() {
  // This is the only failure that is returned. It leaves before any manager is made and before the
  // shutdown callback is registered, so there is nothing to undo.
  if (SEInitialize(gStartupDirectory, gMainWindow) != keseOK) return false;
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  gConductor = SEGetConductor(0);
  // A missing conductor does not stop the start: its settings are skipped, and the sound manager
  // below is made with the null pointer.
  if (ESVerify(gConductor != NULL)) {
    gConductor->SetChannelGroups(8);
    ESVerify(gConductor->SetState(thePreferences.mMusicEnabled != 0 ? 1 : 0) == keseOK);
    gConductor->SetVolume(thePreferences.mMusicVolume);
    gConductor->SetAction(0, false, true);
    gConductor->SetMood(0, false);
  }
  FSPath* thePath = new FSPath();
  const std::string theSounds = gStartupDirectory + kkdDataFolder + kkdSoundsFolder;
  const bool theHighFirst = thePreferences.mUseHighQualitySounds == 1;
  // The preferred quality folder is added first and the other one second, as a fallback. With the
  // preference at 1, a sound that exists only in the low-quality folder can still be found. The
  // plain sounds folder and then the open data archive come last.
  thePath->AddDirectory("", theSounds + (theHighFirst ? kkdHighQualityFolder : kkdLowQualityFolder), true);
  thePath->AddDirectory("", theSounds + (theHighFirst ? kkdLowQualityFolder : kkdHighQualityFolder), true);
  thePath->AddDirectory("", theSounds, true);
  if (gDataArchive != nullptr && gDataArchive->GetIsOpen()) thePath->AddArchive(gDataArchive, true);
  gSoundManager = new SESoundManager(thePath, gConductor, 50, 0);
  // Drops this function's own reference. It must come after the sound manager has been made with
  // the path, or the path could be deleted before the manager gets it.
  thePath->Dereference();
  ESVerify(gSoundManager);
  gSoundDefinitionManager = new RTSSoundManager(gDataPath);
  ESVerify(gSoundDefinitionManager != NULL);
  // The preference is a share of the channels the device reports. With 32 channels and a share of
  // 0.5 the limit is 16; with 0.1 the product 3.2 rounds to 3 and is raised to the minimum of 8.
  const float theChannels =
      static_cast<float>(SEGetDeviceChannelCount()) * thePreferences.mMaxNumberOfSounds;
  const uint32_t theMax = static_cast<uint32_t>(std::lround(theChannels));
  gSoundManager->SetMaxChannels(theMax < 8 ? 8 : theMax);
  gSoundManager->SetMasterVolume(thePreferences.mSoundVolume);
  gSoundManager->SetCategory(49, 0, 1.0f);
  SESetSoundWindow(gMainWindow);
  // Registered at the end, so the callback is in the list only when both sound managers have been
  // set up.
  ESVerify(URegisterShutdown(KDShutdownSounds) == keseOK);
  return true;
}

void KDCreateManagers() {
  KDQueueStartupNode(10);
  gTextureManager = new GETextureManager(gDataPath);
  ESVerify(gTextureManager != NULL);
  gModelManager = new GEModelManager(gDataPath);
  ESVerify(gModelManager != NULL);
  gUnitDescriptorManager = new RTSUnitManager(gDataPath);
  ESVerify(gUnitDescriptorManager != NULL);
  gEffectClassManager = new RTSEffectManager(gDataPath);
  ESVerify(gEffectClassManager != NULL);
  // Callbacks run in reverse order of registration. Those of the message, game data, game service
  // and worker steps are registered later and so run earlier, which means the effect definitions
  // are deleted after the objects that may still use them are gone.
  ESVerify(URegisterShutdown(KDShutdownEffectClasses) == keseOK);
  gEnvironmentManager = new RTSEnvironmentManager(gDataPath);
  ESVerify(gEnvironmentManager != NULL);
  KDMediaSources theSources;
  theSources.mEffectClasses = KDGetEffectClassSource();
  theSources.mSoundDefinitions = KDGetSoundDefinitionSource();
  // The function itself is stored, not its result, so each media load asks for the preferences of
  // that moment.
  theSources.mPreferences = QueryMediaPreferences;
  theSources.mRasterizer = gRasterizer;
  KDSetMediaSources(theSources);
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  // The bit depth comes from the preferences, but the size is fixed at 640 by 480 for the start-up
  // screens.
  ESVerify(KDSetVideoMode(640, 480, static_cast<uint32_t>(thePreferences.mGameBitDepth)) == keseOK);
  if (gRasterizer != nullptr) {
    gRasterizer->SetGraphicsQuality(thePreferences.mGraphicsQuality);
    gRasterizer->SetBrightness(thePreferences.mBrightnessFactor1, thePreferences.mBrightnessFactor2);
    KDSetUpTechniques(gRasterizer, gRasterizer->GetSelectedScreenIndex(),
                      static_cast<uint32_t>(std::clamp(thePreferences.mGraphicsQuality, 0, 100)));
  }
  KDLoadRenderLayerMedia(gTextureManager);
  ESVerify(ISInitialize(nullptr, gMainWindow, gResource, 100, 250) == keseOK);
  // The sound node is asked for before the interface manager is made, because the plain UIManager
  // below takes gSoundManager in its constructor.
  gStartupManager.ExecuteNode(48);
  // Without a window or a rasterizer the interface is still made, with a size of 800 by 600 on
  // screen 0.
  const uint32_t theWidth = gMainWindow != nullptr ? gMainWindow->GetWidth() : 800;
  const uint32_t theHeight = gMainWindow != nullptr ? gMainWindow->GetHeight() : 600;
  const uint32_t theScreen = gRasterizer != nullptr ? gRasterizer->GetSelectedScreenIndex() : 0;
  const KDUserInterfaceHooks& theInterface = KDGetEntryUserInterfaceHooks();
  if (theInterface.mCreateManager != nullptr) {
    // The game's manager loads the form database itself.
    gUIManager = theInterface.mCreateManager(gRasterizer, theWidth, theHeight, theScreen);
  } else {
    gUIManager = new UIManager(gRasterizer, gSoundManager, theWidth, theHeight, gResource, theScreen);
    // The forms come from the data folder's form database; without it the
    // interface runs with no forms.
    if (gUIManager != nullptr) gUIManager->LoadDatabase(gStartupDirectory + "data/", "");
  }
  ESVerify(gUIManager != NULL);
  KDCreateFonts();
  KDSetViewRectangle(KDViewRectangle{0, 0, 1600, 1200});
  KDAutoDetectGraphicsSettings(false);
}

void KDRegisterMessagesAndChecksum() {
  ESVerify(NEInitialize(gStartupDirectory) == keseOK);
  ESVerify(NEMessage::RegisterKnownMessages() == keseOK);
  KDRegisterMessageFactory();
  // Single play is its own server until a network game makes another.
  if (gCommunications == nullptr) gCommunications = new KDCommunications();
  // What machines that play together must share: this program and its
  // compiled data (tables, unit scripts, models), summed by bytes.
  gBinaryChecksumManager.Clear();
  const std::string theData = gStartupDirectory + kkdDataFolder;
  gBinaryChecksumManager.AddEntry(gStartupDirectory, "orvane", false);
  gBinaryChecksumManager.AddEntry(theData + "db\\", "*.dat", false);
  gBinaryChecksumManager.AddEntry(theData + "Unit AI Scripts\\", "*.tai", false);
  gBinaryChecksumManager.AddEntry(theData + "models\\", "*.gem", false);
  ESVerify(URegisterShutdown(KDShutdownMessages) == keseOK);
  KDQueueStartupNode(49);
  // The node is started by a message and not with ExecuteNode, so this step does not ask for the
  // checksum directly, which reads many files.
  gStartupManager.PostMessage(kkdsmExecuteNode, 49, 0);
}

void KDQueueDatabaseNodes() {
  // These three have the database step in the table but are held back from the loop. They are
  // queued after the interface has been initialised and the folders exist.
  const auto IsSetUpNode = [](uint32_t inID) { return inID == 43 || inID == 45 || inID == 46; };
  for (const KDStartupNodeEntry& theEntry : KDGetStartupNodeTable()) {
    if (theEntry.mStep == kkdStepDatabaseNodes && !IsSetUpNode(theEntry.mID)) KDQueueStartupNode(theEntry.mID);
  }
  ESVerify(UIInitialize() == keseOK);
  for (const char* theFolder : {"data\\Campaigns\\", "data\\Saved Games\\", "data\\Scenarios\\", "Users\\",
                                "Users\\default\\"}) {
    // The folder name is appended directly, so gStartupDirectory must end with a separator. The
    // list names a parent before its child, so "Users\" exists by the time "Users\default\" is
    // made.
    FSFileSpec theSpec("", gStartupDirectory + theFolder, "");
    const ESResult theResult = theSpec.CreateDirectory();
    // A folder left from an earlier run counts as success, so only a real failure to create it is
    // caught here.
    ESVerify(theResult == keseOK || theResult == keseAlreadyExists);
  }
  for (uint32_t theID : {43u, 45u, 46u}) KDQueueStartupNode(theID);
  // Node 3 is run now and not left to its turn in the queue. It depends on node 4, the sound
  // table, which the engine step queues.
  gStartupManager.ExecuteNode(3);
  ESVerify(URegisterShutdown(KDShutdownGameData) == keseOK);
}

void KDCreateGameServices() {
  // The strings are set before the types are loaded, and the type functions are handed to the room
  // code only after that, so it does not ask for a count before there are types.
  KDRandomMap::sDBStrings = gDBResource;
  KDRandomMap::LoadTypes(UWideString(gStartupDirectory), gStartupDirectory);
  KDGSSetMapTypes(KDGSMapTypes{&KDRandomMap::GetNumberOfTypes, &KDRandomMap::GetTypeStringID});
  for (uint32_t theID : {30u, 39u, 15u}) {
    gStartupManager.ExecuteNode(theID);
    // Done inside the loop, so each table is read with the same precision and rounding even if the
    // node before it changed them.
    ForceFloatingPoint();
  }
  KDGetWorldSetupOptions().ResetToDefaults();
  KDGetWorldGameOptions().ResetToDefaults();
  // These are only queued here. Their dependencies settle the order: node 50 waits for the unit
  // classes of node 42, and node 47 needs the world table, which has just been run.
  KDQueueStartupNode(47);
  KDQueueStartupNode(42);
  KDQueueStartupNode(50);
  KDRegisterSpecialRequirements();
  gArtificialIntelligence = new KDArtificialIntelligence();
  gCheatCodes = new KDCheatCodes();
  ESVerify(gCheatCodes != NULL);
  KDInstallCheatExecutor();
  KDSetMousePointer(0, 1.0f, -1);
  // The stored hand holds from the first click, not only once the settings
  // screen has been opened.
  if (gUIManager != nullptr) gUIManager->SetMouseLeftHanded(gPreferences.GetData().mRightHandMouse == 0);
  // KDCreateWorkerObjects passes this timer to the simulation, so this step has to run before that
  // one.
  sTimer = new TMTimer(0, 0, 1);
  ESVerify(sTimer != NULL);
  ESVerify(URegisterShutdown(KDShutdownGameServices) == keseOK);
}

void KDCreateWorkerObjects() {
  // The music manager below is given gConductor, which KDInitSounds sets, so the sound node comes
  // first.
  gStartupManager.ExecuteNode(48);
  // The music thread plays scores from the start-up folder's "Data\Music\".
  KDMusicManager::Services theMusic = KDMusicManager::GetDefaultServices();
  // The folder is put together at each call: a script named "battle" gives the start-up folder
  // followed by "Data\Music\battle\". The lambdas capture nothing and read the globals when
  // called, so a changed volume or reverb setting is seen without installing them again.
  theMusic.mFolderOf = [](const KDMusicObject& inObject) {
    return gStartupDirectory + "Data\\Music\\" + inObject.GetScriptName().ToUTF8() + "\\";
  };
  theMusic.mReverb = [] { return gPreferences.GetData().mReverbEnabled != 0; };
  theMusic.mMusicVolume = [] { return gPreferences.GetData().mMusicVolume; };
  gMusicManager.SetServices(theMusic);
  gMusicManager.Create(gConductor, 0);
  // The graphics object is made before the simulation, which takes the graphics object's render
  // event in its constructor. It also needs the rasterizer and the interface manager from
  // KDCreateManagers.
  gGraphicsThread = new KDGraphics(gRasterizer, static_cast<uint32_t>(gPreferences.GetData().mScreenID), gUIManager,
                                   0, QueryGraphicsSettings);
  ESVerify(gGraphicsThread != NULL);
  // The graphics object gets the world's own lock, so drawing and changes to the world wait for
  // each other on one lock and not on two.
  gGraphicsThread->SetWorldLock(gWorld.GetLock());
  KDSetRenderSettingsQuery(QueryRenderSettings);
  KDInstallRenderDataHooks();
  // The simulation waits for its start message; it sets the graphics
  // object's event once per turn.
  gPhysicsThread = new KDPhysics(gGraphicsThread->GetRenderNow(), sTimer);
  // Read at every tick, so that a change on the settings screen counts at once.
  gPhysicsThread->mPreferences = KDMakeSimulationPreferences();
  const KDPreLoadingHooks& thePreLoading = KDGetEntryPreLoadingHooks();
  // The hook is optional; without it the game starts with no pre-loading thread. A false result is
  // checked but does not stop the start.
  if (thePreLoading.mCreate != nullptr) ESVerify(thePreLoading.mCreate());
  // Registered last of the steps, so it runs first at shutdown: the workers are deleted while the
  // timer, services and managers they were given still exist.
  ESVerify(URegisterShutdown(KDShutdownWorkerObjects) == keseOK);
}
