// What world effect instances ask of the game: their units' placement,
// collision spheres, colours and attachment points, the terrain under them
// and the wind.
#include "kadrel/graphics/KDEffectInstance.h"

#include <cmath>

#include "engine/ge/GEModel.h"
#include "engine/ge/GETerrainMesh.h"
#include "engine/se/SESoundManager.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/map/RTSMap.h"
#include "rts/physics/RTSWindSystem.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "rts/world/RTSPlayer.h"

namespace {

// Answers what an effect instance asks about its two units and the map. GetUnit picks the unit,
// and a missing one gives a neutral answer: unchanged input, a default value or false. Placement
// is worked out in row-form matrices and turned into column form for GETransformation.
// GetUnitSphere is the common base of the distance, angle and unit collision queries, while the
// terrain queries go through gWorld.mMap and cope with a null map. Only the two collision methods
// change the instance itself, through mVelocity.
int32_t RoundAbsToTile(float inValue) { return static_cast<int32_t>(std::floor(std::fabs(inValue) + 0.5f)); }

}  // namespace

// A complex unit's descriptor is returned as it is, even when null, with no fallback to the class.
// Each caller here therefore has to test the result before using it.
const RTSUnitDescriptor* KDGetUnitDescriptor(const KDUnit& inUnit) {
  if (inUnit.mComplexUnit != nullptr) return inUnit.mComplexUnit->GetDescriptor();
  if (inUnit.mUnitClass == nullptr || inUnit.mUnitClass->mGraphicObject == nullptr) return nullptr;
  return inUnit.mUnitClass->mGraphicObject->GetUnitDescriptor();
}

namespace {

const RTSUnitDescriptor* DescriptorOf(const KDUnit& inUnit) { return KDGetUnitDescriptor(inUnit); }

// Follows the same precedence as the descriptor: the complex unit first, then the class. A unit
// with neither gets 1, which leaves sizes unchanged.
float ModelScaleOf(const KDUnit& inUnit) {
  if (inUnit.mComplexUnit != nullptr) return inUnit.mComplexUnit->mModelScale;
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->GetModelScale() : 1.0f;
}

/// The unit's placement in the row form (translation in row 3): a complex
/// unit's model transformation, else its position turned by its facing.
UMMatrix PlacementOf(const KDUnit& inUnit) {
  if (inUnit.mComplexUnit != nullptr) return inUnit.mComplexUnit->mModelTransformation;
  GETransformation theTurn;
  // Only the yaw is known for a plain unit, so the other two angles are zero. The result is in
  // column form and the loop below transposes it, to match what the complex unit branch returns.
  theTurn.Set(inUnit.GetPosition(), inUnit.mYaw, 0.0f, 0.0f);
  UMMatrix theRows;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) theRows.m[r][c] = theTurn.GetMatrix()(c, r);
  }
  return theRows;
}

// Transposes a row-form matrix, so a translation in row 3 ends up in column 3, where
// GETransformation keeps it. Leaving this out would turn positions into part of the bottom row.
GETransformation ColumnForm(const UMMatrix& inRows) {
  UMMatrix theColumns;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) theColumns.m[r][c] = inRows.m[c][r];
  }
  GETransformation theResult;
  theResult.SetMatrix(theColumns);
  return theResult;
}

// The inverse of ColumnForm: passing a transformation through both gives the same matrix back.
UMMatrix RowForm(const GETransformation& inTransformation) {
  UMMatrix theRows;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) theRows.m[r][c] = inTransformation.GetMatrix()(c, r);
  }
  return theRows;
}

// One coordinate equal to kRTSOffMap is enough to count as off the map.
bool OnMap(const KDUnit& inUnit) { return inUnit.mTileX != kRTSOffMap && inUnit.mTileY != kRTSOffMap; }

