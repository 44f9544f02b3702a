// The airplane's actions: take-off from runways, pads or in place, circling
// and holding, landing approaches, clearance requests, boarding the airfield,
// the way off the map, and the conditions the behaviour script asks.
#include <algorithm>
#include <cmath>

#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/physics/KDPMAirplane.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUCAirplane.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Values of mActionID that DispatchAction switches on. Other attack actions, 1017 and 2013 among
// them, are taken earlier by DispatchAttackAction and so have no entry here.
enum : int32_t {
  kTakeoff = 1000,
  kTaxi = 1002,
  kContinueToTaxi = 1003,
  kClimb = 1004,
  kContinueToClimb = 1005,
  kLeftMap = 1006,
  kContinueToFly = 1007,
  kCircle = 1008,
  kWaitForLandingClearance = 1009,
  kHoldingPattern = 1010,
  kLand = 1011,
  kDescend = 1012,
  kContinueToDescend = 1013,
  kBrake = 1014,
  kContinueToBrake = 1015,
  kEmergencyTakeoff = 1016,
  kBoardTransport = 1018,
  kRecalculateLanding = 1019,
  kContinueToWaitForLandingClearance = 1020,
  kRequestLanding = 1021,
  kCircleAirtrafficController = 1022,
  kSendOffMap = 1023,
  kAttackEnemyUnit = 2001,
  kFaceEnemyUnit = 2012,
  kDying = 6000,
  kPrepareToMove = 8000,
};
constexpr int32_t kFlyStraight = 5;
constexpr int32_t kFlightAnimation = 13;
constexpr int32_t kLandingEffect = 148;
constexpr int32_t kCarrierKind = 2;
// Written to both coordinates of mReferencePoint2D to say that no position is being kept.
// DispatchAttackAction compares against exactly this value, so the two must stay equal.
constexpr float kNoMarker = -10000.0f;
/// tan 30 degrees: the glide slope of a runway approach.
constexpr float kTanGlide = 0.57735026f;
constexpr int32_t kFarOffMap = 1000;
// A flight time of 0 makes an airborne plane ask to land, so one that is leaving gets a very large
// value instead.
constexpr int32_t kOffMapFlightTime = 1000000;

// Turns a point given in the unit's own frame into world coordinates through its current model
// transformation, so a unit that was just moved must have its transformation set first.
GE3DPoint InFrame(const KDComplexUnit* inFrame, float inX, float inY, float inZ) {
  const UMVector3 p = UMVec3TransformCoord(UMVector3{inX, inY, inZ}, inFrame->mModelTransformation);
  return GE3DPoint{p.x, p.y, p.z};
}

// Drops any climb left over from the last leg and follows the path straight. A caller that wants
// another physics order has to set it after this call.
void FlyLevel(KDComplexUnit* inUnit) {
  inUnit->mPhysicsAction = kkdpaMove;
  inUnit->mPhysicsOrder = kFlyStraight;
  inUnit->mCollisionState = 0;  // the climb flag
  inUnit->mAngularVelocity.mPitch = 0.0f;  // the vertical rate
}

void Kill(KDComplexUnit* inUnit) { inUnit->Kill(true, false, false, false, nullptr); }

// A failed draw counts as the lower half, so callers then take order 0.
bool DrawHalf() {
  float theDraw = 0.0f;
  return KDDrawSynchronizedRandom(theDraw) && theDraw >= 0.5f;
}

}  // namespace

// ----------------------------------------------------------- routines
void KDUCAirplane::SteerTo(KDComplexUnit* inUnit, const GE3DPoint& inFrom, float inX, float inY, float inHeight,
                           bool inClamp) {
  // Adds to the path without clearing it. Callers chain legs by passing the end of one as the
  // start of the next, and clear the old path themselves.
  AddWaypointsAlongLine(inUnit, UMVector3{inFrom.x, inFrom.y, inFrom.z}, UMVector3{inX, inY, inHeight}, inClamp, true);
}

