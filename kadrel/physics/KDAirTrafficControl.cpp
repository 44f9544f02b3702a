// The air traffic control: airports and their queues, clearance, the
// per-tick walk of the queues, lost airports, replaced units, and the
// control's sync value, dump and saved record.
#include "kadrel/physics/KDAirTrafficControl.h"

#include <algorithm>
#include <cstdio>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Keeps a landing and a takeoff queue for each airport of a control and decides through them which
// aircraft may move. RequestClearance only queues an aircraft; Update later walks the queues, sets
// mClearanceGranted and drops aircraft that have landed, left or died. Each queued request and
// each listed airport holds one reference on its unit, so taking one out goes with a Dereference.
// When mUsedCargoWeight exceeds mMaxCargoWeight, no landing request is accepted. Loading takes two
// steps: Restore reads ids, then RepairPointers turns them into units.
constexpr int32_t kkdKindAirplane = 3;
constexpr int32_t kRequestLandingAction = 1021;
constexpr int32_t kBrakeAction = 1014;
constexpr int32_t kIdleAction = 5000;
/// Share of its class flying height an aircraft must have climbed above its
/// airport before it counts as gone (airplane kind 1).
constexpr float kLeftClimbShare = 0.05f;
/// Squared distance from its airport beyond which an aircraft of kind 2 has
/// gone.
constexpr float kLeftDistanceSquared = 6.0f;
/// Below this share of its class flying height an aircraft of a lost
/// airport cannot go elsewhere.
constexpr float kTooLowShare = 0.35f;
/// A saved request is an id and a kind; a saved airport at least an id and
/// a count.
constexpr uint32_t kRequestBytes = 8;
constexpr uint32_t kAirportBytes = 8;

// A unit without a class gets height 0: it is then never too low at a z of 0 or more, and counts
// as climbed away at its airport's own height.
float FlyingHeight(const KDComplexUnit* inUnit) {
  return inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mCruiseAltitude : 0.0f;
}

bool IsAlive(const KDComplexUnit* inUnit) { return inUnit != nullptr && inUnit->mHitPoints > 0; }

void Kill(KDComplexUnit* inUnit) { inUnit->Kill(true, false, false, false, nullptr); }

/// Drops the requests of a queue that satisfy inTest, releasing them.
template <class Test>
void DropRequests(std::deque<KDAirTrafficControl::Request>& ioQueue, Test inTest) {
  for (auto i = ioQueue.begin(); i != ioQueue.end();) {
    if (inTest(*i)) {
      // The pointer is copied out before erase destroys the request, and the reference goes last
      // because it may be the final one. inTest runs while the reference still holds, so it may
      // read and change the unit.
      KDComplexUnit* theUnit = i->mUnit;
      i = ioQueue.erase(i);
      theUnit->Dereference();
    } else {
      ++i;
    }
  }
}

/// The weapon kind of a class: the kind of the class it launches.
int32_t WeaponKind(const KDUnitClass* inClass) {
  const KDUnitClass* theWeapon = inClass != nullptr ? inClass->mProjectileClass.Get() : nullptr;
  return theWeapon != nullptr ? theWeapon->mKind : 0;
}

// Selections 2 and 4 split weapon kind 20 by flag 32, so an aircraft matches at most one of them.
// A class that launches nothing has weapon kind 0 and is matched by selection 0 alone; unknown
// selections match nothing.
bool IsSelected(const KDComplexUnit* inUnit, int32_t inSelection) {
  const KDUnitClass* theClass = inUnit->mUnitClass;
  const int32_t theKind = WeaponKind(theClass);
  const bool theFlag = theClass != nullptr && theClass->TestFlag(32);
  switch (inSelection) {
    case 0: return true;
    case 1: return theKind == 5;
    case 2: return theKind == 20 && !theFlag;
    case 3: return theKind == 42;
    case 4: return theKind == 20 && theFlag;
    default: return false;
  }
}

}  // namespace

