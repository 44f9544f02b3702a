// Impulses that push and spin a complex unit, its inverse inertia, and the
// search for the neighbours it may collide with.
#include <algorithm>
#include <cmath>

#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// Mass below which the inertia takes this floor.
constexpr float kImpulseMassFloor = 40.0f;
/// A class this heavy or heavier is aimed at a quarter of its height.
constexpr float kImpulseHeavyMass = 500.0f;
/// How long an impulse holds a living unit, game ms.
constexpr int32_t kImpulseHoldTime = 5000;
/// The physics action of a unit under the forces' control.
constexpr int32_t kImpulseForcesAction = 6;
/// Class kind whose units collide across the water bit.
constexpr int32_t kImpulseKindCrossesWater = 8;
/// Bits of the class's domain byte both partners must share.
constexpr uint8_t kImpulseSubmergedBit = kkdmdSubmerged;

UMMatrix ImpulseRotationOnly(UMMatrix inMatrix) {
  inMatrix(3, 0) = inMatrix(3, 1) = inMatrix(3, 2) = 0.0f;
  return inMatrix;
}
}  // namespace

float KDComplexUnit::GetModelWidth() const {
  return mUnitClass != nullptr ? mUnitClass->mExtent[0] * mModelScale : 0.0f;
}

float KDComplexUnit::GetModelSize() const {
  return mUnitClass != nullptr ? mUnitClass->mExtent[1] * mModelScale : 0.0f;
}

float KDComplexUnit::GetModelHeight() const {
  return mUnitClass != nullptr ? mUnitClass->mExtent[2] * mModelScale : 0.0f;
}

GE3DPoint KDComplexUnit::GetAimPoint() const {
  GE3DPoint thePoint = GetPosition();
  const bool theHeavy = mUnitClass != nullptr && mUnitClass->mMass >= kImpulseHeavyMass;
  thePoint.z += GetModelSize() * (theHeavy ? 0.25f : 0.5f);
  return thePoint;
}

void KDComplexUnit::ComputeInverseInertia() {
  const float w = GetModelWidth();
  const float s = GetModelSize();
  const float h = GetModelHeight();
  const float theClassMass = mUnitClass != nullptr ? mUnitClass->mMass : 0.0f;
  const float theMass = theClassMass > kImpulseMassFloor ? theClassMass : kImpulseMassFloor;
  const float f = theMass * 0.083333336f;
  UMMatrix theInertia;
  theInertia(0, 0) = f * (h * h + s * s);
  theInertia(1, 1) = f * (s * s + w * w);
  theInertia(2, 2) = f * (h * h + w * w);
  // A model without extent on two axes cannot be inverted: it takes no
  // angular change rather than an infinite one.
  if (theInertia(0, 0) <= 0.0f || theInertia(1, 1) <= 0.0f || theInertia(2, 2) <= 0.0f ||
      !UMMatrixInverse(theInertia, mInertiaTransformation)) {
    mInertiaTransformation = UMMatrixScaling(0.0f, 0.0f, 0.0f);
  }
}

void KDComplexUnit::ApplyImpulse(const GEVector& inForce, float inIgnored, const GE3DPoint& inPoint, int32_t inA,
                                 int32_t inB, int32_t inC, int32_t inD, bool inImmobilise, bool inSpin) {
  (void)inIgnored;
  ComputeInverseInertia();
  const UMMatrix& R = mInertiaTransformation;
  const float theMass = mUnitClass != nullptr ? mUnitClass->mMass : 0.0f;
  const float theForceLength = UMVec3Length(inForce);
  // Without a direction or a mass there is no push, only the force objects.
  if (theMass > 0.0f && theForceLength > 0.0f && std::isfinite(theForceLength)) {
    const float m = 1.0f / theMass;
    const UMVector3 r = GEAsUM(inPoint) - GEAsUM(GetAimPoint());
    const UMVector3 theF = GEAsUM(inForce);
    const UMVector3 n = theF * (1.0f / theForceLength);
    const UMVector3 v = inSpin ? UMVec3Cross(mForceRotationVelocity, r) + GEAsUM(mForcePositionVelocity) - theF : -theF;
    const float k = UMVec3Dot(n, UMVec3Cross(UMVec3TransformNormal(UMVec3Cross(r, n), R), r));
    const float theDivisor = m + k;
    if (theDivisor != 0.0f && std::isfinite(theDivisor)) {
      const float J = -2.0f * UMVec3Dot(v, n) / theDivisor;
      const UMVector3 theImpulse = n * J;
      mForcePositionVelocity = GEVector(GEAsUM(mForcePositionVelocity) + theImpulse * m);
      const UMVector3 theTurn = UMVec3TransformNormal(UMVec3Cross(r, theImpulse), R);
      UMMatrix theToUnit;
      if (UMMatrixInverse(ImpulseRotationOnly(mModelTransformation), theToUnit)) {
        mForceRotationVelocity = GEVector(GEAsUM(mForceRotationVelocity) + UMVec3TransformNormal(theTurn, theToUnit));
      }
    }
  }
  AddForces(inA, inB, inC, inD);
  if (!inImmobilise) return;
  SetStateBit(kStateBitForceControl, true);
  UpdateGoalDriven();
  mCanAct = 0;
  if (mHitPoints > 0) {
    SetImmobilized(true, kImpulseHoldTime);
    mPhysicsAction = kImpulseForcesAction;
  }
}

