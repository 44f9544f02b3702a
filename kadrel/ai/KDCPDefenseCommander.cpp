// The defence commander's timers, rush window and saved record.
#include "kadrel/ai/KDCPDefenseCommander.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIFOUnitsToKillScoringBase.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPCombatStrategy.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDCPUnitRequirement.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPIArmy.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {
constexpr uint32_t kDCMinutes = 60000;  ///< ms

// The minor number matters only when the majors are equal: 2.19 passes a test for 1.183 although
// 19 is less than 183, while 1.182 fails it.
bool DCIsAtLeast(uint32_t inMajor, uint32_t inMinor, uint32_t inWantMajor, uint32_t inWantMinor) {
  return inMajor > inWantMajor || (inMajor == inWantMajor && inMinor >= inWantMinor);
}

/// The army's point: the middle of its tile rectangle.
U2DPoint DCArmyPoint(const KDCPIArmy& inArmy) {
  const U2DRectangle& b = inArmy.GetTileBounds();
  return U2DPoint{(b.mLeastX + b.mGreatestX) / 2, (b.mLeastY + b.mGreatestY) / 2};
}

// The result stays squared, so it must be compared with squared radii, as EvaluateTownThreat does,
// or with other squared distances, as StaffAidPackage does.
int64_t DCDistanceSquared(const U2DPoint& inA, const U2DPoint& inB) {
  const int64_t dx = inA.mX - inB.mX, dy = inA.mY - inB.mY;
  return dx * dx + dy * dy;
}

// The draw comes from the synchronized source, because the result steers the simulation and has to
// agree between machines. A failed draw counts as 0.0 instead of leaving the value undefined.
int32_t DCDrawInt(int32_t inLow, int32_t inHigh) {
  float theValue = 0.0f;
  if (!KDDrawSynchronizedRandom(theValue)) theValue = 0.0f;
  return RTSPhysics::RandomIntFromDraw(theValue, inLow, inHigh);
}
}  // namespace

// The first update is staggered by player number so that computer players do not all start
// together: player 2 begins at (2 + 5) * 1000 = 7000 ms. The first town defence starts from the
// same time and gets a drawn delay in minutes added.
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

// Runs one pass and sets the time of the next. The steps build on each other: the intelligence
// files are refreshed first, since EvaluateTownThreat reads their armies and influence, and the
// aid packages are updated before new ones are considered. The caller decides when a pass is due;
// mNextUpdateTime is written here but not tested.
void KDCPDefenseCommander::Update(uint32_t inNow) {
  if (mRushWindowOpen) {
    mRushWindowOpen = mPlayer->mDifficultySlider >= kRushWindowSlider && inNow <= static_cast<uint32_t>(kRushWindowEnd);
    // Restore reads -1 as a closed window, so a window that has closed stays closed after loading
    // a save that carries this field.
    if (!mRushWindowOpen) mRushCheckTime = -1;
  }
  // This is the upper bound of the wait; UpdateAidPackages can shorten it but not lengthen it.
  uint32_t theInterval = kUpdateInterval;
  if (mEnabled && mPlayer->mDefenseEnabled != 0 && mPlayer->mCombatManager != nullptr &&
      mPlayer->mCombatManager->mIntelligence != nullptr) {
    // The player's own file is refreshed too: its armies lessen the threat
    // and its influence scales it.
    KDCPIntelligence& theIntelligence = *mPlayer->mCombatManager->mIntelligence;
    // Player 0 is left out here, as it is in the enemy list of EvaluateTownThreat.
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const theOther = gWorld.GetKDPlayer(p);
      if (theOther == nullptr) continue;
      KDCPIntelligencePlayerFile* const theFile = theIntelligence.GetPlayerFile(mPlayer, theOther);
      if (theFile != nullptr) theFile->Update(mPlayer, theFile->mArmies.empty(), true);
    }
    theInterval = std::min(theInterval, UpdateAidPackages(inNow));
    // Comes after UpdateAidPackages, so an own town whose package was just erased can receive a
    // new one in the same pass if it is still threatened.
    EnsureOwnTownPackages(inNow);
    AidAllies(inNow);
    if (static_cast<int64_t>(inNow) >= mNextDefenceTime) DefendTowns(inNow);
    CheckBonzaiAttack(inNow);
    MaintainNavy(inNow);
  }
  // Stands outside the test of mEnabled, so alarms already raised are still worked off while the
  // defence is switched off.
  if (!mShelterAlarms.empty()) UpdateShelterAlarms(inNow);
  mNextUpdateTime = static_cast<int32_t>(inNow + theInterval);
}