// Null or a unit without a class weighs 0 and so changes no total.
int32_t KDGetAircraftWeight(const KDUnit* inAircraft) {
  return inAircraft != nullptr && inAircraft->mUnitClass != nullptr ? inAircraft->mUnitClass->mWeight : 0;
}

int32_t KDGetAirportCapacity(const KDUnit* inAirport) {
  return inAirport != nullptr && inAirport->mUnitClass != nullptr
             ? inAirport->mUnitClass->mContainerValues.mPassengerCapacity
             : 0;
}

int32_t KDGetAirplaneKind(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mContainerValues.mAirTrafficIndex
                                                            : 0;
}

KDAirTrafficControl::KDAirTrafficControl(KDPlayer* inOwner) : mOwner(inOwner) {}

// Gives back the references of the requests and then of the airports. Entries in mRestored hold
// ids and no references, so they need no release.
KDAirTrafficControl::~KDAirTrafficControl() {
  for (Airport& theAirport : mAirports) {
    ReleaseAll(theAirport.mLandingQueue);
    ReleaseAll(theAirport.mTakeoffQueue);
    theAirport.mUnit->Dereference();
  }
}

void KDAirTrafficControl::ReleaseAll(std::deque<Request>& ioQueue) {
  DropRequests(ioQueue, [](const Request&) { return true; });
}

// ------------------------------------------------------------- airports
KDAirTrafficControl::Airport* KDAirTrafficControl::FindAirport(const KDComplexUnit* inAirport) {
  for (Airport& theAirport : mAirports) {
    // Matched by address. The result points into mAirports, so it must not be kept across an added
    // or erased airport.
    if (theAirport.mUnit == inAirport) return &theAirport;
  }
  return nullptr;
}

const KDAirTrafficControl::Airport* KDAirTrafficControl::FindAirport(const KDComplexUnit* inAirport) const {
  // The cast only shares the search: the other overload changes nothing, and the result becomes
  // const again.
  return const_cast<KDAirTrafficControl*>(this)->FindAirport(inAirport);
}

bool KDAirTrafficControl::HasAirport(const KDComplexUnit* inAirport) const { return FindAirport(inAirport) != nullptr; }

std::vector<KDComplexUnit*> KDAirTrafficControl::GetAirports() const {
  std::vector<KDComplexUnit*> theUnits;
  theUnits.reserve(mAirports.size());
  for (const Airport& theAirport : mAirports) theUnits.push_back(theAirport.mUnit);
  return theUnits;
}

void KDAirTrafficControl::AddAirport(KDComplexUnit* inAirport) {
  // A known airport is left alone, or its capacity would enter mMaxCargoWeight twice.
  if (inAirport == nullptr || HasAirport(inAirport)) return;
  inAirport->Reference();
  mAirports.push_back(Airport{{}, {}, inAirport});
  mMaxCargoWeight += KDGetAirportCapacity(inAirport);
}

void KDAirTrafficControl::RemoveAirport(KDComplexUnit* inAirport) {
  for (size_t i = 0; i < mAirports.size(); ++i) {
    if (mAirports[i].mUnit == inAirport) {
      LoseAirport(i);
      // LoseAirport has erased the entry, so the walk must not go on with the old index.
      return;
    }
  }
}

