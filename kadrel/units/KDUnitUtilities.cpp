// Random choices, projectile waypoints, approach points, resource codes,
// technology stealing and the hit-point upgrade.
#include "kadrel/units/KDUnitUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/u/URandom.h"
#include "engine/ui/UISlider.h"
#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitCollection.h"
#include "rts/map/RTSRegionTable.h"
#include "rts/physics/RTSPhysics.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Gathers helpers that the unit code calls one by one, from random picks and projectile paths to
// refunds and the map's unit table. Several draw random numbers, either from a generator passed in
// or from the synchronized one, so the number and order of draws are part of their behaviour. The
// idle poses form a chain: KDUpdateIdleAnimation finds the moment, KDPlayIdleAnimation plays the
// pose and KDPickIdleAnimationSlot chooses it. The two region table functions share
// FootprintCells, so adding and removing reach the same cells as long as the unit has not changed
// place.
constexpr float kUtilityTwoPi = 2.0f * kkdPi;
constexpr int32_t kUtilityNoOption = 100000;
constexpr uint32_t kUtilityFarmFieldFlag = 53;

/// The cosine the waypoints use: exactly 1 at an angle of 0.
float WaypointCos(float inAngle) { return inAngle == 0.0f ? 1.0f : UMFastCosFullFunction(inAngle); }

}  // namespace

int32_t KDRandomIntRounded(int32_t inLow, int32_t inHigh, URandom& ioGenerator) {
  const float r = ioGenerator.Generate();
  const float theSum = r * static_cast<float>(inHigh - inLow + 1) + static_cast<float>(inLow);
  const int32_t v = static_cast<int32_t>(std::floor(theSum + 0.5f));
  return v > inHigh ? inHigh : v;
}

// Brings a heading into the range above -pi up to and including pi: 3.5 pi becomes -0.5 pi, and
// -pi becomes pi. The two corrections also catch a result that float rounding pushes just past an
// end.
float KDWrapHeading(float inHeading) {
  float e = inHeading - kUtilityTwoPi * std::floor((inHeading + kkdPi) / kUtilityTwoPi);
  if (e <= -kkdPi) e += kUtilityTwoPi;
  if (e > kkdPi) e -= kUtilityTwoPi;
  return e;
}

// The percentages are shares of a full turn added to inHeading: limits of 25 and 75 with a draw of
// 0.5 turn it by 50 percent, half a circle. Equal limits draw nothing, so they leave the
// synchronized generator where it was.
float KDRandomHeading(float inHeading, float inLowPercent, float inHighPercent) {
  float d = inLowPercent;
  if (inLowPercent != inHighPercent) {
    float r = 0.0f;
    KDDrawSynchronizedRandom(r);
    d = inLowPercent + r * (inHighPercent - inLowPercent);
  }
  return KDWrapHeading(d * 0.01f * kUtilityTwoPi + inHeading);
}