// The values are squares of tile distances: 15 tiles at level 0, 30 at level 1 and 55 at other
// levels.
int32_t KDCPDefenseCommander::GetThreatRadiusSquared(int32_t inDifficultyLevel) {
  if (inDifficultyLevel == 0) return 225;
  return inDifficultyLevel == 1 ? 900 : 3025;
}

// Weighs hostile armies at the town against the owner's armies there, then divides by the owner's
// total influence. An enemy army of 30 inside the hull adds 60 and an own army of 20 inside takes
// off 20; with a total influence of 100 the result is 0.4. The armies come from mPlayer's
// intelligence files even when the town belongs to somebody else, so those files must be fresh.
float KDCPDefenseCommander::EvaluateTownThreat(const KDTown& inTown, int32_t& outStrongestEnemy,
                                               std::vector<KDCPTownThreatPoint>* outPoints) const {
  outStrongestEnemy = -1;
  if (outPoints != nullptr) outPoints->clear();
  const KDPlayer* const theOwner = inTown.GetOwner();
  if (theOwner == nullptr || mPlayer->mCombatManager == nullptr || mPlayer->mCombatManager->mIntelligence == nullptr)
    return 0.0f;
  const auto& theFiles = mPlayer->mCombatManager->mIntelligence->GetFiles();
  const int64_t r2 = GetThreatRadiusSquared(mPlayer->mDifficultyLevel);
  struct Enemy {
    int32_t mIndex;
    int32_t mStrength;
  };
  std::vector<Enemy> theEnemies;
  // The decrement happens after the test, so with 4 players the indices are 3, 2, 1. The list is
  // therefore descending, which decides ties in the sort further down.
  for (uint32_t p = gWorld.mNumberOfPlayers; p-- > 1;)
    if (theOwner->IsHostileToward(p)) theEnemies.push_back({static_cast<int32_t>(p), 0});
  float theThreat = 0.0f;
  // Walking the descending list backwards visits the players in ascending order, which fixes the
  // order of outPoints; StaffAidPackage relies on it when it takes the last point.
  for (auto e = theEnemies.rbegin(); e != theEnemies.rend(); ++e) {
    const auto theFile = theFiles.find(static_cast<uint32_t>(e->mIndex));
    if (theFile == theFiles.end() || theFile->second == nullptr) continue;
    for (const auto& theArmy : theFile->second->mArmies) {
      const int32_t theSize = theArmy->GetInfluenceSum();
      // Strength is summed before the tests of position, so the strongest enemy is the one with
      // the greatest influence in its whole file, not the one with the most troops near this town.
      e->mStrength += theSize;
      if (theSize <= 0) continue;
      const U2DPoint thePoint = DCArmyPoint(*theArmy);
      bool theCounted = false;
      if (inTown.HullContains(thePoint)) {
        theThreat += std::trunc(2.0f * static_cast<float>(theSize));
        theCounted = true;
      } else {
        const int64_t d2 = DCDistanceSquared(thePoint, inTown.ClampToOutline(thePoint));
        if (d2 < r2) {
          theThreat += static_cast<float>(theSize) +
                       std::trunc(static_cast<float>(d2) / static_cast<float>(r2) * static_cast<float>(theSize));
          theCounted = true;
        }
      }
      if (!theCounted || outPoints == nullptr) continue;
      // Armies with the same middle tile share one point: sizes 10 and 15 become 25. The point
      // keeps the player index of the army that created it.
      auto theSame = std::find_if(outPoints->begin(), outPoints->end(),
                                  [&thePoint](const KDCPTownThreatPoint& inP) { return inP.mPoint == thePoint; });
      if (theSame == outPoints->end()) {
        outPoints->push_back({thePoint, theSize, e->mIndex});
      } else {
        theSame->mSize += theSize;
      }
    }
  }
  const auto theOwnFile = theFiles.find(theOwner->GetNumber());
  if (theOwnFile != theFiles.end() && theOwnFile->second != nullptr) {
    for (const auto& theArmy : theOwnFile->second->mArmies) {
      const int32_t theSize = theArmy->GetInfluenceSum();
      if (theSize <= 0) continue;
      const U2DPoint thePoint = DCArmyPoint(*theArmy);
      if (inTown.HullContains(thePoint)) {
        theThreat -= static_cast<float>(theSize);
      } else {
        const int64_t d2 = DCDistanceSquared(thePoint, inTown.ClampToOutline(thePoint));
        if (d2 < 225) theThreat -= std::trunc(static_cast<float>(d2) * (1.0f / 225.0f) * static_cast<float>(theSize));
      }
    }
  }
  if (!theEnemies.empty()) {
    // Equal strengths keep the list's order, alike on every machine.
    std::stable_sort(theEnemies.begin(), theEnemies.end(),
                     [](const Enemy& a, const Enemy& b) { return a.mStrength > b.mStrength; });
    // Among equals the higher player number wins, because the list was built downwards: players 2
    // and 5 at 40 each give 5. If no hostile player has any strength, the highest hostile number
    // is still reported, so -1 does not mean that the town is quiet.
    outStrongestEnemy = theEnemies.front().mIndex;
  }
  // A remainder below 1, including a negative one when the owner's armies outweigh the enemy,
  // counts as no threat, so the result never turns negative through it.
  if (theThreat < 1.0f) return 0.0f;
  if (theOwnFile == theFiles.end() || theOwnFile->second == nullptr) return 0.0f;
  const KDCPIntelligencePlayerFile& theOwn = *theOwnFile->second;
  const int32_t t = theOwn.mSeaInfluence + theOwn.mLandInfluence + theOwn.mAirInfluence;
  // An owner with no influence at all has nothing to set against the threat, so the town is in
  // full jeopardy; this also keeps the division below from dividing by zero.
  if (t == 0) return 1.0f;
  return std::min(1.0f, theThreat / static_cast<float>(t));
}

