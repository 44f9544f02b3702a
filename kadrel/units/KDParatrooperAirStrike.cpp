// The paratrooper air strike: the run-in line over the building, the
// formation slots, the aircraft and their attack-ground orders; and placing
// a unit at a transformation.
#include "kadrel/units/KDParatrooperAirStrike.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/um/UMFastMath.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

/// The two lines of a row leave its centre at +-60 degrees.
constexpr float kRowAngle = 1.0471976f;
// The distance between the centres of neighbouring rows, in tiles.
constexpr float kRowSpacing = 3.0f;
// The target must lie more than this far inside the point where the flight line leaves the map.
constexpr float kMinimumRunOut = 10.0f;
// One aircraft in the centre of the row and two on each of its lines.
constexpr int32_t kPerRow = 5;
constexpr float kFlightTime = 1000000.0f;

bool IsOnMap(const GETerrainMesh& inMesh, float inX, float inY) {
  return inMesh.GetIsValidTile(static_cast<int32_t>(std::floor(std::fabs(inX) + 0.5f)),
                               static_cast<int32_t>(std::floor(std::fabs(inY) + 0.5f)));
}

/// The first point of the line from inFrom through inTo, from parameter
/// inStart on in steps of inStep, whose tile is not on the map.
GE3DPoint FirstPointOffMap(const GETerrainMesh& inMesh, const GE3DPoint& inFrom, const GE3DPoint& inTo, float inStart,
                           float inStep) {
  // Parameter 1 is inTo itself, so a start above 1 searches beyond it. The step must be positive
  // or the walk would never leave the map; callers pass 1 / length, which moves one tile at a
  // time.
  float t = inStart;
  GE3DPoint thePoint = inFrom.InterpolateTo(inTo, t);
  while (IsOnMap(inMesh, thePoint.x, thePoint.y)) {
    t += inStep;
    thePoint = inFrom.InterpolateTo(inTo, t);
  }
  return thePoint;
}

GE3DPoint Rotated(const GE3DPoint& inVector, float inAngle) {
  const float c = UMFastCosFullFunction(inAngle);
  const float s = UMFastSinFullFunction(inAngle);
  // A positive angle turns from x towards y: (1, 0) turned by 60 degrees gives about (0.5, 0.87).
  // The height is dropped.
  return GE3DPoint{inVector.x * c - inVector.y * s, inVector.x * s + inVector.y * c, 0.0f};
}

}  // namespace

void KDGetAirStrikeSlots(const GE3DPoint& inEntry, const GE3DPoint& inOutward, int32_t inCount,
                         std::vector<GE3DPoint>& outSlots) {
  outSlots.clear();
  // Rounds up to whole rows: 7 aircraft give (7 + 4) / 5 = 2 rows, the second holding two
  // aircraft. A count of 0 gives no rows and an empty list.
  const int32_t theRows = (inCount + kPerRow - 1) / kPerRow;
  GE3DPoint theCentre = inEntry;
  for (int32_t i = 1; i <= theRows && static_cast<int32_t>(outSlots.size()) < inCount; ++i) {
    outSlots.push_back(theCentre);
    const float theOut = kRowSpacing * static_cast<float>(i);
    const GE3DPoint theNext{inEntry.x + inOutward.x * theOut, inEntry.y + inOutward.y * theOut, inEntry.z};
    // With a unit inOutward this vector is 3 long, so the slots at shares 0.4 and 0.8 lie 1.2 and
    // 2.4 tiles from the row's centre, slanting away from the map on both sides.
    const GE3DPoint theBack{theNext.x - theCentre.x, theNext.y - theCentre.y, 0.0f};
    const GE3DPoint theLeft = Rotated(theBack, -kRowAngle);
    const GE3DPoint theRight = Rotated(theBack, kRowAngle);
    for (const float theShare : {0.4f, 0.8f}) {
      for (const GE3DPoint* theLine : {&theLeft, &theRight}) {
        // The break leaves only the inner loop; the same test then stops the next share before it
        // adds a slot.
        if (static_cast<int32_t>(outSlots.size()) >= inCount || static_cast<int32_t>(outSlots.size()) >= i * kPerRow) break;
        outSlots.push_back(GE3DPoint{theCentre.x + theLine->x * theShare, theCentre.y + theLine->y * theShare, theCentre.z});
      }
    }
    theCentre = theNext;
  }
}

