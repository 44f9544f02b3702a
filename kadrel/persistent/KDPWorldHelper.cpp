// The saved game's world section.
#include "kadrel/persistent/KDPWorldHelper.h"

#include "engine/fs/FSBasicFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDTerrainEffectManager.h"
#include "kadrel/persistent/KDSaveGameTypes.h"

namespace {
// Smallest sizes of repeated records, to bound counts by the chunk.
constexpr uint32_t kMinTeamBytes = 4;
// Adds up to 32 bytes, in the order Persist writes an entry: display mode, sender, colour, text
// and display time. Sender and text count only 4 each, so longer strings make a real entry larger;
// the minimum must never exceed a real entry, or valid files would be refused.
constexpr uint32_t kMinChatEntryBytes = 4 + 4 + 16 + 4 + 4;
constexpr uint32_t kRubbleEntryBytes = 8;
// The tile's point as two floats, then the original terrain and the number of changes; the changes
// themselves are bounded separately by kTerrainChangeBytes.
constexpr uint32_t kMinTerrainEntryBytes = 8 + 4 + 4;
constexpr uint32_t kTerrainChangeBytes = 8;
constexpr uint32_t kUnitIDBytes = 4;
/// The map analysis's backlog follows the unit order from 2.30.
constexpr uint32_t kAnalysisBacklogMinor = 30;
/// The unit list's order follows the backlog from 2.65.
constexpr uint32_t kUnitListOrderMinor = 65;
/// The path manager's watch follows the unit list's order from 2.66.
constexpr uint32_t kPathWatchMinor = 66;
/// The wind's state follows the path watch from 2.76.
constexpr uint32_t kWindMinor = 76;
/// A wind cell as saved: place, drift, strength and radius.
constexpr uint32_t kWindCellBytes = 6 * 4;
/// The computer-player scheduler's round follows the wind from 2.77.
constexpr uint32_t kAIScheduleMinor = 77;
/// The world's gather counts follow the round from 2.80.
constexpr uint32_t kGatherCountsMinor = 80;
/// A gather count as saved: unit id and count.
constexpr uint32_t kGatherEntryBytes = 8;
/// The world's terrain effect list is written from 2.50.
constexpr uint32_t kTerrainEffectsMinor = 50;
// Tile coordinates are written as a float point; they must be whole and sane.
constexpr float kLargestCoordinate = 16777216.0f;

bool KDWorldSectionAtLeast(uint32_t inMajor, uint32_t inMinor, uint32_t inStepMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= inStepMinor);
}

ESResult WriteGatherCounts(const std::map<uint32_t, int32_t>& inCounts, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(inCounts.size()));
  for (auto e = inCounts.begin(); e != inCounts.end() && theResult == keseOK; ++e) {
    theResult = outFile.Write(e->first);
    if (theResult == keseOK) theResult = outFile.Write(e->second);
  }
  return theResult;
}

/// Refuses a count the rest of the section cannot hold, a count below 1
/// (the world keeps no entry for a unit without workers) and an id given
/// twice, before anything is kept.
ESResult ReadGatherCounts(FSBasicFile& inFile, std::map<uint32_t, int32_t>& outCounts) {
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult == keseOK && !inFile.CanHold(theCount, kGatherEntryBytes)) theResult = kkdsgDamaged;
  // Collected apart so that outCounts stays untouched unless every entry was good.
  std::map<uint32_t, int32_t> theCounts;
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    uint32_t theID = 0;
    int32_t theWorkers = 0;
    theResult = inFile.Read(theID);
    if (theResult == keseOK) theResult = inFile.Read(theWorkers);
    // The second member of emplace's result is false when the id is already present, so ids 7, 9,
    // 7 fail at the third entry.
    if (theResult == keseOK && (theWorkers < 1 || !theCounts.emplace(theID, theWorkers).second)) theResult = kkdsgDamaged;
  }
  // The stream's keseOutOfRange and keseCorruptData become the save game's own kkdsgDamaged; other
  // errors pass through unchanged.
  if (theResult == keseOutOfRange || theResult == keseCorruptData) theResult = kkdsgDamaged;
  if (theResult == keseOK) outCounts = std::move(theCounts);
  return theResult;
}