void KDAirTrafficControl::LoseAirport(size_t inIndex) {
  KDComplexUnit* const theAirportUnit = mAirports[inIndex].mUnit;
  const auto theDead = [](const Request& inRequest) { return !IsAlive(inRequest.mUnit); };
  DropRequests(mAirports[inIndex].mLandingQueue, theDead);
  DropRequests(mAirports[inIndex].mTakeoffQueue, theDead);
  // The capacity goes before the landing aircraft are sent on, so that the control's limit is
  // already tested without this airport. The airport itself stays listed, and so referenced, until
  // they are dealt with.
  mMaxCargoWeight -= KDGetAirportCapacity(theAirportUnit);
  // The landing aircraft are held while they are killed or sent on: either
  // may reach back into the queues.
  std::vector<KDComplexUnit*> theLanding;
  for (const Request& theRequest : mAirports[inIndex].mLandingQueue) {
    theRequest.mUnit->Reference();
    theLanding.push_back(theRequest.mUnit);
  }
  for (KDComplexUnit* theAircraft : theLanding) {
    // The height is z itself, not the height above the airport: with a flying height of 20, an
    // aircraft below 7 is killed. One inside a container is passed over here.
    if (IsAlive(theAircraft) && theAircraft->mContainer == nullptr &&
        theAircraft->GetPosition().z < kTooLowShare * FlyingHeight(theAircraft)) {
      Kill(theAircraft);
    }
  }
  for (KDComplexUnit* theAircraft : theLanding) {
    if (!IsAlive(theAircraft)) continue;
    KDComplexUnit* const theTarget = FindRoomFrom(theAirportUnit, theAircraft);
    // The tests run from left to right, so an aircraft is dispatched only when a target with room
    // exists and the control is within its limit. If one of them fails, the aircraft is killed.
    if (theTarget == nullptr || mMaxCargoWeight < mUsedCargoWeight || !SendToAirport(theTarget, theAircraft)) {
      Kill(theAircraft);
    }
  }
  for (KDComplexUnit* theAircraft : theLanding) theAircraft->Dereference();
  // Killing or dispatching may have changed the list: find the airport again.
  for (size_t i = 0; i < mAirports.size(); ++i) {
    if (mAirports[i].mUnit != theAirportUnit) continue;
    // This also clears the entries of aircraft that were sent on: SendToAirport queued them at
    // their target but left the request here in place.
    ReleaseAll(mAirports[i].mLandingQueue);
    ReleaseAll(mAirports[i].mTakeoffQueue);
    mAirports.erase(mAirports.begin() + static_cast<std::ptrdiff_t>(i));
    theAirportUnit->Dereference();
    return;
  }
}

// -------------------------------------------------------------- room
int32_t KDAirTrafficControl::GetFreeRoom(const Airport& inAirport) const {
  // Room as it will be once the queues are worked off: landing aircraft still outside are taken
  // off, departing ones still inside are added. With 3 free, a weight of 2 coming in and 1 going
  // out, the result is 3 - 2 + 1 = 2. It turns negative when more is expected than fits.
  int32_t theRoom = inAirport.mUnit->mFreePassengerCapacity;
  for (const Request& theRequest : inAirport.mLandingQueue) {
    if (theRequest.mUnit->mContainer != inAirport.mUnit) theRoom -= KDGetAircraftWeight(theRequest.mUnit);
  }
  for (const Request& theRequest : inAirport.mTakeoffQueue) {
    if (theRequest.mUnit->mContainer == inAirport.mUnit) theRoom += KDGetAircraftWeight(theRequest.mUnit);
  }
  return theRoom;
}

std::vector<KDAirTrafficControl::FreeAirports> KDAirTrafficControl::GetCandidates(const KDComplexUnit* inFrom) const {
  std::vector<FreeAirports> theCandidates;
  for (const Airport& theAirport : mAirports) {
    // inFrom may be a lost airport, which must not be offered as its own replacement, or an
    // aircraft, which only lends its position. It must not be null.
    if (theAirport.mUnit == inFrom || !IsAlive(theAirport.mUnit)) continue;
    const int32_t theRoom = GetFreeRoom(theAirport);
    if (theRoom <= 0) continue;
    const float dx = static_cast<float>(theAirport.mUnit->mTileX - inFrom->mTileX);
    const float dy = static_cast<float>(theAirport.mUnit->mTileY - inFrom->mTileY);
    // The squared distance in tiles is enough for sorting: 3 tiles by 4 gives 25, with no root
    // taken.
    theCandidates.push_back(FreeAirports{theAirport.mUnit, dx * dx + dy * dy, theRoom});
  }
  // Equal distances keep the airports' order, however many there are.
  std::stable_sort(theCandidates.begin(), theCandidates.end(),
                   [](const FreeAirports& a, const FreeAirports& b) { return a.mDistance < b.mDistance; });
  return theCandidates;
}