void KDGetProjectileWaypoints(const KDComplexUnit& inProjectile, std::vector<GE3DPoint>& outPoints) {
  outPoints.clear();
  const GE3DPoint S = inProjectile.mProjectileStart;
  // Without an attack-ground goal the target stays at the origin, and the path leads there.
  GE3DPoint T{0.0f, 0.0f, 0.0f};
  if (inProjectile.mCurrentGoal != nullptr && inProjectile.mCurrentGoal->mGoalType == kkdugtAttackGround) {
    inProjectile.mCurrentGoal->GetTargetPoint(T);
  }
  const float h = S.z - T.z;
  const float theYaw = inProjectile.mOrientation.mYaw;
  // The side turn comes from the unit id and not from a draw, so a projectile gets the same path
  // each time it is asked. The step is k times 9 degrees, 0 to 72. Id 13 has k = 4 and is odd, so
  // a1 is the yaw less 36 degrees and a2 the yaw less 126. Id 14 has k = 5 and adds 45 and 135.
  const int32_t k = static_cast<int32_t>(inProjectile.mUnitID % 9u);
  const float theStep = static_cast<float>(k) * kkdHalfPi * 0.1f;
  const bool theOdd = (inProjectile.mUnitID & 1u) != 0;
  const float a1 = theOdd ? theYaw - theStep : theYaw + theStep;
  const float a2 = theOdd ? theYaw - (theStep + kkdHalfPi) : a1 + kkdHalfPi;
  // The four steps take 5, 25, 45 and 20 percent of the drop h. From a height of 10 down to 0 the
  // points lie at 9.5, 7, 2.5 and 0.5.
  const GE3DPoint P1{S.x + 3.0f * WaypointCos(theYaw), S.y + 3.0f * UMFastSinFullFunction(theYaw), S.z - 0.05f * h};
  const GE3DPoint P2{P1.x + 0.75f * WaypointCos(a1), P1.y + 1.5f * UMFastSinFullFunction(a1), P1.z - 0.25f * h};
  const GE3DPoint P3{P2.x + 1.5f * WaypointCos(a2), P2.y + 0.75f * UMFastSinFullFunction(a2), P2.z - 0.45f * h};
  const GE3DPoint P4{T.x, T.y, P3.z - 0.2f * h};
  // Lowered only after h and P4 have used the true height, so the last leg ends half a unit below
  // the target.
  T.z -= 0.5f;
  outPoints = {S, P1, P2, P3, P4, T};
}

// The point lies at nine tenths of the attack range from inPoint, on the line towards the unit. A
// unit already nearer gets a point farther out than where it stands.
void KDGetAttackApproachPoint(const KDComplexUnit& inUnit, const GE3DPoint& inPoint, GE3DPoint& outPoint) {
  const GE3DPoint theUnit = inUnit.GetPosition();
  GE3DPoint d{theUnit.x - inPoint.x, theUnit.y - inPoint.y, theUnit.z - inPoint.z};
  const float theLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A unit exactly on the point keeps a zero direction, and the answer is then inPoint itself.
  if (theLength > 0.0f) d = GE3DPoint{d.x / theLength, d.y / theLength, d.z / theLength};
  const float r = 0.9f * inUnit.GetAttackRange();
  outPoint = GE3DPoint{inPoint.x + d.x * r, inPoint.y + d.y * r, inPoint.z + d.z * r};
}

// Type 2 is split three ways: 5 without a complex unit, 6 for a building and 4 for other units.
// Types 3 to 6 map to 0 to 3, and -1 means no code.
int32_t KDGetResourceCode(const KDUnit& inUnit) {
  switch (inUnit.mResourceType) {
    case 2:
      if (inUnit.mComplexUnit == nullptr) return 5;
      return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->IsBuilding() ? 6 : 4;
    case 3: return 0;
    case 4: return 1;
    case 5: return 2;
    case 6: return 3;
    default: return -1;
  }
}

// All refusals come before the first change, so a refused steal leaves the thief and the victim's
// record as they were.
bool KDStealTechnology(uint32_t inUnitID, int32_t inOptionIndex, KDPlayer& ioThief, bool inAnnounce) {
  const bool theHasUse = std::any_of(ioThief.mOneTimeTechs.begin(), ioThief.mOneTimeTechs.end(),
                                     [](const KDPOneTimeUseTech& e) { return e.mTechnologyID == kkdStealTechnology; });
  if (!theHasUse) return false;
  auto* theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inUnitID));
  KDUnitClassUpgrade* theRecord = theUnit != nullptr ? theUnit->mClassUpgrade : nullptr;
  // The index comes with an order message: one outside the list, below it
  // included, is refused.
  if (theRecord == nullptr || inOptionIndex < 0 || static_cast<size_t>(inOptionIndex) >= theRecord->mOptions.size()) {
    return false;
  }
  // Entries may be negative, and the technology is the absolute value. It is copied before
  // ChooseOption is given the same slot.
  const int32_t theTechnology = std::abs(theRecord->mOptions[static_cast<size_t>(inOptionIndex)]);
  // The no-option value marks a slot with nothing to take.
  if (theTechnology == kUtilityNoOption) return false;
  ioThief.GrantOneTimeTech(theTechnology);
  theRecord->ChooseOption(theUnit, static_cast<uint32_t>(inOptionIndex), kUtilityNoOption);
  // The status area's refresh and the announcement (string 33199 and sound
  // 1295 for the thief and the victim) come with the user interface.
  (void)inAnnounce;
  // The thief's use is given up last, once the grant has been made.
  ioThief.UseOneTimeTech(kkdStealTechnology);
  return true;
}

