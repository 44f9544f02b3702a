// The attack-ground order: its conditions, its firing and facing steps, its
// record, dump lines and checksum.
#include "kadrel/units/KDUGAttackGround.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "rts/map/RTSTile.h"

namespace {

// Runs an order to fire at a fixed point of the ground. StartOnUnit puts the unit into action 2016
// and lets its class dispatch it; from then on Update carries out the step for whatever action the
// unit is in. FindConditionTest hands out the tests on range, facing, reload and arrival, which
// read the same mPoint that Update uses. Update itself tests neither range nor reload before it
// fires, so those answers must come from the conditions. The point is also what gets saved,
// checksummed and compared.
enum : int32_t {
  kActAttackEnemyUnit = 2001,
  kActAttackLocation = 2002,
  kActInitialAttackState = 2016,
  kActFaceLocation = 2027,
  kActDropBomb = 2035,
  kActMoveOutOfMinimumRange = 8023,
};
constexpr uint32_t kFlagFiresOnAnySet = 32;
constexpr int32_t kSlotHighAttack = 8;
constexpr int32_t kPhysicsEngage = 1;
/// Shots carry their aim in an attack-ground order whatever their class.
constexpr int32_t kKindShotA = 9, kKindShotB = 11, kKindShotC = 12, kKindShotD = 20;

KDComplexUnit* ComplexOf(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }
// The pointer must have been a KDUnitGoal* before it became void*, because the static cast
// restores exactly that type. The dynamic cast then gives null for a null goal or one of another
// type, and the conditions below answer false to that.
const KDUGAttackGround* GroundOf(void* inGoal) {
  return dynamic_cast<const KDUGAttackGround*>(static_cast<KDUnitGoal*>(inGoal));
}

bool FlyOffMapAfterAttack(KDUnit* u, void*) {
  return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->mTargetValues.mFliesOffAfterAttack != 0;
}
// A countdown of 0 or below means ready, and so does a unit whose countdown has run past zero. A
// unit without a complex part is never ready.
bool ReadyToFireAgain(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->mCombatState.mReloadCountdown < 1;
}
// The comparison is strict: a range of exactly 1 still counts as melee.
bool AttackerIsRangedUnit(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->GetAttackRange() > 1.0f;
}
bool LocationInsideFiringArch(KDUnit* u, void* g) {
  const KDComplexUnit* c = ComplexOf(u);
  const KDUGAttackGround* theGoal = GroundOf(g);
  return c != nullptr && theGoal != nullptr && c->mUnitClass != nullptr &&
         c->mUnitClass->IsFacingPoint(c, GE2DPoint{theGoal->mPoint.x, theGoal->mPoint.y}, true);
}
bool LocationInWeaponRange(KDUnit* u, void* g) {
  const KDComplexUnit* c = ComplexOf(u);
  const KDUGAttackGround* theGoal = GroundOf(g);
  return c != nullptr && theGoal != nullptr && KDUGAttackGround::IsTileInAttackRange(*c, theGoal->mPoint);
}
// Compares squared distance on the ground plane and ignores height. The bound of 0.05 is about
// 0.22 of a tile: a unit 0.2 away gives 0.04 and has arrived, one 0.25 away gives 0.0625 and has
// not.
bool ArrivedAtLocation(KDUnit* u, void* g) {
  const KDComplexUnit* c = ComplexOf(u);
  const KDUGAttackGround* theGoal = GroundOf(g);
  if (c == nullptr || theGoal == nullptr) return false;
  const GE2DPoint theOwn = c->GetPosition2D();
  const float theDx = theGoal->mPoint.x - theOwn.x;
  const float theDy = theGoal->mPoint.y - theOwn.y;
  return theDx * theDx + theDy * theDy < 0.05f;
}

/// The firing step: the attack slot played, the shot on its fire frame.
void FireAtPoint(KDComplexUnit& ioUnit) {
  // Without a class there is no slot to choose and nothing to fire, so the unit is left untouched,
  // its physics action included.
  KDUnitClass* const theClass = ioUnit.mUnitClass;
  if (theClass == nullptr) return;
  ioUnit.mPhysicsAction = kPhysicsEngage;
  // A class with a special attack uses slot 8 every time; the chooser is asked only for the
  // others.
  const int32_t theSlot = theClass->mTargetValues.mSpecialAttack != 0 ? kSlotHighAttack : KDChooseAttackAnimation(ioUnit);
  const bool theAnySet = theClass->TestFlag(kFlagFiresOnAnySet);
  ioUnit.PlayAnimation(theSlot, -1, 0, false);
  // A class that fires on any animation set fires now; the others on their
  // slot's fire frame, in the class's attack step of the tick.
  if (theAnySet) theClass->FireWeapon(&ioUnit, 0);
  // The hold time and the waypoints are dropped on every firing step, so no earlier path remains
  // to carry the unit on while it engages.
  ioUnit.mHoldUntilTime = 0;
  ioUnit.ClearWaypoints();
}

}  // namespace

