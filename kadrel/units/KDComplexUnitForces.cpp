// The complex unit's force objects, its manoeuvre record and the waypoint
// and distance queries of the movement models.
#include <cmath>

#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/units/KDCUPhysicsManeuverData.h"
#include "kadrel/units/KDComplexUnit.h"

namespace {
// Manages the force objects that act on a unit, together with its manoeuvre record. AddForces
// renews or creates objects, and the removal calls release them and, once none is left, return the
// unit to its own control. The list owns its objects, so an entry leaves it before it is released.
void ReleaseAll(std::vector<KDPForceObject*>& ioObjects) {
  // Taken out of the list first: a release must not see the list half gone.
  std::vector<KDPForceObject*> theObjects;
  theObjects.swap(ioObjects);
  for (KDPForceObject* theObject : theObjects) {
    if (theObject != nullptr) theObject->Release();
  }
}
}  // namespace

// The record is made on first demand; with inCreate false the caller must expect null. The unit
// owns it, and DiscardForceState deletes it.
KDCUPhysicsManeuverData* KDComplexUnit::GetManeuverData(bool inCreate) {
  if (mManeuverData == nullptr && inCreate) {
    mManeuverData = new KDCUPhysicsManeuverData();
    mManeuverData->Reset();
  }
  return mManeuverData;
}

ESResult KDComplexUnit::GetCurrentWaypoint(GE3DPoint& outPoint) const {
  if (mWaypoints.empty()) return kkdNoWaypoint;
  outPoint = mWaypoints.front().mPoint;
  return keseOK;
}

bool KDComplexUnit::FindForceObject(int32_t inClassNumber, size_t& outIndex) const {
  for (size_t i = mForceObjects.size(); i-- > 0;) {
    if (mForceObjects[i] != nullptr && mForceObjects[i]->GetClass() == inClassNumber) {
      outIndex = i;
      return true;
    }
  }
  return false;
}

KDPForceObject* KDComplexUnit::AddForces(int32_t inFirst, int32_t inSecond, int32_t inThird, int32_t inFourth) {
  KDPForceObject* theLast = nullptr;
  for (const int32_t theClass : {inFirst, inSecond, inThird, inFourth}) {
    if (theClass == 0) continue;
    size_t theIndex = 0;
    // A class already in the list is renewed, not added twice. The result is the last object
    // renewed or created, or null if there was none.
    if (FindForceObject(theClass, theIndex)) {
      theLast = mForceObjects[theIndex];
      theLast->Renew();
      continue;
    }
    KDPForceObject* theObject = KDPForceObject::CreateDefault(theClass);
    if (theObject == nullptr) continue;
    mForceObjects.push_back(theObject);
    theLast = theObject;
  }
  return theLast;
}

void KDComplexUnit::RemoveForceObject(size_t inIndex) {
  if (inIndex >= mForceObjects.size()) return;
  KDPForceObject* theObject = mForceObjects[inIndex];
  mForceObjects.erase(mForceObjects.begin() + static_cast<std::ptrdiff_t>(inIndex));
  if (theObject != nullptr) theObject->Release();
  // Control goes back to the unit only when the last force is gone, and a disabled unit still
  // can't act then.
  if (!mForceObjects.empty()) return;
  SetUnderForceControl(false);
  mCanAct = mIsDisabled == 0 ? 1 : 0;
  mClampToTerrainCount = 0;
}

void KDComplexUnit::ClearForceObjects() {
  ReleaseAll(mForceObjects);
  SetUnderForceControl(false);
  mCanAct = mIsDisabled == 0 ? 1 : 0;
  mClampToTerrainCount = 0;
}

// Leaves the control and action flags as they are, unlike ClearForceObjects.
void KDComplexUnit::DiscardForceState() {
  ReleaseAll(mForceObjects);
  delete mManeuverData;
  mManeuverData = nullptr;
}

float KDUnitDistance2D(const KDUnit* inUnit, const KDUnit* inOther) {
  const GE2DPoint theFirst = inUnit->GetPosition2D();
  const GE2DPoint theSecond = inOther->GetPosition2D();
  const float theDx = theFirst.x - theSecond.x;
  const float theDy = theFirst.y - theSecond.y;
  return std::sqrt(theDx * theDx + theDy * theDy);
}