KDComplexUnit* KDAirTrafficControl::FindRoomFrom(const KDComplexUnit* inFrom, const KDComplexUnit* inAircraft) const {
  const int32_t theWeight = KDGetAircraftWeight(inAircraft);
  for (const FreeAirports& theCandidate : GetCandidates(inFrom)) {
    // Candidates come nearest first, so the first with enough room wins. If the nearest has room 1
    // and the next 4, an aircraft of weight 2 gets the second.
    if (theCandidate.mFreeRoom >= theWeight) return theCandidate.mAirport;
  }
  return nullptr;
}

KDComplexUnit* KDAirTrafficControl::FindAirportFor(const KDComplexUnit* inAircraft) const {
  // The same limit that RequestClearance applies to landings, so no airport is named that would
  // then be refused for the control as a whole.
  if (inAircraft == nullptr || mMaxCargoWeight < mUsedCargoWeight) return nullptr;
  return FindRoomFrom(inAircraft, inAircraft);
}

bool KDAirTrafficControl::SendToAirport(KDComplexUnit* inAirport, KDComplexUnit* inAircraft) {
  // The aircraft's airfield and action stay untouched unless the request was queued, so after
  // false the caller can still decide what becomes of it.
  if (RequestClearance(inAirport, inAircraft, kLanding) != kGranted) return false;
  inAircraft->mLandingAirfield = inAirport;
  inAircraft->SetAction(kRequestLandingAction);
  if (inAircraft->mUnitClass != nullptr) inAircraft->mUnitClass->DispatchAction(inAircraft);
  return true;
}

// ----------------------------------------------------------- requests
int32_t KDAirTrafficControl::RequestClearance(KDComplexUnit* inAirport, KDComplexUnit* inAircraft, int32_t inKind) {
  if (inAircraft == nullptr) return kNoRoomInControl;
  if (inKind == kLanding && mMaxCargoWeight < mUsedCargoWeight) return kNoRoomInControl;
  Airport* theAirport = FindAirport(inAirport);
  if (theAirport == nullptr) return kNoRoomInControl;
  // Goes before the room is measured, or the aircraft's own earlier request would count against
  // it: with 2 free and a weight of 2, asking again would find room 0 and be refused. It also
  // limits an aircraft to one request per airport. The earlier request is gone even when the new
  // one is refused below.
  CancelRequestsOfUnit(inAirport, inAircraft);
  if (inKind == kLanding && GetFreeRoom(*theAirport) < KDGetAircraftWeight(inAircraft)) return kNoRoomAtAirport;
  inAircraft->Reference();
  (inKind == kLanding ? theAirport->mLandingQueue : theAirport->mTakeoffQueue).push_back(Request{inAircraft, inKind});
  // Being queued is not yet clearance: the flag stays 0 until UpdateLandings or UpdateTakeoffs
  // sets it. This also takes back a clearance that another airport gave.
  inAircraft->mClearanceGranted = 0;
  return kGranted;
}

void KDAirTrafficControl::CancelRequestsOfUnit(KDComplexUnit* inAirport, const KDComplexUnit* inAircraft) {
  Airport* theAirport = FindAirport(inAirport);
  if (theAirport == nullptr) return;
  const auto theOfUnit = [inAircraft](const Request& inRequest) { return inRequest.mUnit == inAircraft; };
  DropRequests(theAirport->mLandingQueue, theOfUnit);
  DropRequests(theAirport->mTakeoffQueue, theOfUnit);
}

