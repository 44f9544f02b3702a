// Saving and loading games by name.
#include "kadrel/persistent/KDSaveGame.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSChunk.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GETypes.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDEffectManager.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameLoader.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPCalamityHelper.h"
#include "kadrel/persistent/KDPChecksum.h"
#include "kadrel/persistent/KDPMultiplayerHelper.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/persistent/KDPPlayerHelper.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDPWorldHelper.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/persistent/KDSaveJob.h"
#include "kadrel/persistent/KDSaveLoad.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDEnvironmentManager.h"

// Saves and loads games by name. A save goes from KDSaveGameFile through KDWriteSaveGame: section
// objects are gathered from the running world, the header is written to a memory file, each
// section becomes a chunk, and a KDSaveJob finishes the file at once or on the save thread. A load
// opens the file, checks it, reads it into a KDGameState and, if asked, moves that into the world.
// The entry points wait for queued jobs where they begin, and mute the sound between a pause and
// its matching resume. Failures leave their text in the shared gLoadSaveErrorMessage.
UWideString gLoadSaveErrorMessage;
UWideString gLastLoadedGameName;
// The moment of the last successful load, not the date the game was saved. It is set together with
// gLastLoadedGameName, and a failed load leaves both as they were.
UWideString gLastLoadedGameDate;

