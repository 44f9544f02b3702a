// Reading saved games into the game state.
#include "kadrel/persistent/KDGameLoader.h"

#include <atomic>
#include <cmath>

#include "engine/fs/FSChunk.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPersistent.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/graphics/KDTerrainEffectManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDPCalamityHelper.h"
#include "kadrel/persistent/KDPChecksum.h"
#include "kadrel/persistent/KDPPlayerHelper.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/persistent/KDSaveJob.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Turns a saved game into the contents of a KDGameState. ReadFile brings the file into memory,
// ReadFromMemory resets the state under its write lock and restores the header, and ReadSections
// then passes each object that ReadSection builds to TakeSection, which copies its values, moves
// it into the state or lists it for pointer repair. The first error code ends the walk, and the
// state is reset again so that no half-read game stays in it. The two report functions are
// atomics, so they may be installed while another thread loads.
std::atomic<KDLoadProgressReport> sProgressReport{nullptr};
std::atomic<KDSaveLoadStatusReport> sLoadStatusReport{nullptr};

void ShowCorrupt() {
  // The status line is the save job's report; loads use it too.
  const KDSaveLoadStatusReport theReport = sLoadStatusReport.load();
  // The pointer was loaded once into a local, so the null test and the call use the same function
  // even if another thread changes the report in between.
  if (theReport != nullptr) theReport(kkdsgStatusLoadCorrupt, 0);
}

/// Clears the scenario-file flag however the read ends.
struct ScenarioFlag {
  explicit ScenarioFlag(bool inSet) { KDSetLoadingScenarioFile(inSet); }
  // Sets the flag to false rather than back to its earlier value, so a nested scope would end the
  // outer one's flag too.
  ~ScenarioFlag() { KDSetLoadingScenarioFile(false); }
};
}  // namespace

void KDSetLoadProgressReport(KDLoadProgressReport inReport) { sProgressReport.store(inReport); }
void KDSetLoadStatusReport(void (*inReport)(const char*, uint32_t)) { sLoadStatusReport.store(inReport); }

bool KDGameLoader::ReadFile(FSFile& ioFile) {
  // Lives until the function returns, so the flag still holds while ReadFromMemory restores the
  // sections below.
  ScenarioFlag theFlag(KDHasScenarioExtension(UWideString(ioFile.GetFile())));
  if (!ioFile.GetIsOpen()) {
    mLastResult = ioFile.Open(kfsOpenRead);
    if (mLastResult != keseOK) return false;
  }
  FSMemoryFile theMemory(1000, true, 1);
  const ESResult theResult = theMemory.Load(ioFile);
  // Closed before the result is looked at, so the file is closed whether or not the load worked.
  ioFile.Close();
  if (theResult != keseOK) {
    mLastResult = theResult;
    return false;
  }
  return ReadFromMemory(theMemory);
}

bool KDGameLoader::ReadFromMemory(FSMemoryFile& inFile) {
  TSWriteLockGuard theGuard(mState.GetLock());
  // The editor's keep-every-slot mark is set before the read and survives it.
  const bool theAllSlots = mState.mAllSlots;
  mState.Reset();
  // Reset runs Initialize, which clears the mark, and ApplyPlayers needs it later to decide how
  // many players to keep.
  mState.mAllSlots = theAllSlots;
  KDPSaveGameHeader theHeader;
  mLastResult = theHeader.Restore(kkdsgMajorVersion, kkdsgMinorVersion, inFile);
  if (mLastResult == keseOK) {
    mState.mVersionMajor = theHeader.mMajorVersion;
    mState.mVersionMinor = theHeader.mMinorVersion;
    // Must come before the sections: TakeSection clears mFlagE and ApplyPlayers marks player slots
    // in these options, and a later copy would undo both.
    mState.mGameOptions.Copy(theHeader.mGameOptions);
    if (gWorld.mGameOptions != nullptr) gWorld.mGameOptions->mGameVariant = theHeader.mGameOptions.mGameVariant;
    mLastResult = ReadSections(theHeader.mSectionIDs, inFile);
  }
  if (mLastResult != keseOK) {
    ShowCorrupt();
    // Frees whatever the sections read so far have handed over, both held managers and owned
    // pending objects. The error code survives because mLastResult belongs to the loader, not to
    // the state.
    mState.Reset();
    mState.mAllSlots = theAllSlots;
    return false;
  }
  mState.mIsLoadedGame = true;
  return true;
}

