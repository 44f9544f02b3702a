// The complex unit answering the path goals' questions.
#include "kadrel/units/KDComplexUnitPathQuery.h"

#include <cmath>

#include "engine/ge/GETerrainMesh.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAITileObjects.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr uint32_t kNavalFlag = 2;            ///< class flag: the class sails
constexpr uint32_t kSubmersibleFlag = 1;      ///< class flag: a naval class that dives
constexpr uint32_t kSubmergedFlag = 4;        ///< class flag: the submersion class ships crowd within
constexpr uint32_t kSkipsClearanceBit = 14;   ///< of the owner's record of the class
constexpr uint32_t kWallAbility = 26;
constexpr uint32_t kNoRoadAbility = 53;
constexpr float kFineHeuristicTickRate = 22.0f;

/// The tiles a unit covers, grown by inExtra: its footprint for a
/// multi-tile object, else the square of its class size plus inExtra
/// around its position. Nothing off the map.
void AppendCoveredTiles(const KDComplexUnit& inUnit, float inExtra, std::vector<U2DPoint>& ioTiles) {
  if (inUnit.mTileX < 0 || inUnit.mTileY < 0) return;
  const int32_t theFootprint = inUnit.GetFootprintSize();
  if (theFootprint > 1) {
    for (int32_t x = inUnit.mTileX; x < inUnit.mTileX + theFootprint; ++x) {
      for (int32_t y = inUnit.mTileY; y < inUnit.mTileY + theFootprint; ++y) ioTiles.push_back(U2DPoint{x, y});
    }
    return;
  }
  const GE3DPoint thePosition = inUnit.GetPosition();
  const float theReach = KDComplexUnitPathQuery::GetClassSize(inUnit) + inExtra;
  const auto theLow = [](float inValue) { return static_cast<int32_t>(std::floor(inValue)); };
  for (int32_t x = theLow(thePosition.x - theReach); x <= theLow(thePosition.x + theReach); ++x) {
    for (int32_t y = theLow(thePosition.y - theReach); y <= theLow(thePosition.y + theReach); ++y) {
      ioTiles.push_back(U2DPoint{x, y});
    }
  }
}

bool IsComputerOwned(const KDPlayer* inOwner) { return inOwner != nullptr && inOwner->IsComputerPlayer(); }

/// The capability word of a class: bit t set when terrain class t may be
/// entered.
uint32_t CapabilityWordOf(const KDUnitClass& inClass) {
  uint32_t theWord = 0;
  for (uint32_t i = 0; i < kkdTerrainClasses; ++i) {
    if (inClass.HasCapability(i)) theWord |= 1u << i;
  }
  return theWord;
}

/// Whether a unit on a tile lets the moving unit pass: a complex unit
/// decides itself, another object when it does not block its tile.
bool LetsPass(const KDUnit& inOther, const KDComplexUnit* inMoving) {
  if (const KDComplexUnit* theComplex = inOther.mComplexUnit; theComplex != nullptr) {
    return theComplex->IsPassableFor(false, inMoving);
  }
  return !KDAIUnitTileObjects::Describe(inOther).IsBlocking();
}

/// The rule's verdict on one object. The class record does not carry the
/// ground-object flag yet: no class counts as a ground object.
bool PassesRule(const KDUnit& inOther, const KDComplexUnit* inMoving, KDAITileObjectRule inRule) {
  const KDUnitClass* theClass = inOther.mUnitClass;
  switch (inRule) {
    case KDAITileObjectRule::kWallsPass:
      return (theClass != nullptr && theClass->TestAbility(kWallAbility)) || LetsPass(inOther, inMoving);
    case KDAITileObjectRule::kRoad:
      return LetsPass(inOther, inMoving) && (theClass == nullptr || !theClass->TestAbility(kNoRoadAbility));
    case KDAITileObjectRule::kGroundObjectsPass:
    case KDAITileObjectRule::kPassable:
      break;
  }
  return LetsPass(inOther, inMoving);
}

