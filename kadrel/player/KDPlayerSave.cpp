// The player's saved record and the records of its units. Units and players
// are named by unit ids and player numbers, which wait in the player's id
// lists until RepairPointers (KDPlayerRelink.cpp). Writing and reading each
// stop at the first failure and return it, so that a damaged file never
// loads misaligned and a failed save is never taken for a saved one.
#include <algorithm>
#include <memory>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Version steps of the player's record.
constexpr uint32_t kPlayerStepPreloadQueue = 10;
constexpr uint32_t kPlayerStepHiddenSources = 11;
/// The groups under orders, after the hidden-units sources.
constexpr uint32_t kPlayerStepActiveGroups = 29;
/// The towns' ids and buildings, and the world's town serial.
constexpr uint32_t kPlayerStepTowns = 41;
/// The least a town's record takes: its id and an empty building list.
constexpr uint32_t kTownRecordBytes = 4 + 4;
/// The least an active group's records take: formation, member count,
/// final-repath byte, then the order record without reservations or goal.
constexpr uint32_t kActiveGroupBytes = 4 + 4 + 1 + 4 + 4 + 4 + 4 + 4 + 1;
constexpr int32_t kEndMark = -6;
constexpr uint32_t kUpgradeMark = 16;
constexpr uint32_t kResourceKinds = 7;
constexpr uint32_t kAirTrafficControls = 2;
constexpr uint32_t kCounterRows = 2;
constexpr uint32_t kOffMapRecordBytes = 20;  ///< unit id, tile, time, spare word
constexpr uint32_t kCounterColumns = 5;
constexpr uint32_t kClassIDLimit = 2049;
/// Where a restored unit waits until its record places it.
constexpr float kRestoredOffMap = -10000.0f;
constexpr float kRestoredHeading = 3.1415927f;

bool PlayerRecordAtLeast(uint32_t inMajor, uint32_t inMinor, uint32_t inStepMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= inStepMinor);
}

/// Player numbers: a count, then each player's number.
template <class Container>
void WriteNumbers(KDRecordWriter& ioWriter, const Container& inPlayers) {
  ioWriter(static_cast<uint32_t>(inPlayers.size()));
  for (const RTSPlayer* thePlayer : inPlayers) ioWriter(thePlayer->GetNumber());
}

/// Messages: a count, then each text, sender and remaining time.
void WriteMessages(KDRecordWriter& ioWriter, const std::deque<KDPlayerMessage>& inMessages) {
  ioWriter(static_cast<uint32_t>(inMessages.size()));
  for (const KDPlayerMessage& theMessage : inMessages) ioWriter.Object(theMessage.mText)(theMessage.mSender)(theMessage.mDuration);
}

void ReadMessages(KDRecordReader& ioReader, std::deque<KDPlayerMessage>& outMessages) {
  uint32_t theCount = 0;
  ioReader.Count(theCount, 12);
  outMessages.clear();
  for (uint32_t i = 0; ioReader.Ok() && i < theCount; ++i) {
    KDPlayerMessage theMessage;
    ioReader.Object(theMessage.mText)(theMessage.mSender)(theMessage.mDuration);
    if (ioReader.Ok()) outMessages.push_back(std::move(theMessage));
  }
}

/// A list written as its count only: the objects come with their own work,
/// and until then a record holding some cannot be read.
/// The least a herd's record takes: its values with no animal.
constexpr uint32_t kHerdRecordBytes = 113;

}  // namespace

ESResult KDPlayer::PersistUnit(RTSUnit* inUnit, uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) {
  auto* const theUnit = static_cast<KDUnit*>(inUnit);
  KDRecordWriter w(outFile);
  w(theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mClassID : 0)(uint8_t{1});
  w(static_cast<uint8_t>(theUnit->IsComplex() ? 1 : 0));
  w.Step(w.Ok() ? theUnit->Save(inMajor, inMinor, outFile) : keseOK);
  w(kEndMark);
  return w.Result();
}