void KDComplexUnit::ApplyGentleImpulse(const GEVector& inForce, float inIgnored, const GE3DPoint& inPoint, int32_t inA,
                                       int32_t inB, int32_t inC, int32_t inD, bool inImmobilise) {
  ApplyImpulse(inForce, inIgnored, inPoint, inA, inB, inC, inD, inImmobilise, false);
  mForcePositionVelocity = GEVector(GEAsUM(mForcePositionVelocity) * 0.01f);
}

GEVector KDComplexUnit::ApplyTurningImpulse(const GEVector& inForce, float inIgnored, const GE3DPoint& inPoint,
                                            int32_t inA, int32_t inB, int32_t inC, int32_t inD, bool inImmobilise) {
  if (mUnitClass != nullptr && mUnitClass->IsWaterClass()) return mForcePositionVelocity;
  ApplyImpulse(inForce, inIgnored, inPoint, inA, inB, inC, inD, inImmobilise, false);
  mForcePositionVelocity = GEVector{};
  return mForcePositionVelocity;
}

namespace {
/// Puts the unit into the list at its place by unit id, once. The order a
/// tile lists its units in depends on when each arrived, which a loaded game
/// does not repeat; the id order is the same on every machine and after a
/// load, and a unit resolves its contacts in that order.
void InsertPartner(std::list<KDComplexUnit*>& ioList, KDComplexUnit* inUnit) {
  auto thePlace = ioList.begin();
  while (thePlace != ioList.end() && (*thePlace)->mUnitID < inUnit->mUnitID) ++thePlace;
  if (thePlace != ioList.end() && *thePlace == inUnit) return;
  ioList.insert(thePlace, inUnit);
}
}  // namespace

void KDComplexUnit::RelinkCollisionPartners() {
  if (mHasRestoredPartners == 0) return;
  std::vector<uint32_t> theIDs;
  theIDs.swap(mRestoredPartnerIDs);
  mHasRestoredPartners = 0;
  // The partners this unit had when saved, and no others: placement on load
  // may have paired it anew. Each side is set from its own record, so the
  // pairs come back on both sides as they were.
  mCollisionNeighbours.clear();
  for (const uint32_t theID : theIDs) {
    auto* const theFound = dynamic_cast<KDUnit*>(gWorld.FindUnit(theID));
    KDComplexUnit* const thePartner = theFound != nullptr ? theFound->mComplexUnit : nullptr;
    if (thePartner == nullptr || thePartner == this) continue;
    InsertPartner(mCollisionNeighbours, thePartner);
  }
}

void KDComplexUnit::FindCollisionPartners() {
  if (mHitPoints <= 0 || mUnitClass == nullptr || gWorld.mMap == nullptr) return;
  float s = mUnitClass->GetScaledRate(false);
  if (s >= 1.0f) s *= 2.5f;
  const float h = std::max(s * 0.5f, 0.5f);
  const float w = h + 0.75f;
  const GE3DPoint thePosition = GetPosition();
  const auto theLeft = static_cast<int32_t>(std::floor(thePosition.x - w + 0.5f));
  const auto theRight = static_cast<int32_t>(std::floor(thePosition.x + w + 0.5f));
  const auto theBottom = static_cast<int32_t>(std::floor(thePosition.y - w + 0.5f));
  const auto theTop = static_cast<int32_t>(std::floor(thePosition.y + w + 0.5f));
  const bool theFlies = mUnitClass->IsFlying(this);
  const uint8_t theDomain = mUnitClass->mMovementDomain;
  for (int32_t x = theLeft; x <= theRight; ++x) {
    for (int32_t y = theBottom; y <= theTop; ++y) {
      const RTSTile* theTile = gWorld.mMap->GetTile(x, y);
      if (theTile == nullptr) continue;
      for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
        auto* theUnit = static_cast<KDUnit*>(theNode->mUnit);
        KDComplexUnit* theOther = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
        if (theOther == nullptr || theOther == this || theOther->mTracksTiles == 0 || theOther->mHitPoints <= 0 ||
            theOther->IsHidden() || theOther->mUnitClass == nullptr) {
          continue;
        }
        KDUnitClass* theClass = theOther->mUnitClass;
        const uint8_t theOtherDomain = theClass->mMovementDomain;
        if (theClass->IsFlying(theOther) != theFlies) continue;
        if (((theDomain ^ theOtherDomain) & kImpulseSubmergedBit) != 0) continue;
        const bool theWaterAlike = ((theDomain ^ theOtherDomain) & kkdmdWater) == 0;
        if (!theWaterAlike && mUnitClass->mKind != kImpulseKindCrossesWater && theClass->mKind != kImpulseKindCrossesWater) continue;
        // A partner met twice (a large unit on several tiles) is kept once.
        InsertPartner(mCollisionNeighbours, theOther);
        if (!IsHidden()) InsertPartner(theOther->mCollisionNeighbours, this);
      }
    }
  }
}