namespace {
/// Section ids in the order their chunks are written.
constexpr std::array<uint32_t, 12> kWriteOrder = {kkdcidChecksum, kkdcidRandomMapSeed, kkdcidMap,     kkdcidCamera,
                                                  kkdcidScenarioManager, kkdcidEffects, kkdcidEnvironment,
                                                  kkdcidZones,    kkdcidPlayers,       kkdcidWorld,   kkdcidMultiplayer,
                                                  kkdcidCalamityList};

// The world adds its state while the section list is being built, so the checksum describes the
// game at that moment and not at the time a queued job runs.
FSPersistent* SaveChecksum() {
  auto* const theChecksum = new KDPChecksum(false);
  gWorld.AddChecksum(*theChecksum);
  return theChecksum;
}
/// The game's own seed: the loaded world takes it back (its wind and the
/// game-state checksum read it).
FSPersistent* SaveSeed() { return new KDPTGeneric<uint32_t>(kkdcidRandomMapSeed, gWorld.mGameSeed); }
// Hands over the live map, not a copy. That works for a queued save too, because
// KDWriteSaveGameChunks turns every section into a chunk before the job exists. A world without a
// KDMap gives null, and as the map section is not optional, the save then fails.
FSPersistent* SaveMap() {
  auto* const theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  return theMap != nullptr ? new KDPTPRestorable<KDMap>(kkdcidMap, theMap, false) : nullptr;
}
/// The point the view looks at: a load that does not centre the view on the
/// map or a town looks where the game looked when it was saved.
FSPersistent* SaveCamera() {
  // The position is asked for at the camera's present progress, so a save made while the view is
  // moving keeps the point it has reached by then.
  auto* const theCamera = new KDPTRestorable<GE3DPoint>(kkdcidCamera);
  gCameraControl.GetInterpolatedPosition(gCameraControl.mProgress, theCamera->mValue);
  return theCamera;
}
FSPersistent* SavePlayers() { return KDPPlayerHelper::FromWorld(gWorld); }
FSPersistent* SaveWorld() { return KDPWorldHelper::FromWorld(gWorld); }
/// Only a game with a simulation object has the section (it is optional).
FSPersistent* SaveMultiplayer() { return gPhysicsThread != nullptr ? new KDPMultiplayerHelper() : nullptr; }
FSPersistent* SaveCalamities() { return new KDPCalamityHelper(); }
/// The game effects as saved: the id counter and no effects, since no code
/// makes a game effect; a fresh manager writes exactly that.
FSPersistent* SaveEffects() { return new KDEffectManager(); }

/// The scenario section of a save: a copy of the running scenario taken at
/// save time, so that the save job never reads the live one; none when the
/// scenario cannot be written.
FSPersistent* SaveScenarioManager() {
  KDScenarioManager* const theLive = gWorld.GetScenarioManager();
  // No running scenario still yields an empty section, because the section is required. Null is
  // kept for a failed copy, and makes KDBuildPersistentList give up the save.
  if (theLive == nullptr) return new KDScenarioManager();
  FSMemoryFile theFile;
  if (theLive->Persist(kkdsgMajorVersion, kkdsgMinorVersion, theFile) != keseOK) return nullptr;
  auto theCopy = std::make_unique<KDScenarioManager>();
  // The memory file stands at its end after Persist, so it has to be rewound before the copy can
  // read it. Both directions use the same version numbers, so the copy reads exactly the layout
  // that was just written.
  if (theFile.SetPosition(0) != keseOK ||
      theCopy->Restore(kkdsgMajorVersion, kkdsgMinorVersion, theFile) != keseOK) {
    return nullptr;
  }
  return theCopy.release();
}

/// The weather section: a copy taken at save time, like the scenario's; a
/// game without weather state writes none (the section is optional).
FSPersistent* SaveWeather() {
  KDEnvironmentManager* const theLive = KDGetWeather();
  // Null has the same effect here whether there is no weather or the copy fails:
  // KDBuildPersistentList leaves the section out and goes on.
  if (theLive == nullptr) return nullptr;
  FSMemoryFile theFile;
  if (theLive->Persist(kkdsgMajorVersion, kkdsgMinorVersion, theFile) != keseOK) return nullptr;
  auto theCopy = std::make_unique<KDEnvironmentManager>();
  if (theFile.SetPosition(0) != keseOK ||
      theCopy->Restore(kkdsgMajorVersion, kkdsgMinorVersion, theFile) != keseOK) {
    return nullptr;
  }
  return theCopy.release();
}

/// The zones saved with the game (timers, camouflage, stealth), taken now.
FSPersistent* SaveZones() { return KDZoneManager::MakeSavedSection(kkdsgMajorVersion, kkdsgMinorVersion); }

// Guards sSources. KDBuildPersistentList holds it while it runs the sources, and std::mutex is not
// recursive, so a source must not call KDSetSaveSectionSource.
std::mutex sSourcesLock;
// Indexed directly by section id, with null in the slots that have no source. The size rests on
// kkdcidZones being the highest id used; a section with a higher id needs a larger array, since
// operator[] does not check its index.
std::array<KDSaveSectionSource, kkdcidZones + 1> sSources = [] {
  std::array<KDSaveSectionSource, kkdcidZones + 1> theSources{};
  theSources[kkdcidChecksum] = &SaveChecksum;
  theSources[kkdcidRandomMapSeed] = &SaveSeed;
  theSources[kkdcidMap] = &SaveMap;
  theSources[kkdcidCamera] = &SaveCamera;
  theSources[kkdcidPlayers] = &SavePlayers;
  theSources[kkdcidWorld] = &SaveWorld;
  theSources[kkdcidMultiplayer] = &SaveMultiplayer;
  theSources[kkdcidCalamityList] = &SaveCalamities;
  theSources[kkdcidScenarioManager] = &SaveScenarioManager;
  theSources[kkdcidEffects] = &SaveEffects;
  theSources[kkdcidEnvironment] = &SaveWeather;
  theSources[kkdcidZones] = &SaveZones;
  return theSources;
}();

// These sections may be missing from a file. For any other id in kWriteOrder, a source that
// returns null stops the whole save.
bool IsOptionalSection(uint32_t inSectionID) {
  return inSectionID == kkdcidMultiplayer || inSectionID == kkdcidEnvironment || inSectionID == kkdcidZones;
}

// Guards sPausedVolume and keeps reading the volume and muting it together as one step.
std::mutex sVolumeLock;
float sPausedVolume = 1.0f;  // the master volume before the pause

void SleepMilliseconds(uint32_t inMilliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(inMilliseconds));
}

// The two parts are joined as they are, with no separator put between them. An empty folder means
// the startup directory itself.
UWideString Folder(const UWideString& inFolder) { return UWideString(gStartupDirectory) + inFolder; }
}  // namespace

// Replaces the source of one section for later saves; an id beyond the table is ignored. A null
// source leaves an optional section out, but makes a save fail if the section is required.
void KDSetSaveSectionSource(uint32_t inSectionID, KDSaveSectionSource inSource) {
  if (inSectionID >= sSources.size()) return;
  std::lock_guard theGuard(sSourcesLock);
  sSources[inSectionID] = inSource;
}