ESResult ReadTileKey(FSBasicFile& inFile, std::pair<int32_t, int32_t>& outKey) {
  GE2DPoint thePoint;
  const ESResult theResult = thePoint.Load(inFile);
  if (theResult != keseOK) return theResult;
  for (const float theValue : {thePoint.x, thePoint.y}) {
    // These tests must come before the casts below, as converting NaN, an infinity or a value too
    // large for int32_t is undefined. The bound is 2 to the power 24, up to which a float holds
    // each whole number exactly. So -2.0 passes, while 3.5 fails because its floor is 3.
    if (!std::isfinite(theValue) || std::fabs(theValue) > kLargestCoordinate || std::floor(theValue) != theValue)
      return kkdsgDamaged;
  }
  outKey = {static_cast<int32_t>(thePoint.x), static_cast<int32_t>(thePoint.y)};
  return keseOK;
}
ESResult WriteIDs(const std::vector<uint32_t>& inIDs, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(inIDs.size()));
  for (const uint32_t theID : inIDs) {
    if (theResult == keseOK) theResult = outFile.Write(theID);
  }
  return theResult;
}

ESResult ReadIDs(FSBasicFile& inFile, std::vector<uint32_t>& outIDs) {
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  // Checked before resize, so a damaged count cannot ask for more memory than the file could fill.
  if (theResult == keseOK && !inFile.CanHold(theCount, kUnitIDBytes)) theResult = kkdsgDamaged;
  if (theResult == keseOK) outIDs.resize(theCount);
  for (uint32_t& theID : outIDs) {
    if (theResult == keseOK) theResult = inFile.Read(theID);
  }
  return theResult;
}

// The unit list's order: the ids in list order, then per player slot its
// runs' bucket numbers in list order.
ESResult WriteUnitListOrder(const KDUnitListOrder& inOrder, FSBasicFile& outFile) {
  ESResult theResult = WriteIDs(inOrder.mWorld, outFile);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(inOrder.mPlayerRuns.size()));
  for (const std::vector<uint8_t>& theRuns : inOrder.mPlayerRuns) {
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theRuns.size()));
    // An empty run list is just its count; data() of an empty vector may be null and is not passed
    // on.
    if (theResult == keseOK && !theRuns.empty()) {
      theResult = outFile.Write(theRuns.data(), static_cast<uint32_t>(theRuns.size()));
    }
  }
  // Sectors and tiles share one layout, so both go through the same loop: the number of lists,
  // then for each its index and its ids. ReadUnitListOrder must visit the two in this same order.
  for (const auto* theLists : {&inOrder.mSectors, &inOrder.mTiles}) {
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theLists->size()));
    for (const auto& [theIndex, theIDs] : *theLists) {
      if (theResult == keseOK) theResult = outFile.Write(theIndex);
      if (theResult == keseOK) theResult = WriteIDs(theIDs, outFile);
    }
  }
  return theResult;
}

ESResult ReadUnitListOrder(FSBasicFile& inFile, KDUnitListOrder& outOrder) {
  ESResult theResult = ReadIDs(inFile, outOrder.mWorld);
  uint32_t thePlayers = 0;
  if (theResult == keseOK) theResult = inFile.Read(thePlayers);
  // No bytes-left test is needed here, since the fixed number of player slots already bounds the
  // resize.
  if (theResult == keseOK && thePlayers > KDWorld::kMaxPlayers) theResult = kkdsgDamaged;
  if (theResult == keseOK) outOrder.mPlayerRuns.resize(thePlayers);
  for (std::vector<uint8_t>& theRuns : outOrder.mPlayerRuns) {
    uint32_t theCount = 0;
    if (theResult == keseOK) theResult = inFile.Read(theCount);
    // Two limits apply: the list cannot be longer than the number of buckets, and each bucket
    // number takes one byte of the file.
    if (theResult == keseOK && (theCount > RTSPlayer::kBucketCount || !inFile.CanHold(theCount, 1))) {
      theResult = kkdsgDamaged;
    }
    if (theResult == keseOK) theRuns.resize(theCount);
    if (theResult == keseOK && theCount != 0) theResult = inFile.Read(theRuns.data(), theCount);
  }
  for (auto* theLists : {&outOrder.mSectors, &outOrder.mTiles}) {
    uint32_t theCount = 0;
    if (theResult == keseOK) theResult = inFile.Read(theCount);
    // Each list is its index and a count.
    if (theResult == keseOK && !inFile.CanHold(theCount, 2 * kUnitIDBytes)) theResult = kkdsgDamaged;
    if (theResult == keseOK) theLists->resize(theCount);
    for (auto& [theIndex, theIDs] : *theLists) {
      if (theResult == keseOK) theResult = inFile.Read(theIndex);
      if (theResult == keseOK) theResult = ReadIDs(inFile, theIDs);
    }
  }
  // Marks the order as present only when the last list was read, so a partly read one never counts
  // as saved.
  outOrder.mSaved = theResult == keseOK;
  return theResult;
}