// The conditions are tested before any aircraft is made, so a refusal changes nothing. After that
// the flight line is laid, the slots are filled, and the aircraft are created, moved to their
// slots and given their orders; the charge is taken last.
bool KDLaunchParatrooperAirStrike(KDPlayer& inPlayer, KDComplexUnit* inBuilding, const GE3DPoint& inTarget) {
  if (inBuilding == nullptr || inBuilding->mUnitClass == nullptr || gWorld.mMap == nullptr) return false;
  KDUnitClass& theClass = *inBuilding->mUnitClass;
  const KDSpecialAbilityRecord& thePower = theClass.mContainerValues.mSpecialAbility;
  // A power count above 0 also guarantees at least one slot, which the bounds below rely on when
  // they read the first one.
  if (thePower.mPowerCount <= 0 || !theClass.IsBuilding() || !theClass.IsInUnitSet(kkdAirStrikeLauncherSet) ||
      inBuilding->mHitPoints <= 0 || inBuilding->mIsComplete == 0 || inBuilding->mPowerCharge < thePower.mPowerCost) {
    return false;
  }
  KDUnitClass* const theAircraft = KDGetUnitClass(kkdAirStrikeClassID);
  if (theAircraft == nullptr) return false;
  // Heights are set to 0 so that the lengths below are measured in the plane.
  const GE3DPoint S{inBuilding->GetPosition().x, inBuilding->GetPosition().y, 0.0f};
  GE3DPoint T{inTarget.x, inTarget.y, 0.0f};
  const float theLength = S.DistanceTo(T);
  // The line is walked in steps of 1 / |T - S|: a target on the building or
  // not a point at all gives no line and launches nothing.
  if (!std::isfinite(T.x) || !std::isfinite(T.y) || !std::isfinite(theLength) || !(theLength > 0.0f)) return false;
  const float theStep = 1.0f / theLength;
  const GETerrainMesh& theMesh = gWorld.mMap->GetTerrainMesh();
  // The search starts one tile beyond the target, on the side away from the building.
  const GE3DPoint theExit = FirstPointOffMap(theMesh, S, T, 1.0f + theStep, theStep);
  if (theExit.DistanceTo(T) < kMinimumRunOut) {
    // Too near the edge beyond it: the target comes back towards the building.
    const GE3DPoint theOriginal = T;
    float t = 1.0f;
    // Each turn brings the target one tile back. With the building 20 tiles away and the exit 4.5
    // beyond the target, six turns leave t at about 0.7, the target 14 from the building and 10.5
    // from the exit.
    while (theExit.DistanceTo(T) <= kMinimumRunOut && t > 0.0f) {
      t -= theStep;
      // Interpolates from the saved target, since T itself changes with each turn.
      T = S.InterpolateTo(theOriginal, t);
    }
  }
  // The target moved back stays short of the building, so the way back is
  // never empty.
  const float theBack = std::max(T.DistanceTo(S), theStep);
  // The same line walked the other way: parameter 1 is the building, so the entry point lies
  // behind it as seen from the target.
  const GE3DPoint E = FirstPointOffMap(theMesh, T, S, 1.0f + 1.0f / theBack, 1.0f / theBack);
  // Points from the target to the building, so the rows stack up farther outside the map.
  const GE3DPoint v{(S.x - T.x) / theBack, (S.y - T.y) / theBack, 0.0f};
  std::vector<GE3DPoint> theSlots;
  KDGetAirStrikeSlots(E, v, thePower.mPowerCount, theSlots);
  float theMinX = theSlots.front().x, theMaxX = theMinX, theMinY = theSlots.front().y, theMaxY = theMinY;
  for (const GE3DPoint& theSlot : theSlots) {
    theMinX = std::min(theMinX, theSlot.x);
    theMaxX = std::max(theMaxX, theSlot.x);
    theMinY = std::min(theMinY, theSlot.y);
    theMaxY = std::max(theMaxY, theSlot.y);
  }
  // The middle of the box round the slots, the point of the formation that is matched with the
  // target.
  const GE3DPoint M{(theMinX + theMaxX) * 0.5f, (theMinY + theMaxY) * 0.5f, 0.0f};
  std::vector<KDUnit*> thePlanes;
  for (size_t k = 0; k < theSlots.size(); ++k) {
    // The aircraft start on the building's tile and are moved to their slots in the second loop.
    thePlanes.push_back(theAircraft->CreateUnitAtTile(&inPlayer, inBuilding->mTileX, inBuilding->mTileY, 0.0f));
  }
  inPlayer.Update(false, false);
  gWorld.FlushQueuedUnits();
  // One heading serves the whole formation, so the aircraft fly side by side.
  const float theYaw = KDGetHeadingBetweenPoints(GE2DPoint{static_cast<float>(inBuilding->mTileX),
                                                           static_cast<float>(inBuilding->mTileY)},
                                                 GE2DPoint{T.x, T.y});
  for (size_t k = 0; k < theSlots.size(); ++k) {
    KDComplexUnit* const thePlane = KDComplexOf(thePlanes[k]);
    if (thePlane == nullptr) continue;
    UMMatrix theTransformation = UMMatrixRotationZ(theYaw);
    theTransformation(3, 0) = theSlots[k].x;
    theTransformation(3, 1) = theSlots[k].y;
    theTransformation(3, 2) = theAircraft->mCruiseAltitude;
    int32_t theX = 0;
    int32_t theY = 0;
    KDMoveUnitToTransformation(theTransformation, *thePlane, theX, theY);
    thePlane->SetCurrentSpeed(thePlane->GetMoveSpeed());
    thePlane->SetFlagA(0);
    thePlane->SetFlagB(0);
    if (thePlane->mFlightTime != static_cast<int32_t>(kFlightTime)) thePlane->mFlightTime = static_cast<int32_t>(kFlightTime);
    // Each aircraft keeps its offset from the middle: one 2 tiles to the right of M aims 2 tiles
    // to the right of T, and the formation arrives in the shape it set out in.
    const GE3DPoint theAim{theSlots[k].x - M.x + T.x, theSlots[k].y - M.y + T.y, 0.0f};
    thePlane->PushGoalFront(std::make_unique<KDUGAttackGround>(theAim, 0), false, 0);
    thePlane->SetAction(kkdaidPrepareToMove);
    theAircraft->DispatchAction(thePlane);
  }
  for (KDUnit* thePlane : thePlanes) {
    if (thePlane != nullptr) thePlane->Dereference();  // the owner and the world hold it now
  }
  // The cost is taken once for the whole strike, whatever the number of aircraft.
  inBuilding->SetPowerCharge(inBuilding->mPowerCharge - thePower.mPowerCost);
  return true;
}