// Calls the sources in kWriteOrder, so the list, the header's section ids and the chunks all share
// one order. The caller owns the objects. On failure the list is emptied, which also frees the
// sections already made.
ESResult KDBuildPersistentList(KDPersistentList& outList) {
  outList.clear();
  std::lock_guard theGuard(sSourcesLock);
  for (const uint32_t theID : kWriteOrder) {
    FSPersistent* const theObject = sSources[theID] != nullptr ? sSources[theID]() : nullptr;
    if (theObject == nullptr) {
      if (IsOptionalSection(theID)) continue;
      ESDebugOut("KDBuildPersistentList: the game has nothing to write for section %u\n", theID);
      outList.clear();
      return keseNotInitialized;  // a file without it would not pass the check
    }
    outList.emplace_back(theObject);
  }
  return keseOK;
}

// Needs the finished list, because the section ids are read from it; an optional section that was
// skipped is therefore not named in the header either. The save time is not set here:
// KDWriteSaveGame adds it before the header is written.
void KDFillSaveGameHeader(const UWideString& inName, KDPSaveGameHeader& outHeader, const KDPersistentList& inList) {
  outHeader.mName = inName;
  outHeader.mDescription = "No game description provided.";
  outHeader.mMajorVersion = kkdsgMajorVersion;
  outHeader.mMinorVersion = kkdsgMinorVersion;
  UWideString theNames;
  // Slot 0 is left out, and the loop stops at the smaller of the player count and the slot limit.
  // With mNumberOfPlayers at 4, slots 1 to 3 are read; if slot 2 is empty, the text is the names
  // of 1 and 3 with one space between them.
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers && i < KDWorld::kMaxPlayers; ++i) {
    if (gWorld.mPlayers[i] == nullptr) continue;
    if (!theNames.IsEmpty()) theNames += u' ';
    theNames += gWorld.mPlayers[i]->mName;
  }
  outHeader.mPlayerNames = theNames;
  outHeader.mSaveDate = KDGetDateTimeText(false);
  outHeader.mSectionIDs.clear();
  for (const std::unique_ptr<FSPersistent>& theObject : inList) outHeader.mSectionIDs.push_back(theObject->GetTagID());
  // Form 19 and the campaign screens read a scenario's texts from here.
  if (const KDScenarioManager* theScenario = gWorld.GetScenarioManager()) {
    outHeader.mScenarioDescription = theScenario->mDescription;
  } else {
    outHeader.mScenarioDescription.Clear();
  }
  // Without game options in the world, the header keeps those it was constructed with.
  if (gWorld.mGameOptions != nullptr) outHeader.mGameOptions.Copy(*gWorld.mGameOptions);
  outHeader.mPlayerCount = static_cast<uint32_t>(gWorld.mScenarioPlayerCount);
}

// Serialises every section on the calling thread, so the job works on finished chunks and the game
// may change again once this returns. When not synchronous, keseOK only means that the job was
// queued; a later write error is not in the result.
ESResult KDWriteSaveGameChunks(KDPersistentList& ioList, std::unique_ptr<FSMemoryFile> inMemoryFile,
                               std::unique_ptr<FSFileSpec> inFileSpec, uint32_t inSaveTime, bool inSynchronous) {
  std::vector<std::unique_ptr<FSChunk>> theChunks;
  for (const std::unique_ptr<FSPersistent>& theObject : ioList) {
    theChunks.push_back(std::make_unique<FSChunk>());
    const ESResult theResult =
        theChunks.back()->SavePersistentToChunk(kkdsgMajorVersion, kkdsgMinorVersion, *theObject);
    if (theResult != keseOK) {
      ESDebugOut("KDWriteSaveGameChunks: section %u could not be written (%d)\n", theObject->GetTagID(),
                 static_cast<int>(theResult));
      // The spec has not moved into a job yet, so a section that fails has to discard the target
      // file here. The spec may be null.
      if (inFileSpec != nullptr) inFileSpec->Discard();
      return theResult;
    }
  }
  ioList.clear();  // wrappers that do not own their object leave it alive
  auto* const theJob = new KDSaveJob(std::move(theChunks), std::move(inMemoryFile), std::move(inFileSpec),
                                     inSaveTime, !inSynchronous);
  if (!inSynchronous) {
    // The raw pointer travels as a message parameter and ownership goes with it. The job must not
    // be touched here after the post, as the other thread may already be running it.
    gSaveLoadThreadManager.PostMessage(kkdslmQueueJob, reinterpret_cast<uintptr_t>(theJob), 0);
    return keseOK;
  }
  const ESResult theResult = theJob->Execute();
  // The job carries its error as a string id, which has to be turned into text before the job is
  // deleted.
  if (theResult != keseOK) gLoadSaveErrorMessage = KDGetString(theJob->GetErrorStringID());
  delete theJob;
  return theResult;
}