// Takes the cruise altitude from the travel height at the current waypoint, so it has to run after
// the path is laid. With no waypoint the old altitude stays.
void KDUCAirplane::CruiseAtWaypoint(KDComplexUnit* inUnit) {
  GE3DPoint theWaypoint;
  if (inUnit->GetCurrentWaypoint(theWaypoint) == keseOK) {
    inUnit->mCruiseAltitude = GetTravelHeight(inUnit, UMVector3{theWaypoint.x, theWaypoint.y, theWaypoint.z}, false);
  }
}

// Appends the leg to whatever the current goal aims at. An attack goal is read through its live
// target; other goals give their stored point. With no goal, or an attack whose target is gone,
// nothing is added and the plane has just its climb-out points. The target's own height is
// replaced by the class's cruise altitude.
void KDUCAirplane::SteerToGoalTarget(KDComplexUnit* inUnit, const GE3DPoint& inFrom) {
  KDUnitGoal* theGoal = inUnit->mCurrentGoal;
  if (theGoal == nullptr) return;
  GE3DPoint theTarget;
  if (theGoal->mGoalType == kkdugtAttackUnit) {
    const KDUnit* theEnemy = theGoal->GetTargetUnit();
    if (theEnemy == nullptr) return;
    theTarget = theEnemy->GetPosition();
  } else {
    theGoal->GetTargetPoint(theTarget);
  }
  SteerTo(inUnit, inFrom, theTarget.x, theTarget.y, mCruiseAltitude, true);
}

// Needs mLandingAirfield to be set. The plane is put on the airfield with its heading, then given
// a short roll and a climb. With a cruise altitude of 4, the points lie 3 ahead at height 0.1 and
// 7 ahead at height 3.
void KDUCAirplane::LaunchFromRunway(KDComplexUnit* inUnit) {
  const KDComplexUnit* theAirfield = inUnit->mLandingAirfield;
  const GE3DPoint theStart = theAirfield->GetPosition();
  inUnit->SetTransformation(KDPhysicsModel::MakeTransformation(theAirfield->mOrientation.mYaw, 0.0f, 0.0f, theStart), true);
  // The orientation is kept apart from the transformation, so both must be given the airfield's
  // yaw or they would disagree.
  inUnit->mOrientation = KDOrientation{theAirfield->mOrientation.mYaw, 0.0f, 0.0f};
  inUnit->ClearWaypoints();
  const GE3DPoint a = InFrame(theAirfield, 0.0f, 3.0f, 0.0f);
  const GE3DPoint b = InFrame(theAirfield, 0.0f, 7.0f, 0.0f);
  AddWaypoint(inUnit, a.x, a.y, 0.1f, true);
  AddWaypoint(inUnit, b.x, b.y, 0.75f * mCruiseAltitude, true);
  SteerToGoalTarget(inUnit, b);
}

// Works in two stages. With inTakeoff the plane is set on the deck's start and given the deck's
// end as its sole waypoint. Without it, once clearance is granted, the climb away and the leg to
// the goal are appended; the path is not cleared then, so points still ahead are flown first.
// Needs mLandingAirfield to be set.
void KDUCAirplane::LaunchFromPad(KDComplexUnit* inUnit, bool inTakeoff) {
  const KDComplexUnit* theAirfield = inUnit->mLandingAirfield;
  GE3DPoint theStart, theEnd;
  KDPMAirplane::GetDeckPoints(theAirfield, theStart, theEnd);
  if (inTakeoff) {
    inUnit->SetTransformation(KDPhysicsModel::MakeTransformation(theAirfield->mOrientation.mYaw, 0.0f, 0.0f, theStart), true);
    inUnit->mOrientation = KDOrientation{theAirfield->mOrientation.mYaw, 0.0f, 0.0f};
    inUnit->ClearWaypoints();
    inUnit->AddWaypoint(theEnd, false);
    return;
  }
  const GE3DPoint theAway = InFrame(theAirfield, 0.0f, 10.0f, 0.0f);
  AddWaypoint(inUnit, theAway.x, theAway.y, 0.7f * mCruiseAltitude, true);
  SteerToGoalTarget(inUnit, theAway);
}

