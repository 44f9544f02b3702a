// The cast-calamity order: targets and tiles, the casting slot and range,
// the cast and its mana, records, dump lines and checksum; and the approach
// point of a caster.
#include "kadrel/units/KDUGCastCalamity.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"
#include "rts/units/RTSUnitDescriptor.h"

// Carries a cast order from approach to payment: Update answers the caster's current action by
// stopping and turning it, playing the casting slot, making the pre-cast call and finally running
// Cast. The condition functions read the same goal and caster to judge target, range, facing,
// animation and mana, and FindConditionTest hands them out by id. Cast either fires the caster's
// weapon or asks gCalamityServices, and Finish then ends an order that fired or failed. The goal
// owns one reference on its caster and one on its target. After a load, Restore leaves only unit
// ids, which RepairPointers must turn back into links. While gCalamityServices is null no class is
// found, so nothing is in range and nothing is cast.
KDCalamityServices* gCalamityServices = nullptr;

namespace {

enum : int32_t {
  kActFaceEnemyUnit = 2012,
  kActCastCalamity = 2017,
  kActCalamityPreCast = 2030,
  kActCastingCalamity = 2033,
  kActReacquireGoal = 5001,
};
constexpr int32_t kTechCastsOnSelf = 1916;
constexpr int32_t kTechKeepsPoint = 1504;
constexpr int32_t kKindSharedMana = 24;
constexpr int32_t kPowerSharedMana = 86;
constexpr uint32_t kStatisticCasts = 6;
constexpr uint32_t kFlagNoTurnAnimation = 29;
// State bits that end the casting animation for particular types: CastingAnimationFinished tests
// this one for type 5, the turning bit for type 27 and the channeling bit for type 65.
constexpr uint32_t kStateAlive = 8;
constexpr uint32_t kStateTurning = 11;
constexpr uint32_t kStateChanneling = 6;
constexpr int32_t kSlotTurn = 13;
constexpr int32_t kPhysicsEngage = 1;
constexpr int32_t kPhysicsCast = 6;
// Marks an absent unit in saved records and dumps. Cast to a signed int, as the debug texts do, it
// prints as -1.
constexpr uint32_t kNoID = 0xFFFFFFFFu;
constexpr int32_t kRaiseDeadType = 5;  ///< its casts aim at the dead
constexpr uint32_t kSetReachAddsToWeapon = 0x91;
constexpr int32_t kSlotHighShot = 8;

// Missing services and an unknown type both come back as null, so callers need a single test
// before they read the class.
const KDCalamityClassInfo* ClassOf(int32_t inType) {
  return gCalamityServices != nullptr ? gCalamityServices->GetCalamityClass(inType) : nullptr;
}

// The pointer must have been passed as a KDUnitGoal*, because the static_cast cannot check it. The
// dynamic_cast then turns a goal of another kind into null, which the conditions answer with
// false.
KDUGCastCalamity* CastOf(void* inGoal) { return dynamic_cast<KDUGCastCalamity*>(static_cast<KDUnitGoal*>(inGoal)); }

uint32_t IdOf(const KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mUnitID : kNoID; }

// A caster without an owner is reported as player 0, so the result alone does not prove that an
// owner exists.
uint32_t PlayerIndexOf(const KDComplexUnit& inUnit) {
  const KDPlayer* theOwner = inUnit.GetOwner();
  return theOwner != nullptr ? theOwner->GetNumber() : 0u;
}

// Replaces an owned link. The new unit is referenced before the old one is released, so passing
// the unit already held cannot drop its count to zero in between. A null unit just clears the
// link.
void Hold(KDUnit*& ioLink, KDUnit* inUnit) {
  if (inUnit != nullptr) inUnit->Reference();
  KDUnit* const theOld = ioLink;
  ioLink = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

// True only while this very slot plays and shows exactly its last frame. The bounds test comes
// first because the slot indexes mAnimationTimings.
bool IsAtEndFrame(const KDComplexUnit& inCaster, int32_t inSlot) {
  const RTSUnitDescriptor* theDescriptor = inCaster.GetDescriptor();
  if (theDescriptor == nullptr || inSlot < 0 || inSlot >= static_cast<int32_t>(RTSUnitDescriptor::kSlotCount)) return false;
  return inCaster.mAnimation == inSlot &&
         inCaster.mGraphicsFrame == static_cast<int32_t>(theDescriptor->mAnimationTimings[inSlot].mLastFrame);
}

// ---- Conditions.

bool EnemyUnitDestroyed(KDUnit*, void* g) {
  const KDUGCastCalamity* theGoal = CastOf(g);
  return theGoal != nullptr && theGoal->IsTargetGone();
}

bool UnitInWeaponRange(KDUnit*, void* g) {
  const KDUGCastCalamity* theGoal = CastOf(g);
  return theGoal != nullptr && theGoal->IsInCastingRange();
}

// Type 76 needs no facing. Otherwise a target unit takes precedence, and without one the test uses
// the point from GetTargetPoint, so a self-cast technology is measured against the caster's own
// position.
bool FacingEnemyUnit(KDUnit* u, void* g) {
  const KDUGCastCalamity* theGoal = CastOf(g);
  const KDComplexUnit* c = u != nullptr ? u->mComplexUnit : nullptr;
  if (theGoal == nullptr || c == nullptr || c->mUnitClass == nullptr) return false;
  if (theGoal->mType == 76) return true;
  if (theGoal->GetTargetUnit() != nullptr) return c->mUnitClass->IsFacingUnit(c, theGoal->GetTargetUnit(), false);
  GE3DPoint thePoint;
  theGoal->GetTargetPoint(thePoint);
  return c->mUnitClass->IsFacingPoint(c, GE2DPoint{thePoint.x, thePoint.y}, false);
}

// The first graphic effect tied to the casting slot sets the moment of the cast: with its frame at
// 12, frame 11 gives false and frame 12 or later gives true. Without a descriptor or a matching
// effect there is no frame to wait for, so it is enough that the slot is playing.
bool CastingAnimationFrameReached(KDUnit* u, void* g) {
  const KDUGCastCalamity* theGoal = CastOf(g);
  const KDComplexUnit* c = u != nullptr ? u->mComplexUnit : nullptr;
  if (theGoal == nullptr || c == nullptr) return false;
  const int32_t theSlot = theGoal->GetCastingSlot();
  if (c->mAnimation != theSlot) return false;
  const RTSUnitDescriptor* theDescriptor = c->GetDescriptor();
  if (theDescriptor == nullptr) return true;
  for (const RTSUnitDescriptor::GraphicEffect* theEffect : theDescriptor->mGraphicEffects) {
    if (theEffect == nullptr || theEffect->mRequiredAnimation != static_cast<uint32_t>(theSlot)) continue;
    return c->mGraphicsFrame >= static_cast<int32_t>(theEffect->mFrame);
  }
  return true;
}

// Most types end with the last frame of the casting slot. Types 5, 27 and 65 wait on the state of
// the target or the caster instead, whatever frame is showing.
bool CastingAnimationFinished(KDUnit* u, void* g) {
  const KDUGCastCalamity* theGoal = CastOf(g);
  const KDComplexUnit* c = u != nullptr ? u->mComplexUnit : nullptr;
  if (theGoal == nullptr || c == nullptr) return false;
  switch (theGoal->mType) {
    case 5: {
      // Type 5 waits until its target has hit points again, carries the alive bit or is in the
      // dead action. A target that has vanished also counts as finished, so the caster does not
      // wait for it forever.
      const KDUnit* t = theGoal->GetTargetUnit();
      return t == nullptr || t->mHitPoints > 0 ||
             (t->mComplexUnit != nullptr &&
              (t->mComplexUnit->TestStateBit(kStateAlive) || t->mComplexUnit->mActionID == kkdaidDead));
    }
    case 27:
      return (c->mUnitClass != nullptr && (c->mUnitClass->mMovementDomain & kkdmdAir) != 0) ||
             !c->TestStateBit(kStateTurning);
    case 65: return !c->TestStateBit(kStateChanneling);
    default: return IsAtEndFrame(*c, theGoal->GetCastingSlot());
  }
}

bool AlwaysTrue(KDUnit*, void*) { return true; }

bool CalamityTargetStillValid(KDUnit*, void* g) {
  KDUGCastCalamity* theGoal = CastOf(g);
  if (theGoal == nullptr || gCalamityServices == nullptr || theGoal->GetCaster() == nullptr) return false;
  // The class's mana check is on here as well: a caster drained since the
  // order (another cast of the shared pool, a loss of mana) must not cast
  // for what little it has left.
  const KDCalamityClassInfo* const theClass = ClassOf(theGoal->mType);
  // Mana equal to the cost is enough: with a cost of 50, a caster holding 50 passes and one
  // holding 49 fails.
  if (theClass == nullptr || theGoal->GetCaster()->mSpecialEnergy < theClass->mManaCost) return false;
  // Only type 76 hands its unit to the target check. For the other types the check receives the
  // tile and a null target.
  KDUnit* const theTarget = theGoal->mType == 76 ? theGoal->GetTargetUnit() : nullptr;
  return gCalamityServices->CheckTarget(theGoal->mType, *theGoal->GetCaster(), theGoal->mTileX, theGoal->mTileY,
                                        theTarget);
}

}  // namespace

// The tile is the nearest whole coordinate, with halves going up: 12.4 gives 12, 12.5 gives 13 and
// -0.5 gives 0. Using floor keeps this the same on both sides of zero, where a plain cast would
// cut towards it.
KDUGCastCalamity::KDUGCastCalamity(KDComplexUnit* inCaster, KDUnit* inTarget, const GE3DPoint& inPoint,
                                   int32_t inTechID, uint8_t inPlayerInitiated, int32_t inType)
    : KDUnitGoal(kkdugtCastCalamity, inPlayerInitiated),
      mTileX(static_cast<int32_t>(std::floor(inPoint.x + 0.5f))),
      mTileY(static_cast<int32_t>(std::floor(inPoint.y + 0.5f))),
      mPoint(inPoint) {
  SetCasterAndTarget(inCaster, inTarget, inTechID, inType);
}

KDUGCastCalamity::KDUGCastCalamity(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY,
                                   int32_t inTechID, uint8_t inPlayerInitiated, int32_t inType)
    : KDUnitGoal(kkdugtCastCalamity, inPlayerInitiated), mTileX(inTileX), mTileY(inTileY) {
  float theHeight = 0.0f;
  const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTileX, inTileY) : nullptr;
  // Terrain types 1 and 10 keep height 0 instead of the tile's elevation, as does a tile that
  // cannot be found.
  if (theTile != nullptr && theTile->GetTerrainType() != 1 && theTile->GetTerrainType() != 10) {
    theHeight = theTile->GetElevation();
  }
  mPoint = GE3DPoint{static_cast<float>(inTileX), static_cast<float>(inTileY), theHeight};
  SetCasterAndTarget(inCaster, inTarget, inTechID, inType);
}