// The wind: its generator, the global direction, then each cell's place,
// drift, strength and radius.
ESResult WriteWind(const RTSWindState& inWind, FSBasicFile& outFile) {
  ESResult theResult = inWind.mRandom.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(inWind.mGlobalDirection);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(inWind.mCells.size()));
  for (const RTSWindState::Cell& theCell : inWind.mCells) {
    // This order of six floats is the file layout; the list in ReadWind must name the same members
    // in the same order, and kWindCellBytes counts 6 * 4 = 24 bytes for them.
    for (const float theValue :
         {theCell.mX, theCell.mY, theCell.mVelocityX, theCell.mVelocityY, theCell.mStrength, theCell.mRadius}) {
      if (theResult == keseOK) theResult = outFile.Write(theValue);
    }
  }
  return theResult;
}

// The world always makes as many wind cells as the default settings ask for;
// another count, a value that is not finite or a radius that is not
// positive is a damaged file.
ESResult ReadWind(FSBasicFile& inFile, RTSWindState& outWind) {
  ESResult theResult = outWind.mRandom.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(outWind.mGlobalDirection);
  if (theResult == keseOK && !std::isfinite(outWind.mGlobalDirection)) theResult = kkdsgDamaged;
  uint32_t theCount = 0;
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  // A default-constructed RTSWindSettings gives the expected count, so changing that default makes
  // saves with the old count unreadable.
  if (theResult == keseOK && (theCount != RTSWindSettings().mCellCount || !inFile.CanHold(theCount, kWindCellBytes))) {
    theResult = kkdsgDamaged;
  }
  if (theResult == keseOK) outWind.mCells.resize(theCount);
  for (RTSWindState::Cell& theCell : outWind.mCells) {
    for (float* const theValue :
         {&theCell.mX, &theCell.mY, &theCell.mVelocityX, &theCell.mVelocityY, &theCell.mStrength, &theCell.mRadius}) {
      if (theResult == keseOK) theResult = inFile.Read(*theValue);
      if (theResult == keseOK && !std::isfinite(*theValue)) theResult = kkdsgDamaged;
    }
    // Written as a negated greater-than so that 0, a negative radius and NaN alike are refused.
    if (theResult == keseOK && !(theCell.mRadius > 0.0f)) theResult = kkdsgDamaged;
  }
  return theResult;
}

// The per-tick unit set: the set, then the units waiting to join it, then
// those waiting to leave it, each in its order.
ESResult WriteActiveUnitOrder(const KDActiveUnitOrder& inOrder, FSBasicFile& outFile) {
  ESResult theResult = WriteIDs(inOrder.mActive, outFile);
  if (theResult == keseOK) theResult = WriteIDs(inOrder.mAdding, outFile);
  if (theResult == keseOK) theResult = WriteIDs(inOrder.mRemoving, outFile);
  return theResult;
}

ESResult ReadActiveUnitOrder(FSBasicFile& inFile, KDActiveUnitOrder& outOrder) {
  ESResult theResult = ReadIDs(inFile, outOrder.mActive);
  if (theResult == keseOK) theResult = ReadIDs(inFile, outOrder.mAdding);
  if (theResult == keseOK) theResult = ReadIDs(inFile, outOrder.mRemoving);
  outOrder.mSaved = theResult == keseOK;
  return theResult;
}
}  // namespace

KDPWorldHelper::KDPWorldHelper() : FSPersistent(kkdcidWorld) {}

KDPWorldHelper::KDPWorldHelper(const KDPWorldValues& inValues) : FSPersistent(kkdcidWorld), mValues(inValues) {
  // Stores the block of an empty effects manager, so Persist has effects bytes to write even if
  // SetEffects is not called again. Restore loads this part at every version and would otherwise
  // take the tile terrain count for it.
  SetEffects(nullptr);
}

KDPWorldHelper::~KDPWorldHelper() = default;

// Ownership passes to the caller and a second call gives null. mRepairEffects keeps pointing at
// the manager, so the taker must keep it alive until RepairPointers has run.
KDFXManager* KDPWorldHelper::TakeEffects() { return mLoadedEffects.release(); }