// Scales one unit's hit points by mRatio. Units of another class, dead ones and hidden ones are
// passed over.
void KDHitPointUpgrader::VisitUnit(KDUnit& ioUnit) {
  if (ioUnit.mUnitClass == nullptr || ioUnit.mUnitClass->mClassID != mClassID || ioUnit.mHitPoints < 1 || ioUnit.IsHidden()) {
    return;
  }
  // A unit of this kind at 1 hit point stays there and is not scaled.
  if (ioUnit.mUnitClass->TestFlag(kUtilityFarmFieldFlag) && ioUnit.mHitPoints < 2) return;
  const int32_t theValue = static_cast<int32_t>(std::floor(static_cast<float>(ioUnit.mHitPoints) * mRatio + 0.5f));
  // The floor of 1 keeps rounding from killing a unit: 1 hit point at a ratio of 0.4 rounds to 0
  // and is set to 1.
  ioUnit.SetHitPoints(std::max(1, theValue), false);
}

// The raise is a share of the class's base value, not of the current one. With a base of 200, a
// record of 300 and a factor of 0.1 the record becomes 320, and a unit at 150 goes to 160 by the
// same ratio.
int32_t KDApplyHitPointUpgrade(KDUnitClassUpgrade& ioRecord, int32_t inClassID, float inFactor, KDPlayer& ioPlayer) {
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  const int32_t b = theClass != nullptr ? theClass->mBaseHitPoints : 0;
  // Without a class or base value the record is untouched, and the answer is this b, not the
  // record's hit points.
  if (b < 1) return b;
  const int32_t m = ioRecord.mHitPoints;
  const float theRaised = static_cast<float>(m) + static_cast<float>(b) * inFactor;
  const float theRatio = m > 0 ? theRaised / static_cast<float>(m) : 1.0f;
  // The record is raised before the units are visited, so their SetHitPoints runs with the new
  // value in place.
  ioRecord.mHitPoints = std::max(1, static_cast<int32_t>(std::floor(theRaised + 0.5f)));
  // While a saved game loads, only the record changes and the units keep their hit points.
  if (!gWorld.mLoadingSavedGame && m > 0) {
    KDHitPointUpgrader theUpgrader(inClassID, theRatio);
    KDForEachUnitOfPlayer(ioPlayer, theUpgrader, true);
  }
  return ioRecord.mHitPoints;
}

// The caller owns the goal. Null means the target offers nothing to gather or build, as with a
// finished building or one of another player.
std::unique_ptr<KDUnitGoal> KDMakeGoalForTarget(KDComplexUnit& inUnit, KDUnit& inTarget) {
  KDComplexUnit* theTarget = inTarget.mComplexUnit;
  if (theTarget == nullptr) return nullptr;
  const bool theBuilding = theTarget->IsBuildingClass();
  // A resource (not a drop site) that still holds some is gathered from.
  if (!theBuilding && inTarget.mResourceType > 1 && inTarget.mResourceAmount > 0) {
    return std::make_unique<KDUGGather>(theTarget, nullptr, uint8_t{1}, uint8_t{0});
  }
  // Only the unit's own unfinished building qualifies, and it must still have hit points.
  if (theBuilding && theTarget->mPlayer == inUnit.mPlayer && theTarget->mIsComplete == 0 && theTarget->mHitPoints > 0) {
    return std::make_unique<KDUGBuildRepair>(inUnit.GetOwner(), theTarget, uint8_t{1});
  }
  return nullptr;
}