// The result indexes mAnimationMedia, so a negative or too large animation falls back to slot 0,
// as does a unit without a complex unit. The sign is tested before the cast, which would otherwise
// make −1 a huge number.
uint32_t AnimationSlotOf(const KDUnit& inUnit) {
  const int32_t theSlot = inUnit.mComplexUnit != nullptr ? inUnit.mComplexUnit->mAnimation : 0;
  return theSlot >= 0 && static_cast<uint32_t>(theSlot) < RTSUnitDescriptor::kSlotCount ? static_cast<uint32_t>(theSlot)
                                                                                         : 0u;
}

}  // namespace

// The count is also the exclusive upper limit for mAttachPoint: with 3 entries, 0 to 2 name a
// point and GetAttachmentPoint answers anything else with the unit's origin.
uint32_t KDGetAttachmentPointCount(const KDUnit& inUnit) {
  const RTSUnitDescriptor* const theDescriptor = DescriptorOf(inUnit);
  return theDescriptor != nullptr ? static_cast<uint32_t>(theDescriptor->mGraphicEffects.size()) : 0u;
}

// One camera is shared by all instances and built on the first call. The reference is writable, so
// whatever a caller sets here is what GetViewport returns from then on.
RTSEffectCamera& KDEffectInstance::GetMainCamera() {
  static RTSEffectCamera sCamera;
  return sCamera;
}

const RTSEffectCamera& KDEffectInstance::GetViewport() const { return GetMainCamera(); }

SESoundManager* KDEffectInstance::GetSoundManager() const { return gSoundManager; }

void KDEffectInstance::TransformByUnit(int inWhich, const GETransformation& inIn, GETransformation& outOut) const {
  const KDUnit* const theUnit = GetUnit(inWhich);
  if (theUnit == nullptr) {
    outOut = inIn;
    return;
  }
  // In row form the left matrix acts first: the input is applied in the unit's own space, then the
  // unit's placement carries it into the world. Swapping the operands would turn the unit's
  // position by the input instead. PlacementOf makes this work for plain units too.
  outOut = ColumnForm(UMMatrixMultiply(RowForm(inIn), PlacementOf(*theUnit)));
}

void KDEffectInstance::TransformVectorByUnit(int inWhich, const GEVector& inIn, GEVector& outOut) const {
  const KDUnit* const theUnit = GetUnit(inWhich);
  if (theUnit == nullptr || theUnit->mComplexUnit == nullptr) {
    outOut = inIn;
    return;
  }
  const UMVector3 theResult =
      UMVec3TransformCoord({inIn.x, inIn.y, inIn.z}, theUnit->mComplexUnit->mModelTransformation);
  outOut = GEVector(theResult.x, theResult.y, theResult.z);
}

void KDEffectInstance::TransformPointByUnit(int inWhich, const GE3DPoint& inIn, GE3DPoint& outOut) const {
  const KDUnit* const theUnit = GetUnit(inWhich);
  if (theUnit == nullptr || theUnit->mComplexUnit == nullptr) {
    outOut = inIn;
    return;
  }
  const UMVector3 theResult =
      UMVec3TransformNormal({inIn.x, inIn.y, inIn.z}, theUnit->mComplexUnit->mModelTransformation);
  outOut = GE3DPoint(theResult.x, theResult.y, theResult.z);
}

void KDEffectInstance::GetUnitTransformation(int inWhich, GETransformation& outTransformation) const {
  const KDUnit* const theUnit = GetUnit(inWhich);
  // Unlike TransformByUnit, this does not build a placement from position and yaw: a plain unit
  // gives the same default transformation as no unit.
  outTransformation = theUnit != nullptr && theUnit->mComplexUnit != nullptr
                          ? ColumnForm(theUnit->mComplexUnit->mModelTransformation)
                          : GETransformation();
}

void KDEffectInstance::GetUnitColor(int inWhich, GEColor& outColor) const {
  const KDUnit* const theUnit = GetUnit(inWhich);
  // A unit without a player, like a missing unit, gives the default colour.
  outColor = theUnit != nullptr && theUnit->mPlayer != nullptr ? theUnit->mPlayer->mColor : GEColor();
}

