// The military aid package's saved record and its relinking after a load.
#include "kadrel/ai/KDCPMilitaryAidPackage.h"

#include <algorithm>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPSpecialPowersManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// The products are taken in 64 bits, so the square of a large tile difference does not overflow.
// Callers compare the result with squared limits and need no square root: (0, 0) to (3, 4) gives
// 25, which is 5 tiles.
int64_t MAPDistanceSquared(const U2DPoint& inA, const U2DPoint& inB) {
  const int64_t dx = inA.mX - inB.mX, dy = inA.mY - inB.mY;
  return dx * dx + dy * dy;
}

// Only an exact tile match counts; a point one tile beside a threat point is not one.
bool MAPIsThreatPoint(const std::vector<KDCPTownThreatPoint>& inPoints, const U2DPoint& inPoint) {
  return std::any_of(inPoints.begin(), inPoints.end(),
                     [&inPoint](const KDCPTownThreatPoint& inP) { return inP.mPoint == inPoint; });
}

constexpr int32_t kMAPReach = 13;  ///< tiles around a caster
constexpr uint32_t kMAPCastStatistic = 6;
constexpr int32_t kMAPAuraKind = 18;

/// The player's units of the civilization-specific define whose own town
/// is the town.
std::vector<KDComplexUnit*> MAPTownCasters(const KDComputerPlayer& inPlayer, int32_t inDefine, const KDTown& inTown) {
  // The define is a civilization-neutral number; the player turns it into the unit class its own
  // civilization uses, and the units are then matched by that class id.
  const int32_t theCasterClass = inPlayer.GetCivSpecificUnitClassID(inDefine);
  std::vector<KDComplexUnit*> theCasters;
  for (RTSUnit* theEntry = inPlayer.GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* const theUnit = dynamic_cast<KDComplexUnit*>(theEntry);
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == theCasterClass &&
        theUnit->FindOwnTown() == &inTown)
      theCasters.push_back(theUnit);
  }
  return theCasters;
}

/// The enemy influence in the influence cells over the tile grown by the
/// casters' reach.
int32_t MAPEnemyInfluenceNear(const KDComputerPlayer& inPlayer, const KDInfluenceTable& inInfluence, int32_t inX,
                              int32_t inY) {
  // A cell size below 1 is raised to 1 so that the divisions below cannot divide by zero. With
  // cells of 4 tiles and inX 20, the columns run from 7 / 4 = 1 to 33 / 4 = 8; with inX 5 the left
  // edge is held at tile 0.
  const int32_t theCell = std::max(inInfluence.GetCellSize(), 1);
  U2DRectangle theCells;
  theCells.mLeastX = std::max(inX - kMAPReach, 0) / theCell;
  theCells.mGreatestX = (inX + kMAPReach) / theCell;
  theCells.mLeastY = std::max(inY - kMAPReach, 0) / theCell;
  theCells.mGreatestY = (inY + kMAPReach) / theCell;
  return inInfluence.GetEnemyInfluenceInRect(static_cast<int32_t>(inPlayer.GetNumber()), theCells, true);
}

// The unit's class is read without a test, so the caller must pass a unit that has one.
// MAPTownCasters lists only such units.
bool MAPListsAbility(const KDComplexUnit& inUnit, int32_t inAbility) {
  const std::vector<int32_t>& theAbilities = inUnit.mUnitClass->mTechIDs;
  return std::find(theAbilities.begin(), theAbilities.end(), inAbility) != theAbilities.end();
}

/// Ends the active calamities of the aura kind the screen finds.
int32_t MAPRemoveAuras(const KDCMActiveCalamityScreenBase& inScreen) {
  KDCalamityManager& theManager = KDCalamityManager::Instance();
  // The matches are gathered into a list of their own before any is removed, so the removals do
  // not run during the search.
  std::vector<KDCalamity*> theFound;
  theManager.FindActiveCalamities(inScreen, theFound);
  int32_t theRemoved = 0;
  for (KDCalamity* theCalamity : theFound)
    if (theCalamity->mClass != nullptr && theCalamity->mClass->mKind == kMAPAuraKind && theManager.RemoveCalamity(theCalamity))
      ++theRemoved;
  return theRemoved;
}