// Writes the header into the memory file first, then passes that file on with the sections.
// inMemoryFile must not be null, as it is used without a check; KDWriteGameFile tests for this
// before it calls.
ESResult KDWriteSaveGame(const UWideString& inName, uint32_t inSaveTime, std::unique_ptr<FSMemoryFile> inMemoryFile,
                         std::unique_ptr<FSFileSpec> inFileSpec, bool inSynchronous) {
  // No screenshot is taken while the state is gathered; the key works
  // again once the save is written, whatever its outcome.
  struct SavingMark {
    // Set and cleared by an object's lifetime, so that each early return below also clears the
    // mark.
    SavingMark() { gWorld.mSavedState = true; }
    ~SavingMark() { gWorld.mSavedState = false; }
  } theMark;
  KDPersistentList theList;
  ESResult theResult = KDBuildPersistentList(theList);
  if (theResult != keseOK) return theResult;
  KDPSaveGameHeader theHeader;
  KDFillSaveGameHeader(inName, theHeader, theList);
  // The header and the job get the same save time. KDFindSetupFile later compares the header's
  // value with the last four bytes of the file, so the two must not differ.
  theHeader.mSaveTime = inSaveTime;
  theResult = theHeader.Save(kkdsgMajorVersion, kkdsgMinorVersion, *inMemoryFile);
  if (theResult != keseOK) return theResult;
  return KDWriteSaveGameChunks(theList, std::move(inMemoryFile), std::move(inFileSpec), inSaveTime, inSynchronous);
}

ESResult KDSaveGameToMemoryFile(std::unique_ptr<FSFileSpec> inFileSpec, uint32_t inSaveTime, bool inSynchronous) {
  FSFileSpec* const theSpec = inFileSpec.get();
  // The name is copied out before the spec is moved into the call below, so it does not depend on
  // how long the spec lives.
  const UWideString theName(theSpec->GetFileName());
  const ESResult theResult = KDWriteSaveGame(theName, inSaveTime, std::make_unique<FSMemoryFile>(1024, true, 1000),
                                             std::move(inFileSpec), inSynchronous);
  // A more exact message set further down, such as the job's own, is kept; the general one only
  // fills an empty text. This relies on the caller having cleared the message before the save
  // began.
  if (theResult != keseOK && gLoadSaveErrorMessage.IsEmpty()) gLoadSaveErrorMessage = KDGetString(kkdslSaveFailed);
  return theResult;
}

ESResult KDSaveGameFile(const UWideString& inName, uint32_t inSaveTime, bool inQuiet, const UWideString& inFolder,
                        bool inSynchronous) {
  // Waiting comes first, so that an earlier queued save is finished before the message is cleared
  // and a file is opened for writing.
  KDWaitForSaveLoadQueue();
  gLoadSaveErrorMessage.Clear();
  auto theSpec = std::make_unique<FSFileSpec>();
  ESResult theResult = KDOpenGameFile(*theSpec, false, inName, inFolder);
  // Returns before the pause, so a file that cannot be opened needs no resume. Past the pause, the
  // resume runs whatever the result is.
  if (theResult != keseOK) return theResult;
  KDPauseForSaveLoad(false, inQuiet);
  theResult = KDSaveGameToMemoryFile(std::move(theSpec), inSaveTime, inSynchronous);
  KDResumeAfterSaveLoad(false, inQuiet);
  return theResult;
}