ESResult KDPlayer::RestoreUnit(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  KDRecordReader r(inFile);
  int32_t theClassID = 0;
  uint8_t thePresent = 0;
  uint8_t theComplex = 0;
  r(theClassID)(thePresent);
  if (r.Ok() && thePresent != 0) {
    r(theComplex);
    KDUnitClass* const theClass = r.Ok() ? KDGetUnitClass(theClassID) : nullptr;
    const bool theKindAgrees = theClass != nullptr && (theClass->mIsActiveKind != 0) == (theComplex != 0);
    if (r.Ok() && theKindAgrees) {
      KDUnit* theUnit = nullptr;
      if (theComplex != 0) {
        UMMatrix theTransformation;
        theTransformation(3, 0) = kRestoredOffMap;
        theTransformation(3, 1) = kRestoredOffMap;
        KDComplexUnit* const theMade = KDComplexUnit::CreateComplexUnit(theClass, theTransformation, this, false);
        theMade->SetOrientation(KDOrientation{kRestoredHeading, 0.0f, 0.0f}, true);
        // The record brings what the class's set-up would give; the set-up
        // itself is not run, as it draws from the synchronized generator.
        ++theClass->mLiveUnitCount;
        theUnit = theMade;
      } else {
        theUnit = new KDUnit();
        theUnit->Initialize(false);
        theUnit->SetReferenceCount(1);
        theUnit->mPlayer = this;
        theUnit->mUnitClass = theClass;
        theUnit->mClassUpgrade = GetClassUpgrade(theClassID);
      }
      r.Step(theUnit->Load(inMajor, inMinor, inFile));
      // Registered with the others once the record's units are all read;
      // a unit that fails its record joins them too, so that it is let go
      // with the player.
      QueuePendingUnit(theUnit);
      theUnit->Dereference();  // the made unit's own reference: the owner holds it now
      if (r.Ok() && theUnit->mQueuedForDelete != 0) ScheduleUnitRemoval(theUnit, true);
    } else if (r.Ok()) {
      // A class gone since the save (or now of the other kind): the record
      // is read so that the next one is found, and the unit dropped.
      KDUnit* const theUnit = theComplex != 0 ? static_cast<KDUnit*>(KDComplexUnit::TakeComplexUnitFromPool()) : new KDUnit();
      theUnit->Reference();
      r.Step(theUnit->Load(inMajor, inMinor, inFile));
      mUnattachedUnitIDs.push_back(theUnit->mUnitID);
      theUnit->RepairPointers(inMajor, inMinor);
      theUnit->Reset();
      theUnit->Dereference();
    }
  }
  // A unit's record ends at its mark: the computer player's own record
  // follows the player's record, not each unit's.
  int32_t theEndMark = 0;
  r(theEndMark);
  return r.Result();
}