KDUGAttackGround::KDUGAttackGround(const GE3DPoint& inPoint, uint8_t inPlayerInitiated)
    : KDUnitGoal(kkdugtAttackGround, inPlayerInitiated), mPoint(inPoint) {}

// Only the point and the player flag are handed over; the rest of the copy starts as the
// constructor leaves it.
std::unique_ptr<KDUnitGoal> KDUGAttackGround::Clone() const {
  return std::make_unique<KDUGAttackGround>(mPoint, mPlayerInitiated);
}

// The base lines follow only if the point was written, and the first failure is the result
// returned.
ESResult KDUGAttackGround::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Attack Ground Location(%6.6f, %6.6f, %6.6f)\n",
                                     static_cast<double>(mPoint.x), static_cast<double>(mPoint.y),
                                     static_cast<double>(mPoint.z));
  if (theResult == keseOK) theResult = KDUnitGoal::DumpOOSInformation(outFile);
  return theResult;
}

uint32_t KDUGAttackGround::GetChecksumValue() const {
  return KDGoalFloatBits(mPoint.x) + KDGoalFloatBits(mPoint.y) + KDGoalFloatBits(mPoint.z) + KDUnitGoal::GetChecksumValue();
}

void KDUGAttackGround::AppendDebugText(std::string& ioText) const {
  KDAppendGoalText(ioText, " attack grnd %.2f,%.2f:", static_cast<double>(mPoint.x), static_cast<double>(mPoint.y));
}

void KDUGAttackGround::GetDebugDetails(std::string& ioText) const {
  KDAppendGoalText(ioText, "Attack Ground %.2f,%.2f\n", static_cast<double>(mPoint.x), static_cast<double>(mPoint.y));
}

// The coordinates are compared exactly, without tolerance, so two orders on the same tile but at
// slightly different points are different orders. A null goal or one of another class is never
// equivalent.
bool KDUGAttackGround::IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal* inOtherGoal) const {
  const auto* theOther = dynamic_cast<const KDUGAttackGround*>(inOtherGoal);
  return theOther != nullptr && theOther->mGoalType == mGoalType && theOther->mPoint.x == mPoint.x &&
         theOther->mPoint.y == mPoint.y && theOther->mPoint.z == mPoint.z;
}

// The point is first rounded to its nearest tile, halves going up, while the unit's own position
// stays unrounded. Squares are compared to avoid a root, and both bounds are inclusive. With a
// range of 6 and a minimum of 2, a unit at (4, 10) aiming at (10.4, 10.2) measures to (10, 10): 36
// lies between 4 and 36, so it may fire.
bool KDUGAttackGround::IsTileInAttackRange(const KDComplexUnit& inUnit, const GE3DPoint& inPoint) {
  const float theX = std::floor(inPoint.x + 0.5f);
  const float theY = std::floor(inPoint.y + 0.5f);
  const GE2DPoint theOwn = inUnit.GetPosition2D();
  const float theRange = inUnit.GetAttackRange();
  const float theMinimum = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mMinRange : 0.0f;
  const float theDistance = (theX - theOwn.x) * (theX - theOwn.x) + (theY - theOwn.y) * (theY - theOwn.y);
  return theDistance <= theRange * theRange && theDistance >= theMinimum * theMinimum;
}