// On success the spec is left open for the caller. On failure gLoadSaveErrorMessage already holds
// the text to show, chosen by whether the file was to be read or written.
ESResult KDOpenGameFile(FSFileSpec& ioSpec, bool inForReading, const UWideString& inName,
                        const UWideString& inFolder) {
  ioSpec.SetVolume("");
  ioSpec.SetDirectory(Folder(inFolder).ToUTF8());
  ioSpec.SetFileName(inName.ToUTF8());
  const ESResult theResult = ioSpec.Open(inForReading ? kfsOpenRead : kfsOpenWrite);
  // A file the user made read-only is not replaced, and the user is told.
  if (theResult == keseReadOnly) {
    gLoadSaveErrorMessage = KDGetString(kkdslReplaceFailed);
  } else if (theResult != keseOK) {
    gLoadSaveErrorMessage = KDGetString(inForReading ? kkdslOpenFailed : kkdslCreateFailed);
  }
  return theResult;
}

// Remembers the master volume and mutes the sound. Each pause needs its resume, or
// KDRestoreVolumeAfterFailedLoad, before the next one: a second pause in a row would remember the
// muted volume as the one to restore.
ESResult KDPauseForSaveLoad(bool inLoadMode, bool) {
  if (!inLoadMode && gWorld.mMap != nullptr) gWorld.mMap->ClearColoredRows();
  if (gSoundManager != nullptr) {
    std::lock_guard theGuard(sVolumeLock);
    sPausedVolume = gSoundManager->GetMasterVolume();
    gSoundManager->SetMasterVolume(0);
  }
  SleepMilliseconds(10);
  return keseOK;
}

void KDRestoreVolumeAfterFailedLoad() {
  if (gSoundManager == nullptr) return;
  std::lock_guard theGuard(sVolumeLock);
  gSoundManager->SetMasterVolume(sPausedVolume);
}

ESResult KDResumeAfterSaveLoad(bool, bool) {
  KDRestoreVolumeAfterFailedLoad();
  return keseOK;
}

// Folder and name are joined without a separator, so inFolder has to end with its own, as
// "Scenarios\\" does. Without a data path the answer is the same as for a file that does not
// exist.
ESResult KDFindFileInDataPath(const UWideString& inName, const UWideString& inFolder, FSFileSpec& outSpec) {
  KDWaitForSaveLoadQueue();
  if (gDataPath == nullptr) return keseFileNotFound;
  return gDataPath->FindFile((inFolder + inName).ToUTF8(), outSpec);
}

// Opens and closes the spec itself, so the caller must pass it closed.
bool KDReadClosingValue(FSFileSpec& ioSpec, uint32_t& outValue) {
  if (ioSpec.Open(kfsOpenRead) != keseOK) return false;
  const uint32_t theLength = ioSpec.GetLength();
  // The length is tested first because the subtraction is unsigned: a 3-byte file would wrap round
  // to a huge position. For a file of 100 bytes the value is read from position 96.
  const bool theRead = theLength >= sizeof(outValue) && ioSpec.SetPosition(theLength - sizeof(outValue)) == keseOK &&
                       ioSpec.Read(&outValue, sizeof(outValue)) == keseOK;
  ioSpec.Close();
  return theRead;
}

// Accepts a file only if its header can be read and its closing value equals the save time in the
// header, so a file cut off before its end does not normally pass. That value becomes outChecksum.
// The outputs count only when the result is true, since outChecksum is set before the host path is
// looked up.
bool KDFindSetupFile(int32_t inGameKind, const UWideString& inFileName, std::string& outPath, uint32_t& outChecksum) {
  if (inGameKind != kkdgkScenario && inGameKind != kkdgkSavedGame) return false;
  FSFileSpec theSpec;
  const UWideString theFolder(inGameKind == kkdgkSavedGame ? "Saved Games\\" : "Scenarios\\");
  if (inFileName.IsEmpty() || KDFindFileInDataPath(inFileName, theFolder, theSpec) != keseOK) return false;
  KDPSaveGameHeader theHeader;
  const bool theRead = theSpec.Open(kfsOpenRead) == keseOK && theHeader.ReadFromFile(theSpec) == keseOK;
  // Closed whether or not the header could be read, because KDReadClosingValue opens the same spec
  // again.
  theSpec.Close();
  uint32_t theClosing = 0;
  if (!theRead || !KDReadClosingValue(theSpec, theClosing) || theClosing != theHeader.mSaveTime) return false;
  outChecksum = theClosing;
  return theSpec.GetHostFile(outPath) == keseOK;
}