// Updates the packages that are due, drops those with no ground to stay, and returns the shortest
// wait the updated packages ask for, at most 30000 ms.
uint32_t KDCPDefenseCommander::UpdateAidPackages(uint32_t inNow) {
  uint32_t theInterval = 30000;
  const float theMinimum = mPlayer->mMinimumJeopardyLevelOfTown;
  for (auto p = mAidPackages.begin(); p != mAidPackages.end();) {
    KDCPMilitaryAidPackage& thePackage = *p->second;
    if (inNow >= thePackage.mNextUpdateTime) theInterval = std::min(theInterval, thePackage.Update(inNow, *this));
    const bool theHasUnits = !thePackage.mSubGroupIDs.empty();
    // Three grounds keep a package: a threat above the minimum with sub groups assigned, an own
    // town with sub groups assigned whatever the threat, or a guard time still running. A package
    // without sub groups can therefore last only until its expiry time.
    const bool theKeep = (thePackage.mThreat > theMinimum && theHasUnits) ||
                         (thePackage.GetOwner() == mPlayer && theHasUnits) || inNow < thePackage.mExpiryTime;
    // Erasing invalidates the current iterator, so the loop goes on from the one that erase
    // returns.
    p = theKeep ? std::next(p) : mAidPackages.erase(p);
  }
  return theInterval;
}

// Opens a package for each own town that has none and whose threat is above the minimum; a threat
// equal to the minimum is not enough. The result of the creation is not needed: if no troops are
// found, no package is stored and the town is looked at again in the next pass.
void KDCPDefenseCommander::EnsureOwnTownPackages(uint32_t inNow) {
  for (uint32_t i = mPlayer->GetTownCount(); i-- > 0;) {
    const KDTown* const theTown = mPlayer->GetTown(i);
    if (theTown == nullptr || mAidPackages.count(theTown->GetTownID()) != 0) continue;
    int32_t theEnemy = -1;
    if (EvaluateTownThreat(*theTown, theEnemy, nullptr) <= mPlayer->mMinimumJeopardyLevelOfTown) continue;
    CreateTownAidPackage(*mPlayer, theTown->GetTownID(), inNow);
  }
}