// Fails when the unit, its descriptor, the model data of the current animation slot or the model
// itself is missing. The outputs are written only on success, so callers set their own defaults
// first.
bool KDEffectInstance::GetUnitSphere(int inWhich, GE3DPoint& outCentre, float& outRadius) const {
  const KDUnit* const theUnit = GetUnit(inWhich);
  if (theUnit == nullptr) return false;
  const RTSUnitDescriptor* const theDescriptor = DescriptorOf(*theUnit);
  if (theDescriptor == nullptr) return false;
  const RTSUnitDescriptor::UnitDescModelData* const theData =
      theDescriptor->mAnimationMedia[AnimationSlotOf(*theUnit)].mModelData;
  // Takes the model in the last detail slot only. If that one is absent there is no sphere, even
  // when other detail slots are filled.
  const GEModel* const theModel = theData != nullptr ? theData->mModels[RTSUnitDescriptor::kDetailSlots - 1] : nullptr;
  if (theModel == nullptr) return false;
  // The model's box stands in for the description's sphere: its centre and
  // half its diagonal.
  const GEModelBox& theBox = theModel->GetBoundingBox();
  const UMVector3 theOffset = (theBox.mMin + theBox.mMax) * 0.5f;
  const UMVector3 theExtent = theBox.GetExtent();
  // Half the box diagonal reaches every corner from the centre. An extent of 2, 4, 4 has a
  // diagonal of 6 and so a radius of 3, and a model scale of 2 makes it 6 at the end.
  const float theRadius = 0.5f * std::sqrt(theExtent.x * theExtent.x + theExtent.y * theExtent.y +
                                           theExtent.z * theExtent.z);
  const float theScale = ModelScaleOf(*theUnit);
  if (theUnit->mComplexUnit != nullptr) {
    // Works on a copy and scales rows 0 to 2 only, because row 3 holds the unit's position. For an
    // unturned unit at height 10 with an offset of 1 and a scale of 2, the centre lies at 12;
    // scaling row 3 as well would put it at 22.
    UMMatrix theScaled = theUnit->mComplexUnit->mModelTransformation;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) theScaled.m[r][c] *= theScale;
    }
    const UMVector3 theCentre = UMVec3TransformCoord(theOffset, theScaled);
    outCentre = GE3DPoint(theCentre.x, theCentre.y, theCentre.z);
  } else {
    const GE3DPoint thePosition = theUnit->GetPosition();
    outCentre = GE3DPoint(thePosition.x + theOffset.x * theScale, thePosition.y + theOffset.y * theScale,
                          thePosition.z + theOffset.z * theScale);
  }
  outRadius = theRadius * theScale;
  return true;
}

// Measures to the centre of the sphere, not to its surface, so a point on the surface is one
// radius away. The distance is 0 when the result is false, so callers must look at the result to
// tell that from a point at the centre.
bool KDEffectInstance::GetDistanceToUnit(int inWhich, const GE3DPoint& inPoint, float& outDistance) const {
  GE3DPoint theCentre;
  float theRadius = 0.0f;
  outDistance = 0.0f;
  if (!GetUnitSphere(inWhich, theCentre, theRadius)) return false;
  const float x = inPoint.x - theCentre.x, y = inPoint.y - theCentre.y, z = inPoint.z - theCentre.z;
  outDistance = std::sqrt(x * x + y * y + z * z);
  return true;
}

void KDEffectInstance::GetAnglesToUnit(int inWhich, const GE3DPoint& inPoint, float& outYaw, float& outPitch) const {
  GE3DPoint theCentre;
  float theRadius = 0.0f;
  outYaw = outPitch = 0.0f;
  if (!GetUnitSphere(inWhich, theCentre, theRadius)) return;
  float x = theCentre.x - inPoint.x, y = theCentre.y - inPoint.y, z = theCentre.z - inPoint.z;
  const float theLength = std::sqrt(x * x + y * y + z * z);
  // A point exactly at the centre has no direction. The test avoids dividing by zero and leaves
  // all three components at 0.
  if (theLength > 0.0f) {
    x /= theLength;
    y /= theLength;
    z /= theLength;
  }
  // Subtracting a quarter turn makes the y axis the zero direction: a unit straight along +y has
  // an arc tangent of π/2 and gets a yaw of 0, one along +x gets −π/2.
  outYaw = UMArcTan2(y, x) - 1.57079633f;
  // Straight up is pitch 0 and the angle falls from there: z = 1 gives π − π = 0, a level
  // direction gives π/2 − π = −π/2, and straight down gives 0 − π = −π.
  outPitch = UMArcCos(-z) - 3.14159265f;
}