UWideString KDGetDateTimeText(bool inDateOnly) {
  const std::time_t theNow = std::time(nullptr);
  if (theNow == static_cast<std::time_t>(-1)) return UWideString("Date/time failed.");
  std::tm theLocal{};
  char theBuffer[64] = {};
  if (localtime_r(&theNow, &theLocal) == nullptr || asctime_r(&theLocal, theBuffer) == nullptr)
    return UWideString("Date/time failed.");
  std::string theText(theBuffer);
  // asctime_r ends its text with a newline, and only that is cut off here; the time of day stays
  // in the text in both cases.
  if (inDateOnly) theText = theText.substr(0, theText.find('\n'));
  return UWideString(theText);
}

ESResult KDReadGameFile(KDGameState& ioState, FSFile& ioFile) {
  KDGameLoader theLoader(ioState);
  return theLoader.ReadFile(ioFile) ? keseOK : kkdsgInvalidFile;
}

ESResult KDLoadAndStartGame(FSFile& ioFile) {
  // The editor's keep-every-slot mark survives the reset, so that a load in
  // the editor keeps a player in every slot.
  const bool theAllSlots = gGameState.mAllSlots;
  // The reset comes before the read, so a file that fails leaves no earlier game in gGameState.
  // The running world is not changed until MoveIntoWorld, which is reached only after a complete
  // read.
  gGameState.Reset();
  gGameState.mAllSlots = theAllSlots;
  ESResult theResult = KDReadGameFile(gGameState, ioFile);
  if (theResult != keseOK) return theResult;
  // A protected game is read but never started on this road; it stays in
  // the game state for whoever opens it properly.
  if (!gGameState.mGameOptions.mProtectedText.IsEmpty()) return kkdsgCannotStart;
  gGameState.MoveIntoWorld();
  return keseOK;
}

// With inApplyAtOnce the game goes through gGameState and ioState is not used; otherwise only
// ioState is filled and the world stays as it is. Any failure, a protected game included, replaces
// the message with the one for an invalid save.
ESResult KDLoadGameIntoState(FSFile& ioFile, bool inApplyAtOnce, KDGameState& ioState) {
  // What the running game's units use stays loaded for the game read.
  std::vector<KDUpgradeMediaSet> theHeld;
  gWorld.HoldUnitMedia(theHeld);
  // Applied at once, the read game becomes the running game.
  const ESResult theResult = inApplyAtOnce ? KDLoadAndStartGame(ioFile) : KDReadGameFile(ioState, ioFile);
  if (theResult != keseOK) gLoadSaveErrorMessage = KDGetString(kkdslSaveGameInvalid);
  // Released only after the new game has been read or started, so media that both games use need
  // not be loaded again. It runs after a failure too.
  gWorld.ReleaseHeldUnitMedia(theHeld);
  return theResult;
}

ESResult KDRequestLoadGame(const UWideString& inName, bool inApplyAtOnce, bool inQuiet, const UWideString& inFolder,
                           bool) {
  KDWaitForSaveLoadQueue();
  FSFileSpec theSpec;
  ESResult theResult = KDOpenGameFile(theSpec, true, inName, inFolder);
  if (theResult != keseOK) return theResult;
  KDPauseForSaveLoad(false, inQuiet);
  // The check comes before anything is read into the game state, and a file it refuses never
  // reaches KDLoadGameIntoState.
  theResult = KDCheckSaveGameFile(theSpec, gLoadSaveErrorMessage) ? keseOK : kkdsgInvalidFile;
  if (theResult == keseOK) theResult = KDLoadGameIntoState(theSpec, inApplyAtOnce, gGameState);
  if (theResult == keseOK) {
    KDResumeAfterSaveLoad(true, inQuiet);
    gLastLoadedGameName = inName;
    gLastLoadedGameDate = KDGetDateTimeText(true);
  } else {
    KDRestoreVolumeAfterFailedLoad();
  }
  return theResult;
}