bool IsAttackGoal(const KDUnitGoal* inGoal) {
  return inGoal != nullptr && (inGoal->mGoalType == kkdugtAttackUnit || inGoal->mGoalType == kkdugtAttackGround ||
                               inGoal->mGoalType == kkdugtCastCalamity);
}

/// Busy with an attack: the attack animations of the unit (the slots of the
/// attack and its follow-through). The previous animation, the class's
/// engagement byte and the descriptor's flag word come with the unit's
/// animation work; until then the current slot decides.
bool IsEngaged(const KDComplexUnit& inUnit) {
  if (!IsAttackGoal(inUnit.mCurrentGoal)) return false;
  return inUnit.mAnimation == 0 || inUnit.mAnimation == 14 || inUnit.mAnimation == 15;
}

}  // namespace

KDComplexUnitPathQuery::KDComplexUnitPathQuery(KDComplexUnit* inUnit) : mUnit(inUnit) { mUnit->Reference(); }

KDComplexUnitPathQuery::~KDComplexUnitPathQuery() { mUnit->Dereference(); }

std::shared_ptr<KDComplexUnitPathQuery> KDMakePathUnitQuery(KDComplexUnit* inUnit) {
  return inUnit != nullptr ? std::make_shared<KDComplexUnitPathQuery>(inUnit) : nullptr;
}

const RTSMap* KDComplexUnitPathQuery::GetMap() const {
  return gWorld.mMap != nullptr ? gWorld.mMap : gContinentManager.GetMap();
}

float KDComplexUnitPathQuery::GetClassSize(const KDUnit& inUnit) {
  // The unit-size setting that scales some classes is not part of the game
  // options yet: its factor is 1.
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mExtent[4] : 0.0f;
}

KDAIPathUnitProfile KDComplexUnitPathQuery::GetProfile() const {
  KDAIPathUnitProfile theProfile;
  const KDUnitClass* theClass = mUnit->mUnitClass;
  const KDPlayer* theOwner = mUnit->GetOwner();
  theProfile.mRadius = mUnit->mCachedRate;
  theProfile.mClassSize = GetClassSize(*mUnit);
  theProfile.mRegionId = gContinentManager.GetUnitRegionId(mUnit);
  theProfile.mWaterRestriction = mUnit->mWaterMode;
  // An attacker's route keeps clear of its target's crowd: the goal's point
  // and the target, which the search never counts as in its way.
  if (const KDUnitGoal* theCurrent = mUnit->mCurrentGoal;
      theCurrent != nullptr && theCurrent->mGoalType == kkdugtAttackUnit && theCurrent->GetTargetUnit() != nullptr) {
    const KDUnit* const theTarget = theCurrent->GetTargetUnit();
    const GE3DPoint theOwn = mUnit->GetPosition();
    const GE3DPoint theOther = theTarget->GetPosition();
    GE3DPoint thePoint;
    theCurrent->GetTargetPoint(thePoint);
    theProfile.mAttacksUnit = true;
    theProfile.mAttackTarget = U2DPoint{KDRoundHalfUp(thePoint.x), KDRoundHalfUp(thePoint.y)};
    theProfile.mAttackDistanceSquared =
        (theOther.x - theOwn.x) * (theOther.x - theOwn.x) + (theOther.y - theOwn.y) * (theOther.y - theOwn.y);
    theProfile.mAttackTargetId = static_cast<int32_t>(theTarget->mUnitID);
  }
  // The unit has no no-crowding flag or clearance distance of its own yet:
  // it crowds like any unit and keeps no clearance. Groups
  // are not part of the game (no members), and the owner's record of a
  // class carries no epoch yet, so ships keep one tile of room.
  if (mUnit->mClassUpgrade != nullptr) {
    theProfile.mOwnClassSkipsClearance = (mUnit->mClassUpgrade->mFlagWord >> kSkipsClearanceBit & 1u) != 0;
  }
  if (theClass == nullptr) return theProfile;
  theProfile.mClassCapabilities = CapabilityWordOf(*theClass);
  theProfile.mNaval = theClass->TestFlag(kNavalFlag);
  const bool thePersonOrNature = theOwner == nullptr || !IsComputerOwned(theOwner);
  const bool theNotNature = theOwner != nullptr && theOwner->GetNumber() != 0;
  // A computer player's ships follow the naval rules only with their
  // class's naval-rules byte, which the class record does not carry yet.
  theProfile.mNavalRules = theNotNature && thePersonOrNature && theProfile.mNaval && !theClass->TestFlag(kSubmersibleFlag);
  const KDUnitGoal* theGoal = mUnit->mCurrentGoal;
  const bool theFastSimulation = gPhysicsThread != nullptr && gPhysicsThread->mTicksPerGameSecond > kFineHeuristicTickRate;
  theProfile.mMayUseFineHeuristic = theNotNature && thePersonOrNature && theGoal != nullptr &&
                                    !const_cast<KDUnitClass*>(theClass)->IsBuilding() && theGoal->mGoalType != kkdugtExplore &&
                                    theFastSimulation && theGoal == mUnit->mPrimaryGoal;
  return theProfile;
}