KDUGCastCalamity::KDUGCastCalamity(uint8_t inPlayerInitiated) : KDUnitGoal(kkdugtCastCalamity, inPlayerInitiated) {}

// The caster link is cleared before its reference is released, so the goal no longer points at the
// unit if the release destroys it.
KDUGCastCalamity::~KDUGCastCalamity() {
  KDUnit* theCaster = mCaster;
  mCaster = nullptr;
  if (theCaster != nullptr) theCaster->Dereference();
  Hold(mTarget, nullptr);
}

void KDUGCastCalamity::SetCasterAndTarget(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTechID,
                                          int32_t inType) {
  // Hold works on a KDUnit* link, and mCaster has the derived type, so the swap runs on a local
  // copy that is then converted back. The reference counts are already right by that time, which
  // makes the plain assignment correct.
  KDUnit* theCaster = mCaster;
  Hold(theCaster, inCaster);
  mCaster = KDComplexOf(theCaster);
  Hold(mTarget, inTarget);
  mTechID = inTechID;
  mType = inType;
  // The lookup needs the caster's owner, so it must follow the caster assignment. Without an owner
  // or services the type stays 0.
  if (mType == 0 && mCaster != nullptr && mCaster->GetOwner() != nullptr && gCalamityServices != nullptr) {
    mType = gCalamityServices->GetTechCalamityType(*mCaster->GetOwner(), mTechID);
  }
}

