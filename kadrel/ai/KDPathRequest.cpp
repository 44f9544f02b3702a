// The path manager's request objects and the road builder's callback.
#include "kadrel/ai/KDPathRequest.h"

#include "kadrel/ai/KDAIGraphPathGoalModifier.h"
#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Ties the lifetime of a path request to the objects it needs and passes a delivered path on to a
// town's road. The constructor takes one reference on each non-null object and the destructor
// gives the same ones back, so a request in a queue keeps its unit, callback and modifiers alive.
// On delivery the road callback looks up the town through its player, hands it the points, and
// clears the unit's waypoints last.
template <class T>
T* TakeReference(T* inObject) {
  if (inObject != nullptr) inObject->Reference();
  return inObject;
}

template <class T>
void GiveBack(T*& ioObject) {
  // The field is null before the count drops, so code run by the release cannot reach the object
  // through it.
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

void KDPRRoadPathCompletedCallback::OnPathCompleted(KDPathRequest* inRequest) {
  if (inRequest == nullptr) return;
  // Counted while the road is laid: the unit's last reference may be the
  // request's.
  KDComplexUnit* const theUnit = inRequest->GetUnit();
  if (theUnit != nullptr) theUnit->Reference();
  // A negative index means no player; cast to unsigned, -1 would become 4294967295.
  if (mPlayerIndex >= 0) {
    auto* const thePlayer = dynamic_cast<KDPlayer*>(gWorld.GetPlayer(static_cast<uint32_t>(mPlayerIndex)));
    if (KDTown* const theTown = thePlayer != nullptr ? thePlayer->FindTownByID(mTownId) : nullptr) {
      theTown->OnRoadPathFound(*inRequest, inRequest->mPathPoints);
    }
  }
  if (theUnit != nullptr) {
    theUnit->ClearWaypoints();
    theUnit->Dereference();
  }
}