/// Subgroup states in which a steered subgroup is not ordered to move.
bool MAPKeepsItsOrders(int32_t inState) {
  for (int32_t s : {1000, 2002, 2005, 2006, 2007, 3000, 3003, 8000, 8001})
    if (inState == s) return true;
  return false;
}
}  // namespace

// The town is looked up by its id on each call and no pointer to it is kept, so a town that has
// gone gives null rather than a stale pointer.
KDTown* KDCPMilitaryAidPackage::FindTown() const { return mOwner != nullptr ? mOwner->FindTownByID(mTownID) : nullptr; }

// One turn of the package. It drops lost subgroups, may return early, then measures the town.
// Above the player's minimum threat it becomes active, asks for subgroups, steers them, lets the
// town's casters act and may offer itself to the one-time powers; at or below the minimum
// StandDown makes it dormant. State 0 is dormant and state 1 active; nothing in this class sets
// states 2 and 3, which here only choose other intervals.
uint32_t KDCPMilitaryAidPackage::Update(uint32_t inNow, KDCPDefenseCommander& ioCommander) {
  KDCPAttackCommander* const theAttack = ioCommander.mAttackCommander;
  // Without an attack commander no id can be resolved, so the whole list is emptied.
  std::erase_if(mSubGroupIDs, [theAttack](int32_t inID) {
    return theAttack == nullptr || theAttack->FindSubGroupByID(inID) == nullptr;
  });
  // A negative check time means that none is set. It is ruled out before the cast to unsigned,
  // which would turn it into a huge time.
  const bool theRushDue = ioCommander.IsRushWindowOpen() && ioCommander.mRushCheckTime >= 0 &&
                          inNow >= static_cast<uint32_t>(ioCommander.mRushCheckTime);
  // Any one of these keeps the update going: a lent subgroup, state 1, a passed expiry or a due
  // rush check.
  if (mSubGroupIDs.empty() && mState != 1 && !(inNow >= mExpiryTime || theRushDue)) return kDormantInterval;
  KDTown* const theTown = FindTown();
  uint32_t theInterval = kDormantInterval;
  // With the town gone the subgroups are given up. An expiry of 0 has passed at any clock time, so
  // the next update does not take the early return and looks for the town again.
  if (theTown == nullptr) {
    mSubGroupIDs.clear();
    mExpiryTime = 0;
    mThreat = 0.0f;
  } else {
    const float theMinimum = mPlayer != nullptr ? mPlayer->mMinimumJeopardyLevelOfTown : 0.0f;
    std::vector<KDCPTownThreatPoint> thePoints;
    int32_t theEnemy = -1;
    // A dormant package asks for the threat alone and passes null for the points; they are
    // collected only once it is known to be active. theEnemy starts at -1, so a measurement that
    // names no enemy leaves the earlier mStrongestEnemy in place.
    mThreat = ioCommander.EvaluateTownThreat(*theTown, theEnemy, mState == 0 ? nullptr : &thePoints);
    if (theEnemy >= 0) mStrongestEnemy = theEnemy;
    if (mThreat > theMinimum) {
      // The first measurement of a dormant package brought no points, so it is repeated with the
      // list. Without this the waking turn would have nothing to staff for or steer to.
      if (mState == 0) {
        mState = 1;
        mThreat = ioCommander.EvaluateTownThreat(*theTown, theEnemy, &thePoints);
      }
      // Help is needed while there are fewer subgroups than threat points.
      bool theStaffed = false;
      // StaffAidPackage stands last in the chain, so it is called only when help is both short and
      // due. One subgroup for two points passes the first test; two for two do not, and an empty
      // point list never does.
      if (mSubGroupIDs.size() < thePoints.size() &&
          (inNow >= mExpiryTime || (theRushDue && ioCommander.IsRushDefenseNeeded(inNow))) &&
          ioCommander.StaffAidPackage(*this)) {
        // A person's town is guarded for the ally time, the computer
        // players' own for the town-guard time.
        const bool thePerson = mOwner != nullptr && !mOwner->IsComputerPlayer();
        // A negative ally timer is raised to 0 before the cast, since it would otherwise wrap and
        // set an expiry far from the intended time. A person's town falls back to the guard time
        // when the package has no computer player.
        mExpiryTime = inNow + (thePerson && mPlayer != nullptr ? static_cast<uint32_t>(std::max(mPlayer->GetAllyTimer(), 0))
                                                                : ioCommander.GetTownGuardTime());
        theStaffed = true;
      }
      // The ids are resolved after the staffing, so any subgroup lent a moment ago is steered in
      // this same turn.
      std::vector<KDCPAttackSubGroup*> theSubGroups;
      for (int32_t theID : mSubGroupIDs)
        if (KDCPAttackSubGroup* const theSub = theAttack->FindSubGroupByID(theID)) theSubGroups.push_back(theSub);
      SteerSubGroups(*theTown, thePoints, theSubGroups, inNow);
      // Freshly staffed, or threatened by armies no longer in sight: the
      // one-time powers are offered the package.
      UseTownAuras(*theTown);
      UseTownCasters(*theTown);
      const bool theOffer = theStaffed || (thePoints.empty() && mThreat >= 1.0f);
      if (theOffer && mPlayer != nullptr && mPlayer->mSpecialPowersManager != nullptr)
        mPlayer->mSpecialPowersManager->ConsiderPowers(this, nullptr, 0);
      // States 2 and 3 were not changed on the way here, because only state 0 is turned into 1
      // above.
      theInterval = mState == 2 ? 25000 : mState == 3 ? 30000 : kActiveInterval;
    } else {
      // The interval stays at the dormant value set at the start.
      StandDown(theTown);
    }
  }
  mNextUpdateTime = inNow + theInterval;
  return theInterval;
}