bool KDComplexUnitPathQuery::AreTileObjectsPassable(int32_t inX, int32_t inY, KDAITileObjectRule inRule) const {
  const RTSMap* theMap = GetMap();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inX, inY) : nullptr;
  if (theTile == nullptr) return false;
  for (const RTSTUnitList* theEntry = theTile->GetUnitList(); theEntry != nullptr; theEntry = theEntry->mNext) {
    const auto* theOther = dynamic_cast<const KDUnit*>(theEntry->mUnit);
    if (theOther == nullptr || theOther == mUnit) continue;
    if (!PassesRule(*theOther, mUnit, inRule)) return false;
  }
  return true;
}

bool KDComplexUnitPathQuery::AllowsTerrainType(int32_t inType) const {
  return inType >= 0 && mUnit->mUnitClass != nullptr && mUnit->mUnitClass->HasCapability(mUnit, static_cast<uint32_t>(inType));
}

bool KDComplexUnitPathQuery::IsTilePassable(int32_t inX, int32_t inY) const {
  const RTSMap* theMap = GetMap();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inX, inY) : nullptr;
  if (theTile == nullptr || theMap->GetTerrainMesh().GetIsEdgeTile(inX, inY)) return false;
  if (!AllowsTerrainType(theTile->GetTerrainType())) return false;
  return AreTileObjectsPassable(inX, inY, KDAITileObjectRule::kPassable);
}

void KDComplexUnitPathQuery::GetOccupants(int32_t inX, int32_t inY, std::vector<KDAIPathOccupant>& outOccupants) const {
  const RTSMap* theMap = GetMap();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inX, inY) : nullptr;
  if (theTile == nullptr) return;
  for (const RTSTUnitList* theEntry = theTile->GetUnitList(); theEntry != nullptr; theEntry = theEntry->mNext) {
    const auto* theOther = dynamic_cast<const KDUnit*>(theEntry->mUnit);
    if (theOther == nullptr || theOther == mUnit) continue;
    KDAIPathOccupant theOccupant;
    theOccupant.mUnitId = static_cast<int32_t>(theOther->mUnitID);
    theOccupant.mClassSize = GetClassSize(*theOther);
    theOccupant.mBlockingClass = KDAIUnitTileObjects::Describe(*theOther).mOccupiesTile;
    theOccupant.mHidden = theOther->IsHidden();
    // Groups are not part of the game yet: every other unit is in none.
    theOccupant.mInOtherGroup = true;
    if (const KDUnitClass* theClass = theOther->mUnitClass; theClass != nullptr) {
      theOccupant.mNaval = theClass->TestFlag(kNavalFlag);
      theOccupant.mSameSubmersion = mUnit->mUnitClass != nullptr &&
                                    theClass->TestFlag(kSubmergedFlag) == mUnit->mUnitClass->TestFlag(kSubmergedFlag);
    }
    if (const KDComplexUnit* theComplex = theOther->mComplexUnit; theComplex != nullptr) {
      theOccupant.mRadius = theComplex->mCachedRate;
      theOccupant.mIdle = theComplex->mActionID == kkdaidIdle;
      theOccupant.mEngaged = IsEngaged(*theComplex);
      theOccupant.mStill = theComplex->mCurrentSpeed == 0.0f;
    } else {
      theOccupant.mStill = true;
    }
    outOccupants.push_back(theOccupant);
  }
}