// Used when the plane has no airfield to start from: the climb-out points are taken from its own
// position and heading.
void KDUCAirplane::LaunchInPlace(KDComplexUnit* inUnit) {
  const float theGround = inUnit->mTile != nullptr ? inUnit->mTile->GetElevation() : 0.0f;
  const GE3DPoint a = InFrame(inUnit, 0.0f, 3.0f, 0.0f);
  const GE3DPoint b = InFrame(inUnit, 0.0f, 7.0f, 0.0f);
  inUnit->ClearWaypoints();
  float m = 0.75f * mCruiseAltitude;
  // The ground is added just when it is higher than the planned climb point. With a cruise
  // altitude of 4 the climb point is 3: ground at 1 leaves it at 3, while ground at 3.5 raises it
  // to 6.5.
  if (theGround > m) m += theGround;
  AddWaypoint(inUnit, a.x, a.y, theGround, true);
  AddWaypoint(inUnit, b.x, b.y, m, true);
  SteerToGoalTarget(inUnit, b);
}

// Chooses the launch by whether the plane has an airfield and by the class's air traffic kind,
// then resets what a sortie uses up.
void KDUCAirplane::Takeoff(KDComplexUnit* inUnit) {
  inUnit->mPhysicsOrder = kFlyStraight;
  // BombingLoadComplete compares this count with the class's bombs per run, so a count left from
  // an earlier sortie would end the first run early.
  inUnit->mBombsDropped = 0;
  if (inUnit->mLandingAirfield != nullptr) {
    if (mContainerValues.mAirTrafficIndex == kCarrierKind) {
      LaunchFromPad(inUnit, true);
    } else {
      LaunchFromRunway(inUnit);
    }
  } else {
    KDAirTrafficControl* theControl = GetControl(inUnit);
    const std::vector<KDComplexUnit*> theAirports = theControl != nullptr ? theControl->GetAirports()
                                                                          : std::vector<KDComplexUnit*>{};
    // A plane with no airfield and no airport to return to is destroyed rather than launched.
    if (theAirports.empty()) {
      Kill(inUnit);
      return;
    }
    // The first airport becomes the one to land at, although the plane starts from where it
    // stands.
    inUnit->mLandingAirfield = theAirports.front();
    LaunchInPlace(inUnit);
  }
  inUnit->mFlightTime = inUnit->mClassUpgrade != nullptr ? inUnit->mClassUpgrade->mFlightTime : mBaseFlightTime;
  // UnitInWeaponRange reads a bomber's ammunition below the class's count as a run already begun,
  // so the load must be full again before the next target is judged.
  inUnit->mAmmunition = mAmmunition;
  inUnit->PlayAnimation(kFlightAnimation, -1, 0, false);
  // Has to follow the launch, which lays the waypoints this reads.
  CruiseAtWaypoint(inUnit);
}

// Lays the whole landing path at once: a leg to the entry point at cruise altitude, then the final
// points along the runway's axis, and at last a location goal on the airfield. Needs
// mLandingAirfield to be set.
void KDUCAirplane::PlanRunwayApproach(KDComplexUnit* inUnit) {
  const KDComplexUnit* theAirfield = inUnit->mLandingAirfield;
  inUnit->ClearWaypoints();
  // The approach scales with how tightly the plane can turn. A turn radius of 1.6 is rounded up to
  // R = 2, giving L = 3 and T = 3 / 0.577 + 3, about 8.2. The entry point then lies about 15.2
  // along the runway's axis and the first final point at 10.
  const float R = std::ceil(GetTurnRadius(inUnit));
  const float L = 1.5f * R;
  const float T = L / kTanGlide + L;
  GE3DPoint theFrom = inUnit->GetPosition();
  const GE3DPoint P1 = InFrame(theAirfield, 0.0f, 7.0f, 0.0f);
  const float dx = theFrom.x - P1.x, dy = theFrom.y - (P1.y - T);
  if (dx * dx + dy * dy <= 2.5f * R) {
    SteerTo(inUnit, theFrom, P1.x, P1.y, mCruiseAltitude, true);
    theFrom = P1;
  }
  const GE3DPoint theEntry = InFrame(theAirfield, 0.0f, T + 7.0f, 0.0f);
  SteerTo(inUnit, theFrom, theEntry.x, theEntry.y, mCruiseAltitude, true);
  // Distances along the axis and heights of the final descent, in flying order. With a cruise
  // altitude of 4 the plane passes L + 7 at height 2 and 7 at height 0.6, then stays at 0.1 from 3
  // until it is 0.75 past the airfield's origin.
  const struct {
    float mY, mHeight;
    bool mClamp;
  } theFinal[] = {{L + 7.0f, 0.5f * mCruiseAltitude, true}, {7.0f, 0.15f * mCruiseAltitude, true},
                  {3.0f, 0.1f, true}, {1.0f, 0.1f, true}, {0.0f, 0.1f, false}, {-0.75f, 0.1f, false}};
  for (const auto& thePoint : theFinal) {
    const GE3DPoint p = InFrame(theAirfield, 0.0f, thePoint.mY, 0.0f);
    AddWaypoint(inUnit, p.x, p.y, thePoint.mHeight, thePoint.mClamp);
  }
  const GE3DPoint thePosition = theAirfield->GetPosition();
  const float theGround = theAirfield->mTile != nullptr ? theAirfield->mTile->GetElevation() : 0.0f;
  // An explore goal is kept behind the landing goal; other goals are dropped before it is pushed.
  if (inUnit->mCurrentGoal == nullptr || inUnit->mCurrentGoal->mGoalType != kkdugtExplore) inUnit->ClearGoals(0);
  inUnit->PushGoalFront(std::make_unique<KDUGLocation>(thePosition.x, thePosition.y, theGround, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0),
                        true, 0);
}