int32_t KDCPMilitaryAidPackage::UseTownCasters(const KDTown& inTown) const {
  static constexpr int32_t kCasterDefine = 10;
  static constexpr int32_t kCasterPower = 68;
  static constexpr int32_t kCasterAbility = 1962;
  static constexpr uint32_t kArmedFlag = 10;
  // An ally's town stops here because its owner is not the package's player. The flags count from
  // kFirstPower, so the power's number is made into an offset before the test.
  if (mPlayer == nullptr || mOwner != mPlayer || mPlayer->mTechTree == nullptr ||
      !mPlayer->TestCivFlag(static_cast<uint32_t>(kCasterPower - KDCivPowersManager::kFirstPower)))
    return 0;
  const KDTechTreeNode* const theNode = mPlayer->mTechTree->GetDatabaseRecord(kCasterAbility);
  const KDInfluenceTable* const theInfluence = gWorld.GetInfluenceTable();
  if (theNode == nullptr || theNode->mData == nullptr || !theNode->IsAvailable() || theInfluence == nullptr) return 0;
  // The ability's command value doubles as the calamity type, both for this lookup and for the
  // cast below.
  KDCalamityClass* const theCalamity = KDCalamityManager::Instance().GetCalamityClass(theNode->mData->mCommandValue);
  if (theCalamity == nullptr) return 0;
  const std::vector<KDComplexUnit*> theCasters = MAPTownCasters(*mPlayer, kCasterDefine, inTown);
  // A defender is alive, mobile, placed on the map, not disabled and no citizen, and it is armed
  // either by its class flag or by a base attack above 0.
  const auto IsDefender = [this](const KDComplexUnit& u) {
    return u.GetOwner() == mPlayer && u.mHitPoints > 0 && u.mUnitClass != nullptr && !KDIsCitizenUnit(u) &&
           u.mUnitClass->mMaxVelocity > 0.0f && (u.mUnitClass->TestFlag(kArmedFlag) || u.mUnitClass->mBaseAttack > 0) &&
           u.IsPlacedOnMap() && u.mIsDisabled == 0;
  };
  int32_t theCast = 0;
  for (KDComplexUnit* const theCaster : theCasters) {
    // Energy equal to the cost is enough here: a cost of 50 with 50 energy passes. UseTownAuras
    // needs more than the cost.
    if (theCaster->mSpecialEnergy < 1 || theCalamity->GetManaCost() > theCaster->mSpecialEnergy ||
        !MAPListsAbility(*theCaster, kCasterAbility))
      continue;
    const int32_t x = theCaster->mTileX, y = theCaster->mTileY;
    if (MAPEnemyInfluenceNear(*mPlayer, *theInfluence, x, y) < 1) continue;
    std::vector<KDUnit*> theDefenders;
    KDGatherUnitsInRectangle(std::max(x - kMAPReach, 0), std::max(y - kMAPReach, 0), x + kMAPReach, y + kMAPReach,
                             theDefenders, IsDefender, true);
    if (theDefenders.empty()) continue;
    // The order is by remaining hit points, not by their share of the maximum: 300 left of 1000
    // comes before 200 of 200. Only the first is used as the target, and the stable sort keeps the
    // gathered order among equals, so the choice is repeatable.
    std::stable_sort(theDefenders.begin(), theDefenders.end(),
                     [](const KDUnit* a, const KDUnit* b) { return a->mHitPoints > b->mHitPoints; });
    KDComplexUnit* const theFirst = theDefenders.front()->mComplexUnit;
    if (theCalamity->CheckTarget(theCaster, theFirst->mTileX, theFirst->mTileY, true, true, true, theFirst, nullptr) !=
        kkdctcValid)
      continue;
    KDCalamityManager& theManager = KDCalamityManager::Instance();
    const int32_t theType = theNode->mData->mCommandValue;
    const auto theCasterID = static_cast<int32_t>(theCaster->mUnitID);
    bool theDone = false;
    // The calamity's own target kind decides which cast is made; a kind outside these three casts
    // nothing and costs nothing.
    switch (theCalamity->GetTargetKind()) {
      case kkdctkGlobal: theDone = theManager.CastGlobalCalamity(theType, theCasterID, mPlayer->GetNumber()); break;
      case kkdctkUnit:
        theDone = theManager.CastUnitCalamity(theType, theCasterID, static_cast<int32_t>(theFirst->mUnitID),
                                              mPlayer->GetNumber());
        break;
      case kkdctkLocation:
        theDone = theManager.CastLocationCalamityAtTile(theType, theCasterID, x, y, mPlayer->GetNumber(), -1);
        break;
      default: break;
    }
    // The statistic and the energy change only after a cast has succeeded, so a refused one leaves
    // the caster as it was.
    if (!theDone) continue;
    mPlayer->mStatistics.AddToStat(kMAPCastStatistic, 1);
    theCaster->mSpecialEnergy -= theCalamity->GetManaCost();
    ++theCast;
  }
  return theCast;
}