std::unique_ptr<KDUnitGoal> KDUGCastCalamity::Clone() const {
  // Passing type 0 makes the copy look its type up again from the technology and the caster's
  // current owner. The tile is likewise worked out again from the point, and the copy takes its
  // own references.
  return std::make_unique<KDUGCastCalamity>(mCaster, mTarget, mPoint, mTechID, mPlayerInitiated, 0);
}

ESResult KDUGCastCalamity::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = keseOK;
  // Writes one line unless an earlier one failed, so the first error ends the output and is the
  // one returned.
  const auto theLine = [&](const char* inFormat, auto... inValues) {
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValues...);
  };
  theLine("OUT OF SYNCH DUMP:  KDUGCastCalamity Source Unit ID #%08x\n", IdOf(mCaster));
  theLine("OUT OF SYNCH DUMP:  KDUGCastCalamity Target Unit ID #%08x\n", IdOf(mTarget));
  theLine("OUT OF SYNCH DUMP:  KDUGCastCalamity Tile X: %d\n", mTileX);
  theLine("OUT OF SYNCH DUMP:  KDUGCastCalamity Tile Y: %d\n", mTileY);
  theLine("OUT OF SYNCH DUMP:  KDUGCastCalamity Calamity Type: %d\n", mType);
  theLine("OUT OF SYNCH DUMP:  KDUGCastCalamity Calamity TechID: %d\n", mTechID);
  return theResult;
}

