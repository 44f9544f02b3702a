// The path manager's request objects and the road builder's callback.
#include "kadrel/ai/KDPathRequest.h"

#include "kadrel/ai/KDAIGraphPathGoalModifier.h"
#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/units/KDComplexUnit.h"

namespace {

template <class T>
T* TakeReference(T* inObject) {
  if (inObject != nullptr) inObject->Reference();
  return inObject;
}

template <class T>
void GiveBack(T*& ioObject) {
  T* theObject = ioObject;
  ioObject = nullptr;
  if (theObject != nullptr) theObject->Dereference();
}

}  // namespace

KDPathRequest::KDPathRequest(KDComplexUnit* inUnit, const U2DPoint& inStart, const U2DPoint& inTarget,
                             KDAIGraphPathGoalModifierBase* inRouteModifier, KDAIPathGoalModifierBase* inBoundedModifier,
                             KDPathRequestInformationBase* inCallback)
    : mStart(inStart),
      mTarget(inTarget),
      mUnit(TakeReference(inUnit)),
      mCallback(TakeReference(inCallback)),
      mBoundedModifier(TakeReference(inBoundedModifier)),
      mRouteModifier(TakeReference(inRouteModifier)) {}

KDPathRequest::~KDPathRequest() {
  GiveBack(mRouteModifier);
  GiveBack(mBoundedModifier);
  GiveBack(mCallback);
  GiveBack(mUnit);
}

KDRoadRecord::KDRoadRecord(const KDRoadRecord& inOther)
    : mLeadingWords(inOther.mLeadingWords), mObject(TakeReference(inOther.mObject)), mTrailingWords(inOther.mTrailingWords) {}

KDRoadRecord& KDRoadRecord::operator=(const KDRoadRecord& inOther) {
  UReferenceCounter* theObject = TakeReference(inOther.mObject);
  GiveBack(mObject);
  mObject = theObject;
  mLeadingWords = inOther.mLeadingWords;
  mTrailingWords = inOther.mTrailingWords;
  return *this;
}

KDRoadRecord::~KDRoadRecord() { GiveBack(mObject); }

void KDPRRoadPathCompletedCallback::OnPathCompleted(KDPathRequest* inRequest) {
  if (inRequest == nullptr) return;
  // The player's town with mTownId would lay mRoad along inRequest's points
  // here; no player has towns yet, so the look-up finds none.
  if (KDComplexUnit* theUnit = inRequest->GetUnit(); theUnit != nullptr) theUnit->ClearWaypoints();
}