// Loads from a file the caller has opened and will close. The volume comes back on both ways out,
// and the last loaded name, taken from the file itself, is set only on success.
ESResult KDLoadGameFromFile(FSFile& ioFile, bool inApplyAtOnce, bool inQuiet, bool) {
  KDWaitForSaveLoadQueue();
  KDPauseForSaveLoad(true, inQuiet);
  ESResult theResult = KDCheckSaveGameFile(ioFile, gLoadSaveErrorMessage) ? keseOK : kkdsgInvalidFile;
  if (theResult == keseOK) theResult = KDLoadGameIntoState(ioFile, inApplyAtOnce, gGameState);
  if (theResult != keseOK) {
    KDRestoreVolumeAfterFailedLoad();
    return theResult;
  }
  KDResumeAfterSaveLoad(true, inQuiet);
  gLastLoadedGameName = UWideString(ioFile.GetFile());
  gLastLoadedGameDate = KDGetDateTimeText(true);
  return keseOK;
}

// Deletes the lowest matching files in file order until fewer than inKeep are left, which makes
// room for the save to come. With inKeep 3 and five matches, the third, fourth and fifth each push
// out the lowest, and two remain. With inKeep at 1 or below, every match is deleted.
void KDPruneAutosaves(const UWideString& inPattern, const UWideString& inFolder, int32_t inKeep) {
  FSFileSpec theEnumerator("", Folder(inFolder).ToUTF8(), "");
  std::vector<FSFileSpec> theKept;  // ascending by file order
  for (ESResult theResult = theEnumerator.GetFirstFile(inPattern.ToUTF8()); theResult == keseOK;
       theResult = theEnumerator.GetNextFile()) {
    FSFileSpec theFile("", theEnumerator.GetDirectory(), theEnumerator.GetFileName());
    theKept.insert(std::upper_bound(theKept.begin(), theKept.end(), theFile), theFile);
    // The size is cast to a signed type so that a negative inKeep compares as negative; compared
    // as unsigned it would become a huge limit and nothing would be deleted.
    if (static_cast<int64_t>(theKept.size()) >= inKeep) {
      theKept.front().Delete();
      theKept.erase(theKept.begin());
    }
  }
}

// Takes both objects from the caller once they are known to exist: after the call the two pointers
// are null, even if the save failed. It always writes synchronously, so the result covers the
// finished file.
ESResult KDWriteGameFile(const UWideString& inName, uint32_t inSaveTime, std::unique_ptr<FSMemoryFile>& ioMemoryFile,
                         std::unique_ptr<FSFileSpec>& ioSpec) {
  if (ioMemoryFile == nullptr || ioSpec == nullptr) return keseNotInitialized;
  gLoadSaveErrorMessage.Clear();
  const ESResult theResult = KDWriteSaveGame(inName, inSaveTime, std::move(ioMemoryFile), std::move(ioSpec), true);
  if (theResult != keseOK && gLoadSaveErrorMessage.IsEmpty()) gLoadSaveErrorMessage = KDGetString(kkdslSaveFailed);
  return theResult;
}

// Loads from the startup directory and starts the game at once. outChecked tells failures apart:
// false means the file could not be opened or was refused by the first check, true means that the
// load itself failed afterwards.
ESResult KDLoadGameFile(const UWideString& inName, bool inQuiet, bool inRestartDrawing, UWideString& outErrorText,
                        bool* outChecked) {
  if (outChecked != nullptr) *outChecked = false;
  FSFileSpec theSpec;
  gLoadSaveErrorMessage.Clear();
  ESResult theResult = KDOpenGameFile(theSpec, true, inName, UWideString());
  if (theResult != keseOK) {
    outErrorText = gLoadSaveErrorMessage;
    return theResult;
  }
  // The whole header is checked while the running game is still intact.
  if (!KDCheckSaveGameFile(theSpec, outErrorText)) return kkdsgInvalidFile;
  if (outChecked != nullptr) *outChecked = true;
  theResult = KDLoadGameFromFile(theSpec, true, inQuiet, inRestartDrawing);
  theSpec.Close();
  if (theResult != keseOK) {
    // A load can fail without leaving a message, so a general text stands in and the caller has
    // something to show.
    outErrorText = gLoadSaveErrorMessage.IsEmpty() ? KDGetString(kkdslOpenFailed) : gLoadSaveErrorMessage;
  }
  return theResult;
}