// Returns a package owned by mAidPackages, so the pointer holds only until that entry is erased or
// replaced. If the same owner already has a package for the town, it is staffed once more and
// returned even when no further troops are found.
KDCPMilitaryAidPackage* KDCPDefenseCommander::CreateTownAidPackage(KDPlayer& inOwner, int32_t inTownID, uint32_t inNow,
                                                                   bool inNewGroup) {
  const KDTown* const theTown = inOwner.FindTownByID(inTownID);
  if (theTown == nullptr) return nullptr;
  const auto theFound = mAidPackages.find(inTownID);
  if (theFound != mAidPackages.end() && theFound->second->GetOwner() == &inOwner) {
    StaffAidPackage(*theFound->second, inNewGroup);
    return theFound->second.get();
  }
  int32_t theEnemy = -1;
  const float theThreat = EvaluateTownThreat(*theTown, theEnemy, nullptr);
  // A negative index means that no enemy could be named, so one is picked at random; if that fails
  // too, the package keeps -1.
  if (theEnemy < 0) {
    const KDPlayer* const theRandom = KDPickRandomEnemyPlayer(mPlayer);
    if (theRandom != nullptr) theEnemy = static_cast<int32_t>(theRandom->GetNumber());
  }
  auto thePackage = std::make_unique<KDCPMilitaryAidPackage>(&inOwner, inTownID, theThreat);
  thePackage->mPlayer = mPlayer;
  thePackage->mStrongestEnemy = theEnemy;
  thePackage->mNextUpdateTime = inNow;
  // A human's town is helped only while the other rules keep the package.
  thePackage->mExpiryTime = inOwner.IsComputerPlayer() ? inNow + GetTownGuardTime() : 0;
  // The package enters the map only after it has been staffed. On failure the local pointer
  // destroys it, and an entry of another owner under this town ID stays untouched.
  if (!StaffAidPackage(*thePackage, inNewGroup)) return nullptr;
  KDCPMilitaryAidPackage* const theKept = thePackage.get();
  mAidPackages[inTownID] = std::move(thePackage);
  return theKept;
}

// The clamp has to come before the cast, since a negative setting would turn into a huge unsigned
// time; -1 would become 4294967295.
uint32_t KDCPDefenseCommander::GetTownGuardTime() const {
  const int32_t theTime = KDIsDeathMatchGame() ? mPlayer->GetDeathMatchTownGuardUpdateTime() : mPlayer->GetTownGuardUpdateTime();
  return static_cast<uint32_t>(std::max(theTime, 0));
}

bool KDCPDefenseCommander::IsSubGroupLent(int32_t inSubGroupID) const {
  for (const auto& [theTown, thePackage] : mAidPackages) {
    const std::vector<int32_t>& theIDs = thePackage->mSubGroupIDs;
    if (std::find(theIDs.begin(), theIDs.end(), inSubGroupID) != theIDs.end()) return true;
  }
  return false;
}

// Lends the package one sub group that is already in the field, or has a new group built when none
// fits or when the caller asks for one. Returns false without an attack commander, owner or town,
// and for an owner to whom this player is hostile.
bool KDCPDefenseCommander::StaffAidPackage(KDCPMilitaryAidPackage& ioPackage, bool inNewGroup) {
  KDPlayer* const theOwner = ioPackage.GetOwner();
  const KDTown* const theTown = ioPackage.FindTown();
  if (mAttackCommander == nullptr || theOwner == nullptr || theTown == nullptr) return false;
  if (theOwner != mPlayer && mPlayer->IsHostileToward(theOwner->GetNumber())) return false;
  if (inNewGroup) return BuildTownDefenseGroup(ioPackage, *theTown);
  std::vector<KDCPTownThreatPoint> thePoints;
  int32_t theEnemy = -1;
  EvaluateTownThreat(*theTown, theEnemy, &thePoints);
  // Takes the size of the last point in the list, or 0 without points; this value chooses between
  // the two ways of rating sub groups below.
  int32_t theUncovered = thePoints.empty() ? 0 : thePoints.back().mSize;
  const U2DPoint theCentre = theTown->GetCentrePoint();
  KDCPAttackSubGroup* theBest = nullptr;
  int64_t theBestValue = 0;
  for (const auto& theGroup : mAttackCommander->GetGroups()) {
    for (KDCPAttackSubGroup* theSub : theGroup->GetSubGroups()) {
      if (theSub == nullptr) continue;
      const int32_t k = theSub->GetKind();
      // Ships qualify only for coastal towns.
      const bool theAllowed = k == KDCPAttackSubGroup::kLand || k == KDCPAttackSubGroup::kAir ||
                              k == KDCPAttackSubGroup::kHelicopter ||
                              (k == KDCPAttackSubGroup::kSea && theTown->mIsCoastal != 0);
      // A sub group with a defence role or one named in a package is passed over, so the same
      // troops are not promised to two towns.
      if (!theAllowed || !theSub->HasUnits() || theSub->GetDefenseRole() != 0 || IsSubGroupLent(theSub->GetID()))
        continue;
      int64_t theValue = 0;
      // With no enemy near the town the closest sub group is best; otherwise it is the one whose
      // unit count comes nearest to the size. For a size of 12, sub groups of 5, 10 and 20 differ
      // by 7, 2 and 8, so the one of 10 is taken.
      if (theUncovered < 1) {
        U2DPoint theHere{0, 0};
        theSub->GetCentre(theHere);
        theValue = DCDistanceSquared(theHere, theCentre);
      } else {
        theValue = std::abs(static_cast<int64_t>(theSub->GetUnitCount()) - theUncovered);
      }
      // The strict comparison keeps the first of equal candidates, so the order of the groups
      // settles ties.
      if (theBest == nullptr || theValue < theBestValue) {
        theBest = theSub;
        theBestValue = theValue;
      }
    }
  }
  if (theBest == nullptr) return BuildTownDefenseGroup(ioPackage, *theTown);
  // Starts from a copy of the present task, so whatever is not set below carries over from it.
  KDCPAGTask theTask = theBest->GetTask();
  theTask.mLocation.mPoint = theCentre;
  theTask.mLocation.mAreaType = KDCPILocation::kTown;
  theTask.mLocation.mAreaID = theTown->GetTownID();
  theTask.mLocation.mPlayerIndex = static_cast<int32_t>(theOwner->GetNumber());
  theTask.mValid = 1;
  theBest->AssignTask(theTask);
  theBest->SetDefenseRole(3);
  // The package holds the ID and not the pointer; the ID is what IsSubGroupLent searches for and
  // what Persist writes for a package whose town is gone.
  ioPackage.mSubGroupIDs.push_back(theBest->GetID());
  return true;
}