// The sum is unsigned and simply wraps on overflow. A missing caster or target adds 0 here, not
// the kNoID used by the dump, and mPoint is not among the terms added.
uint32_t KDUGCastCalamity::GetChecksumValue() const {
  return (mCaster != nullptr ? mCaster->mUnitID : 0u) + static_cast<uint32_t>(mType) + static_cast<uint32_t>(mTechID) +
         static_cast<uint32_t>(mTileY) + static_cast<uint32_t>(mTileX) + (mTarget != nullptr ? mTarget->mUnitID : 0u) +
         KDUnitGoal::GetChecksumValue();
}

void KDUGCastCalamity::AppendDebugText(std::string& ioText) const {
  KDAppendGoalText(ioText, "cc: %d,%d,%f,%f,%d,%d", static_cast<int>(IdOf(mCaster)), static_cast<int>(IdOf(mTarget)),
                   static_cast<double>(mPoint.x), static_cast<double>(mPoint.y), mType, mTechID);
}

void KDUGCastCalamity::GetDebugDetails(std::string& ioText) const {
  ioText += "Casting Calamity";
  if (mTarget != nullptr && mTarget->mUnitClass != nullptr) {
    KDAppendGoalText(ioText, "Cast On Unit: %s\n", mTarget->mUnitClass->mName.ToUTF8().c_str());
  }
  KDAppendGoalText(ioText, "Calamity Source/TargetID (Location) - TechID Type: %d,%d (%f,%f) - Tech:%d, Type:%d",
                   static_cast<int>(IdOf(mCaster)), static_cast<int>(IdOf(mTarget)), static_cast<double>(mPoint.x),
                   static_cast<double>(mPoint.y), mTechID, mType);
}

// Target and technology decide; the tile, the point and the type are not compared. Two orders
// without a target unit therefore match when their technology is the same, wherever they aim.
bool KDUGCastCalamity::IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal* inOtherGoal) const {
  const auto* theOther = dynamic_cast<const KDUGCastCalamity*>(inOtherGoal);
  return theOther != nullptr && theOther->mGoalType == mGoalType && theOther->mTarget == mTarget &&
         theOther->mTechID == mTechID;
}