// The loop has two jobs: it casts for the casters that are ready and ends the auras of those that
// are not. That is why a closed ability does not return early.
int32_t KDCPMilitaryAidPackage::UseTownAuras(const KDTown& inTown) const {
  static constexpr int32_t kAuraDefine = 4;
  static constexpr int32_t kAuraPower = 58;
  static constexpr int32_t kAuraAbility = 13031;
  static constexpr size_t kFewestFollowers = 4;
  if (mPlayer == nullptr || mOwner != mPlayer ||
      !mPlayer->TestCivFlag(static_cast<uint32_t>(kAuraPower - KDCivPowersManager::kFirstPower)))
    return 0;
  const KDTechTreeNode* const theNode =
      mPlayer->mTechTree != nullptr ? mPlayer->mTechTree->GetDatabaseRecord(kAuraAbility) : nullptr;
  const bool theOpen = theNode != nullptr && theNode->mData != nullptr && theNode->IsAvailable();
  KDCalamityManager& theManager = KDCalamityManager::Instance();
  KDCalamityClass* const theCalamity = theOpen ? theManager.GetCalamityClass(theNode->mData->mCommandValue) : nullptr;
  // From here on theOpen implies that theCalamity is set, and the ready test below relies on this
  // when it reads the cost.
  if (theOpen && theCalamity == nullptr) return 0;
  const KDInfluenceTable* const theInfluence = gWorld.GetInfluenceTable();
  const auto IsFollower = [this](const KDComplexUnit& u) {
    return u.GetOwner() == mPlayer && u.mHitPoints > 0 && u.mUnitClass != nullptr && u.mUnitClass->mMaxVelocity > 0.0f &&
           u.IsPlacedOnMap() && u.mIsDisabled == 0;
  };
  int32_t theCast = 0;
  for (KDComplexUnit* const theCaster : MAPTownCasters(*mPlayer, kAuraDefine, inTown)) {
    const int32_t x = theCaster->mTileX, y = theCaster->mTileY;
    // theOpen has to stand before the cost, since theCalamity is null when the ability is closed.
    // The cost must be below the energy: 50 against 50 is not ready.
    const bool theReady = theCaster->mSpecialEnergy > 0 && theOpen && MAPListsAbility(*theCaster, kAuraAbility) &&
                          theCalamity->GetManaCost() < theCaster->mSpecialEnergy && theInfluence != nullptr &&
                          MAPEnemyInfluenceNear(*mPlayer, *theInfluence, x, y) > 0;
    if (!theReady) {
      // Out of energy or with no enemy near, the caster lets its auras go.
      MAPRemoveAuras(KDCMActiveCalamityScreenByCaster(theCaster));
      continue;
    }
    std::vector<KDUnit*> theFollowers;
    KDGatherUnitsInRectangle(std::max(x - kMAPReach, 0), std::max(y - kMAPReach, 0), x + kMAPReach, y + kMAPReach,
                             theFollowers, IsFollower, true);
    // The cast is the last operand, so it is tried only with at least four followers and a valid
    // target. Three followers or a refused cast skip the caster without ending the auras it
    // already has.
    if (theFollowers.size() < kFewestFollowers ||
        theCalamity->CheckTarget(theCaster, x, y, true, true, true, nullptr, nullptr) != kkdctcValid ||
        !theManager.CastGlobalCalamity(theNode->mData->mCommandValue, static_cast<int32_t>(theCaster->mUnitID),
                                       mPlayer->GetNumber()))
      continue;
    mPlayer->mStatistics.AddToStat(kMAPCastStatistic, 1);
    theCaster->mSpecialEnergy -= theCalamity->GetManaCost();
    ++theCast;
  }
  return theCast;
}