// The approach stage comes in from behind the pad, along its heading, to the touch-down point P0.
// The brake stage replaces that path with the deck's end point P2 and turns the plane to the pad's
// yaw. Needs mLandingAirfield to be set.
void KDUCAirplane::PlanPadApproach(KDComplexUnit* inUnit, bool inBrake) {
  const KDComplexUnit* theAirfield = inUnit->mLandingAirfield;
  GE3DPoint P0, P2;
  KDPMAirplane::GetDeckPoints(theAirfield, P0, P2);
  if (inBrake) {
    inUnit->ClearWaypoints();
    inUnit->AddWaypoint(P2, false);
    inUnit->mOrientation.mYaw = theAirfield->mOrientation.mYaw;
    return;
  }
  inUnit->ClearWaypoints();
  const float R = std::ceil(GetTurnRadius(inUnit));
  const float L = 1.5f * R;
  const float T = L / kTanGlide + L;
  // T and L are worked out as for a runway but measured backwards from the pad, so that the last
  // legs run the way the deck points.
  const GE3DPoint theBehind = InFrame(theAirfield, 0.0f, -T, 0.0f);
  const GE3DPoint theNear = InFrame(theAirfield, 0.0f, -L, 0.0f);
  GE3DPoint theFrom = inUnit->GetPosition();
  // This leg is laid at the height of the touch-down point, not at cruise altitude.
  SteerTo(inUnit, theFrom, theBehind.x, theBehind.y, P0.z, true);
  theFrom = theBehind;
  // The middle point is added just when the plane is no higher than the point behind the pad. With
  // the pad at height 1 and a cruise altitude of 4 it lies at 1 + 0.3 * 3 = 1.9.
  if (theFrom.z >= inUnit->GetPosition().z) {
    inUnit->AddWaypoint(GE3DPoint{theNear.x, theNear.y, P0.z + 0.3f * (mCruiseAltitude - P0.z)}, false);
  }
  inUnit->AddWaypoint(P0, false);
  inUnit->AddWaypoint(theAirfield->GetPosition(), false);
  // The landing goal holds the touch-down point, so that a pad that moves
  // away from it is noticed (AirtrafficControllerMoved).
  if (inUnit->mCurrentGoal != nullptr && inUnit->mCurrentGoal->mGoalType == kkdugtLocation) {
    // The type was checked above, which makes the cast valid. A location goal already in front is
    // taken over, not stacked, so planning again after the pad has moved brings the goal and the
    // touch-down point together and AirtrafficControllerMoved turns false.
    static_cast<KDUGLocation*>(inUnit->mCurrentGoal)->mTargetPoint = P0;
  } else {
    inUnit->ClearGoals(0);
    inUnit->PushGoalFront(std::make_unique<KDUGLocation>(P0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0), true, 0);
  }
}