// The sources are tried in order: the target unit, then the caster itself for kTechCastsOnSelf,
// then the stored point. A class that aims at units yields an approach point rather than the
// target's own position.
void KDUGCastCalamity::GetTargetPoint(GE3DPoint& outPoint) const {
  const KDCalamityClassInfo* theClass = ClassOf(mType);
  if (mTarget != nullptr) {
    if (theClass != nullptr && theClass->mTargetsUnits != 0 && mCaster != nullptr) {
      KDGetAttackApproachPoint(*mCaster, mTarget->GetPosition(), outPoint);
    } else {
      outPoint = mTarget->GetPosition();
    }
  } else if (mTechID == kTechCastsOnSelf && mCaster != nullptr) {
    outPoint = mCaster->GetPosition();
    return;
  } else {
    outPoint = mPoint;
    if (mTechID == kTechKeepsPoint) return;
  }
  // A caster with a positive cruise altitude gets a point at that height. The two special
  // technologies have returned by now, so they keep the height they were given, but only when
  // there is no target unit.
  const float theHeight = mCaster != nullptr && mCaster->mUnitClass != nullptr ? mCaster->mUnitClass->mCruiseAltitude : 0.0f;
  if (theHeight > 0.0f) outPoint.z = theHeight;
}

int32_t KDUGCastCalamity::GetCommandID() const { return kActReacquireGoal; }

void KDUGCastCalamity::AttachToUnit(KDComplexUnit* inUnit) {
  KDUnit* theCaster = mCaster;
  Hold(theCaster, inUnit);
  mCaster = KDComplexOf(theCaster);
}

// Update plays this slot and the animation conditions compare against it, so both must get it from
// here. For types 23 and 56 it depends on the target: a maximum velocity of 0, or no complex
// target, gives slot 8, while a target that can move gives slot 0.
int32_t KDUGCastCalamity::GetCastingSlot() const {
  switch (mType) {
    case 2: return 9;
    case 23:
    case 56: {
      const KDComplexUnit* theTarget = KDComplexOf(mTarget);
      const bool theStill = theTarget == nullptr || theTarget->mUnitClass == nullptr ||
                            theTarget->mUnitClass->mMaxVelocity == 0.0f;
      return theStill ? 8 : 0;
    }
    case 57:
    case 107: return 0;
    case 39: return 12;
    default: return 11;
  }
}

bool KDUGCastCalamity::IsTargetGone() const {
  // An order without a target unit, or with one that has no complex part, never counts as gone, so
  // casts at a place are not ended by this test.
  if (mTarget == nullptr || mTarget->mComplexUnit == nullptr) return false;
  return (mTarget->mHitPoints <= 0 && mType != kRaiseDeadType) || mTarget->mTileX == kRTSOffMap;
}

// Works on squared distances in the ground plane, which saves the square root and ignores height.
// Both limits are inclusive: a minimum of 2 and a maximum of 10 accept squared distances from 4 to
// 100.
bool KDUGCastCalamity::IsInCastingRange() const {
  const KDCalamityClassInfo* theClass = ClassOf(mType);
  if (theClass == nullptr || mCaster == nullptr) return false;
  const GE2DPoint theOwn = mCaster->GetPosition2D();
  const auto theSquared = [&](const GE3DPoint& inPoint) {
    return (inPoint.x - theOwn.x) * (inPoint.x - theOwn.x) + (inPoint.y - theOwn.y) * (inPoint.y - theOwn.y);
  };
  const float theMinimum = mCaster->mUnitClass != nullptr ? mCaster->mUnitClass->mMinRange : 0.0f;
  // Classes that aim at units skip the minimum range and the class range. They need only a target
  // on the map within 1000 units of distance.
  if (theClass->mTargetsUnits != 0) {
    if (mTarget == nullptr || mTarget->mTileX == kRTSOffMap) return false;
    return theSquared(mTarget->GetPosition()) <= 1000.0f * 1000.0f;
  }
  // Casters of the set whose powers reach past their weapons add the
  // class's range to their attack range, as does any caster of a class
  // without a range of its own.
  const bool theOwnReach = theClass->mRange != 0.0f && (mCaster->mUnitClass == nullptr ||
                                                        !mCaster->mUnitClass->IsInUnitSet(kSetReachAddsToWeapon));
  // With an attack range of 6 and a class range of 4, an ordinary caster reaches 4, a caster in
  // the set reaches 10, and type 40 from an ordinary caster reaches 6. With a class range of 0 the
  // sum leaves the attack range of 6.
  float theMaximum = mCaster->GetAttackRange() + theClass->mRange;
  if (theOwnReach) theMaximum = mType == 40 ? mCaster->GetAttackRange() : theClass->mRange;
  float theDistance = 0.0f;
  if (mTarget != nullptr) {
    theDistance = theSquared(mTarget->GetPosition());
  } else if (mType == 78) {
    // Cast where the caster stands: in range only right on the point.
    return theSquared(mPoint) < 0.5f;
  } else {
    GE3DPoint thePoint;
    GetTargetPoint(thePoint);
    theDistance = theSquared(thePoint);
  }
  return theMinimum * theMinimum <= theDistance && theDistance <= theMaximum * theMaximum;
}