ESResult KDGameLoader::ReadSections(const std::vector<uint32_t>& inIDs, FSMemoryFile& inFile) {
  const KDLoadProgressReport theProgress = sProgressReport.load();
  // One budget is shared by the whole file, so many sections of modest size are limited in total
  // just as one huge section is.
  uint32_t theBudget = kkdsgMaxInflatedSize;
  for (size_t i = 0; i < inIDs.size(); ++i) {
    // With four sections this reports 0.1, 0.2, 0.3 and 0.4. Only the length of the id list is
    // used in this walk; which section comes next is decided by the tag in its chunk header.
    if (theProgress != nullptr) theProgress(0.1f + 0.4f * static_cast<float>(i) / static_cast<float>(inIDs.size()));
    FSPersistent* theObject = nullptr;
    ESResult theResult = ReadSection(inFile, theBudget, theObject);
    // The unique_ptr takes the object over at once, so a section that TakeSection refuses is
    // destroyed there.
    if (theResult == keseOK) theResult = TakeSection(std::unique_ptr<FSPersistent>(theObject));
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

ESResult KDGameLoader::ReadSection(FSMemoryFile& inFile, uint32_t& ioBudget, FSPersistent*& outObject) {
  outObject = nullptr;
  FSChunk theChunk;
  ESResult theResult = theChunk.LoadChunkHeader(inFile);
  if (theResult != keseOK) return theResult;
  const uint32_t theTag = theChunk.GetTagID();
  // Judged from the chunk header alone, before any of the section's data is loaded.
  if (theTag < kkdcidChecksum || theTag > kkdcidZones || theTag == kkdcidUnitUpgrades) return kkdsgBadSection;
  if (!FSPersistentList::Instance().GetIsRegistered(theTag)) return kkdsgBadSection;
  theResult = theChunk.LoadChunkFromFile(inFile, ioBudget);
  if (theResult == keseOutOfRange) return kkdsgDamaged;
  if (theResult != keseOK) return theResult;
  // The subtraction is unsigned and would wrap for a section larger than the budget, so it depends
  // on the load above having refused such a section with keseOutOfRange.
  ioBudget -= theChunk.GetRawSize();
  return theChunk.LoadPersistentFromChunk(outObject);
}

// The object is destroyed on return unless a case releases it, so each case must either copy out
// what it needs or pass ownership on. The casts compare the object's real class with what its tag
// promises, and a mismatch fails the load instead of reading the wrong type.
ESResult KDGameLoader::TakeSection(std::unique_ptr<FSPersistent> inObject) {
  switch (inObject->GetTagID()) {
    case kkdcidChecksum: {
      auto* const theChecksum = dynamic_cast<KDPChecksum*>(inObject.get());
      if (theChecksum == nullptr) return kkdsgBadSection;
      mState.mChecksum = static_cast<const ESChecksum&>(*theChecksum);
      return keseOK;
    }
    case kkdcidRandomMapSeed: {
      auto* const theSeed = dynamic_cast<KDPTGeneric<uint32_t>*>(inObject.get());
      if (theSeed == nullptr) return kkdsgBadSection;
      mState.mGameSeed = theSeed->mValue;
      return keseOK;
    }
    case kkdcidCamera: {
      auto* const theCamera = dynamic_cast<KDPTRestorable<GE3DPoint>*>(inObject.get());
      if (theCamera == nullptr) return kkdsgBadSection;
      mState.mCameraPosition = theCamera->mValue;
      return keseOK;
    }
    case kkdcidMap: {
      auto* const theMap = dynamic_cast<KDPTPRestorable<KDMap>*>(inObject.get());
      if (theMap == nullptr || theMap->GetObject() == nullptr) return kkdsgBadSection;
      // Taking the map out of its wrapper leaves the wrapper to be destroyed alone. SetMap deletes
      // a map already held, which covers a file with two map sections.
      mState.SetMap(theMap->ReleaseObject());
      return keseOK;
    }
    case kkdcidPlayers: {
      auto* const theHelper = dynamic_cast<KDPPlayerHelper*>(inObject.get());
      return theHelper != nullptr ? ApplyPlayers(*theHelper) : kkdsgBadSection;
    }
    case kkdcidWorld: {
      auto* const theHelper = dynamic_cast<KDPWorldHelper*>(inObject.get());
      if (theHelper == nullptr) return kkdsgBadSection;
      mState.mWorldValues = theHelper->GetValues();
      // The world takes these at game start: rubble and changed terrain
      // are counted in the checksum, and the unit order sets the tick's.
      mState.mRubbleAmounts = mState.mWorldValues.mRubbleAmounts;
      mState.mTileTerrainMap = mState.mWorldValues.mTileTerrainMap;
      mState.mActiveUnitOrder = mState.mWorldValues.mActiveUnitOrder;
      mState.mUnitListOrder = mState.mWorldValues.mUnitListOrder;
      // The game goes on at its saved speed; a speed no clock can run at
      // (a damaged file) leaves the normal one.
      if (std::isfinite(mState.mWorldValues.mGameSpeed) && mState.mWorldValues.mGameSpeed > 0.0f) {
        mState.mGameSpeed = mState.mWorldValues.mGameSpeed;
      }
      // The saved time of day, the computer players' byte and the two
      // counters player code reads go on where they were; a time outside
      // the day (a damaged file) leaves the state's own.
      const float theTime = mState.mWorldValues.mTimeOfDay;
      // A time of 1.0 is already outside the range, while 0.0 is accepted. After the reset the
      // state's own value is 0.25.
      if (std::isfinite(theTime) && theTime >= 0.0f && theTime < 1.0f) mState.mTimeOfDay = theTime;
      mState.mComputerPlayerFlag = mState.mWorldValues.mComputerPlayerByte != 0;
      mState.mCounterA = static_cast<uint32_t>(mState.mWorldValues.mCounter1);
      mState.mCounterB = static_cast<uint16_t>(mState.mWorldValues.mCounter2);
      mState.mAnalysisBacklog = mState.mWorldValues.mAnalysisBacklog;
      mState.mAnalysisBacklogSaved = mState.mWorldValues.mAnalysisBacklogSaved;
      mState.mPathWatch = mState.mWorldValues.mPathWatch;
      mState.mPathWatchSaved = mState.mWorldValues.mPathWatchSaved;
      mState.mWind = mState.mWorldValues.mWind;
      mState.mWindSaved = mState.mWorldValues.mWindSaved;
      mState.mAISchedule = mState.mWorldValues.mAISchedule;
      mState.mAIScheduleSaved = mState.mWorldValues.mAIScheduleSaved;
      mState.mGatherCounts = mState.mWorldValues.mGatherCounts;
      mState.mGatherCountsSaved = mState.mWorldValues.mGatherCountsSaved;
      if (gKDApplyScenarioInfoBlink != nullptr) gKDApplyScenarioInfoBlink(mState.mWorldValues.mInstructionsBlink);
      // The effects are taken out of the helper before it is parked in the pending list below.
      // They replace the held manager in every case, whereas the terrain effects do so only when
      // the helper has some.
      mState.SetFXManager(theHelper->TakeEffects());
      if (KDTerrainEffectManager* const theTerrain = theHelper->TakeTerrainEffects()) {
        mState.SetTerrainEffectManager(theTerrain);
      }
      mState.mHasWorldValues = true;
      mState.mGameOptions.mFlagE = 0;
      // The true marks the list as owner: no other member holds the helper, so Reset deletes it
      // through this entry.
      mState.mPendingObjects.emplace_back(inObject.release(), true);
      return keseOK;
    }
    case kkdcidMultiplayer:
      // The section is accepted but nothing of it is kept; the object is destroyed on return.
      return keseOK;
    case kkdcidCalamityList: {
      if (dynamic_cast<KDPCalamityHelper*>(inObject.get()) == nullptr) return kkdsgBadSection;
      auto* const theHelper = static_cast<KDPCalamityHelper*>(inObject.release());
      mState.SetCalamityHelper(theHelper);
      // The false matters: the state already owns the helper through SetCalamityHelper, and an
      // owning entry would make Reset delete it twice.
      mState.mPendingObjects.emplace_back(theHelper, false);
      return keseOK;
    }
    case kkdcidScenarioManager:
    case kkdcidEffects:
    case kkdcidEnvironment:
    case kkdcidZones: {
      // Their classes take the object out of its wrapper when they exist;
      // until then the section object itself is kept and repaired.
      const uint32_t theTag = inObject->GetTagID();
      // The tag had to be read first, because inObject is null after this. Exactly one of the four
      // setters below takes the raw pointer over, which is why its pending entry is not an owning
      // one.
      FSPersistent* const theRaw = inObject.release();
      if (theTag == kkdcidScenarioManager) mState.SetScenarioManager(theRaw);
      if (theTag == kkdcidEffects) mState.SetEffectManager(theRaw);
      if (theTag == kkdcidEnvironment) mState.SetEnvironmentManager(theRaw);
      if (theTag == kkdcidZones) mState.SetZoneManager(theRaw);
      mState.mPendingObjects.emplace_back(theRaw, false);
      return keseOK;
    }
    default:
      return kkdsgBadSection;
  }
}

ESResult KDGameLoader::ApplyPlayers(KDPPlayerHelper& ioHelper) {
  int32_t theLocalIndex = 0;
  // Both queries run before the state is changed, so a helper that fails either leaves the player
  // fields as they were.
  ESResult theResult = ioHelper.GetLocalPlayerIndex(theLocalIndex);
  if (theResult != keseOK) return theResult;
  std::vector<KDPlayer*> thePlayers;
  theResult = ioHelper.GetPlayers(thePlayers);
  if (theResult != keseOK) return theResult;
  mState.mLocalPlayerIndex = theLocalIndex;
  // With eight players read and a count of 3, three are kept and five discarded; under mAllSlots
  // all eight are kept while mPlayerCount is still 3.
  const uint32_t theKept = mState.mAllSlots ? static_cast<uint32_t>(thePlayers.size()) : ioHelper.GetPlayerCount();
  mState.mPlayerCount = mState.mAllSlots ? ioHelper.GetPlayerCount() : theKept;
  // The scenario's own count of players (the editor's Players tab raises
  // it) comes back as saved; a count no world can hold keeps the default.
  const uint32_t theScenarioCount = ioHelper.GetPlayerCount();
  if (theScenarioCount > 0 && theScenarioCount <= KDWorld::kMaxPlayers) {
    mState.mScenarioPlayerCount = static_cast<int32_t>(theScenarioCount);
  }
  // Only a file with a second player section finds players here, since the state was reset before
  // the read.
  for (KDPlayer* theOld : mState.mPlayers) delete theOld;
  // Filled with null first, so if the count exceeds the players handed over, the entries at the
  // end stay null.
  mState.mPlayers.assign(theKept, nullptr);
  for (uint32_t i = 0; i < thePlayers.size(); ++i) {
    if (i < theKept) {
      mState.mPlayers[i] = thePlayers[i];
      continue;
    }
    // An extra player: discarded, and its slot marked as gone.
    if (i >= 1 && i - 1 < KDGameOptions::kkdgoNumberOfSlots) mState.mGameOptions.mPlayerSlots[i - 1].mState = 4;
    // The state now owns the discarded player, and Reset deletes it. Option slots run one behind
    // the players, so discarding player 3 marks slot 2, and player 0 has no slot to mark.
    mState.mDiscardedPlayers.push_back(thePlayers[i]);
  }
  return keseOK;
}