// Sends the plane outward along the line from the map's origin through its position, handing it to
// player 0 on the way.
void KDUCAirplane::SendOffMap(KDComplexUnit* inUnit) {
  GE3DPoint thePosition = inUnit->GetPosition();
  const float theLength = std::sqrt(thePosition.x * thePosition.x + thePosition.y * thePosition.y);
  GE3DPoint theTarget{-10000.0f, -10000.0f, 0.0f};
  if (theLength > 0.0f) {
    // A plane at (30, 40) is 50 from the origin, so it is sent to (600, 800). If the map has a
    // tile there, or the plane is exactly at the origin, the far corner point set above is used
    // instead.
    const float x = thePosition.x / theLength * kFarOffMap, y = thePosition.y / theLength * kFarOffMap;
    if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(static_cast<int32_t>(x), static_cast<int32_t>(y)) == nullptr) {
      theTarget = GE3DPoint{x, y, 0.0f};
    }
  }
  // The conversion may hand back another unit, so all that follows works on theUnit. Without a
  // result the original plane is sent off.
  KDComplexUnit* theUnit = KDConvertUnitToPlayer(inUnit, 0, false, false, false);
  if (theUnit == nullptr) theUnit = inUnit;
  theUnit->mFlightTime = kOffMapFlightTime;
  theUnit->PushGoalFront(std::make_unique<KDUGLocation>(theTarget, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0), true, 0);
  theUnit->SetAction(kLeftMap);
  // DispatchAction switches on mActionID, so it has to hold the new action before the call below.
  theUnit->mActionID = kLeftMap;
  DispatchAction(theUnit);
}

// Ends the leg's goal and lets the plane turn where it is. No waypoints are laid, so the altitude
// comes from its own position instead of from CruiseAtWaypoint.
void KDUCAirplane::Circle(KDComplexUnit* inUnit) {
  inUnit->mPhysicsAction = kkdpaMove;
  inUnit->mCollisionState = 0;
  inUnit->mAngularVelocity.mPitch = 0.0f;
  KDUnitGoal* theGoal = inUnit->mCurrentGoal;
  // Exploring and attacking ground outlast a circle; other goals count as done and make way for
  // the next one.
  if (theGoal != nullptr && theGoal->mGoalType != kkdugtExplore && theGoal->mGoalType != kkdugtAttackGround) {
    inUnit->AdvanceGoal(0);
  }
  // Picks one of the two circling orders at random.
  inUnit->mPhysicsOrder = DrawHalf() ? 1 : 0;
  const GE3DPoint thePosition = inUnit->GetPosition();
  inUnit->mCruiseAltitude = GetTravelHeight(inUnit, UMVector3{thePosition.x, thePosition.y, thePosition.z}, false);
  // With the marker cleared, the next range check leaves mStoredPoint alone and just sets the
  // marker; checks after that store the position.
  inUnit->mReferencePoint2D = GE2DPoint{kNoMarker, kNoMarker};
}

// Asks for a landing at the plane's own airfield first and then at those the control proposes. It
// returns with a granted request or destroys the plane, so callers must not count on the plane
// being alive afterwards.
void KDUCAirplane::RequestLanding(KDComplexUnit* inUnit) {
  StartUnitEffects(kLandingEffect, 0, inUnit, nullptr, false);
  inUnit->mReferencePoint2D = GE2DPoint{kNoMarker, kNoMarker};
  KDAirTrafficControl* theControl = GetControl(inUnit);
  if (theControl == nullptr) {
    Kill(inUnit);
    return;
  }
  // A refused request tries the airports the control offers, nearest first.
  for (int32_t theTries = 0; theTries < 64; ++theTries) {
    // A plane without an airfield skips the request and goes straight to asking the control for
    // one.
    if (inUnit->mLandingAirfield != nullptr &&
        theControl->RequestClearance(inUnit->mLandingAirfield, inUnit, KDAirTrafficControl::kLanding) ==
            KDAirTrafficControl::kGranted) {
      return;
    }
    KDComplexUnit* theOther = theControl->FindAirportFor(inUnit);
    // Being offered the airport that has just refused means there is nothing new to try. The limit
    // of 64 ends the loop if refusing airports keep alternating.
    if (theOther == nullptr || theOther == inUnit->mLandingAirfield) break;
    inUnit->mLandingAirfield = theOther;
  }
  Kill(inUnit);
}

