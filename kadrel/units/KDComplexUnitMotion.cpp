// The complex unit's movement limits, path length and force control, as the
// movement models read and set them.
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

// An active group's common values take the place of the class upgrade
// record's once groups exist; until then every unit uses its own record.

float KDComplexUnit::GetAcceleration() const { return mClassUpgrade != nullptr ? mClassUpgrade->mAcceleration : 0.0f; }

float KDComplexUnit::GetAngularAcceleration() const {
  return mClassUpgrade != nullptr ? mClassUpgrade->mAngularAcceleration : 0.0f;
}

float KDComplexUnit::GetMaxAngularVelocity() const {
  return mClassUpgrade != nullptr ? mClassUpgrade->mMaxAngularVelocity : 0.0f;
}

float KDComplexUnit::GetBrakingFactor() const {
  return mClassUpgrade != nullptr ? mClassUpgrade->mInverseAcceleration : 0.0f;
}

float KDComplexUnit::GetTurnBrakingFactor() const {
  return mClassUpgrade != nullptr ? mClassUpgrade->mInverseAngularAcceleration : 0.0f;
}

ESResult KDComplexUnit::GetRemainingPathLength(float& outLength) const {
  if (mWaypoints.empty()) return kkdNoWaypoint;
  // The stored lengths run from where the unit stood when the path was laid;
  // what lies before the first waypoint has been walked or is being walked.
  outLength = mWaypoints.back().mPathLength - mWaypoints.front().mPathLength;
  return keseOK;
}

bool KDComplexUnit::IsAtSwimDepth(float& outDepth) const {
  outDepth = mUnitClass != nullptr ? mUnitClass->GetSwimDepth() : 0.0f;
  return outDepth < 0.0f && mModelTransformation(3, 2) <= outDepth;
}

void KDComplexUnit::SetUnderForceControl(bool inFlag) {
  SetStateBit(kStateBitForceControl, inFlag);
  UpdateGoalDriven();
}

void KDComplexUnit::UpdateGoalDriven() { mGoalFlag = (mHoldGoals == 0 && !IsUnderForceControl()) ? 1 : 0; }