int32_t KDCPMilitaryAidPackage::StandDown(const KDTown* inTown) {
  static constexpr int32_t kAuraPower = 58;
  // The state is cleared before the tests, so the package goes dormant even without a player, a
  // town or the aura power.
  mState = 0;
  if (mPlayer == nullptr || inTown == nullptr ||
      !mPlayer->TestCivFlag(static_cast<uint32_t>(kAuraPower - KDCivPowersManager::kFirstPower)))
    return 0;
  // Only the auras the town's own buildings hold end with its defence.
  KDCalamityManager& theManager = KDCalamityManager::Instance();
  // The screen finds the player's auras wherever they are held; the loop narrows them to casters
  // that are buildings of this town. Auras of mobile casters and of other towns go on.
  std::vector<KDCalamity*> theFound;
  theManager.FindActiveCalamities(KDCMActiveCalamityScreenByType(mPlayer, kMAPAuraKind), theFound);
  int32_t theRemoved = 0;
  for (KDCalamity* theCalamity : theFound) {
    auto* const theCaster = dynamic_cast<KDComplexUnit*>(theCalamity->mCaster);
    if (theCaster == nullptr || theCaster->mUnitClass == nullptr || !theCaster->mUnitClass->IsBuilding() ||
        theCaster->FindOwnTown() != inTown)
      continue;
    if (theManager.RemoveCalamity(theCalamity)) ++theRemoved;
  }
  return theRemoved;
}