// Returns true for any point inside or on the sphere, but moves the point and changes the velocity
// only when the instance is heading inwards and its definition does not end it on a hit.
bool KDEffectInstance::CollideWithUnit(int inWhich, GE3DPoint& ioPoint) {
  GE3DPoint theCentre;
  float theRadius = 0.0f;
  if (!GetUnitSphere(inWhich, theCentre, theRadius)) return false;
  float x = ioPoint.x - theCentre.x, y = ioPoint.y - theCentre.y, z = ioPoint.z - theCentre.z;
  const float theSquared = x * x + y * y + z * z;
  // Comparing squares spares the square root for the points that miss.
  if (theSquared > theRadius * theRadius) return false;
  // The effect ends on this hit, so the point stays where it struck and no bounce is worked out.
  if (mDefinition != nullptr && mDefinition->mEndOnUnitHit != 0) return true;
  const float theLength = std::sqrt(theSquared);
  if (theLength > 0.0f) {
    x /= theLength;
    y /= theLength;
    z /= theLength;
  }
  const float theDot = x * mVelocity.x + y * mVelocity.y + z * mVelocity.z;
  // x, y, z is now the outward direction, so zero or more means the instance is leaving or sliding
  // along. It still counts as a hit, but pushing it to the surface is not needed. A point at the
  // very centre also ends here, since its direction and so its dot product are 0.
  if (theDot >= 0.0f) return true;
  // Puts the point on the surface along the line from the centre, so that it does not stay buried
  // in the sphere.
  ioPoint = GE3DPoint(theCentre.x + x * theRadius, theCentre.y + y * theRadius, theCentre.z + z * theRadius);
  mVelocity = GEVector(mVelocity.x + x * theDot * mBounceFactor, mVelocity.y + y * theDot * mBounceFactor,
                       mVelocity.z + z * theDot * mBounceFactor);
  return true;
}

// inDistance is the clearance kept above the terrain. The point is lifted to that height before
// the velocity is looked at, so ioPoint can change even when the result is false; true means that
// the velocity was changed as well.
bool KDEffectInstance::CollideWithGround(GE3DPoint& ioPoint, float inDistance) {
  if (gWorld.mMap == nullptr) return false;
  const GETerrainMesh& theMesh = gWorld.mMap->GetTerrainMesh();
  // The mesh is asked for a height only after the tile under the point is known to be valid.
  if (!theMesh.GetIsValidTile(RoundAbsToTile(ioPoint.x), RoundAbsToTile(ioPoint.y))) return false;
  const float theGround = theMesh.GetMeshZ(ioPoint.x, ioPoint.y) + inDistance;
  if (ioPoint.z > theGround) return false;
  ioPoint.z = theGround;
  const GEVector n = theMesh.GetMeshNormal(ioPoint.x, ioPoint.y);
  const float theDot = n.x * mVelocity.x + n.y * mVelocity.y + n.z * mVelocity.z;
  // Already moving away from or along the ground: the lift above is enough and the velocity is
  // kept.
  if (theDot >= 0.0f) return false;
  const float theSquared = n.x * n.x + n.y * n.y + n.z * n.z;
  if (theSquared <= 0.0f) return false;
  // The normal enters twice, in the dot product and in the step below, so dividing by its squared
  // length makes its length drop out. With a normal of (0, 0, 2) and a vertical speed of −3, the
  // dot product is −6, divided by 4 gives −1.5, and times 2 gives −3, as a unit normal would. The
  // zero test above protects this division.
  const float theFactor = theDot * mBounceFactor / theSquared;
  mVelocity = GEVector(mVelocity.x + n.x * theFactor, mVelocity.y + n.y * theFactor, mVelocity.z + n.z * theFactor);
  return true;
}