namespace {
// A different flag from kUtilityFarmFieldFlag, which is 53; the two are not interchangeable.
constexpr uint32_t kUtilityFarmFlag = 55;
}  // namespace

bool KDIsRefundableBuilding(const KDComplexUnit& inUnit) {
  // An attached part is judged by the building it belongs to, so it is not refundable once that
  // building is complete.
  const KDComplexUnit* theMain = inUnit.mAttachedTo != nullptr ? inUnit.mAttachedTo : &inUnit;
  return inUnit.IsBuildingClass() && inUnit.IsPlacedOnMap() && theMain->mIsComplete == 0 &&
         !inUnit.mUnitClass->TestFlag(kUtilityFarmFlag);
}

float KDRefundFactor(const KDComplexUnit& inUnit) {
  // This pair of conditions gives the whole price back, where the formula below would keep a small
  // share for the 1 hit point.
  if (inUnit.mHitPoints == 1 && inUnit.IsHidden()) return 1.0f;
  const int32_t theMaximum = inUnit.GetMaxHitPoints();
  if (theMaximum <= 0) return 0.0f;
  // The refund is the missing share of the hit points: 125 of 500 gives 0.75, and full hit points
  // give 0.
  return 1.0f - static_cast<float>(inUnit.mHitPoints) / static_cast<float>(theMaximum);
}

bool KDPickRandomPointInRectangle(const U2DRectangle& inRectangle, U2DPoint& outPoint, URandom& ioGenerator,
                                  const std::function<bool(int32_t, int32_t)>& inTest, int32_t inTries) {
  // A failed search leaves (0, 0), which is a real tile position, so go by the return value.
  outPoint = U2DPoint{0, 0};
  for (int32_t i = 0; i < inTries; ++i) {
    // y is drawn before x. Swapping the two would give other points from the same generator state.
    // A failing try costs both draws, even when inTest is empty.
    const int32_t y = KDRandomIntRounded(inRectangle.mLeastY, inRectangle.mGreatestY, ioGenerator);
    const int32_t x = KDRandomIntRounded(inRectangle.mLeastX, inRectangle.mGreatestX, ioGenerator);
    if (inTest && inTest(x, y)) {
      outPoint = U2DPoint{x, y};
      return true;
    }
  }
  return false;
}

// The tracked unit wins over the selection, of which only the first member counts. With neither,
// the answer is -1.
int32_t KDGetTrackedUnitId(const KDPlayer& inPlayer) {
  if (inPlayer.mTrackedUnit != nullptr) return static_cast<int32_t>(inPlayer.mTrackedUnit->mUnitID);
  const KDSelectedGroup* const theSelection = inPlayer.mSelection.get();
  if (theSelection != nullptr && !theSelection->GetMembers().empty() && theSelection->GetMembers().front() != nullptr) {
    return static_cast<int32_t>(theSelection->GetMembers().front()->mUnitID);
  }
  return -1;
}

namespace {

/// An entry of the list drawn from the synchronized generator when it
/// holds two or more, else inDefault.
int32_t PickVariant(const std::vector<uint32_t>* inList, int32_t inDefault) {
  // A list with a single entry also gives the default, not that entry, and no draw is made. The
  // use of the synchronized generator thus depends on the unit's descriptor.
  if (inList == nullptr || inList->size() < 2) return inDefault;
  const int32_t theLast = static_cast<int32_t>(inList->size()) - 1;
  return static_cast<int32_t>((*inList)[static_cast<size_t>(KDSynchronizedRandomInt(0, theLast))]);
}

}  // namespace