bool KDAirTrafficControl::CancelTakeoff(KDComplexUnit* inAircraft) {
  for (Airport& theAirport : mAirports) {
    for (auto i = theAirport.mTakeoffQueue.begin(); i != theAirport.mTakeoffQueue.end(); ++i) {
      if (i->mUnit != inAircraft) continue;
      // The unit is changed while the queue's reference still holds, since the Dereference below
      // may be the last. Erasing invalidates the iterator, so the search ends with this request.
      inAircraft->mClearanceGranted = 0;
      theAirport.mTakeoffQueue.erase(i);
      inAircraft->Dereference();
      return true;
    }
  }
  return false;
}

bool KDAirTrafficControl::ReleaseTakeoffs(KDComplexUnit* inAirport, int32_t inSelection) {
  Airport* theAirport = FindAirport(inAirport);
  if (theAirport == nullptr) return false;
  bool theRemoved = false;
  DropRequests(theAirport->mTakeoffQueue, [&](const Request& inRequest) {
    KDComplexUnit* theUnit = inRequest.mUnit;
    // An aircraft whose action is no longer kIdleAction keeps its request, even when it is
    // selected.
    if (!IsSelected(theUnit, inSelection) || theUnit->mActionID != kIdleAction) return false;
    theUnit->mClearanceGranted = 0;
    // Otherwise the airport would go on naming an aircraft that is no longer in its queue.
    if (inAirport->mClearedAircraftId == static_cast<int32_t>(theUnit->mUnitID)) inAirport->mClearedAircraftId = -1;
    theRemoved = true;
    return true;
  });
  return theRemoved;
}