// The task is rewritten for a steerable subgroup, while the move order is given separately and can
// be left out. With two points and three steered subgroups the targets are points 0, 1 and 0.
int32_t KDCPMilitaryAidPackage::SteerSubGroups(const KDTown& inTown, const std::vector<KDCPTownThreatPoint>& inPoints,
                                               const std::vector<KDCPAttackSubGroup*>& inSubGroups,
                                               uint32_t inNow) const {
  // This also keeps the modulo below from dividing by zero.
  if (inPoints.empty()) return 0;
  int32_t theSteered = 0;
  // The list is walked from its end, so the last steerable subgroup gets the first point. Skipped
  // subgroups do not use up a point.
  for (auto s = inSubGroups.rbegin(); s != inSubGroups.rend(); ++s) {
    KDCPAttackSubGroup* const theSub = *s;
    if (theSub == nullptr || !theSub->HasUnits()) continue;
    U2DPoint theCentre{0, 0};
    theSub->GetCentre(theCentre);
    const U2DPoint theNear = inTown.ClampToOutline(theCentre);
    // A centre 34 tiles from the town gives 1156 and is in range, one 35 tiles away gives 1225 and
    // is not unless the hull contains it. Being away starts above 144, so 12 tiles is still near
    // and 13 (169) is away.
    const int64_t d2 = MAPDistanceSquared(theCentre, theNear);
    const bool theInRange = d2 < kSteerRangeSquared || inTown.HullContains(theCentre);
    const bool theAway = d2 > kNearSquared || !MAPIsThreatPoint(inPoints, theNear);
    // A subgroup whose task already names a threat point is left alone, so it is not sent from
    // point to point on every update.
    if (!theInRange || !theAway || MAPIsThreatPoint(inPoints, theSub->GetTask().mLocation.mPoint)) continue;
    const U2DPoint& theTarget = inPoints[static_cast<size_t>(theSteered) % inPoints.size()].mPoint;
    ++theSteered;
    // The task is copied and only its location and validity are changed; its other fields carry
    // over to the new assignment.
    KDCPAGTask theTask = theSub->GetTask();
    theTask.mLocation.mPoint = theTarget;
    theTask.mLocation.mAreaType = KDCPILocation::kTown;
    theTask.mLocation.mAreaID = inTown.GetTownID();
    theTask.mLocation.mPlayerIndex = static_cast<int32_t>(mOwner != nullptr ? mOwner->GetNumber() : 0);
    theTask.mValid = 1;
    theSub->AssignTask(theTask);
    // The new task stands in any case. Only the move is omitted, for a state that keeps its orders
    // or a centre within 12 tiles of the target.
    if (MAPKeepsItsOrders(theSub->GetState()) || MAPDistanceSquared(theCentre, theTarget) <= kNearSquared) continue;
    theSub->MoveTo(theTask.mLocation, inNow);
  }
  return theSteered;
}

// A town that is found but has no points left counts as no town.
bool KDCPMilitaryAidPackage::HasTown() const {
  const KDTown* theTown = mOwner != nullptr ? mOwner->FindTownByID(mTownID) : nullptr;
  return theTown != nullptr && theTown->GetPointCount() > 0;
}