// Appends the tiles of a square, not a circle, column by column; tiles already in outTiles are
// kept. Only the low side is limited, to 0, so the list can name tiles beyond the map's far edges,
// and callers need the result of GetTileHeight to tell.
void KDEffectInstance::CollectTiles(const GE3DPoint& inPoint, float inRadius,
                                    std::vector<std::pair<int32_t, int32_t>>& outTiles) const {
  auto theBounds = [&](float inCentre, int32_t& outLow, int32_t& outHigh) {
    outLow = std::max(0, static_cast<int32_t>(std::floor(inCentre - inRadius)));
    // Both ends are inclusive, and the upper one is rounded to the nearest tile: a centre of 5.2
    // with a radius of 1 runs from floor(4.2) = 4 to floor(6.7) = 6, three tiles across.
    outHigh = std::max(0, static_cast<int32_t>(std::floor(inCentre + inRadius + 0.5f)));
  };
  int32_t theX0 = 0, theX1 = 0, theY0 = 0, theY1 = 0;
  theBounds(inPoint.x, theX0, theX1);
  theBounds(inPoint.y, theY0, theY1);
  for (int32_t x = theX0; x <= theX1; ++x) {
    for (int32_t y = theY0; y <= theY1; ++y) outTiles.emplace_back(x, y);
  }
}

// An instance that never had this unit is not told that it is gone; null gives false.
bool KDEffectInstance::IsUnitGone(int inWhich) const {
  const KDUnit* const theUnit = GetUnit(inWhich);
  return theUnit != nullptr && (theUnit->mHitPoints <= 0 || !theUnit->mIsValid);
}

// Compares the share of hit points left with the definition's threshold, which is thus a fraction:
// 30 of 40 is 0.75 and meets a threshold of 0.75. A maximum of zero or less gives false before the
// division.
bool KDEffectInstance::IsUnitHealthReached(int inWhich) const {
  const KDUnit* const theUnit = GetUnit(inWhich);
  if (theUnit == nullptr || mDefinition == nullptr) return false;
  const int32_t theMaximum = theUnit->GetMaxHitPoints();
  if (theMaximum <= 0) return false;
  return static_cast<float>(theUnit->mHitPoints) / static_cast<float>(theMaximum) >= mDefinition->mHealthThreshold;
}

void KDEffectInstance::GetGroundNormal(const GE3DPoint& inPoint, GEVector& outNormal) const {
  // Straight up is the answer wherever the mesh has none, so callers always get a usable
  // direction.
  outNormal = GEVector(0, 0, 1);
  if (gWorld.mMap == nullptr) return;
  const GETerrainMesh& theMesh = gWorld.mMap->GetTerrainMesh();
  if (theMesh.GetIsValidMeshZPoint(inPoint.x, inPoint.y)) outNormal = theMesh.GetMeshNormal(inPoint.x, inPoint.y);
}

// outHeight is left untouched when there is no such tile.
bool KDEffectInstance::GetTileHeight(int32_t inColumn, int32_t inRow, float& outHeight) const {
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inColumn, inRow) : nullptr;
  if (theTile == nullptr) return false;
  outHeight = theTile->GetElevation();
  return true;
}

void KDEffectInstance::GetTileNormal(int32_t inColumn, int32_t inRow, GEVector& outNormal) const {
  outNormal = GEVector(0, 0, 1);
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inColumn, inRow) : nullptr;
  if (theTile == nullptr) return;
  // The tile only proves that the coordinates are on the map; the normal itself is read from the
  // mesh at the tile's whole-number position.
  outNormal = gWorld.mMap->GetTerrainMesh().GetMeshNormal(static_cast<float>(inColumn), static_cast<float>(inRow));
}

// Samples the wind at the instance's own position. It is horizontal: the vertical part is 0.
GEVector KDEffectInstance::GetWind() const {
  const RTSWindSystem* const theWind = gWorld.GetWindSystem();
  if (theWind == nullptr) return GEVector(0, 0, 0);
  float x = 0.0f, y = 0.0f;
  theWind->GetWindAt(mPosition.x, mPosition.y, x, y);
  return GEVector(x, y, 0.0f);
}