void KDUGCastCalamity::Finish() {
  // The caster is copied to a local because mCaster disappears with the goal, while the idle
  // action still has to be set and dispatched afterwards.
  KDComplexUnit* const theCaster = mCaster;
  if (theCaster == nullptr) return;
  // Advancing destroys this goal: nothing of it is touched afterwards.
  theCaster->AdvanceGoal(0);
  theCaster->SetAction(kkdaidIdle);
  if (theCaster->mUnitClass != nullptr) theCaster->mUnitClass->DispatchAction(theCaster);
}

// Callers must not touch the goal after this returns, since the weapon path and a failed cast both
// go through Finish, which destroys it. A cast accepted by the services leaves the goal in place.
void KDUGCastCalamity::Cast() {
  const KDCalamityClassInfo* theClass = ClassOf(mType);
  if (theClass == nullptr || mCaster == nullptr || gCalamityServices == nullptr) return;
  KDComplexUnit& theCaster = *mCaster;
  if (theClass->mFiresAsWeapon != 0 && mType != 58 && mType != 79 && mType != 81 && mType != 83 && mType != 103) {
    // The flag is raised just for this shot and then put back, so a value set earlier survives.
    // Finish has to come last, and this path returns before the statistic and mana steps below.
    const uint8_t theFlag = theCaster.mCombatState.mIndirectFire;
    theCaster.mCombatState.mIndirectFire = 1;
    if (theCaster.mUnitClass != nullptr) theCaster.mUnitClass->FireWeapon(&theCaster, mType);
    theCaster.mCombatState.mIndirectFire = theFlag;
    Finish();
    return;
  }
  const uint32_t thePlayer = PlayerIndexOf(theCaster);
  bool theCast = false;
  // The target kind picks the call. A unit cast without a target, or a kind outside 1 to 3, leaves
  // theCast false and ends the order without a charge.
  switch (theClass->mTargetKind) {
    case 1: theCast = gCalamityServices->CastGlobal(mType, theCaster.mUnitID, thePlayer); break;
    case 2: theCast = gCalamityServices->CastLocation(mType, theCaster.mUnitID, mPoint, thePlayer); break;
    case 3: theCast = mTarget != nullptr && gCalamityServices->CastUnit(mType, theCaster.mUnitID, mTarget->mUnitID, thePlayer); break;
    default: break;
  }
  if (!theCast) {
    Finish();
    return;
  }
  KDPlayer* const theOwner = theCaster.GetOwner();
  if (theOwner != nullptr) theOwner->mStatistics.AddToStat(kStatisticCasts, 1);
  // The remainder stops at 0: 100 less a cost of 60 leaves 40, while 40 less 60 leaves 0 rather
  // than -20.
  const int32_t theLeft = std::max(0, theCaster.mSpecialEnergy - theClass->mManaCost);
  if (theClass->mKind != kKindSharedMana) {
    theCaster.mSpecialEnergy = theLeft;
    return;
  }
  KDCivPowerRecord thePower;
  if (theOwner == nullptr || !gCalamityServices->HasSharedMana(*theOwner) ||
      !gCivPowersManager.GetPowerInfo(kPowerSharedMana, thePower)) {
    return;
  }
  // Every caster of the shared pool holds what is left.
  for (RTSUnit* theUnit = theOwner->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    KDComplexUnit* const theMember = KDComplexOf(dynamic_cast<KDUnit*>(theUnit));
    if (theMember != nullptr && theMember->mUnitClass != nullptr &&
        theMember->mUnitClass->IsInUnitSet(static_cast<uint32_t>(thePower.mUnitSet))) {
      // The value is assigned, not subtracted: when a caster with 100 pays 30, each member ends at
      // 70, whatever it held before.
      theMember->mSpecialEnergy = theLeft;
    }
  }
}

