// The defence commander's timers, rush window and saved record.
#include "kadrel/ai/KDCPDefenseCommander.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {
constexpr uint32_t kDCMinutes = 60000;  ///< ms

bool DCIsAtLeast(uint32_t inMajor, uint32_t inMinor, uint32_t inWantMajor, uint32_t inWantMinor) {
  return inMajor > inWantMajor || (inMajor == inWantMajor && inMinor >= inWantMinor);
}

int32_t DCDrawInt(int32_t inLow, int32_t inHigh) {
  float theValue = 0.0f;
  if (!KDDrawSynchronizedRandom(theValue)) theValue = 0.0f;
  return RTSPhysics::RandomIntFromDraw(theValue, inLow, inHigh);
}
}  // namespace

KDCPDefenseCommander::KDCPDefenseCommander(KDComputerPlayer* inPlayer)
    : mNextUpdateTime(static_cast<int32_t>((inPlayer != nullptr ? inPlayer->GetNumber() : 0) + 5) * 1000),
      mNextDefenceTime(mNextUpdateTime),
      mPlayer(inPlayer) {
  // A saved game replaces these times, so nothing is drawn while one loads.
  if (inPlayer != nullptr && !gWorld.mLoadingSavedGame) {
    mNextDefenceTime += DCDrawInt(inPlayer->mInitialDefensiveUpdateDelayMin, inPlayer->mInitialDefensiveUpdateDelayMax) *
                        static_cast<int32_t>(kDCMinutes);
  }
}

KDCPDefenseCommander::~KDCPDefenseCommander() = default;

void KDCPDefenseCommander::Update(uint32_t inNow) {
  if (mRushWindowOpen) {
    mRushWindowOpen = mPlayer->mDifficultySlider >= kRushWindowSlider && inNow <= static_cast<uint32_t>(kRushWindowEnd);
    if (!mRushWindowOpen) mRushCheckTime = -1;
  }
  mNextUpdateTime = static_cast<int32_t>(inNow + kUpdateInterval);
}

ESResult KDCPDefenseCommander::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = outFile.Write(mNextUpdateTime);
  if (r == keseOK) r = outFile.Write(static_cast<uint8_t>(mEnabled ? 1 : 0));
  if (r == keseOK) r = outFile.Write(static_cast<int32_t>(mAidPackages.size()));
  std::vector<int32_t> theReleased = mReleasedUnits;
  for (const auto& [theTown, thePackage] : mAidPackages) {
    const bool theValid = thePackage->HasTown();
    if (r == keseOK) r = outFile.Write(static_cast<uint8_t>(theValid ? 1 : 0));
    if (r == keseOK && theValid) r = thePackage->Persist(inMajor, inMinor, outFile);
    if (!theValid) theReleased.insert(theReleased.end(), thePackage->mSubGroupIDs.begin(), thePackage->mSubGroupIDs.end());
  }
  if (r == keseOK) r = outFile.Write(mNextDefenceTime);
  if (r == keseOK) r = outFile.Write(static_cast<int32_t>(theReleased.size()));
  for (int32_t theID : theReleased)
    if (r == keseOK) r = outFile.Write(theID);
  if (r == keseOK) r = outFile.Write(mNavalMaintenanceTime);
  if (DCIsAtLeast(inMajor, inMinor, 1, 183)) {
    if (r == keseOK) r = outFile.Write(static_cast<int32_t>(mShelterAlarms.size()));
    for (const KDCPShelterAlarm& a : mShelterAlarms) {
      for (int32_t theValue : {a.mTileX, a.mTileY, a.mBuildingID, a.mNextCheckTime, a.mStartTime, a.mEndTime})
        if (r == keseOK) r = outFile.Write(theValue);
    }
  }
  if (r == keseOK && DCIsAtLeast(inMajor, inMinor, 2, 19)) r = outFile.Write(mRushCheckTime);
  return r;
}

ESResult KDCPDefenseCommander::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  mAidPackages.clear();
  mRestoredPackages.clear();
  uint8_t theEnabled = 0;
  int32_t theCount = 0;
  ESResult r = inFile.Read(mNextUpdateTime);
  if (r == keseOK) r = inFile.Read(theEnabled);
  if (r == keseOK) r = inFile.Read(theCount);
  // Each package takes at least its flag; a count the rest of the file
  // cannot hold fails before anything is made.
  if (r == keseOK && (theCount < 0 || static_cast<uint32_t>(theCount) > kMaxPackages ||
                      static_cast<uint32_t>(theCount) > inFile.GetRemaining()))
    r = keseCorruptData;
  for (int32_t i = 0; r == keseOK && i < theCount; ++i) {
    uint8_t theValid = 0;
    r = inFile.Read(theValid);
    if (r != keseOK || theValid == 0) continue;
    auto thePackage = std::make_unique<KDCPMilitaryAidPackage>();
    r = thePackage->Restore(inMajor, inMinor, inFile);
    if (r == keseOK) mRestoredPackages.push_back(std::move(thePackage));
  }
  if (r == keseOK) r = inFile.Read(mNextDefenceTime);
  if (r == keseOK) r = inFile.Read(theCount);
  if (r == keseOK && (theCount < 0 || static_cast<uint32_t>(theCount) > inFile.GetRemaining() / 4)) r = keseCorruptData;
  if (r == keseOK) mReleasedUnits.assign(static_cast<size_t>(theCount), 0);
  for (size_t i = 0; r == keseOK && i < mReleasedUnits.size(); ++i) r = inFile.Read(mReleasedUnits[i]);
  if (r == keseOK) r = inFile.Read(mNavalMaintenanceTime);
  if (r == keseOK && DCIsAtLeast(inMajor, inMinor, 1, 183)) {
    r = inFile.Read(theCount);
    if (r == keseOK && (theCount < 0 || static_cast<uint32_t>(theCount) > inFile.GetRemaining() / kAlarmBytes))
      r = keseCorruptData;
    if (r == keseOK) mShelterAlarms.assign(static_cast<size_t>(theCount), KDCPShelterAlarm{});
    for (size_t i = 0; r == keseOK && i < mShelterAlarms.size(); ++i) {
      KDCPShelterAlarm& a = mShelterAlarms[i];
      for (int32_t* theField : {&a.mTileX, &a.mTileY, &a.mBuildingID, &a.mNextCheckTime, &a.mStartTime, &a.mEndTime})
        if (r == keseOK) r = inFile.Read(*theField);
    }
  }
  if (r == keseOK && DCIsAtLeast(inMajor, inMinor, 2, 19)) r = inFile.Read(mRushCheckTime);
  if (r == keseOK) {
    mEnabled = theEnabled != 0;
    mRushWindowOpen = mRushCheckTime != -1;
  }
  return r;
}

ESResult KDCPDefenseCommander::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  for (auto& thePackage : mRestoredPackages) {
    thePackage->RepairPointers(inMajor, inMinor);
    auto theFound = mAidPackages.find(thePackage->mTownID);
    if (theFound == mAidPackages.end()) {
      const int32_t theTown = thePackage->mTownID;
      mAidPackages.emplace(theTown, std::move(thePackage));
    } else {
      std::vector<int32_t>& theIDs = theFound->second->mSubGroupIDs;
      theIDs.insert(theIDs.end(), thePackage->mSubGroupIDs.begin(), thePackage->mSubGroupIDs.end());
    }
  }
  mRestoredPackages.clear();
  return keseOK;
}