// Persist stores this point, and RepairPointers finds the town by it after a load.
U2DPoint KDCPMilitaryAidPackage::GetTownPoint() const {
  const KDTown* theTown = mOwner != nullptr ? mOwner->FindTownByID(mTownID) : nullptr;
  U2DPoint theFirst{0, 0};
  if (theTown == nullptr) return theFirst;
  theTown->GetPointSet().VisitUntil([&theFirst](const U2DPoint& inPoint) {
    theFirst = inPoint;
    return false;
  });
  return theFirst;
}

// Each write depends on the result before it, so the first failure stops the record and is
// returned. Restore reads the fields in this same order, and the two must be changed together.
ESResult KDCPMilitaryAidPackage::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  ESResult r = outFile.Write(static_cast<int32_t>(mSubGroupIDs.size()));
  for (int32_t theID : mSubGroupIDs)
    if (r == keseOK) r = outFile.Write(theID);
  const U2DPoint thePoint = GetTownPoint();
  if (r == keseOK) r = outFile.Write(thePoint.mX);
  if (r == keseOK) r = outFile.Write(thePoint.mY);
  // A missing owner is saved as -1, which RepairPointers turns back into null.
  if (r == keseOK) r = outFile.Write(mOwner != nullptr ? static_cast<int32_t>(mOwner->GetNumber()) : -1);
  if (r == keseOK) r = outFile.Write(mThreat);
  if (r == keseOK) r = outFile.Write(mTownID);
  if (r == keseOK) r = outFile.Write(mState);
  if (r == keseOK) r = outFile.Write(mNextUpdateTime);
  if (r == keseOK) r = outFile.Write(mStrongestEnemy);
  if (r == keseOK) r = outFile.Write(mExpiryTime);
  return r;
}

ESResult KDCPMilitaryAidPackage::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  int32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  // The sign is tested before the cast to unsigned. With 20 bytes remaining at most 5 ids of 4
  // bytes fit, so a count of 6 is refused.
  if (r == keseOK && (theCount < 0 || static_cast<uint32_t>(theCount) > inFile.GetRemaining() / 4))
    r = keseCorruptData;
  if (r == keseOK) mSubGroupIDs.assign(static_cast<size_t>(theCount), 0);
  for (size_t i = 0; r == keseOK && i < mSubGroupIDs.size(); ++i) r = inFile.Read(mSubGroupIDs[i]);
  // The point and the owner index go into their holding fields; mOwner itself is not touched
  // before RepairPointers runs.
  if (r == keseOK) r = inFile.Read(mSavedPoint.mX);
  if (r == keseOK) r = inFile.Read(mSavedPoint.mY);
  if (r == keseOK) r = inFile.Read(mSavedOwnerIndex);
  if (r == keseOK) r = inFile.Read(mThreat);
  if (r == keseOK) r = inFile.Read(mTownID);
  if (r == keseOK) r = inFile.Read(mState);
  if (r == keseOK) r = inFile.Read(mNextUpdateTime);
  if (r == keseOK) r = inFile.Read(mStrongestEnemy);
  if (r == keseOK) r = inFile.Read(mExpiryTime);
  return r;
}

// RepairPointers needs the fields Restore has filled and the world's players in place. It reports
// success even when the owner or the town is not found, so a lost town does not fail the load.
ESResult KDCPMilitaryAidPackage::RepairPointers(uint32_t, uint32_t) {
  // An index from the file outside the player table gives no owner, and the
  // package then counts as having lost its town.
  mOwner = mSavedOwnerIndex >= 0 && static_cast<uint32_t>(mSavedOwnerIndex) < gWorld.mNumberOfPlayers
               ? gWorld.GetKDPlayer(static_cast<uint32_t>(mSavedOwnerIndex))
               : nullptr;
  U2DPoint theNearest{0, 0};
  const KDTown* theTown = mOwner != nullptr ? mOwner->FindTownForPoint(mSavedPoint, theNearest) : nullptr;
  // The id read from the file is replaced by that of the town found at the saved point, or by 0
  // when there is none.
  mTownID = theTown != nullptr ? theTown->GetTownID() : 0;
  return keseOK;
}