// An answer of -1 means the descriptor offers no choice.
int32_t KDPickModelListEntry(const KDComplexUnit& inUnit) {
  const RTSUnitDescriptor* const theDescriptor = inUnit.GetDescriptor();
  return PickVariant(theDescriptor != nullptr ? &theDescriptor->mAnimation0Variants : nullptr, -1);
}

int32_t KDPickUnitModelVariant(const KDComplexUnit& inUnit) {
  constexpr int32_t kDefaultVariant = 5;
  const RTSUnitDescriptor* const theDescriptor = inUnit.GetDescriptor();
  if (theDescriptor == nullptr) return kDefaultVariant;
  // A fall already playing ends in its own landing.
  switch (inUnit.mAnimation) {
    case 4: return 5;
    case 16: return 18;
    case 17: return 19;
    default: break;
  }
  return PickVariant(&theDescriptor->mAnimation5Variants, kDefaultVariant);
}

int32_t KDPickUnitModelVariant3(const KDComplexUnit& inUnit) {
  constexpr int32_t kDefaultVariant = 4;
  const RTSUnitDescriptor* const theDescriptor = inUnit.GetDescriptor();
  return PickVariant(theDescriptor != nullptr ? &theDescriptor->mAnimation4Variants : nullptr, kDefaultVariant);
}

namespace {

constexpr int32_t kFirstIdleSlot = 7;
constexpr int32_t kSecondIdleSlot = 8;
// Draws from 0.85 up choose the second pose, about 15 in 100 when the draws are even.
constexpr float kSecondIdleDraw = 0.85f;
constexpr int32_t kMostIdleTimerShift = 1000;
constexpr uint32_t kIdlePoseSeedFactor = 2654435761u;  ///< spreads neighbouring unit ids

bool AllowsSecondIdle(const KDComplexUnit& inUnit) {
  // A unit without an upgrade record may use the second pose.
  return inUnit.mClassUpgrade == nullptr || inUnit.mClassUpgrade->mNoSecondIdle == 0;
}

bool IsIdleSlot(const KDComplexUnit& inUnit, int32_t inSlot) {
  return inSlot == kFirstIdleSlot || (inSlot == kSecondIdleSlot && AllowsSecondIdle(inUnit));
}

}  // namespace

int32_t KDPickIdleAnimationSlot(const KDComplexUnit& inUnit, URandom* ioRandom) {
  // The draw is made before AllowsSecondIdle is asked, so every call uses up exactly one number
  // whatever the unit allows.
  float r = 0.0f;
  if (ioRandom != nullptr) {
    r = ioRandom->Generate();
  } else {
    KDDrawSynchronizedRandom(r);
  }
  return r >= kSecondIdleDraw && AllowsSecondIdle(inUnit) ? kSecondIdleSlot : kFirstIdleSlot;
}

// Answers 0 when nothing is played. With inSetTimer, picking the slot that was already playing
// also draws a new timer offset.
uint64_t KDPlayIdleAnimation(KDComplexUnit& ioUnit, bool inForce, bool inSetTimer, URandom* ioRandom) {
  if (gWorld.mClearing) return 0;
  // Read before PlayAnimation, which may change it; the comparison with theSlot below needs the
  // earlier slot.
  const int32_t thePrevious = ioUnit.mAnimation;
  // Without inForce a unit whose state and animation are both idle is left alone, so repeated
  // calls do not restart its pose.
  if (!inForce && IsIdleSlot(ioUnit, ioUnit.mAnimationState) && IsIdleSlot(ioUnit, thePrevious)) return 0;
  const int32_t theSlot = KDPickIdleAnimationSlot(ioUnit, ioRandom);
  const uint64_t theResult = ioUnit.PlayAnimation(theSlot, -1, 0, false);
  if (inSetTimer && theSlot == thePrevious) {
    ioUnit.mIdleVariantPlayed = 1;
    // The offset lies between -1000 and 0. KDUpdateIdleAnimation adds it to the clock, so a unit
    // with -300 reaches each beat 300 later than one with 0, and idle units drift out of step.
    const int32_t theOffset = -(ioRandom != nullptr ? RTSPhysics::RandomIntFromDraw(ioRandom->Generate(), 0, kMostIdleTimerShift)
                                                    : KDSynchronizedRandomInt(0, kMostIdleTimerShift));
    if (ioUnit.mIdleTimerOffset != theOffset) ioUnit.mIdleTimerOffset = theOffset;
  }
  return theResult;
}