bool KDEffectInstance::SnapToGround(const GE3DPoint& inPoint, GE3DPoint& outPoint) const {
  // Copied first, so a false result still leaves outPoint equal to the input.
  outPoint = inPoint;
  if (gWorld.mMap == nullptr) return false;
  const GETerrainMesh& theMesh = gWorld.mMap->GetTerrainMesh();
  if (!theMesh.GetIsValidMeshZPoint(inPoint.x, inPoint.y)) return false;
  outPoint.z = theMesh.GetMeshZ(inPoint.x, inPoint.y);
  return true;
}

void KDEffectInstance::KeepOnGround(GE3DPoint& ioPoint, float inHeight) {
  const GETerrainMesh* const theMesh = gWorld.mMap != nullptr ? &gWorld.mMap->GetTerrainMesh() : nullptr;
  if (theMesh != nullptr && theMesh->GetIsValidTile(RoundAbsToTile(ioPoint.x), RoundAbsToTile(ioPoint.y))) {
    ioPoint.z = theMesh->GetMeshZ(ioPoint.x, ioPoint.y) + inHeight;
  } else {
    // Without valid ground, inHeight is used as the absolute height, as if the terrain lay at 0.
    ioPoint.z = inHeight;
  }
}

// Tries a part's attachment point, then the descriptor's entry, and falls back to the unit's
// origin, so a unit on the map always gets an answer. False means no unit or one off the map. The
// same attachment values serve whichever unit inWhich picks.
bool KDEffectInstance::GetAttachmentPoint(int inWhich, GE3DPoint& outPoint) const {
  const KDUnit* const theUnit = GetUnit(inWhich);
  if (theUnit == nullptr || !OnMap(*theUnit)) return false;
  const UMMatrix thePlacement = PlacementOf(*theUnit);
  const RTSUnitDescriptor* const theDescriptor = DescriptorOf(*theUnit);
  // A part is considered only when no descriptor entry is set. The sign tests must come before the
  // casts, and the count check before the lookup. If the lookup fails, the code below still
  // supplies the origin.
  if (mAttachPoint == -1 && mPartID >= 0 && mPartIndex >= 0 &&
      static_cast<uint32_t>(mPartIndex) < KDGetUnitAttachmentCount(*theUnit, static_cast<uint32_t>(mPartID)) &&
      KDGetUnitAttachmentPoint(*theUnit, static_cast<uint32_t>(mPartID), static_cast<uint32_t>(mPartIndex),
                               outPoint)) {
    return true;
  }
  if (mAttachPoint == -1 || theDescriptor == nullptr ||
      static_cast<uint32_t>(mAttachPoint) >= theDescriptor->mGraphicEffects.size()) {
    outPoint = GE3DPoint(thePlacement.m[3][0], thePlacement.m[3][1], thePlacement.m[3][2]);
    return true;
  }
  // A negative graphics frame is raised to 0 before the cast to unsigned; a plain unit uses frame
  // 0.
  const uint32_t theFrame =
      theUnit->mComplexUnit != nullptr ? static_cast<uint32_t>(std::max(theUnit->mComplexUnit->mGraphicsFrame, 0)) : 0u;
  const UMVector3 thePoint = theDescriptor->GetAttachPoint(static_cast<uint32_t>(mAttachPoint),
                                                           AnimationSlotOf(*theUnit), theFrame, theFrame, 0.0f,
                                                           ModelScaleOf(*theUnit), thePlacement);
  outPoint = GE3DPoint(thePoint.x, thePoint.y, thePoint.z);
  // A building still going up shows its points as high as it has grown.
  if (theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->mIsComplete == 0) {
    const int32_t theMaximum = theUnit->GetMaxHitPoints();
    if (theMaximum > 0) outPoint.z *= static_cast<float>(theUnit->mHitPoints) / static_cast<float>(theMaximum);
  }
  return true;
}