// Acts on the caster's current action, not on a stage kept in the goal, so the caster's actions
// set the order of the steps. Other actions are ignored.
void KDUGCastCalamity::Update(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  switch (inUnit->GetActionID()) {
    case kActFaceEnemyUnit: {
      inUnit->mPhysicsAction = kPhysicsEngage;
      const KDUnitClass* theClass = inUnit->mUnitClass;
      // Without a target unit this is false, so a cast at a place plays the turning animation
      // unless the class flag forbids it.
      const bool theFaces = mTarget != nullptr && theClass != nullptr && theClass->IsFacingUnit(inUnit, mTarget, false);
      if (!theFaces && theClass != nullptr && !theClass->TestFlag(kFlagNoTurnAnimation)) {
        inUnit->PlayAnimation(kSlotTurn, -1, 0, false);
      }
      inUnit->ClearWaypoints();
      break;
    }
    case kActCastCalamity: {
      inUnit->mPhysicsAction = kPhysicsCast;
      inUnit->ClearWaypoints();
      // The caster has already been stopped and put in the cast physics here; a missing class only
      // keeps the animation from starting.
      if (ClassOf(mType) == nullptr) break;
      const int32_t theSlot = GetCastingSlot();
      // Those two powers thrown at something that cannot move take the
      // high-shot slot, which the caster's special-attack flag goes with.
      if ((mType == 23 || mType == 56) && theSlot == kSlotHighShot) inUnit->mCombatState.mIndirectFire = 1;
      inUnit->PlayAnimation(theSlot, -1, 0, false);
      break;
    }
    case kActCalamityPreCast:
      if (gCalamityServices != nullptr && ClassOf(mType) != nullptr) gCalamityServices->PreCast(mType, *inUnit, mTileX, mTileY);
      break;
    // Cast may destroy this goal, so no code that uses its members can follow in this method.
    case kActCastingCalamity: Cast(); break;
    default: break;
  }
}

// The reads must keep the order and sizes that Persist writes. Units are known only by id at this
// stage, and mCaster and mTarget are not set until RepairPointers or AttachToUnit.
ESResult KDUGCastCalamity::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDUnitGoal::Restore(inMajor, inMinor, inFile);
  if (theResult == keseOK) theResult = inFile.Read(mRestoredCasterID);
  if (theResult == keseOK) theResult = inFile.Read(mRestoredTargetID);
  if (theResult == keseOK) theResult = inFile.Read(mTileX);
  if (theResult == keseOK) theResult = inFile.Read(mTileY);
  if (theResult == keseOK) theResult = mPoint.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mTechID);
  if (theResult == keseOK) theResult = inFile.Read(mType);
  return theResult;
}

ESResult KDUGCastCalamity::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = KDUnitGoal::Persist(inMajor, inMinor, outFile);
  // A goal saved before its links were repaired still has the ids it was loaded with, and falls
  // back on them here. Once repaired, an empty link is written as kNoID.
  if (theResult == keseOK) theResult = outFile.Write(mCaster != nullptr ? mCaster->mUnitID : mRestoredCasterID);
  if (theResult == keseOK) theResult = outFile.Write(mTarget != nullptr ? mTarget->mUnitID : mRestoredTargetID);
  if (theResult == keseOK) theResult = outFile.Write(mTileX);
  if (theResult == keseOK) theResult = outFile.Write(mTileY);
  if (theResult == keseOK) theResult = mPoint.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mTechID);
  if (theResult == keseOK) theResult = outFile.Write(mType);
  return theResult;
}