// Serializes the manager at once and keeps only the bytes and the result. Later changes to the
// live manager therefore do not reach the save, and the manager need not outlive this call. A
// failure is not reported here but when Persist reaches the effects.
void KDPWorldHelper::SetEffects(const KDFXManager* inManager) {
  FSMemoryFile theFile;
  if (inManager != nullptr) {
    mEffectsResult = static_cast<ESResult>(inManager->Save(theFile));
  } else {
    const KDFXManager theEmpty;
    mEffectsResult = static_cast<ESResult>(theEmpty.Save(theFile));
  }
  mEffectsBlock = theFile.GetBytes();
}

// Gives up ownership as TakeEffects does, and the same rule about staying alive until
// RepairPointers holds. Null after loading a section older than 2.50, which has no terrain
// effects.
KDTerrainEffectManager* KDPWorldHelper::TakeTerrainEffects() { return mLoadedTerrain.release(); }

// Takes its snapshot at once, like SetEffects, and writes it with the program's current version
// pair, since the pair of the coming Persist is not known yet.
void KDPWorldHelper::SetTerrainEffects(KDTerrainEffectManager* inManager) {
  FSMemoryFile theFile;
  KDTerrainEffectManager theEmpty;
  KDTerrainEffectManager& theManager = inManager != nullptr ? *inManager : theEmpty;
  mTerrainResult = theManager.Persist(kkdsgMajorVersion, kkdsgMinorVersion, theFile);
  mTerrainBlock = theFile.GetBytes();
}

// Runs the base class first, then the terrain effects, then the effects, and stops at the first
// error. The raw pointers reach the managers even after the Take methods have handed them over; a
// null pointer just skips its step.
ESResult KDPWorldHelper::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  ESResult theResult = FSPersistent::RepairPointers(inMajor, inMinor);
  if (theResult == keseOK && mRepairTerrain != nullptr) theResult = mRepairTerrain->RepairPointers(inMajor, inMinor);
  if (theResult != keseOK || mRepairEffects == nullptr) return theResult;
  return static_cast<ESResult>(mRepairEffects->RepairPointers(inMajor, inMinor));
}

// Gathers the state of the live world and of several global managers into one value set and gives
// it to a new helper, which the caller owns. Nothing is written to the saved game yet; that
// happens in Persist.
KDPWorldHelper* KDPWorldHelper::FromWorld(const KDWorld& inWorld) {
  KDPWorldValues theValues;
  theValues.mTeams = inWorld.mTeams;
  theValues.mWondersRequired = inWorld.mWondersRequired;
  theValues.mTimeOfDay = inWorld.mTimeOfDay;
  theValues.mNightFall = inWorld.mNightFallRadius;
  theValues.mUnitLimit = static_cast<int32_t>(inWorld.mUnitLimit);
  theValues.mGameSpeed = inWorld.mGameSpeed;
  theValues.mStandardVictory = inWorld.mStandardVictory ? 1 : 0;
  theValues.mDiplomacyLocked = inWorld.mDiplomacyLocked ? 1 : 0;
  theValues.mCheatsAllowed = inWorld.mCheatsAllowed ? 1 : 0;
  theValues.mComputerPlayerByte = inWorld.mComputerPlayerFlag;
  theValues.mCounter1 = static_cast<int32_t>(inWorld.mCounterA);
  theValues.mCounter2 = static_cast<int16_t>(inWorld.mCounterB);
  theValues.mRubbleAmounts = inWorld.mRubbleAmounts;
  theValues.mTileTerrainMap = inWorld.mTileTerrainMap;
  theValues.mDamageFactor = inWorld.mDamageFactor;
  theValues.mActiveUnitOrder = inWorld.GetActiveUnitOrder();
  theValues.mAnalysisBacklog = gContinentManager.GetBacklog();
  // The saved flags form a chain from here on: each later part counts as saved only if the part
  // before it does. Restore tells the optional parts apart by their order alone, so a gap would
  // make it read one part as another.
  theValues.mAnalysisBacklogSaved = theValues.mActiveUnitOrder.mSaved;
  theValues.mUnitListOrder = inWorld.GetUnitListOrder();
  theValues.mPathWatch = gPathManager.GetWatch();
  theValues.mPathWatchSaved = theValues.mAnalysisBacklogSaved && theValues.mUnitListOrder.mSaved;
  if (const RTSWindSystem* const theWind = inWorld.GetWindSystem(); theWind != nullptr) {
    theValues.mWind = theWind->GetState();
    theValues.mWindSaved = theValues.mPathWatchSaved;
  }
  if (gArtificialIntelligence != nullptr) {
    theValues.mAISchedule = gArtificialIntelligence->GetSchedule();
    theValues.mAIScheduleSaved = theValues.mWindSaved;
  }
  theValues.mGatherCounts = inWorld.mGatherCounts;
  theValues.mGatherCountsSaved = theValues.mAIScheduleSaved;
  // The blink value and the chat log come through function pointers that may be unset; the section
  // then gets 0 and the log stays as KDPWorldValues made it.
  theValues.mInstructionsBlink = gKDReadScenarioInfoBlink != nullptr ? gKDReadScenarioInfoBlink() : 0;
  if (gKDReadChatLog != nullptr) theValues.mChatLog = gKDReadChatLog();
  auto* const theHelper = new KDPWorldHelper(theValues);
  theHelper->SetEffects(gFXManager);
  theHelper->SetTerrainEffects(KDGetWorldTerrainEffectManager());
  return theHelper;
}