ESResult KDPlayer::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) {
  KDRecordWriter w(outFile);
  for (const int32_t theValue : mScenarioValues) w(theValue);
  uint32_t theUpgrades = 0;
  for (const KDUnitClassUpgrade* theUpgrade : mUnitClassUpgrades) theUpgrades += theUpgrade != nullptr ? 1 : 0;
  w(theUpgrades)(kUpgradeMark);
  for (size_t i = 0; i < mUnitClassUpgrades.size(); ++i) {
    if (mUnitClassUpgrades[i] == nullptr) continue;
    w(static_cast<uint32_t>(i));
    w.Step(w.Ok() ? mUnitClassUpgrades[i]->Save(outFile) : keseOK);
  }
  w.Step(w.Ok() ? RTSPlayer::Persist(inMajor, inMinor, outFile) : keseOK);
  w(gGoalSerialCounter)(static_cast<uint8_t>(mTechTree != nullptr ? 1 : 0));
  if (mTechTree != nullptr) w.Step(w.Ok() ? mTechTree->Persist(inMajor, inMinor, outFile) : keseOK);
  w(mSavedWord)(kResourceKinds);
  for (const int32_t theAmount : mResources) w(theAmount);
  w(kResourceKinds);
  for (const int32_t theAmount : mStartResources) w(theAmount);
  w.Step(w.Ok() ? mStatistics.Persist(inMajor, inMinor, outFile) : keseOK);
  w(mPopulation)(mArmyCount);
  for (uint32_t i = 0; i < kPlayerSlots; ++i) w(mStance[i])(mChatRecipients[i]);
  w(kAirTrafficControls);
  for (const auto& theControl : mAirTrafficControl) w.Step(w.Ok() ? theControl->Persist(outFile) : keseOK);
  w.Step(w.Ok() ? mSelection->Persist(outFile) : keseOK);
  w(mAlertState)(mKeyUnitCount)(mSharesAlliedVision)(mChatType);
  w.Step(w.Ok() ? mCivilization.Persist(outFile) : keseOK);
  for (const KDSavedGroupRef& theGroup : mSavedGroups) w.Step(w.Ok() ? theGroup->Persist(outFile) : keseOK);
  w.Step(w.Ok() ? mSavedText.Save(outFile) : keseOK);
  w(static_cast<uint32_t>(mQueuedImprovements.size()));
  for (const auto& [theClassID, theQueued] : mQueuedImprovements) w(theClassID)(theQueued.mTimer).Values(theQueued.mAttributes);
  w.Ids(mWallsUnderConstruction);
  w(static_cast<uint32_t>(mHerds.size()));
  for (const KDHerd* theHerd : mHerds) w.Step(w.Ok() ? theHerd->Persist(outFile) : keseOK);
  w(kCounterRows)(kCounterColumns);
  for (const auto& theRow : mScenarioCounters) {
    for (const int32_t theValue : theRow) w(theValue);
  }
  w(mGameOverState);
  w.Step(w.Ok() ? mEvents.Persist(outFile) : keseOK);
  w(mClassFactor)(mHealingCountdown)(mWasDropped)(mSavedFlagA)(mSavedFlagB)(mSavedFlagC);
  w(static_cast<uint32_t>(mUnitsOffMap.size()));
  for (const auto& theRecord : mUnitsOffMap) w.Step(w.Ok() ? theRecord->Persist(outFile) : keseOK);
  w(static_cast<uint32_t>(mAbilityUnits.size()));
  for (const auto& theEntry : mAbilityUnits) w(theEntry.first->mUnitID);
  w(mIdleCheckCounter)(mMaxWorkersPerTarget)(mCivPowerFlag)(static_cast<uint32_t>(mOneTimeTechs.size()));
  for (const KDPOneTimeUseTech& theTech : mOneTimeTechs) w(theTech.mTechnologyID)(theTech.mUses);
  w(static_cast<uint32_t>(mResearchQueue.size()));
  for (const KDPResearchNode& theNode : mResearchQueue) w(theNode.mTechnologyID)(theNode.mRemaining);
  w(mCalamityEffect)(mCalamityCounter).Ids(mGarrisonedUnits)(mGarrisonRoom).Ids(mUniqueUnits)(mBuildRoads);
  WriteMessages(w, mTimedMessages);
  WriteMessages(w, mMessageHistory);
  w(mHousingCapacity).Values(mAbilityKinds);
  WriteNumbers(w, mBuildingsSeenBy);
  WriteNumbers(w, mUnitsSeenBy);
  w(static_cast<uint32_t>(mNoBuildZones.size()));
  for (const auto& [theAreaID, theObjects] : mNoBuildZones) w(theAreaID).Values(theObjects);
  w.Values(mGrantPool).Values(mGrantDeck);
  w(static_cast<int32_t>(static_cast<uint32_t>(mNextGrantTime) - KDGetGameClock()));
  w(mFlagshipCount);
  w.Step(w.Ok() ? mDisplayTitle.Save(outFile) : keseOK);
  w(mPlayerMask)(static_cast<uint32_t>(mPreloadQueue.size()));
  for (const std::vector<int32_t>& theBatch : mPreloadQueue) w.Values(theBatch);
  w(mHiddenUnitsSources);
  // The groups under orders: those in play, then those this turn made (a
  // record asked for at an older version has no place for them).
  for (const std::vector<KDActiveGroup*>* theList : {&mActiveGroups, &mNewGroups}) {
    if (!PlayerRecordAtLeast(inMajor, inMinor, kPlayerStepActiveGroups)) break;
    w(static_cast<uint32_t>(theList->size()));
    for (const KDActiveGroup* theGroup : *theList) {
      w.Step(w.Ok() ? theGroup->Persist(outFile) : keseOK);
      w.Step(w.Ok() ? theGroup->PersistOrder(inMajor, inMinor, outFile) : keseOK);
    }
  }
  // The towns are gathered again from the buildings, but their ids are in
  // the checksum and depend on the order the game founded them in.
  if (PlayerRecordAtLeast(inMajor, inMinor, kPlayerStepTowns)) {
    w(gWorld.mTownSerial)(static_cast<uint32_t>(mTowns.size()));
    for (const KDTown* theTown : mTowns) w(theTown->GetTownID()).Values(theTown->mBuildingIDs);
  }
  w(kEndMark);
  // A computer player's own record follows the player's.
  w.Step(w.Ok() ? PersistComputerPlayer(inMajor, inMinor, outFile) : keseOK);
  return w.Result();
}