ESResult KDUGCastCalamity::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  KDUnitGoal::RepairPointers(inMajor, inMinor);
  // The ids are copied and cleared first, so each is used for one repair only and cannot come back
  // in a later save.
  const uint32_t theCasterID = mRestoredCasterID;
  const uint32_t theTargetID = mRestoredTargetID;
  mRestoredCasterID = kNoID;
  mRestoredTargetID = kNoID;
  // The target comes back whether or not the queue's owner has already
  // attached itself as the caster: a loaded goal without it would cast at
  // nothing.
  if (theTargetID != kNoID && mTarget == nullptr) Hold(mTarget, dynamic_cast<KDUnit*>(gWorld.FindUnit(theTargetID)));
  // A caster attached earlier already has its reference from AttachToUnit; taking another here
  // would leave one that is never released.
  if (mCaster != nullptr) return keseOK;
  if (theCasterID == kNoID) return kkdGoalUnitGone;
  KDComplexUnit* const theCaster = KDComplexOf(dynamic_cast<KDUnit*>(gWorld.FindUnit(theCasterID)));
  if (theCaster == nullptr) return kkdGoalUnitGone;
  // Hold takes the reference through a local that starts out null, and mCaster then takes over
  // that reference. Nothing needs releasing, because mCaster is null at this point.
  KDUnit* theHeld = nullptr;
  Hold(theHeld, theCaster);
  mCaster = theCaster;
  return keseOK;
}

// Only the target link follows a replacement. A null replacement releases the target, after which
// GetTargetPoint falls back on the stored point.
void KDUGCastCalamity::ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit*) {
  if (inOld != nullptr && mTarget != nullptr && inOld == mTarget) Hold(mTarget, inNew);
}

// Being static, this lookup works without a goal, and GetConditionTest forwards to it. Ids not
// listed here go to the base class, so a base condition stays reachable unless its id is taken
// over here.
KDUnitConditionFunction KDUGCastCalamity::FindConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case 2003: return &EnemyUnitDestroyed;
    case 2013: return &UnitInWeaponRange;
    case 2027: return &FacingEnemyUnit;
    case 5032: return &CastingAnimationFrameReached;
    case 5033: return &CastingAnimationFinished;
    case 9014: return &AlwaysTrue;
    case 15007: return &CalamityTargetStillValid;
    default: return KDUnitGoal::FindConditionTest(inConditionID);
  }
}

KDUnitConditionFunction KDUGCastCalamity::GetConditionTest(int32_t inConditionID) const {
  return FindConditionTest(inConditionID);
}

bool KDGetCastApproachPoint(const KDComplexUnit& inCaster, GE3DPoint& outPoint) {
  const auto* theGoal = dynamic_cast<const KDUGCastCalamity*>(inCaster.mCurrentGoal);
  const KDCalamityClassInfo* theClass = theGoal != nullptr ? ClassOf(theGoal->mType) : nullptr;
  if (theClass == nullptr) return false;
  GE3DPoint theTarget;
  if (theGoal->GetTargetUnit() != nullptr) {
    theTarget = theGoal->GetTargetUnit()->GetPosition();
  } else {
    // The tile's own coordinates at height 0 serve when there is no map to give the tile's
    // location.
    theTarget = GE3DPoint{static_cast<float>(theGoal->mTileX), static_cast<float>(theGoal->mTileY), 0.0f};
    if (gWorld.mMap != nullptr) static_cast<KDMap*>(gWorld.mMap)->GetTileLocation(theGoal->mTileX, theGoal->mTileY, theTarget);
  }
  const GE3DPoint theOwn = inCaster.GetPosition();
  const float theDx = theOwn.x - theTarget.x;
  const float theDy = theOwn.y - theTarget.y;
  const float theLength = std::sqrt(theDx * theDx + theDy * theDy);
  // Staying at nine tenths of the range leaves a margin inside it. For a range of 10, a target at
  // (10, 10) and a caster at (30, 10), the reach is 9 and the point is (19, 10). The caster's
  // distance is not a limit: from (12, 10) the result is the same point.
  const float theReach = 0.9f * theClass->mRange;
  outPoint = theTarget;
  // A caster standing exactly on the target gives no direction and would divide by zero, so the
  // target's own position is returned.
  if (theLength > 0.0f) {
    outPoint.x += theDx / theLength * theReach;
    outPoint.y += theDy / theLength * theReach;
  }
  return true;
}