// Writes the fields in one fixed order, which Restore must mirror step by step, as nothing in the
// stream names a field. After the unchecked first group, each step runs only while theResult is
// keseOK, so the first error skips the rest and is returned. The version pair decides which
// optional parts go out.
ESResult KDPWorldHelper::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) {
  const KDPWorldValues& v = mValues;
  // Fields 1 to 15: their results are not checked one by one; a failed
  // stream fails every later write too.
  outFile.Write(static_cast<uint32_t>(v.mTeams.size()));
  // Goes through mValues to get mutable teams, as v is a const view. The teams are written with
  // the current version pair, not the one passed in.
  for (KDTeam& theTeam : mValues.mTeams) theTeam.Persist(kkdsgMajorVersion, kkdsgMinorVersion, outFile);
  outFile.Write(v.mWondersRequired);
  outFile.Write(v.mTimeOfDay);
  outFile.Write(v.mReservedWord);
  outFile.Write(v.mReservedByte);
  outFile.Write(v.mCameraScrollScale);
  outFile.Write(v.mUnitLimit);
  outFile.Write(v.mGameSpeed);
  outFile.Write(v.mStandardVictory);
  outFile.Write(v.mComputerPlayerByte);
  outFile.Write(v.mDiplomacyLocked);
  outFile.Write(v.mCheatsAllowed);
  outFile.Write(v.mCounter1);
  ESResult theResult = outFile.Write(v.mCounter2);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(v.mChatLog.size()));
  for (const KDPChatLogEntry& theEntry : v.mChatLog) {
    if (theResult == keseOK) theResult = outFile.Write(theEntry.mDisplayMode);
    if (theResult == keseOK) theResult = theEntry.mSender.Save(outFile);
    if (theResult == keseOK) theResult = theEntry.mColor.Save(outFile);
    if (theResult == keseOK) theResult = theEntry.mText.Save(outFile);
    if (theResult == keseOK) theResult = outFile.Write(theEntry.mDisplayTime);
  }
  if (theResult == keseOK) theResult = outFile.Write(v.mInstructionsBlink);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(v.mRubbleAmounts.size()));
  for (const auto& [theID, theAmount] : v.mRubbleAmounts) {
    if (theResult == keseOK) theResult = outFile.Write(theID);
    if (theResult == keseOK) theResult = outFile.Write(theAmount);
  }
  if (KDWorldSectionAtLeast(inMajor, inMinor, kTerrainEffectsMinor)) {
    if (theResult == keseOK) theResult = mTerrainResult;
    if (theResult == keseOK) theResult = outFile.Write(mTerrainBlock.data(), static_cast<uint32_t>(mTerrainBlock.size()));
  }
  // A failed write of the effects fails the save: a game whose instance
  // block broke off could not be read back.
  if (theResult == keseOK) theResult = mEffectsResult;
  if (theResult == keseOK && !mEffectsBlock.empty()) {
    theResult = outFile.Write(mEffectsBlock.data(), static_cast<uint32_t>(mEffectsBlock.size()));
  }
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(v.mTileTerrainMap.size()));
  for (const auto& [theKey, theRecord] : v.mTileTerrainMap) {
    const GE2DPoint theTile(static_cast<float>(theKey.first), static_cast<float>(theKey.second));
    if (theResult == keseOK) theResult = theTile.Save(outFile);
    // Widened from a byte to 32 bits in the file, which is why Restore checks the upper range.
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theRecord.mOriginalTerrain));
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theRecord.mChanges.size()));
    for (const auto& [theChangeID, theCount] : theRecord.mChanges) {
      if (theResult == keseOK) theResult = outFile.Write(theChangeID);
      if (theResult == keseOK) theResult = outFile.Write(theCount);
    }
  }
  if (theResult == keseOK) theResult = outFile.Write(v.mReservedByte2);
  if (theResult == keseOK) theResult = outFile.Write(v.mNightFall);
  if (theResult == keseOK) theResult = outFile.Write(v.mDamageFactor);
  if (theResult == keseOK) theResult = outFile.Write(v.mInterfaceFlag1);
  if (theResult == keseOK) theResult = outFile.Write(v.mInterfaceFlag2);
  // Marks the end of the fixed part, not of the section: the campaign flag and the optional parts
  // still follow.
  if (theResult == keseOK) theResult = outFile.Write(kEndMarker);
  // The campaign screen's block cannot be written yet: no campaign flag.
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint8_t>(0));
  // From here the file may simply end. Restore treats running out of bytes as the part not being
  // there, so a part may be left out only together with those after it.
  if (theResult == keseOK && v.mActiveUnitOrder.mSaved) theResult = WriteActiveUnitOrder(v.mActiveUnitOrder, outFile);
  // The backlog follows the unit order, which it needs to be read.
  if (theResult == keseOK && v.mActiveUnitOrder.mSaved && v.mAnalysisBacklogSaved &&
      KDWorldSectionAtLeast(inMajor, inMinor, kAnalysisBacklogMinor)) {
    theResult = v.mAnalysisBacklog.Persist(outFile);
  }
  // The nested tests keep the chain without gaps. At 2.70, for example, the list order (65) and
  // the watch (66) are written, then the wind (76) fails its test, and with it the scheduler's
  // round and the gather counts are left out.
  if (theResult == keseOK && v.mActiveUnitOrder.mSaved && v.mAnalysisBacklogSaved && v.mUnitListOrder.mSaved &&
      KDWorldSectionAtLeast(inMajor, inMinor, kUnitListOrderMinor)) {
    theResult = WriteUnitListOrder(v.mUnitListOrder, outFile);
    // The watch follows the unit list's order, which it needs to be read.
    if (theResult == keseOK && v.mPathWatchSaved && KDWorldSectionAtLeast(inMajor, inMinor, kPathWatchMinor)) {
      theResult = v.mPathWatch.Persist(outFile);
      // The wind follows the watch.
      if (theResult == keseOK && v.mWindSaved && KDWorldSectionAtLeast(inMajor, inMinor, kWindMinor)) {
        theResult = WriteWind(v.mWind, outFile);
        // The computer players' round follows the wind.
        if (theResult == keseOK && v.mAIScheduleSaved && KDWorldSectionAtLeast(inMajor, inMinor, kAIScheduleMinor)) {
          theResult = outFile.Write(v.mAISchedule.mNextUpdateTime);
          if (theResult == keseOK) theResult = outFile.Write(v.mAISchedule.mNextIndex);
          // The gather counts follow the round.
          if (theResult == keseOK && v.mGatherCountsSaved &&
              KDWorldSectionAtLeast(inMajor, inMinor, kGatherCountsMinor)) {
            theResult = WriteGatherCounts(v.mGatherCounts, outFile);
          }
        }
      }
    }
  }
  return theResult;
}