void KDUCAirplane::BoardAirfield(KDComplexUnit* inUnit) {
  inUnit->mPhysicsAction = kkdpaStoppedByCollision;
  KDComplexUnit* theAirfield = inUnit->mLandingAirfield;
  if (theAirfield == nullptr) return;
  // The request is withdrawn while mLandingAirfield still names the airfield; it is cleared below
  // once the plane is aboard.
  if (KDAirTrafficControl* theControl = GetControl(inUnit)) theControl->CancelRequestsOfUnit(theAirfield, inUnit);
  theAirfield->LoadPassenger(inUnit, false, true);
  inUnit->mLandingAirfield = nullptr;
  inUnit->mCruiseAltitude = 0.0f;
}

// ------------------------------------------------------------ dispatch
void KDUCAirplane::DispatchAction(KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  KDComplexUnit& u = *theUnit;
  const bool thePad = mContainerValues.mAirTrafficIndex == kCarrierKind;
  if (DispatchAttackAction(&u)) return;
  switch (u.mActionID) {
    case kTakeoff: Takeoff(&u); return;
    case kTaxi:
    case kClimb:
    case kLeftMap:
    case kDescend: FlyLevel(&u); return;
    case kContinueToTaxi:
      // A runway plane simply goes on to its next waypoint. A pad plane without clearance or an
      // airfield gets no change at all from this action; with both, its second launch stage is
      // laid.
      if (!thePad) {
        u.mPhysicsOrder = kFlyStraight;
        u.PopWaypoint();
      } else if (u.mClearanceGranted != 0 && u.mLandingAirfield != nullptr) {
        LaunchFromPad(&u, false);
        FlyLevel(&u);
      }
      return;
    case kContinueToClimb:
    case kContinueToFly:
    case kContinueToDescend:
    case kContinueToBrake:
    case kContinueToWaitForLandingClearance:
      u.mPhysicsOrder = kFlyStraight;
      // The waypoint just reached is dropped so that the next one becomes current.
      u.PopWaypoint();
      return;
    case kCircle: Circle(&u); return;
    case kWaitForLandingClearance:
      FlyLevel(&u);
      u.mPhysicsOrder = kFlyStraight;
      return;
    case kHoldingPattern: {
      u.mPhysicsAction = kkdpaMove;
      if (u.mLandingAirfield == nullptr) {
        KDAirTrafficControl* theControl = GetControl(&u);
        const std::vector<KDComplexUnit*> theAirports =
            theControl != nullptr ? theControl->GetAirports() : std::vector<KDComplexUnit*>{};
        // Holding needs an airfield to circle, so a plane that has none and is offered none is
        // destroyed.
        if (theAirports.empty()) {
          Kill(&u);
          return;
        }
        u.mLandingAirfield = theAirports.front();
      }
      u.ClearWaypoints();
      const KDComplexUnit* theAirfield = u.mLandingAirfield;
      // Aims 1.5 tiles in from the airfield's tile on both axes: tile 10 gives 11.5.
      SteerTo(&u, u.GetPosition(), static_cast<float>(theAirfield->mTileX) + 1.5f,
              static_cast<float>(theAirfield->mTileY) + 1.5f, mCruiseAltitude, true);
      u.mPhysicsOrder = DrawHalf() ? 1 : 0;
      CruiseAtWaypoint(&u);
      return;
    }
    // Both actions can share this code because the planners clear the old path first, so landing
    // can be planned again in mid-approach. Without an airfield the existing path is kept.
    case kLand:
    case kRecalculateLanding:
      if (u.mLandingAirfield != nullptr) {
        if (thePad) {
          PlanPadApproach(&u, false);
        } else {
          PlanRunwayApproach(&u);
        }
      }
      u.mPhysicsAction = kkdpaMove;
      u.mPhysicsOrder = kFlyStraight;
      u.PlayAnimation(kFlightAnimation, -1, 0, false);
      CruiseAtWaypoint(&u);
      return;
    case kBrake:
      if (thePad && u.mLandingAirfield != nullptr) PlanPadApproach(&u, true);
      FlyLevel(&u);
      return;
    case kEmergencyTakeoff: {
      u.mPhysicsAction = kkdpaMove;
      KDAirTrafficControl* theControl = GetControl(&u);
      // Needs more than three waypoints left on the path. With three or fewer no airport is looked
      // for, and the plane is destroyed below.
      KDComplexUnit* theAirport = theControl != nullptr && u.mWaypoints.size() > 3 ? theControl->FindAirportFor(&u) : nullptr;
      if (theAirport == nullptr) {
        Kill(&u);
        return;
      }
      u.mLandingAirfield = theAirport;
      // The request is made at once through a nested dispatch instead of waiting for the script to
      // choose it.
      u.SetAction(kRequestLanding);
      u.mActionID = kRequestLanding;
      DispatchAction(&u);
      return;
    }
    case kBoardTransport: BoardAirfield(&u); return;
    case kRequestLanding: RequestLanding(&u); return;
    case kCircleAirtrafficController:
      FlyLevel(&u);
      // Must come after FlyLevel, which sets the straight order.
      u.mPhysicsOrder = 0;
      return;
    case kSendOffMap: SendOffMap(&u); return;
    case kAttackEnemyUnit:
    case kFaceEnemyUnit:
      u.mPhysicsOrder = kFlyStraight;
      KDUnitClass::DispatchAction(&u);
      return;
    case kDying:
      u.mPhysicsAction = kkdpaDeath;
      u.ClearWaypoints();
      // A falling plane rolls as fast as it was turning; one that was not turning does not roll.
      u.mAngularVelocity.mRoll = u.mAngularVelocity.mYaw;
      KDUnitClass::DispatchAction(&u);
      return;
    case kPrepareToMove: {
      FlyLevel(&u);
      u.ClearWaypoints();
      // Remembers where the move began, before the new path is laid.
      u.mStoredPoint = u.GetPosition();
      if (KDUnitGoal* theGoal = u.mCurrentGoal) {
        GE3DPoint theTarget;
        // An attack is routed over its target. Other goals, and an attack whose target is gone,
        // fall back to the goal's stored point. Without a goal no path is laid, and
        // MovePreparationComplete stays false while the path is empty.
        if (theGoal->mGoalType != kkdugtAttackUnit || !RouteToAttackTarget(&u, *theGoal, theTarget)) {
          theGoal->GetTargetPoint(theTarget);
        }
        const GE3DPoint thePosition = u.GetPosition();
        AddWaypointsAlongLine(&u, UMVector3{thePosition.x, thePosition.y, thePosition.z},
                              UMVector3{theTarget.x, theTarget.y, mCruiseAltitude}, true, true);
      }
      u.PlayAnimation(kFlightAnimation, -1, 0, false);
      CruiseAtWaypoint(&u);
      return;
    }
    default: KDUnitClass::DispatchAction(&u); return;
  }
}