void KDUpdateIdleAnimation(KDComplexUnit& ioUnit, uint32_t inTick) {
  // Any other action clears the mark, but the timer offset stays for the next rest.
  if (ioUnit.mActionID != kkdaidIdle) {
    ioUnit.mIdleVariantPlayed = 0;
    return;
  }
  if (ioUnit.mHitPoints < 1 || ioUnit.IsHidden() || !ioUnit.IsPlacedOnMap()) return;
  // Buildings stand still and aircraft hold their own flight poses.
  if (ioUnit.IsBuildingClass() || ioUnit.mUnitClass == nullptr || (ioUnit.mUnitClass->mMovementDomain & kkdmdAir) != 0) {
    return;
  }
  // Other poses (walking, swimming, a reload stance) are their owners' to
  // end; only a unit already at rest changes its pose here.
  if (!IsIdleSlot(ioUnit, ioUnit.mAnimation) || ioUnit.mAnimationState != ioUnit.mAnimation) return;
  const int64_t theNow = static_cast<int64_t>(KDGetGameClock()) + ioUnit.mIdleTimerOffset;
  const int64_t theBefore = theNow - static_cast<int64_t>(inTick);
  // True only in the update that crosses a beat. With a beat of 100, a time of 205 and a tick of
  // 10, 195 and 205 fall in beats 1 and 2, so the pose changes. Times below 0 are left out because
  // integer division rounds towards 0 and would place them in beat 0 too.
  if (theNow <= 0 || theBefore < 0 || theNow / kkdIdlePoseBeat == theBefore / kkdIdlePoseBeat) return;
  // A resting pose is the unit's look, not the game's course: drawn from the
  // game's shared generator, every idle unit would move each later draw of
  // the game (targets, hits, the computer players' choices) on every beat.
  // Its draws come from a generator of its own, seeded by the unit and the
  // moment, so they repeat alike in every run and after a load.
  URandom thePoseRandom;
  thePoseRandom.SetSeed(ioUnit.mUnitID * kIdlePoseSeedFactor ^ static_cast<uint32_t>(KDGetGameClock()));
  // Forced, since the unit is already in an idle pose here and an unforced call would return at
  // once.
  KDPlayIdleAnimation(ioUnit, true, true, &thePoseRandom);
}