// Reads into a local value set and two local managers, and moves them into the helper only at the
// very end, so a failed load leaves the helper as it was. Each count read directly here is checked
// against the bytes left before it sizes a container or starts a loop.
ESResult KDPWorldHelper::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  KDPWorldValues v;
  uint32_t theTeamCount = 0;
  ESResult theResult = inFile.Read(theTeamCount);
  if (theResult == keseOK && !inFile.CanHold(theTeamCount, kMinTeamBytes)) theResult = kkdsgDamaged;
  if (theResult == keseOK) v.mTeams.resize(theTeamCount);
  for (KDTeam& theTeam : v.mTeams) {
    if (theResult == keseOK) theResult = theTeam.Restore(inMajor, inMinor, inFile);
  }
  if (theResult == keseOK) theResult = inFile.Read(v.mWondersRequired);
  if (theResult == keseOK) theResult = inFile.Read(v.mTimeOfDay);
  if (theResult == keseOK) theResult = inFile.Read(v.mReservedWord);
  if (theResult == keseOK) theResult = inFile.Read(v.mReservedByte);
  if (theResult == keseOK) theResult = inFile.Read(v.mCameraScrollScale);
  if (theResult == keseOK) theResult = inFile.Read(v.mUnitLimit);
  if (theResult == keseOK) theResult = inFile.Read(v.mGameSpeed);
  if (theResult == keseOK) theResult = inFile.Read(v.mStandardVictory);
  if (theResult == keseOK) theResult = inFile.Read(v.mComputerPlayerByte);
  if (theResult == keseOK) theResult = inFile.Read(v.mDiplomacyLocked);
  if (theResult == keseOK) theResult = inFile.Read(v.mCheatsAllowed);
  if (theResult == keseOK) theResult = inFile.Read(v.mCounter1);
  if (theResult == keseOK) theResult = inFile.Read(v.mCounter2);
  uint32_t theCount = 0;
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  if (theResult == keseOK && !inFile.CanHold(theCount, kMinChatEntryBytes)) theResult = kkdsgDamaged;
  if (theResult == keseOK) v.mChatLog.resize(theCount);
  for (KDPChatLogEntry& theEntry : v.mChatLog) {
    if (theResult == keseOK) theResult = inFile.Read(theEntry.mDisplayMode);
    if (theResult == keseOK) theResult = theEntry.mSender.Load(inFile);
    if (theResult == keseOK) theResult = theEntry.mColor.Load(inFile);
    if (theResult == keseOK) theResult = theEntry.mText.Load(inFile);
    if (theResult == keseOK) theResult = inFile.Read(theEntry.mDisplayTime);
  }
  if (theResult == keseOK) theResult = inFile.Read(v.mInstructionsBlink);
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  if (theResult == keseOK && !inFile.CanHold(theCount, kRubbleEntryBytes)) theResult = kkdsgDamaged;
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    uint32_t theID = 0;
    int32_t theAmount = 0;
    theResult = inFile.Read(theID);
    if (theResult == keseOK) theResult = inFile.Read(theAmount);
    // An id that occurs twice keeps its last amount.
    if (theResult == keseOK) v.mRubbleAmounts[theID] = theAmount;
  }
  // Stays null below 2.50, and RepairPointers then skips the terrain effects.
  std::unique_ptr<KDTerrainEffectManager> theTerrain;
  if (theResult == keseOK && KDWorldSectionAtLeast(inMajor, inMinor, kTerrainEffectsMinor)) {
    theTerrain = std::make_unique<KDTerrainEffectManager>();
    theResult = theTerrain->Restore(inMajor, inMinor, inFile);
    if (theResult == keseCorruptData) theResult = kkdsgDamaged;
  }
  // Made without a version test, since the effects block is part of the section at every version.
  auto theEffects = std::make_unique<KDFXManager>();
  if (theResult == keseOK) theResult = static_cast<ESResult>(theEffects->Load(inMajor, inMinor, inFile));
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  if (theResult == keseOK && !inFile.CanHold(theCount, kMinTerrainEntryBytes)) theResult = kkdsgDamaged;
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    std::pair<int32_t, int32_t> theKey;
    uint32_t theOriginal = 0;
    uint32_t theChanges = 0;
    theResult = ReadTileKey(inFile, theKey);
    if (theResult == keseOK) theResult = inFile.Read(theOriginal);
    // The value was widened from a byte; without this test 300 would be cut to 44 by the cast
    // below.
    if (theResult == keseOK && theOriginal > 0xFF) theResult = kkdsgDamaged;  // a terrain byte
    if (theResult == keseOK) theResult = inFile.Read(theChanges);
    // A bound per tile, as the outer test assumed tiles without changes: with 20 bytes left, 2
    // changes of 8 bytes fit and a count of 3 is refused.
    if (theResult == keseOK && !inFile.CanHold(theChanges, kTerrainChangeBytes)) theResult = kkdsgDamaged;
    KDTileTerrainRecord theRecord;
    theRecord.mOriginalTerrain = static_cast<uint8_t>(theOriginal);
    for (uint32_t c = 0; theResult == keseOK && c < theChanges; ++c) {
      std::pair<int32_t, int32_t> theChange;
      theResult = inFile.Read(theChange.first);
      if (theResult == keseOK) theResult = inFile.Read(theChange.second);
      if (theResult == keseOK) theRecord.mChanges.push_back(theChange);
    }
    // Stored only once all its changes are read; a tile given twice keeps the later record.
    if (theResult == keseOK) v.mTileTerrainMap[theKey] = std::move(theRecord);
  }
  if (theResult == keseOK) theResult = inFile.Read(v.mReservedByte2);
  if (theResult == keseOK) theResult = inFile.Read(v.mNightFall);
  if (theResult == keseOK) theResult = inFile.Read(v.mDamageFactor);
  if (theResult == keseOK) theResult = inFile.Read(v.mInterfaceFlag1);
  if (theResult == keseOK) theResult = inFile.Read(v.mInterfaceFlag2);
  int32_t theEndMarker = 0;  // read, not checked
  if (theResult == keseOK) theResult = inFile.Read(theEndMarker);
  // The campaign flag exists from 2.18 on.
  const bool theHasCampaignFlag = inMajor > 2 || (inMajor == 2 && inMinor >= 18);
  if (theResult == keseOK && theHasCampaignFlag) theResult = inFile.Read(v.mCampaignFlag);
  if (theResult == keseOK && v.mCampaignFlag != 0) theResult = kkdsgBadSection;  // campaign block not readable yet
  // No version test here: bytes left over are the only sign that the unit order was saved. An
  // empty rest is a valid end of the section, not an error.
  if (theResult == keseOK && inFile.GetRemaining() != 0) theResult = ReadActiveUnitOrder(inFile, v.mActiveUnitOrder);
  if (theResult == keseOK && v.mActiveUnitOrder.mSaved && inFile.GetRemaining() != 0 &&
      KDWorldSectionAtLeast(inMajor, inMinor, kAnalysisBacklogMinor)) {
    theResult = v.mAnalysisBacklog.Restore(inFile);
    if (theResult == keseOutOfRange || theResult == keseCorruptData) theResult = kkdsgDamaged;
    // The flag records that the part was really there and complete, and the next part is read only
    // if it is true; a section that ends early leaves the remaining flags at their defaults.
    v.mAnalysisBacklogSaved = theResult == keseOK;
  }
  if (theResult == keseOK && v.mAnalysisBacklogSaved && inFile.GetRemaining() != 0 &&
      KDWorldSectionAtLeast(inMajor, inMinor, kUnitListOrderMinor)) {
    theResult = ReadUnitListOrder(inFile, v.mUnitListOrder);
    // The remaining parts are read under the same steps as Persist writes them, each only if the
    // one before was found. A 2.70 section goes as far as the watch and stops with no bytes left.
    if (theResult == keseOK && inFile.GetRemaining() != 0 && KDWorldSectionAtLeast(inMajor, inMinor, kPathWatchMinor)) {
      theResult = v.mPathWatch.Restore(inFile);
      if (theResult == keseOutOfRange || theResult == keseCorruptData) theResult = kkdsgDamaged;
      v.mPathWatchSaved = theResult == keseOK;
    }
    if (theResult == keseOK && v.mPathWatchSaved && inFile.GetRemaining() != 0 &&
        KDWorldSectionAtLeast(inMajor, inMinor, kWindMinor)) {
      theResult = ReadWind(inFile, v.mWind);
      if (theResult == keseOutOfRange || theResult == keseCorruptData) theResult = kkdsgDamaged;
      v.mWindSaved = theResult == keseOK;
    }
    if (theResult == keseOK && v.mWindSaved && inFile.GetRemaining() != 0 &&
        KDWorldSectionAtLeast(inMajor, inMinor, kAIScheduleMinor)) {
      theResult = inFile.Read(v.mAISchedule.mNextUpdateTime);
      if (theResult == keseOK) theResult = inFile.Read(v.mAISchedule.mNextIndex);
      if (theResult == keseOutOfRange || theResult == keseCorruptData) theResult = kkdsgDamaged;
      v.mAIScheduleSaved = theResult == keseOK;
    }
    if (theResult == keseOK && v.mAIScheduleSaved && inFile.GetRemaining() != 0 &&
        KDWorldSectionAtLeast(inMajor, inMinor, kGatherCountsMinor)) {
      theResult = ReadGatherCounts(inFile, v.mGatherCounts);
      v.mGatherCountsSaved = theResult == keseOK;
    }
  }
  if (theResult == keseOK) {
    mValues = std::move(v);
    mLoadedEffects = std::move(theEffects);
    // Plain pointers taken while the helper owns the managers; unlike the owning ones they survive
    // TakeEffects and TakeTerrainEffects.
    mRepairEffects = mLoadedEffects.get();
    mLoadedTerrain = std::move(theTerrain);
    mRepairTerrain = mLoadedTerrain.get();
  }
  return theResult;
}