int32_t KDAirTrafficControl::GetQueuePosition(const KDComplexUnit* inAircraft, bool inLanding) const {
  if (inAircraft == nullptr) return -1;
  // Either queue is looked up at mLandingAirfield, so an aircraft queued at another airport gives
  // -1. Position 0 is the front.
  const Airport* theAirport = FindAirport(inAircraft->mLandingAirfield);
  if (theAirport == nullptr) return -1;
  const std::deque<Request>& theQueue = inLanding ? theAirport->mLandingQueue : theAirport->mTakeoffQueue;
  for (size_t i = 0; i < theQueue.size(); ++i) {
    if (theQueue[i].mUnit == inAircraft) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t KDAirTrafficControl::GetTakeoffCount(const KDComplexUnit* inAirport) const {
  const Airport* theAirport = FindAirport(inAirport);
  return theAirport != nullptr ? static_cast<int32_t>(theAirport->mTakeoffQueue.size()) : 0;
}

bool KDAirTrafficControl::HasRequestOf(const KDComplexUnit* inAircraft) const {
  for (const Airport& theAirport : mAirports) {
    for (const auto* theQueue : {&theAirport.mLandingQueue, &theAirport.mTakeoffQueue}) {
      for (const Request& theRequest : *theQueue) {
        if (theRequest.mUnit == inAircraft) return true;
      }
    }
  }
  return false;
}

// -------------------------------------------------------------- update
void KDAirTrafficControl::Update() {
  for (size_t i = 0; i < mAirports.size();) {
    if (!IsAlive(mAirports[i].mUnit)) {
      // LoseAirport erases entry i and the next airport moves into its place, so i is not
      // advanced.
      LoseAirport(i);
      continue;
    }
    UpdateLandings(mAirports[i]);
    UpdateTakeoffs(mAirports[i]);
    ++i;
  }
}

void KDAirTrafficControl::UpdateLandings(Airport& ioAirport) {
  KDComplexUnit* const theAirportUnit = ioAirport.mUnit;
  for (size_t j = 0; j < ioAirport.mLandingQueue.size();) {
    KDComplexUnit* const theAircraft = ioAirport.mLandingQueue[j].mUnit;
    if (!IsAlive(theAircraft)) {
      ioAirport.mLandingQueue.erase(ioAirport.mLandingQueue.begin() + static_cast<std::ptrdiff_t>(j));
      theAircraft->Dereference();
      // A removal ends this airport's walk: the aircraft behind it are looked at in the next
      // Update.
      return;
    }
    // Unlike at takeoff, each landing aircraft the walk reaches is cleared, not just the front
    // one.
    theAircraft->mClearanceGranted = 1;
    const bool theLanded = KDGetAirplaneKind(theAircraft) == 2
                               ? theAircraft->mActionID != kBrakeAction
                               : theAircraft->mActionID == kIdleAction;
    if (theLanded) {
      ioAirport.mLandingQueue.erase(ioAirport.mLandingQueue.begin() + static_cast<std::ptrdiff_t>(j));
      theAircraft->Dereference();
      return;
    }
    const int32_t theWeight = KDGetAircraftWeight(theAircraft);
    // While the aircraft is outside, its own weight is already taken off the free room. With a
    // weight of 2, a free room of -2 lets it stay and -3 makes it look for another airport.
    if (GetFreeRoom(ioAirport) < -theWeight) {
      // The airport is over-committed: the aircraft lands elsewhere. Its
      // request here goes, or the airport would stay over-committed and
      // send it on again every tick.
      KDComplexUnit* const theTarget = FindRoomFrom(theAirportUnit, theAircraft);
      if (theTarget != nullptr && SendToAirport(theTarget, theAircraft)) {
        CancelRequestsOfUnit(theAirportUnit, theAircraft);
        // The request at j is gone and the next has moved into its place, so j stays. The
        // clearance set above is gone too, as RequestClearance resets it for the new airport.
        continue;
      }
    }
    ++j;
  }
}

void KDAirTrafficControl::UpdateTakeoffs(Airport& ioAirport) {
  const KDComplexUnit* const theAirportUnit = ioAirport.mUnit;
  // Goes on after a removal, so the next aircraft can be cleared in the same tick. It stops at the
  // first living aircraft that has not left yet.
  while (!ioAirport.mTakeoffQueue.empty()) {
    KDComplexUnit* const theAircraft = ioAirport.mTakeoffQueue.front().mUnit;
    bool theLeft = false;
    if (IsAlive(theAircraft) && theAircraft->mContainer == nullptr) {
      if (KDGetAirplaneKind(theAircraft) == 2) {
        // A squared distance of 6 is about 2.45 units, measured in three dimensions, so this kind
        // may leave in any direction without climbing.
        theLeft = theAircraft->GetDistanceSquared3D(theAirportUnit->GetPosition()) > kLeftDistanceSquared;
      } else {
        // With the airport at z 3 and a flying height of 20, the aircraft counts as gone from
        // about z 4 on, which is 3 + 0.05 * 20.
        theLeft = theAircraft->GetPosition().z >= theAirportUnit->GetPosition().z + kLeftClimbShare * FlyingHeight(theAircraft);
      }
    }
    if (IsAlive(theAircraft) && !theLeft) {
      theAircraft->mClearanceGranted = 1;  // only the front aircraft may go
      return;
    }
    if (theLeft) theAircraft->mClearanceGranted = 0;
    ioAirport.mTakeoffQueue.pop_front();
    theAircraft->Dereference();
  }
}

// -------------------------------------------------------- replacements
void KDAirTrafficControl::ApplyUnitReplacements(const std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>>& inPairs) {
  for (const auto& [theOld, theNew] : inPairs) {
    const bool theOldIsAirplane = theOld != nullptr && theOld->mUnitClass != nullptr && theOld->mUnitClass->mKind == kkdKindAirplane;
    const bool theNewIsAirplane = theNew != nullptr && theNew->mUnitClass != nullptr && theNew->mUnitClass->mKind == kkdKindAirplane;
    if (!theOldIsAirplane) continue;
    // The total follows the replacement whether or not the aircraft is queued. Weight 1 becoming
    // weight 3 adds 2; an airplane of weight 1 that becomes something else takes 1 off.
    mUsedCargoWeight -= KDGetAircraftWeight(theOld);
    if (theNewIsAirplane) mUsedCargoWeight += KDGetAircraftWeight(theNew);
    for (Airport& theAirport : mAirports) {
      for (auto* theQueue : {&theAirport.mLandingQueue, &theAirport.mTakeoffQueue}) {
        if (!theNewIsAirplane) {
          // The capture copies the structured binding into a variable of its own, as capturing it
          // by name is not allowed in every language version. DropRequests gives back the old
          // unit's reference.
          DropRequests(*theQueue, [theOld = theOld](const Request& inRequest) { return inRequest.mUnit == theOld; });
          continue;
        }
        for (Request& theRequest : *theQueue) {
          if (theRequest.mUnit != theOld) continue;
          // Taken before the old reference goes, so a pair that names the same unit twice cannot
          // lose it in between. The request keeps its kind and its place in the queue.
          theNew->Reference();
          theRequest.mUnit = theNew;
          theOld->Dereference();
        }
      }
    }
  }
}

// ------------------------------------------------------- sync and dump
int32_t KDAirTrafficControl::GetChecksum() const {
  // Summed unsigned, so an overflow wraps instead of being undefined; the signed result may be
  // negative. A sum does not depend on the order of the requests, which the dump does show.
  uint32_t theSum = static_cast<uint32_t>(mUsedCargoWeight) + static_cast<uint32_t>(mMaxCargoWeight);
  for (const Airport& theAirport : mAirports) {
    theSum += theAirport.mUnit->mUnitID;
    for (const auto* theQueue : {&theAirport.mLandingQueue, &theAirport.mTakeoffQueue}) {
      for (const Request& theRequest : *theQueue) theSum += theRequest.mUnit->mUnitID + static_cast<uint32_t>(theRequest.mKind);
    }
  }
  return static_cast<int32_t>(theSum);
}

void KDAirTrafficControl::DumpOOSInformation(std::string& ioText) const {
  char theLine[160];
  std::snprintf(theLine, sizeof theLine, "KDAirTrafficControl::DumpOOSInformation - The max cargo weight is %d\n",
                mMaxCargoWeight);
  ioText += theLine;
  std::snprintf(theLine, sizeof theLine, "KDAirTrafficControl::DumpOOSInformation - The used cargo weight is %d\n",
                mUsedCargoWeight);
  ioText += theLine;
  for (size_t i = 0; i < mAirports.size(); ++i) {
    const Airport& theAirport = mAirports[i];
    std::snprintf(theLine, sizeof theLine, "KDAirTrafficControl::DumpOOSInformation - The Airport %d ID is #%08x\n",
                  static_cast<int>(i), theAirport.mUnit->mUnitID);
    ioText += theLine;
    const auto theRequests = [&](const std::deque<Request>& inQueue, const char* inName) {
      // The number printed is the position in its own queue and starts at 0 again for takeoffs.
      // snprintf limits each line to the buffer.
      for (size_t j = 0; j < inQueue.size(); ++j) {
        std::snprintf(theLine, sizeof theLine,
                      "KDAirTrafficControl::DumpOOSInformation - The %s Request %d has a unit ID of #%08x with a "
                      "request of %d\n",
                      inName, static_cast<int>(j), inQueue[j].mUnit->mUnitID, inQueue[j].mKind);
        ioText += theLine;
      }
    };
    theRequests(theAirport.mLandingQueue, "Landing");
    theRequests(theAirport.mTakeoffQueue, "Takeoff");
  }
}

// --------------------------------------------------------- saved record
ESResult KDAirTrafficControl::Persist(FSBasicFile& outFile) const {
  KDRecordWriter w(outFile);
  // Record order: the airport count; for each airport its id, its request count and an id and kind
  // per request; last the two weights. Restore reads the same order, so the two must change
  // together.
  w(static_cast<int32_t>(mAirports.size()));
  for (const Airport& theAirport : mAirports) {
    w(static_cast<int32_t>(theAirport.mUnit->mUnitID));
    // One count covers both queues: two landings and one takeoff are written as 3. The kind in
    // each request tells RepairPointers which queue it belongs to.
    w(static_cast<int32_t>(theAirport.mLandingQueue.size() + theAirport.mTakeoffQueue.size()));
    for (const auto* theQueue : {&theAirport.mLandingQueue, &theAirport.mTakeoffQueue}) {
      for (const Request& theRequest : *theQueue) w(static_cast<int32_t>(theRequest.mUnit->mUnitID))(theRequest.mKind);
    }
  }
  w(mMaxCargoWeight)(mUsedCargoWeight);
  return w.Result();
}

ESResult KDAirTrafficControl::Restore(FSBasicFile& inFile) {
  KDRecordReader r(inFile);
  // The whole record is read into locals first, so a read that fails leaves the control as it was.
  std::vector<RestoredAirport> theAirports;
  uint32_t theCount = 0;
  r.Count(theCount, kAirportBytes);
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
    RestoredAirport& theAirport = theAirports.emplace_back();
    uint32_t theRequests = 0;
    r(theAirport.mID).Count(theRequests, kRequestBytes);
    for (uint32_t j = 0; r.Ok() && j < theRequests; ++j) {
      std::pair<uint32_t, int32_t> theRequest;
      r(theRequest.first)(theRequest.second);
      if (r.Ok()) theAirport.mRequests.push_back(theRequest);
    }
  }
  int32_t theMax = 0;
  int32_t theUsed = 0;
  r(theMax)(theUsed);
  if (!r.Ok()) return r.Result();
  for (Airport& theAirport : mAirports) {
    ReleaseAll(theAirport.mLandingQueue);
    ReleaseAll(theAirport.mTakeoffQueue);
    theAirport.mUnit->Dereference();
  }
  mAirports.clear();
  // These are ids only. Until RepairPointers runs, the airport list is empty and every clearance
  // request is turned down, so it has to follow once the units can be found in gWorld.
  mRestored = std::move(theAirports);
  mMaxCargoWeight = theMax;
  mUsedCargoWeight = theUsed;
  return keseOK;
}

void KDAirTrafficControl::RepairPointers() {
  const auto theFind = [](uint32_t inID) -> KDComplexUnit* {
    RTSUnit* theUnit = gWorld.FindUnit(inID);
    // Null also results when the unit has no complex unit. An airport without a result is left out
    // with all its requests, an aircraft without one loses just its own.
    return theUnit != nullptr ? static_cast<KDUnit*>(theUnit)->mComplexUnit : nullptr;
  };
  for (const RestoredAirport& theRestored : mRestored) {
    KDComplexUnit* theUnit = theFind(theRestored.mID);
    if (theUnit == nullptr) continue;
    theUnit->Reference();
    // Added directly and not through AddAirport, which would add the capacity to the restored
    // mMaxCargoWeight a second time.
    Airport& theAirport = mAirports.emplace_back();
    theAirport.mUnit = theUnit;
    // Requests were written front to back, so appending them rebuilds each queue in its old order.
    // A kind other than kLanding goes to the takeoff queue.
    for (const auto& [theID, theKind] : theRestored.mRequests) {
      KDComplexUnit* theAircraft = theFind(theID);
      if (theAircraft == nullptr) continue;
      theAircraft->Reference();
      (theKind == kLanding ? theAirport.mLandingQueue : theAirport.mTakeoffQueue).push_back(Request{theAircraft, theKind});
    }
  }
  // With the ids gone, a second call adds no airport twice.
  mRestored.clear();
}