// The order and width of the fields must match Restore exactly, because the record has no field
// markers. The first failed write stays in r and suppresses the later ones.
ESResult KDCPDefenseCommander::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = outFile.Write(mNextUpdateTime);
  if (r == keseOK) r = outFile.Write(static_cast<uint8_t>(mEnabled ? 1 : 0));
  if (r == keseOK) r = outFile.Write(static_cast<int32_t>(mAidPackages.size()));
  // Works on a copy, as saving must not change the commander: the sub groups of packages without a
  // town are added to the released list in the file only.
  std::vector<int32_t> theReleased = mReleasedUnits;
  for (const auto& [theTown, thePackage] : mAidPackages) {
    const bool theValid = thePackage->HasTown();
    // The count above includes packages without a town, so each package writes its flag, and a 0
    // tells Restore that no body follows.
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

// Reads the record in the order Persist wrote it and parks the packages in mRestoredPackages; they
// do not take effect until RepairPointers has run. After a failure the members read so far keep
// their new values, while mEnabled and mRushWindowOpen are left alone.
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
    // A failed read also gets here, and the loop condition then ends the loop.
    if (r != keseOK || theValid == 0) continue;
    auto thePackage = std::make_unique<KDCPMilitaryAidPackage>();
    r = thePackage->Restore(inMajor, inMinor, inFile);
    if (r == keseOK) mRestoredPackages.push_back(std::move(thePackage));
  }
  if (r == keseOK) r = inFile.Read(mNextDefenceTime);
  if (r == keseOK) r = inFile.Read(theCount);
  // Each ID takes 4 bytes, so 100 remaining bytes allow at most 25. Dividing the remainder instead
  // of multiplying the count avoids an overflow, and the check precedes the allocation.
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
    // The window has no flag of its own in the record; it is derived from the check time, where -1
    // stands for closed.
    mRushWindowOpen = mRushCheckTime != -1;
  }
  return r;
}

// Second half of loading, to be called after Restore: reconnects the parked packages and files
// them under their town ID.
ESResult KDCPDefenseCommander::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  for (auto& thePackage : mRestoredPackages) {
    thePackage->RepairPointers(inMajor, inMinor);
    thePackage->mPlayer = mPlayer;
    auto theFound = mAidPackages.find(thePackage->mTownID);
    if (theFound == mAidPackages.end()) {
      // The ID is copied out first because the package pointer is empty once it has been moved
      // into the map.
      const int32_t theTown = thePackage->mTownID;
      mAidPackages.emplace(theTown, std::move(thePackage));
    } else {
      // When two packages name the same town, the first one stays and takes over the sub group IDs
      // of the second; the second's other values are dropped.
      std::vector<int32_t>& theIDs = theFound->second->mSubGroupIDs;
      theIDs.insert(theIDs.end(), thePackage->mSubGroupIDs.begin(), thePackage->mSubGroupIDs.end());
    }
  }
  mRestoredPackages.clear();
  return keseOK;
}