// ---------------------------------------------------------- conditions
namespace {

// Null for a null unit or one without a complex unit; the conditions below then answer false,
// except for the constant ones.
KDComplexUnit* Plane(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

bool FlightTimeAlarm(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  if (u == nullptr) return false;
  const float theGround = u->mTile != nullptr ? u->mTile->GetElevation() : 0.0f;
  // The height is compared exactly, so any difference from the ground counts as flying. A plane
  // standing on the ground raises no alarm, even with no flight time left.
  return u->GetPosition().z != theGround && u->mFlightTime == 0;
}
bool LandingClearanceGranted(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  return u != nullptr && u->mClearanceGranted != 0;
}
bool Always(KDUnit*, void*) { return true; }
bool Never(KDUnit*, void*) { return false; }
bool AirportDestroyed(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  // Having no airfield counts as having lost it.
  return u != nullptr && (u->mLandingAirfield == nullptr || u->mLandingAirfield->mHitPoints <= 0);
}
bool SecondaryTargetFound(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  const KDUnitGoal* theGoal = u != nullptr ? u->mCurrentGoal : nullptr;
  const KDUnit* theTarget = theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit ? theGoal->GetTargetUnit() : nullptr;
  return theTarget != nullptr && theTarget->mHitPoints > 0;
}
bool RequestStillValid(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  const KDAirTrafficControl* theControl = u != nullptr ? KDUCAirplane::GetControl(u) : nullptr;
  return theControl != nullptr && theControl->HasRequestOf(u);
}
bool DyingAnimationFinished(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  // Judged by the velocity: the fall is over when the wreck has come to a complete stop.
  return u != nullptr && u->mVelocity == 0.0f;
}
bool MovePreparationComplete(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  return u != nullptr && !u->mWaypoints.empty();
}
/// The ground under the current waypoint; false without one.
bool WaypointAndGround(const KDComplexUnit* inUnit, GE3DPoint& outWaypoint, float& outGround) {
  if (inUnit == nullptr || inUnit->GetCurrentWaypoint(outWaypoint) != keseOK || gWorld.mMap == nullptr) return false;
  // Rounds to the nearest whole tile: 4.4 gives 4 and 4.6 gives 5. The floor keeps this true below
  // zero, where -0.6 gives -1 and a bare cast would give 0.
  const RTSTile* theTile = gWorld.mMap->GetTile(static_cast<int32_t>(std::floor(outWaypoint.x + 0.5f)),
                                                static_cast<int32_t>(std::floor(outWaypoint.y + 0.5f)));
  // Ground below zero counts as 0, and so does a place with no tile.
  outGround = theTile != nullptr ? std::max(theTile->GetElevation(), 0.0f) : 0.0f;
  return true;
}
bool WaypointOnGround(KDUnit* inUnit, void*) {
  GE3DPoint w;
  float g = 0.0f;
  // An exact match is needed. A runway point at height 0.1 over ground at 0 counts as in the air,
  // and a point below the ground is neither on it nor in the air.
  return WaypointAndGround(Plane(inUnit), w, g) && w.z == g;
}
bool WaypointInAir(KDUnit* inUnit, void*) {
  GE3DPoint w;
  float g = 0.0f;
  return WaypointAndGround(Plane(inUnit), w, g) && w.z > g;
}
/// Compares the current waypoint's height with the unit's: -1, 0 or 1;
/// 2 without a waypoint.
int32_t CompareWaypoint(const KDComplexUnit* inUnit) {
  GE3DPoint w;
  if (inUnit == nullptr || inUnit->GetCurrentWaypoint(w) != keseOK) return 2;
  const float z = inUnit->GetPosition().z;
  return w.z > z ? 1 : (w.z < z ? -1 : 0);
}
bool IsCarrier(const KDComplexUnit* inUnit) { return KDGetAirplaneKind(inUnit) == kCarrierKind; }
bool WaypointIsHigher(KDUnit* inUnit, void*) { return CompareWaypoint(Plane(inUnit)) == 1; }
bool WaypointIsSame(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  if (u == nullptr) return false;
  // A carrier-kind plane is judged by how many waypoints are left, not by height. With two or
  // more, only WaypointIsLower holds; with one, both conditions hold; with none, only this one
  // does.
  if (IsCarrier(u)) return u->mWaypoints.size() < 2;
  return CompareWaypoint(u) == 0;
}
bool WaypointIsLower(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  if (u == nullptr) return false;
  if (IsCarrier(u)) return !u->mWaypoints.empty();
  return CompareWaypoint(u) == -1;
}
}  // namespace

KDUnitConditionFunction KDUCAirplane::GetConditionFunction(int32_t inConditionID) {
  // The airplane's conditions come first, so one that shares a number with a base condition
  // replaces it.
  const KDUnitConditionFunction theOwn = KDFindAirplaneCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

// Looks through the airplane's flight conditions and then its attack conditions. Null means
// neither has the number, and GetConditionFunction then asks the base class.
KDUnitConditionFunction KDFindAirplaneCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 1000: return FlightTimeAlarm;
    case 1001: return LandingClearanceGranted;
    case 1002: return Always;
    case 1003: return AirportDestroyed;
    case 1004: return SecondaryTargetFound;
    case 1008: return RequestStillValid;
    case 6000: return DyingAnimationFinished;
    case 8000: return MovePreparationComplete;
    case 8017: return Never;
    case 9008: return WaypointOnGround;
    case 9009: return WaypointInAir;
    case 9010: return WaypointIsHigher;
    case 9011: return WaypointIsSame;
    case 9012: return WaypointIsLower;
    default: return KDFindAirplaneAttackCondition(inConditionID);
  }
}