ESResult KDPlayer::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  KDRecordReader r(inFile);
  for (int32_t& theValue : mScenarioValues) r(theValue);
  uint32_t theUpgrades = 0;
  uint32_t theMark = 0;
  r.Count(theUpgrades, 8)(theMark);
  if (r.Ok() && theUpgrades > 0) {
    KDUnitClass* theFirstClass = nullptr;
    for (KDUnitClass* theClass : gUnitClasses) {
      if (theClass != nullptr) {
        theFirstClass = theClass;
        break;
      }
    }
    // Entries of classes the player has no record of are read into a
    // scratch record, so that the next entry is found.
    std::unique_ptr<KDUnitClassUpgrade> theScratch;
    if (ESVerify(theFirstClass != nullptr)) theScratch = std::make_unique<KDUnitClassUpgrade>(*theFirstClass);
    for (uint32_t i = 0; r.Ok() && i < theUpgrades; ++i) {
      uint32_t theClassID = 0;
      r(theClassID);
      KDUnitClassUpgrade* theTarget = theClassID < kClassIDLimit ? GetClassUpgrade(static_cast<int32_t>(theClassID)) : nullptr;
      if (theTarget == nullptr) theTarget = theScratch.get();
      if (theTarget == nullptr) r.Step(keseCorruptData);
      if (r.Ok()) r.Step(theTarget->Restore(inFile));
    }
  }
  r.Step(r.Ok() ? RTSPlayer::Restore(inMajor, inMinor, inFile) : keseOK);
  uint32_t theSerial = 0;
  r(theSerial);
  if (r.Ok()) gGoalSerialCounter = theSerial;
  uint8_t theHasTree = 0;
  r(theHasTree);
  mTechTree.reset();
  if (r.Ok() && theHasTree != 0) {
    mTechTree = std::make_unique<KDTechTree>();
    mTechTree->CopyFrom(gTechTree);
    mTechTree->SetValue(static_cast<int32_t>(mNumber));
    mTechTree->SetPlayer(this);
    r.Step(mTechTree->Restore(inMajor, inMinor, inFile));
  }
  // The units read above are registered before the counters below, which
  // then overwrite what registration counted.
  Update(true, false);
  uint32_t theCount = 0;
  r(mSavedWord).Count(theCount, 4, kResourceKinds);
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) r(mResources[i]);
  r.Count(theCount, 4, kResourceKinds);
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) r(mStartResources[i]);
  r.Step(r.Ok() ? mStatistics.Restore(inMajor, inMinor, inFile) : keseOK);
  r(mPopulation)(mArmyCount);
  for (uint32_t i = 0; i < kPlayerSlots; ++i) r(mStance[i])(mChatRecipients[i]);
  r.Count(theCount, 1, kAirTrafficControls);
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) r.Step(mAirTrafficControl[i]->Restore(inFile));
  r.Step(r.Ok() ? mSelection->Restore(inFile) : keseOK);
  int32_t theKeyUnits = 0;  // registration counted them
  r(mAlertState)(theKeyUnits)(mSharesAlliedVision)(mChatType);
  r.Step(r.Ok() ? mCivilization.Restore(inFile) : keseOK);
  for (KDSavedGroupRef& theGroup : mSavedGroups) r.Step(r.Ok() ? theGroup->Restore(inFile) : keseOK);
  r.Step(r.Ok() ? mSavedText.Load(inFile) : keseOK);
  r.Count(theCount, 12);
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
    int32_t theClassID = 0;
    KDPQueuedImprovements theQueued;
    r(theClassID)(theQueued.mTimer).Values(theQueued.mAttributes);
    if (r.Ok()) mQueuedImprovements[theClassID] = std::move(theQueued);
  }
  std::vector<uint32_t> theIDs;
  r.Values(theIDs);
  mRestoredWallIDs.insert(mRestoredWallIDs.end(), theIDs.begin(), theIDs.end());
  r.Count(theCount, kHerdRecordBytes);
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
    // The list holds the herd also when its record failed, so that it goes
    // with the player.
    mHerds.push_back(new KDHerd());
    r.Step(mHerds.back()->Restore(inFile));
  }
  uint32_t theRows = 0;
  uint32_t theColumns = 0;
  r(theRows)(theColumns);
  if (r.Ok() && (theRows > kCounterRows || theColumns > kCounterColumns)) r.Step(keseCorruptData);
  for (uint32_t y = 0; r.Ok() && y < theRows; ++y) {
    for (uint32_t x = 0; x < theColumns; ++x) r(mScenarioCounters[y][x]);
  }
  r(mGameOverState);
  r.Step(r.Ok() ? mEvents.Restore(inMajor, inMinor, inFile) : keseOK);
  r(mClassFactor)(mHealingCountdown)(mWasDropped)(mSavedFlagA)(mSavedFlagB)(mSavedFlagC);
  r.Count(theCount, kOffMapRecordBytes);
  mUnitsOffMap.clear();
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
    auto theRecord = std::make_unique<KDWUnitsOffMapInfo>();
    r.Step(theRecord->Restore(inFile));
    if (r.Ok()) mUnitsOffMap.push_back(std::move(theRecord));
  }
  r.Values(theIDs);
  mRestoredAbilityIDs.insert(mRestoredAbilityIDs.end(), theIDs.begin(), theIDs.end());
  r(mIdleCheckCounter)(mMaxWorkersPerTarget)(mCivPowerFlag).Count(theCount, 8);
  if (r.Ok()) mOneTimeTechs.assign(theCount, KDPOneTimeUseTech{});
  for (KDPOneTimeUseTech& theTech : mOneTimeTechs) r(theTech.mTechnologyID)(theTech.mUses);
  r.Count(theCount, 8);
  if (r.Ok()) mResearchQueue.assign(theCount, KDPResearchNode{});
  for (KDPResearchNode& theNode : mResearchQueue) r(theNode.mTechnologyID)(theNode.mRemaining);
  r(mCalamityEffect)(mCalamityCounter).Values(mRestoredGarrisonIDs)(mGarrisonRoom).Values(mRestoredUniqueIDs);
  r(mBuildRoads);
  ReadMessages(r, mTimedMessages);
  ReadMessages(r, mMessageHistory);
  r(mHousingCapacity).Values(mAbilityKinds);
  r.Values(mRestoredBuildingsSeenBy).Values(mRestoredUnitsSeenBy);
  r.Count(theCount, 8);
  mNoBuildZones.clear();
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
    int32_t theAreaID = 0;
    std::vector<int32_t> theObjects;
    r(theAreaID).Values(theObjects);
    if (r.Ok()) mNoBuildZones[theAreaID] = std::move(theObjects);
  }
  r.Values(mGrantPool).Values(mGrantDeck)(mNextGrantTime)(mFlagshipCount);
  r.Step(r.Ok() ? mDisplayTitle.Load(inFile) : keseOK);
  r(mPlayerMask);
  if (PlayerRecordAtLeast(inMajor, inMinor, kPlayerStepPreloadQueue)) {
    r.Count(theCount, 4);
    for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
      std::vector<int32_t> theBatch;
      r.Values(theBatch);
      if (r.Ok()) mPreloadQueue.push_back(std::move(theBatch));
    }
  }
  if (PlayerRecordAtLeast(inMajor, inMinor, kPlayerStepHiddenSources)) r(mHiddenUnitsSources);
  if (PlayerRecordAtLeast(inMajor, inMinor, kPlayerStepActiveGroups)) {
    ReleaseActiveGroups();
    for (std::vector<KDActiveGroup*>* theList : {&mActiveGroups, &mNewGroups}) {
      r.Count(theCount, kActiveGroupBytes);
      for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
        // The list holds the made reference, also of a group whose record
        // failed, so that it goes with the player.
        auto* const theGroup = new KDActiveGroup(this);
        theList->push_back(theGroup);
        r.Step(theGroup->Restore(inFile));
        r.Step(r.Ok() ? theGroup->RestoreOrder(inMajor, inMinor, inFile) : keseOK);
      }
    }
  }
  mRestoredTowns.clear();
  mRestoredTownSerial = -1;
  if (PlayerRecordAtLeast(inMajor, inMinor, kPlayerStepTowns)) {
    int32_t theTownSerial = 0;
    r(theTownSerial).Count(theCount, kTownRecordBytes);
    for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
      SavedTown theTown;
      r(theTown.mTownID).Values(theTown.mBuildingIDs);
      if (r.Ok()) mRestoredTowns.push_back(std::move(theTown));
    }
    if (r.Ok()) mRestoredTownSerial = theTownSerial;
  }
  int32_t theEndMark = 0;
  r(theEndMark);
  r.Step(r.Ok() ? RestoreComputerPlayer(inMajor, inMinor, inFile) : keseOK);
  return r.Result();
}

void KDPlayer::ClearState() {
  // Towns and herds are cleared by their own work.
  ReleaseActiveGroups();
  if (mSelection != nullptr) mSelection->Clear();
  for (KDSavedGroupRef& theGroup : mSavedGroups) theGroup->Clear();
  ClearTrackedUnit();
  mUnitsOffMap.clear();
  mEvents.Clear(this);
  mUnitStateChanges.clear();
}