bool KDComplexUnitPathQuery::IsClearTile(int32_t inX, int32_t inY) const {
  const RTSMap* theMap = GetMap();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inX, inY) : nullptr;
  const KDUnitClass* theClass = mUnit->mUnitClass;
  if (theTile == nullptr || theClass == nullptr) return false;
  return gContinentManager.GetTileWeight(inX, inY) == 0 &&
         theClass->HasCapability(mUnit, static_cast<uint32_t>(theTile->GetTerrainType())) &&
         gContinentManager.GetRegionId(inX, inY) == gContinentManager.GetUnitRegionId(mUnit);
}

bool KDComplexUnitPathQuery::CanStandOnTile(int32_t inX, int32_t inY) const {
  return KDCanUnitStandOnTile(U2DPoint{inX, inY}, mUnit);
}

void KDComplexUnitPathQuery::GetBlockedTiles(std::vector<U2DPoint>& outTiles) const {
  outTiles.insert(outTiles.end(), mUnit->mBlockedTiles.begin(), mUnit->mBlockedTiles.end());
}

void KDComplexUnitPathQuery::GetCoveredTiles(std::vector<U2DPoint>& outTiles) const {
  const int32_t theSize = mUnit->GetFootprintSize();
  for (int32_t theX = mUnit->mTileX; theX < mUnit->mTileX + theSize; ++theX) {
    for (int32_t theY = mUnit->mTileY; theY < mUnit->mTileY + theSize; ++theY) outTiles.push_back(U2DPoint{theX, theY});
  }
}

void KDComplexUnitPathQuery::GetNavalBlockingTiles(std::vector<U2DPoint>& outTiles) const {
  const KDUnitClass* const theClass = mUnit->mUnitClass;
  if (theClass == nullptr) return;
  const bool theSubmerged = theClass->TestFlag(kSubmergedFlag);
  const float theSize = GetClassSize(*mUnit);
  const uint32_t theNow = KDGetGameClock();
  // Groups are not part of the game yet: no neighbour shares one with it.
  for (const KDComplexUnit* theOther : mUnit->mCollisionNeighbours) {
    const KDUnitClass* const theOtherClass = theOther != nullptr ? theOther->mUnitClass : nullptr;
    if (theOtherClass == nullptr || theOther == mUnit || theOther->mVelocity != 0.0f) continue;
    if (!theOtherClass->TestFlag(kNavalFlag) || theOtherClass->TestFlag(kSubmergedFlag) != theSubmerged) continue;
    if (GetClassSize(*theOther) < theSize && theNow >= theOther->mHoldUntilTime) continue;
    AppendCoveredTiles(*theOther, theOther->GetCollisionRadius() >= 1.5f ? 2.0f : 1.0f, outTiles);
  }
}

void KDComplexUnitPathQuery::GetPassableKinds(KDAIPassableKinds& outKinds) const {
  outKinds = KDAIPassableKinds{};
  if (mUnit->mUnitClass != nullptr) mUnit->mUnitClass->GetPassableTerrains(mUnit, outKinds.mKinds.data());
}