void KDUGAttackGround::ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) {
  // A unit already in range reserves the spot it stands on, so the group has no reason to move it.
  // A null unit gets the bare point and reserves nothing.
  outPoint = inUnit != nullptr && IsTileInAttackRange(*inUnit, mPoint) ? inUnit->GetPosition() : mPoint;
  if (inUnit != nullptr && inUnit->mActiveGroup != nullptr) inUnit->mActiveGroup->ReservePosition(inUnit, outPoint);
}

int32_t KDUGAttackGround::GetCommandID() const { return 2013; }

void KDUGAttackGround::StartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // The action must be set before the dispatch, which works on the unit's current action.
  inUnit->SetAction(kActInitialAttackState);
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
}

bool KDUGAttackGround::CanStartOnUnit(KDComplexUnit* inUnit) {
  const KDUnitClass* theClass = inUnit != nullptr ? inUnit->mUnitClass : nullptr;
  if (theClass == nullptr) return false;
  const int32_t k = theClass->mKind;
  // The four shot kinds are accepted by kind alone, even when their class lacks the attack-ground
  // value.
  return theClass->mTargetValues.mCanAttackGround != 0 || k == kKindShotA || k == kKindShotB || k == kKindShotC ||
         k == kKindShotD;
}

void KDUGAttackGround::Update(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  switch (inUnit->GetActionID()) {
    case kActAttackEnemyUnit:
    case kActAttackLocation:
    case kActDropBomb: FireAtPoint(*inUnit); break;
    case kActFaceLocation:
      inUnit->mPhysicsAction = kPhysicsEngage;
      inUnit->ClearWaypoints();
      break;
    case kActMoveOutOfMinimumRange:
      // Backing off uses the same rounding as IsTileInAttackRange, so the unit retreats from the
      // tile its minimum range is measured to: 12.5 becomes 13, 12.4 becomes 12.
      KDAttackGoalBackOff(*inUnit, U2DPoint{static_cast<int32_t>(std::floor(mPoint.x + 0.5f)),
                                            static_cast<int32_t>(std::floor(mPoint.y + 0.5f))});
      break;
    default: break;
  }
}

// The base record must come first and the point second, in step with Persist; any change to one
// has to be made in the other or later reads will be misaligned.
ESResult KDUGAttackGround::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDUnitGoal::Restore(inMajor, inMinor, inFile);
  if (theResult == keseOK) theResult = mPoint.Load(inFile);
  return theResult;
}

ESResult KDUGAttackGround::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = KDUnitGoal::Persist(inMajor, inMinor, outFile);
  if (theResult == keseOK) theResult = mPoint.Save(outFile);
  return theResult;
}

// Static, so a test can be looked up by id without a goal at hand. Ids not listed here go to the
// base class, so a new case with an id the base also knows would override it for this order.
KDUnitConditionFunction KDUGAttackGround::FindConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case 1009: return &FlyOffMapAfterAttack;
    case 2031: return &ReadyToFireAgain;
    case 2033: return &AttackerIsRangedUnit;
    case 2053: return &LocationInsideFiringArch;
    case 2054: return &LocationInWeaponRange;
    case 8001: return &ArrivedAtLocation;
    default: return KDUnitGoal::FindConditionTest(inConditionID);
  }
}

KDUnitConditionFunction KDUGAttackGround::GetConditionTest(int32_t inConditionID) const {
  return FindConditionTest(inConditionID);
}