// The search only decides whether the goal can be reached; the answer is the rounded straight-line
// distance, not the length of the path. ioTile brings the goal in and is set to (-1, -1) when no
// path ends there.
int32_t KDEstimatePathDistance(KDComplexUnit& inUnit, U2DPoint& ioTile, int32_t inLimit, bool inWallsDoNotBlock) {
  constexpr int32_t kSearchLimit = 50;
  constexpr int32_t kEstimateMethod = 11;
  auto* const theMap = static_cast<KDMap*>(gWorld.mMap);
  const U2DPoint theStart{inUnit.mTileX, inUnit.mTileY};
  const U2DPoint theGoal = ioTile;
  std::vector<U2DPoint> thePath;
  if (theMap != nullptr) {
    U2DRectangle theBox;
    theBox.SetToPoint(theStart);
    theBox.Extend(theGoal);
    const int32_t theSide = std::max(theBox.mGreatestX - theBox.mLeastX, theBox.mGreatestY - theBox.mLeastY);
    // The search box grows by half its longer side, at least 1, to leave room for detours. From
    // (10, 10) to (30, 20) the side is 20 and the margin 10, giving x 0 to 40 and y 0 to 30 before
    // the map's edges cut it.
    const int32_t theGrow = std::max(1, theSide / 2);
    const int32_t theLastX = theMap->GetWidth() - 1, theLastY = theMap->GetHeight() - 1;
    theBox.mLeastX = std::clamp(theBox.mLeastX - theGrow, 0, theLastX);
    theBox.mGreatestX = std::clamp(theBox.mGreatestX + theGrow, 0, theLastX);
    theBox.mLeastY = std::clamp(theBox.mLeastY - theGrow, 0, theLastY);
    theBox.mGreatestY = std::clamp(theBox.mGreatestY + theGrow, 0, theLastY);
    KDAIPathGoalModifierBase* const theModifier = inWallsDoNotBlock ? new KDAIBPGModifierWallsDoNotBlock : nullptr;
    gPathManager.FindGraphPathNow(&inUnit, theMap, theStart, theGoal, theBox, thePath, kEstimateMethod,
                                  std::min(inLimit, kSearchLimit), theModifier);
    // Given up through Dereference rather than delete, and only after the search that uses it.
    if (theModifier != nullptr) theModifier->Dereference();
  }
  // The path is stored goal first, so any other front tile means the search stopped short.
  if (thePath.empty() || thePath.front() != theGoal) {
    ioTile = U2DPoint{-1, -1};
    return kkdNoPathDistance;
  }
  // For a goal 3 tiles across and 4 down the answer is 5.
  const float dx = static_cast<float>(theGoal.mX - theStart.mX), dy = static_cast<float>(theGoal.mY - theStart.mY);
  return static_cast<int32_t>(std::floor(std::sqrt(dx * dx + dy * dy) + 0.5f));
}

void KDSinkUnfinishedBuilding(KDComplexUnit& ioUnit) {
  if (ioUnit.mIsComplete != 0) return;
  const int32_t theMaximum = ioUnit.GetMaxHitPoints();
  if (theMaximum <= 0) return;
  const float theHeight = ioUnit.GetModelHeight();
  const float theMissing = 1.0f - static_cast<float>(ioUnit.mHitPoints) / static_cast<float>(theMaximum);
  // Starts from the ground and not from the unit's present height, so repeated calls do not sink
  // the building deeper each time.
  GE3DPoint thePoint = gWorld.GetGroundPoint(ioUnit.GetPosition());
  // At a quarter of its hit points a building 4 high lies 3 below the ground. The clamp keeps one
  // above its maximum from being lifted.
  thePoint.z -= std::clamp(theMissing, 0.0f, 1.0f) * theHeight;
  ioUnit.SetPosition(thePoint, false);
}

namespace {

constexpr int32_t kClassOutsideRegionTable = 260;

/// The cells of the map's unit table under the unit's footprint, as a
/// rectangle of cell coordinates; false when the unit is not entered.
bool FootprintCells(const KDUnit* inUnit, RTSRegionTable<KDComplexUnit>*& outTable, U2DRectangle& outCells) {
  if (inUnit == nullptr || inUnit->mComplexUnit == nullptr || inUnit->mTile == nullptr || inUnit->mUnitClass == nullptr ||
      inUnit->mUnitClass->mClassID == kClassOutsideRegionTable) {
    return false;
  }
  auto* const theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  outTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  // Negative tiles are refused because the division below rounds towards 0 and would put them in
  // cell 0.
  if (outTable == nullptr || inUnit->mTileX < 0 || inUnit->mTileY < 0) return false;
  const int32_t n = std::max(inUnit->mUnitClass->mFootprintSize, 1);
  const int32_t s = std::max(outTable->GetCellSize(), 1);
  outCells.mLeastX = inUnit->mTileX / s;
  outCells.mLeastY = inUnit->mTileY / s;
  // Both ends are inclusive. With cells of 4 tiles, a footprint of 3 at tile 7 covers tiles 7 to 9
  // and so cells 1 and 2.
  outCells.mGreatestX = (inUnit->mTileX + n - 1) / s;
  outCells.mGreatestY = (inUnit->mTileY + n - 1) / s;
  return true;
}

}  // namespace