// The navy ------------------------------------------------------------------------------------

namespace {

/// Counts the player's ships, standing and ordered: unit classes that move
/// on water.
class DcNavalUnitsCount : public KDCPUMGatherUnitsScreenBase {
 public:
  DcNavalUnitsCount() : KDCPUMGatherUnitsScreenBase(true, true, false) {}
  static bool IsNaval(const KDUnitClass* inClass) {
    return inClass != nullptr && !inClass->mPlayerValues.mIsBuilding && KDCPGetDomain(*inClass) == KDCPDomain::kSea;
  }
  bool ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) override {
    // The naval test comes first, so orders for other classes do not reach the base class and its
    // count.
    return IsNaval(inClass) && KDCPUMGatherUnitsScreenBase::ScreenPendingUnits(inClass, inEntry);
  }
  bool ScreenUnit(KDComplexUnit* inUnit) override {
    if (inUnit == nullptr || !IsNaval(inUnit->mUnitClass)) return false;
    ++mCount;
    return true;
  }
  // Counts a whole class in one step from its unit list; a class without a list is refused.
  bool ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) override {
    if (inUnits == nullptr || !IsNaval(inClass)) return false;
    mCount += static_cast<int32_t>(inUnits->size());
    return true;
  }
};

}  // namespace

// Orders the ships missing from the wanted number as one attack group. When there is too little
// water, no enemy or no ship missing, nothing is ordered, but the timer is still set again at the
// end.
void KDCPDefenseCommander::MaintainNavy(uint32_t inNow) {
  if (static_cast<int64_t>(inNow) <= mNavalMaintenanceTime) return;
  if (gContinentManager.GetWaterTileTotal() >= 51 && mPlayer->mCivilizationManager != nullptr &&
      mPlayer->mCivilizationManager->mTrainingManager != nullptr && mAttackCommander != nullptr) {
    DcNavalUnitsCount theCount;
    mPlayer->mCivilizationManager->mTrainingManager->ApplyGatherScreen(theCount);
    const int32_t theWanted = KDIsDeathMatchGame() ? mPlayer->GetDeathMatchShipsToMaintain() : mPlayer->GetShipsToMaintain();
    // Ships on order count as present, so repeated runs do not order them twice: 8 wanted, 5
    // standing and 1 pending leave 2.
    const int32_t h = theWanted - theCount.mCount - theCount.mPendingCount;
    // The enemy is drawn only when ships are missing; without one, neither culling nor an order
    // follows.
    KDPlayer* const theEnemy = h > 0 ? KDPickRandomEnemyPlayer(mPlayer) : nullptr;
    if (theEnemy != nullptr) {
      const int32_t theRoom = mPlayer->mCombatManager != nullptr ? mPlayer->mCombatManager->GetMilitaryRoom() : 0;
      if (theRoom < h) {
        // The ships take the place of surplus land citizens.
        KDAIFOUnitsToKillForNavalMaintenance theScorer(mPlayer);
        float theRatio = 0.0f;
        int32_t theCurrent = 0;
        // With 5 ships missing and room for 3, population for 2 has to be freed. This is done
        // before the group is ordered.
        theScorer.mPopulationToFree = h - theRoom;
        theScorer.mCitizensMayGo = KDCitizenSurplus(*mPlayer, theRatio, theCurrent);
        mPlayer->CullUnits(theScorer, false);
      }
      KDCPCombatStrategy theStrategy;
      theStrategy.mPurpose = 5;
      theStrategy.mGroupSize = h;
      // Only the ratio of the weights matters in ComputeUnitCounts; with air and land at 0, the
      // sea share is the whole group size.
      theStrategy.mSeaWeight = 100.0f;
      theStrategy.RequireKinds({5, 0});
      KDCPAGTask theTask;
      theTask.mTargetPlayer = theEnemy;
      mAttackCommander->CreateAttackGroupFromStrategy(theTask, theStrategy, {});
    }
  }
  // The setting is in minutes, so 3 gives 180000 ms, and a negative setting counts as 0.
  mNavalMaintenanceTime = static_cast<int32_t>(inNow + static_cast<uint32_t>(std::max(mPlayer->mNavalMaintenanceTimer, 0)) * 60000u);
}