void KDMoveUnitToTransformation(const UMMatrix& inTransformation, KDComplexUnit& ioUnit, int32_t& outTileX,
                                int32_t& outTileY) {
  const float x = inTransformation(3, 0);
  const float y = inTransformation(3, 1);
  // Floor is needed for points outside the map: x = -1.2 gives floor(-0.7) = -1, where a plain
  // cast would give 0 and could pass for a tile on the map.
  outTileX = static_cast<int32_t>(std::floor(x + 0.5f));
  outTileY = static_cast<int32_t>(std::floor(y + 0.5f));
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap != nullptr && theMap->GetTile(outTileX, outTileY) != nullptr) {
    ioUnit.SetTransformation(inTransformation, true);
    return;
  }
  // Replaces the rounded tile with the nearest real one. Strike aircraft come this way, as their
  // entry point is off the map. Without a map the rounded tile stands.
  if (theMap != nullptr) theMap->GetClosestTile(GE3DPoint{x, y, inTransformation(3, 2)}, outTileX, outTileY);
  ioUnit.mModelTransformation = inTransformation;
  // The unit is entered on the nearest tile, but x and y are passed on as they are, so it isn't
  // pulled to the map edge.
  ioUnit.SetTile(outTileX, outTileY, x, y, -10000.0f, true);
}