// Enters the building in each cell it covers, then clears ambient and dead units from the ground
// under it and the chain parts after it.
void KDAddBuildingToRegionTable(KDUnit* inUnit) {
  RTSRegionTable<KDComplexUnit>* theTable = nullptr;
  U2DRectangle theCells;
  if (!FootprintCells(inUnit, theTable, theCells)) return;
  for (int32_t x = theCells.mLeastX; x <= theCells.mGreatestX; ++x) {
    for (int32_t y = theCells.mLeastY; y <= theCells.mGreatestY; ++y) {
      RTSRegion<KDComplexUnit>* const theCell = theTable->GetRegion(x, y);
      if (theCell == nullptr) continue;
      const std::vector<KDComplexUnit*>& theEntries = theCell->GetEntries();
      // Entering a unit again leaves a single entry in each cell.
      if (std::find(theEntries.begin(), theEntries.end(), inUnit->mComplexUnit) == theEntries.end()) {
        theCell->Add(inUnit->mComplexUnit);
      }
    }
  }
  constexpr int32_t kNavalBuildingKind = 21;
  constexpr uint32_t kKeepsGroundFlag = 29;
  constexpr uint32_t kChainLimit = 64;
  const KDUnitClass* const theClass = inUnit->mUnitClass;
  // The table entries above are made in any case; these conditions only skip the clearing of the
  // ground.
  if (gWorld.mLoadingSavedGame || theClass->mKind == kNavalBuildingKind || theClass->TestFlag(kKeepsGroundFlag)) return;
  const KDUnit* thePart = inUnit;
  // The limit ends the walk even if the links form a ring.
  for (uint32_t i = 0; i < kChainLimit && thePart != nullptr; ++i) {
    const KDUnitClass* const thePartClass = thePart->mUnitClass;
    const int32_t n = std::max(thePartClass != nullptr ? thePartClass->mFootprintSize : 1, 1);
    if (thePart->mTileX != kRTSOffMap) {
      // The ambient call takes the middle tile and the other the least corner. For a size of 3 the
      // middle lies 1 tile in, and for 4 it is also 1.
      KDRemoveAmbientUnitsInSquare(thePart->mTileX + (n - 1) / 2, thePart->mTileY + (n - 1) / 2, n);
      KDMarkDeadUnitsInSquare(thePart->mTileX, thePart->mTileY, n);
    }
    thePart = thePart->mComplexUnit != nullptr ? thePart->mComplexUnit->mTargetState.mNextChainPart : nullptr;
  }
}

// The cells come from the unit's present tile and class, so call this before the unit is moved or
// loses its tile; otherwise its entries stay behind in the old cells.
void KDRemoveBuildingFromRegionTable(KDUnit* inUnit) {
  RTSRegionTable<KDComplexUnit>* theTable = nullptr;
  U2DRectangle theCells;
  if (!FootprintCells(inUnit, theTable, theCells)) return;
  for (int32_t x = theCells.mLeastX; x <= theCells.mGreatestX; ++x) {
    for (int32_t y = theCells.mLeastY; y <= theCells.mGreatestY; ++y) {
      if (RTSRegion<KDComplexUnit>* const theCell = theTable->GetRegion(x, y); theCell != nullptr) {
        theCell->Remove(inUnit->mComplexUnit);
      }
    }
  }
}

// Turns the slider's position round so that 100 is the far end: a position of 30 gives 70. A null
// or another kind of control answers false and leaves outValue as it was.
bool KDGetSliderValueFromTop(const UIControl* inEntity, int32_t& outValue) {
  constexpr int32_t kSliderTop = 100;
  const auto* const theSlider = dynamic_cast<const UISlider*>(inEntity);
  if (theSlider == nullptr) return false;
  outValue = kSliderTop - static_cast<int32_t>(theSlider->GetPosition());
  return true;
}
