// The container side of carrying units: taking a unit in (off the map),
// letting it out at a free place, handing it to another container,
// replacing it, and the room bookkeeping with its size rules. Simulation
// thread, world lock held; times in game ms.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

// Takes units into a container and lets them out again, keeping the passenger list, the free
// capacity and each passenger's mContainer link in step. Loading takes a reference, books the
// unit's size and moves it off the map; unloading looks for a free place, sets the unit there,
// gives the size back and drops the reference. A transfer is an unload to an off-map point
// followed by a load into the other container. Since the list holds a reference, a unit taken out
// may be gone unless someone else holds one too. The last part picks the nearby citizens that
// would fit inside.
constexpr int32_t kCitizenKind = 6;
constexpr int32_t kNavalCitizenKind = 22;
constexpr int32_t kFortressKind = 29;
constexpr int32_t kFortressDefine = 28;
constexpr uint32_t kStateOnContainer = 14;
constexpr int32_t kActingClassID = 606;
constexpr int32_t kEffectLoaded = 146;
constexpr int32_t kEffectMoving = 6;
constexpr int32_t kEffectPromoted = 90;
constexpr int32_t kSoundUnloaded = 388;
constexpr float kOffMap = -10000.0f;

bool IsCitizen(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr &&
         (inUnit.mUnitClass->mKind == kCitizenKind || inUnit.mUnitClass->mKind == kNavalCitizenKind);
}

bool HasFlag(const KDComplexUnit& inUnit, uint32_t inFlag) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->TestFlag(inFlag);
}

// The cast rests on mIsTransport, so callers test the result for null instead of casting the class
// themselves.
KDUCTransport* TransportClassOf(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mIsTransport != 0
             ? static_cast<KDUCTransport*>(inUnit.mUnitClass)
             : nullptr;
}

void StartClassEffect(KDComplexUnit& ioUnit, int32_t inEvent) {
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->StartUnitEffects(inEvent, 0, &ioUnit, nullptr, true);
}

void StopClassEffect(KDComplexUnit& ioUnit, int32_t inEvent) {
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->StopUnitEffects(inEvent, &ioUnit);
}

/// The local player's status display shows the container or the unit.
void RefreshStatusIfShown(const KDComplexUnit& inContainer, const KDComplexUnit& inUnit) {
  const KDPlayer* theOwner = inContainer.GetOwner();
  if (theOwner == nullptr || !theOwner->IsLocalPlayer() || theOwner->mSelection == nullptr) return;
  // Nothing is posted unless the container or the unit is in the local owner's selection.
  if (!theOwner->mSelection->Contains(&inContainer) && !theOwner->mSelection->Contains(&inUnit)) return;
  if (gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatus();
}

// Sets the height to 0, whereas TakeOffMap keeps the unit's own height.
void PutOffMap(KDComplexUnit& ioUnit) { ioUnit.SetPosition(GE3DPoint{kOffMap, kOffMap, 0.0f}, true); }

/// Water-domain classes other than the amphibious family come out on the
/// water round the container.
bool LeavesOntoWater(const KDUnitClass& inClass) {
  constexpr int32_t kAmphibiousFamily = 33;
  return inClass.IsWaterClass() && inClass.mFamily != kAmphibiousFamily;
}

/// A free place for a unit of the passenger's class in the rings around the
/// container's footprint, nearest ring first, up to inRadius rings; places
/// given to other passengers of the same unload are skipped.
bool FindPlaceAroundContainer(KDComplexUnit& inContainer, KDComplexUnit& inUnit, int32_t inTileX, int32_t inTileY,
                              int32_t inRadius, const std::vector<U2DPoint>* inOccupied, UMMatrix& outTransformation,
                              KDOrientation& outOrientation) {
  if (gWorld.mMap == nullptr || inUnit.mUnitClass == nullptr) return false;
  if (LeavesOntoWater(*inUnit.mUnitClass)) {
    // The container's scan angle moves on with each one, so passengers
    // leaving in one step come out apart although none stands yet.
    if (!KDFindUnloadPosition(inContainer.GetPosition(), *inUnit.mUnitClass, inContainer, false, outTransformation)) {
      return false;
    }
    // Only the yaw of the found place is kept. The matrix is rebuilt from it and the ground point,
    // so the two outputs describe the same stance.
    outOrientation = KDOrientation{KDComplexUnit::GetOrientationOf(outTransformation).mYaw, 0.0f, 0.0f};
    const GE3DPoint theGround = gWorld.GetGroundPoint(GE3DPoint{outTransformation(3, 0), outTransformation(3, 1), 0.0f});
    outTransformation = KDPhysicsModel::MakeTransformation(outOrientation, theGround);
    return true;
  }
  // Nearest the container first, clear of the places already given.
  KDPlacementSearch theSearch;
  theSearch.mPoint = inContainer.GetPosition();
  theSearch.mUnit = &inUnit;
  theSearch.mFootprint = inContainer.GetFootprintSize();
  // At least one ring is searched, so a range of 0.6, which rounds down to 0, still gives the unit
  // a chance to get out.
  theSearch.mLastRing = std::max(inRadius, 1);
  theSearch.mPointOrdered = true;
  theSearch.mOther = &inContainer;
  theSearch.mTaken = inOccupied;
  KDOrientation theAngles;
  if (!KDFindPlacementNearPoint(theSearch, inTileX, inTileY, outTransformation, &theAngles)) return false;
  outOrientation = KDOrientation{theAngles.mYaw, 0.0f, 0.0f};
  return true;
}

/// The unload radius in rings: the transport's unload range, or the
/// container's attack range, rounded down.
int32_t UnloadRadius(const KDComplexUnit& inContainer) {
  const float theRange = TransportClassOf(inContainer) != nullptr ? inContainer.mUnitClass->mRecordFloat948
                                                                  : inContainer.GetAttackRange();
  return static_cast<int32_t>(std::floor(theRange));
}

}  // namespace

// The size depends on the container and on both owners, not on the unit alone. Loading and
// unloading both ask here, so that what is booked on entry is what comes back on leaving.
int32_t KDComplexUnit::GetPassengerSize(const KDComplexUnit& inUnit) const {
  if (inUnit.mUnitClass == nullptr) return 0;
  int32_t theSize = inUnit.mUnitClass->mPassengerSize;
  const KDPlayer* theOwner = GetOwner();
  if (mUnitClass != nullptr && mUnitClass->mKind == kFortressKind && theOwner != nullptr &&
      mUnitClass->mClassID != theOwner->GetCivSpecificUnitClassID(kFortressDefine)) {
    // A fortress counts population; with civilization flag 52 of the
    // passenger's owner a non-citizen takes half.
    theSize = KDGetPlayerClassValues(inUnit.mUnitClass).mPopulation;
    // A passenger without an owner is judged by the container's owner, which the test above has
    // shown to exist.
    const KDPlayer* thePassengerOwner = inUnit.GetOwner() != nullptr ? inUnit.GetOwner() : theOwner;
    // Whole-number division: a population of 3 takes 1 place, and a population of 1 takes none.
    if (!IsCitizen(inUnit) && thePassengerOwner->TestCivFlag(KDPlayer::kCivFlagDoubleRoom)) theSize /= 2;
  }
  return theSize;
}

bool KDComplexUnit::HasCargoUnit(const KDComplexUnit* inUnit) const {
  return std::find(mPassengers.begin(), mPassengers.end(), inUnit) != mPassengers.end();
}

// The pointer comes without a reference of its own, so it lasts only as long as the list or
// another holder keeps the unit.
KDComplexUnit* KDComplexUnit::GetPassengerById(uint32_t inUnitID) const {
  for (KDComplexUnit* thePassenger : mPassengers) {
    if (thePassenger->mUnitID == inUnitID) return thePassenger;
  }
  return nullptr;
}

// Returns 0 on success and kLoadRefused otherwise. inForce overrides the room test only; a null or
// dead unit is refused all the same.
int32_t KDComplexUnit::LoadPassenger(KDComplexUnit* inUnit, bool inForce, bool inQueueRemoval) {
  if (inUnit == nullptr || inUnit->mHitPoints <= 0) return kLoadRefused;
  const int32_t theSize = GetPassengerSize(*inUnit);
  const KDPlayer* theOwner = GetOwner();
  // A shared garrison is measured by the owner's room, so without an owner there is none.
  const bool theRoom = HasFlag(*this, kFlagSharedGarrison) ? theOwner != nullptr && theOwner->mGarrisonRoom >= theSize
                                                           : mFreePassengerCapacity >= theSize;
  if (!theRoom && !inForce) return kLoadRefused;
  // A forced load may take this below zero: 1 free place and a size of 3 leave -2, and unloading
  // brings it back to 1.
  mFreePassengerCapacity -= theSize;
  // The render-copy refresh comes with the graphics.
  inUnit->Reference();
  // The list entry and the mContainer link must both be set before GetPositionOnContainer is
  // called below, since it follows the link and takes the seat from the index in this list.
  mPassengers.push_back(inUnit);
  if (inUnit->mContainer != this) ReplaceReference(inUnit->mContainer, this);
  StartClassEffect(*inUnit, kEffectLoaded);
  TakeOffMap(inUnit, inQueueRemoval);
  // The owner's off-map record of the unit comes with the player services.
  if (mUnitClass != nullptr) mUnitClass->OnPassengerEnter(this, inUnit);
  RefreshStatusIfShown(*this, *inUnit);
  if (HasFlag(*this, kFlagShowsPassengers) && inUnit->mUnitClass != nullptr &&
      inUnit->mUnitClass->mContainerValues.mShownOnContainers != 0) {
    // The rider has no sight of its own: marked before it is placed, it
    // gives none where it boards, which nothing would take back (it leaves
    // still marked, and a loaded rider gives none either).
    inUnit->SetStateBit(kStateOnContainer, true);
    GE3DPoint thePoint;
    inUnit->GetPositionOnContainer(thePoint);
    // TakeOffMap has just sent the rider off the map; this brings it back to its seat on the
    // container.
    inUnit->SetPosition(thePoint, true);
  } else if (mUnitClass != nullptr && mUnitClass->mClassID == kActingClassID) {
    // Taken away for riders that are not shown. UnloadPassengerAt works the value out again for
    // the same class ID.
    inUnit->mCanAct = 0;
  }
  return 0;
}

void KDComplexUnit::GetPositionOnContainer(GE3DPoint& outPoint) const {
  static constexpr float kOffsets[8][2] = {{0.0f, 0.25f},   {0.125f, 0.125f},   {0.25f, 0.0f},  {0.125f, -0.125f},
                                           {0.0f, -0.25f},  {-0.125f, -0.125f}, {-0.25f, 0.0f}, {-0.125f, 0.125f}};
  const KDComplexUnit* theContainer = mContainer;
  // Without a container outPoint is left as the caller set it.
  if (theContainer == nullptr) return;
  const auto theFound = std::find(theContainer->mPassengers.begin(), theContainer->mPassengers.end(), this);
  const size_t theIndex = static_cast<size_t>(theFound - theContainer->mPassengers.begin());
  float theX = static_cast<float>(theContainer->mTileX);
  float theY = static_cast<float>(theContainer->mTileY);
  // Eight seats circle the container's tile: on tile (10, 20) the third rider stands at (10.25,
  // 20). From the ninth on, riders share the tile's own point.
  if (theIndex < 8) {
    theX += kOffsets[theIndex][0];
    theY += kOffsets[theIndex][1];
  }
  const float theZ = gWorld.mMap != nullptr ? gWorld.mMap->GetTerrainMesh().GetMeshZ(theX, theY) : 0.0f;
  // The mesh may give a height that is not finite; 0 takes its place so that it does not reach the
  // transformation.
  outPoint = GE3DPoint{theX, theY, std::isfinite(theZ) ? theZ : 0.0f};
}

void KDComplexUnit::TakeOffMap(KDComplexUnit* inUnit, bool inQueueRemoval) {
  if (inUnit == nullptr) return;
  StopClassEffect(*inUnit, kEffectMoving);
  // Saved before the move below, which would leave only the off-map point to remember.
  inUnit->mLastMapPosition = inUnit->GetPosition();
  inUnit->ClearWaypoints();
  inUnit->mCollisionState = 0;
  // The whole chain of dependent units leaves together. It ends at a null link or where it leads
  // back to inUnit, so a ring is walked once.
  for (KDComplexUnit* theUnit = inUnit; theUnit != nullptr; theUnit = theUnit->mDependentUnit) {
    KDPlayer* theOwner = theUnit->GetOwner();
    if (theOwner != nullptr) theOwner->RemoveUnitFromLists(theUnit);
    for (uint32_t p = 1; p < KDPlayer::kPlayerSlots; ++p) {
      KDPlayer* thePlayer = static_cast<KDPlayer*>(gWorld.mPlayers[p]);
      // A player tracking the unit lets go of it, whoever owns it. Slot 0 is left out of the
      // search.
      if (thePlayer != nullptr && thePlayer->mTrackedUnit == theUnit) thePlayer->SetTrackedUnit(nullptr, false);
    }
    theUnit->mLastMapPosition = theUnit->GetPosition();
    theUnit->SetPosition(GE3DPoint{kOffMap, kOffMap, theUnit->GetPosition().z}, true);
    // TransferPassenger passes false here and to the unload before it, so a handover queues
    // neither an add nor a removal.
    if (inQueueRemoval) gWorld.QueueUnitRemove(theUnit, false);
    if (theUnit->mDependentUnit == inUnit) break;
  }
  // A carried unit gives up its orders; the cast-calamity goals that
  // teleport-like powers keep come with the calamities.
  if (inUnit->mCurrentGoal != nullptr) {
    inUnit->SetAction(kkdaidIdle);
    inUnit->DispatchCurrentAction();
  }
  // SetCurrentSpeed zeroes mVelocity but holds mCurrentSpeed at the class minimum.
  inUnit->SetCurrentSpeed(0.0f);
  StopClassEffect(*inUnit, kEffectPromoted);
  // The camera that follows a unit comes with the camera.
  if (IsCitizen(*inUnit)) inUnit->ClearPendingTargets();
}

// Takes a unit out without giving it a place on the map; the unload methods use it for dead
// passengers. A unit that is not aboard changes nothing.
void KDComplexUnit::RemovePassenger(KDComplexUnit* inUnit) {
  const auto theFound = std::find(mPassengers.rbegin(), mPassengers.rend(), inUnit);
  if (theFound == mPassengers.rend()) return;
  // Called while the unit is still in the list and still linked, so the class sees the container
  // as it was.
  if (mUnitClass != nullptr) mUnitClass->OnPassengerLeave(this, inUnit);
  if (HasFlag(*this, kFlagShowsPassengers)) PutOffMap(*inUnit);
  // The base of a reverse iterator points one past its element, so it is stepped once more to
  // erase the match itself.
  mPassengers.erase(std::next(theFound).base());
  mFreePassengerCapacity += GetPassengerSize(*inUnit);
  RefreshStatusIfShown(*this, *inUnit);
  // The link is cut only if it still points here; a unit already linked to another container keeps
  // that link.
  if (inUnit->mContainer == this) ReplaceReference(inUnit->mContainer, nullptr);
  // Comes last, because this may be the reference that keeps the unit alive.
  inUnit->Dereference();
}

KDComplexUnit* KDComplexUnit::UnloadPassengerAt(size_t inIndex, const UMMatrix& inTransformation,
                                                const KDOrientation& inOrientation, std::vector<U2DPoint>* ioOccupied,
                                                bool inReRegister, bool inResumeWork) {
  (void)ioOccupied;
  (void)inResumeWork;  // the gather-point orders of a work garrison come with the work goals
  // An index past the end changes nothing and gives null.
  if (inIndex >= mPassengers.size()) return nullptr;
  KDComplexUnit* const u = mPassengers[inIndex];
  const bool theAlive = u->mHitPoints > 0;
  // A dead passenger skips the placing and the orders but still leaves the list and gives its room
  // back.
  if (theAlive) {
    if (HasFlag(*this, kFlagShowsPassengers)) {
      // The rider leaves its seat while still marked, as it was when it took the seat. The mark is
      // cleared before the new place is set, so the unit arrives there as an ordinary one.
      PutOffMap(*u);
      u->SetStateBit(kStateOnContainer, false);
    }
    if (mUnitClass != nullptr) mUnitClass->OnPassengerLeave(this, u);
    u->SetTransformation(inTransformation, true);
    u->SetOrientation(inOrientation, true);
    u->mAppearanceOrientation = inOrientation;
    // A unit with a damage redirect is not queued again, nor is one being handed to another
    // container.
    if (u->mDamageRedirect == nullptr && inReRegister) {
      // The tile is read after the placing, so a unit set down off the map is queued for removal
      // and not for adding.
      if (u->mTileX == kRTSOffMap) {
        gWorld.QueueUnitRemove(u, false);
      } else {
        gWorld.QueueUnitAdd(u, false);
      }
    }
  }
  const bool theCitizen = IsCitizen(*u);
  // A citizen's link is cut before the idle action is dispatched and any other unit's after it, so
  // code run by that action finds mContainer null for a citizen and still set for the rest.
  if (theCitizen && u->mContainer == this) ReplaceReference(u->mContainer, nullptr);
  // A citizen leaving the define-28 work garrison goes back to its work
  // once the return-to-work goal exists; every living unit is idle now.
  if (theAlive) {
    u->SetAction(kkdaidIdle);
    u->DispatchCurrentAction();
  }
  if (!theCitizen && u->mContainer == this) ReplaceReference(u->mContainer, nullptr);
  // Relies on inIndex still naming this unit, so the calls above must leave the order of the list
  // alone.
  mPassengers.erase(mPassengers.begin() + static_cast<std::ptrdiff_t>(inIndex));
  // The list's reference is still held although the entry is gone, so the unit can be used until
  // the Dereference below.
  mFreePassengerCapacity += GetPassengerSize(*u);
  RefreshStatusIfShown(*this, *u);
  if (u->mPromoted != 0 && !u->HasRunningEffect(kEffectPromoted)) StartClassEffect(*u, kEffectPromoted);
  // Stopped and started again so that the effect begins anew at the place where the unit now
  // stands.
  StopClassEffect(*u, kEffectMoving);
  StartClassEffect(*u, kEffectMoving);
  if (mUnitClass != nullptr && mUnitClass->mClassID == kActingClassID) {
    // Worked out afresh instead of simply set to 1: a unit that is disabled or under force control
    // stays unable to act.
    u->mCanAct = (u->mIsDisabled == 0 && !u->TestStateBit(kStateBitForceControl)) ? 1 : 0;
  }
  // Read before the reference is dropped, since the unit may not exist afterwards. A count of 1 is
  // the list's own, so null is returned; from 2 up the pointer stays good.
  const bool theHeldElsewhere = u->GetReferenceCount() >= 2;
  u->Dereference();
  return theHeldElsewhere ? u : nullptr;
}

// Finds a place but does not add it to ioOccupied. UnloadPassenger does that once the unit is
// really out.
bool KDComplexUnit::FindUnloadPlacement(KDComplexUnit* inUnit, UMMatrix& outTransformation,
                                        KDOrientation& outOrientation, std::vector<U2DPoint>* ioOccupied) {
  if (inUnit == nullptr) return false;
  if (KDUCTransport* theTransport = TransportClassOf(*this)) {
    if (!theTransport->CanUnloadPassenger(this, inUnit)) return false;
  }
  return FindPlaceAroundContainer(*this, *inUnit, mTileX, mTileY, UnloadRadius(*this), ioOccupied, outTransformation,
                                  outOrientation);
}

bool KDComplexUnit::UnloadPassenger(KDComplexUnit* inUnit, std::vector<U2DPoint>* ioOccupied) {
  const auto theFound = std::find(mPassengers.begin(), mPassengers.end(), inUnit);
  if (theFound == mPassengers.end()) return false;
  // Counts as success, since a dead passenger needs no place and nothing is left to try again.
  if (inUnit->mHitPoints <= 0) {
    RemovePassenger(inUnit);
    return true;
  }
  UMMatrix theTransformation;
  KDOrientation theOrientation;
  // The passenger stays aboard untouched, so the caller can try again later.
  if (!FindUnloadPlacement(inUnit, theTransformation, theOrientation, ioOccupied)) return false;
  const U2DPoint thePlace{static_cast<int32_t>(std::floor(theTransformation(3, 0) + 0.5f)),
                          static_cast<int32_t>(std::floor(theTransformation(3, 1) + 0.5f))};
  UnloadPassengerAt(static_cast<size_t>(theFound - mPassengers.begin()), theTransformation, theOrientation, ioOccupied,
                    true, true);
  if (ioOccupied != nullptr) ioOccupied->push_back(thePlace);
  return true;
}

// Uses the given place as it is, without a search or a transport rule. Null means that no
// passenger has the ID, or that nobody else held the unit once it was out.
KDComplexUnit* KDComplexUnit::UnloadPassengerById(uint32_t inUnitID, const UMMatrix& inTransformation,
                                                  const KDOrientation& inOrientation) {
  for (size_t i = 0; i < mPassengers.size(); ++i) {
    if (mPassengers[i]->mUnitID == inUnitID) {
      return UnloadPassengerAt(i, inTransformation, inOrientation, nullptr, true, true);
    }
  }
  return nullptr;
}

void KDComplexUnit::UnloadAllPassengers(int32_t inTileX, int32_t inTileY, bool inUseTransportRules) {
  KDUCTransport* const theTransport = TransportClassOf(*this);
  std::vector<U2DPoint> theOccupied;
  bool theLeftBehind = false;
  // Runs from the back, so erasing entry i leaves the lower indexes unchanged.
  for (size_t i = mPassengers.size(); i-- > 0;) {
    // Unloading calls into the classes, so the index is tested again in case the list has become
    // shorter than expected.
    if (i >= mPassengers.size()) continue;
    KDComplexUnit* const thePassenger = mPassengers[i];
    if (inUseTransportRules && theTransport != nullptr && !theTransport->CanUnloadPassenger(this, thePassenger)) {
      theLeftBehind = true;
      continue;
    }
    if (thePassenger->mHitPoints <= 0) {
      RemovePassenger(thePassenger);
      continue;
    }
    UMMatrix theTransformation;
    KDOrientation theOrientation;
    if (!FindPlaceAroundContainer(*this, *thePassenger, inTileX, inTileY, UnloadRadius(*this), &theOccupied,
                                  theTransformation, theOrientation)) {
      // One passenger without a place does not stop the others; the owner is told once at the end.
      theLeftBehind = true;
      continue;
    }
    // Noted before the unload so that the searches for the remaining passengers pass over this
    // place.
    theOccupied.push_back(U2DPoint{static_cast<int32_t>(std::floor(theTransformation(3, 0) + 0.5f)),
                                   static_cast<int32_t>(std::floor(theTransformation(3, 1) + 0.5f))});
    UnloadPassengerAt(i, theTransformation, theOrientation, &theOccupied, true, true);
  }
  KDPlayer* theOwner = GetOwner();
  if (theLeftBehind && theOwner != nullptr) {
    const UWideString theText = theTransport != nullptr ? mUnitClass->GetUnloadMessage() : UWideString();
    theOwner->mEvents.AddPointEvent(KDEventTile{mTileX, mTileY}, KDEventTile{mTileX, mTileY}, 2, theOwner, theText,
                                    false, 0);
  }
}

bool KDComplexUnit::TransferPassenger(KDComplexUnit* inTarget, KDComplexUnit* inUnit) {
  if (inTarget == nullptr || inUnit == nullptr || inUnit->mUnitClass == nullptr || !HasCargoUnit(inUnit)) return false;
  // Tested before the unit is taken out, so a refusal for lack of room leaves it in its present
  // container.
  if (inTarget->mFreePassengerCapacity < inUnit->mUnitClass->mPassengerSize) return false;
  UMMatrix theOffMap;
  theOffMap(3, 0) = kOffMap;
  theOffMap(3, 1) = kOffMap;
  inUnit->Reference();  // kept alive between the two containers
  const auto theIndex = static_cast<size_t>(std::find(mPassengers.begin(), mPassengers.end(), inUnit) - mPassengers.begin());
  // The two false arguments keep the unit out of the add queue and skip the return to work, as it
  // goes straight into the next container.
  UnloadPassengerAt(theIndex, theOffMap, inUnit->mOrientation, nullptr, false, false);
  const bool theLoaded = inTarget->LoadPassenger(inUnit, false, false) == 0;
  inUnit->Dereference();
  return theLoaded;
}

void KDComplexUnit::UpdateUnloadCountdown(std::vector<U2DPoint>* ioOccupied) {
  // A negative value means that no countdown is running.
  if (mUnloadCountdown < 0) return;
  // With 300 left and a tick of 100, 200 remain. Stopping at 0 keeps a long tick from reaching the
  // negative values that mean no countdown.
  mUnloadCountdown = std::max(0, mUnloadCountdown - static_cast<int32_t>(gSimulationSeam.mTickLength));
  if (mUnloadCountdown > 0 || mContainer == nullptr) return;
  // A failed unload keeps the countdown at 0: it is tried again next tick.
  KDComplexUnit* const theContainer = mContainer;
  if (!theContainer->UnloadPassenger(this, ioOccupied)) return;
  // The container class's sound position comes with the sound objects.
  (void)kSoundUnloaded;
  mUnloadCountdown = -1;
}

// Swaps one unit for another in every link this unit holds to it. The free capacity is left alone;
// ReplacePassengerEntry is the one that books the sizes anew.
void KDComplexUnit::ReplacePassengerLinks(KDComplexUnit* inOld, KDComplexUnit* inNew) {
  if (inOld == nullptr || inNew == nullptr) return;
  for (KDComplexUnit*& theEntry : mPassengers) {
    if (theEntry != inOld) continue;
    // The new reference is taken before the old one is dropped, so the count cannot touch zero in
    // between even if both are the same unit.
    inNew->Reference();
    theEntry = inNew;
    inOld->Dereference();
    if (inNew->mContainer != this) ReplaceReference(inNew->mContainer, this);
    break;
  }
  if (mDamageRedirect == inOld) {
    mDamageRedirect = inNew;
    gWorld.QueueUnitRemove(this, false);
  }
  // Unlike the passenger loop this one runs to the end, so repeated entries are all replaced, each
  // with its own reference.
  for (KDComplexUnit*& theFollower : mFollowers) {
    if (theFollower != inOld) continue;
    inNew->Reference();
    theFollower = inNew;
    inOld->Dereference();
  }
  if (mFollowedUnit == inOld) SetFollowedUnit(inNew);
  // Applies when the method is called on the new unit itself. Its container link and list entry
  // must already be set, since the seat is found through them.
  if (this == inNew && mContainer != nullptr && HasFlag(*mContainer, kFlagShowsPassengers) && mUnitClass != nullptr &&
      mUnitClass->mContainerValues.mShownOnContainers != 0) {
    GE3DPoint thePoint;
    GetPositionOnContainer(thePoint);
    SetPosition(thePoint, true);
  }
}

void KDComplexUnit::ReplacePassengerEntry(KDComplexUnit* inOld, KDComplexUnit* inNew) {
  const auto theFound = std::find(mPassengers.begin(), mPassengers.end(), inOld);
  if (theFound == mPassengers.end() || inNew == nullptr) return;
  // The old size goes back before the new one is taken: with 2 free, an old size of 3 and a new
  // size of 4, 1 remains.
  mFreePassengerCapacity += GetPassengerSize(*inOld);
  if (inOld->mContainer == this) ReplaceReference(inOld->mContainer, nullptr);
  inNew->Reference();
  *theFound = inNew;
  inOld->Dereference();
  // Held at zero when the new unit needs more than is free: 2 free, 3 returned and 6 taken gives
  // 0, not -1.
  mFreePassengerCapacity = std::max(0, mFreePassengerCapacity - GetPassengerSize(*inNew));
  if (inNew->mContainer != this) ReplaceReference(inNew->mContainer, this);
  // The shared garrison's swap comes with the player services.
}

void KDComplexUnit::ReleaseCarryLinks() {
  std::vector<KDComplexUnit*> thePassengers;
  // The member list is emptied before any link is cut, so code reached through a Dereference finds
  // no half-released entries.
  thePassengers.swap(mPassengers);
  for (KDComplexUnit* thePassenger : thePassengers) {
    // Passengers are let go without a place on the map and without orders; only the links and
    // references are undone.
    if (thePassenger->mContainer == this) ReplaceReference(thePassenger->mContainer, nullptr);
    thePassenger->Dereference();
  }
  ReplaceReference(mContainer, nullptr);
  if (mWorkPosition != nullptr) {
    // The counter needs the work position, so it is lowered before the field is cleared. The field
    // in turn is cleared before the reference goes, so it does not point at a unit that may be
    // gone.
    gWorld.DecrementUnitCounter(mWorkPosition);
    KDUnit* const theOld = mWorkPosition;
    mWorkPosition = nullptr;
    theOld->Dereference();
  }
  SetMinedResource(nullptr);
}

namespace {

/// The map-analysis area of a tile; 0 outside every area.
uint16_t AreaAt(int32_t inX, int32_t inY) {
  const KDAIPathArea* theArea = gContinentManager.GetPathAreaAtPoint(U2DPoint{inX, inY});
  return theArea != nullptr ? theArea->GetPathAreaId() : 0;
}

}  // namespace

// Only picks and lists; no order is given and no room is booked. The pointers in outChosen carry
// no reference.
void KDComplexUnit::ChooseShelterCitizens(int32_t inCitizenClassID, std::vector<KDComplexUnit*>& outChosen) const {
  outChosen.clear();
  const KDPlayer* theOwner = GetOwner();
  if (theOwner == nullptr || mUnitClass == nullptr) return;
  std::vector<uint16_t> theAreas;
  const int32_t theFootprint = GetFootprintSize();
  for (int32_t x = mTileX; x < mTileX + theFootprint; ++x) {
    // Each footprint tile adds its area, since a large building can touch more than one.
    for (int32_t y = mTileY; y < mTileY + theFootprint; ++y) theAreas.push_back(AreaAt(x, y));
  }
  std::vector<std::pair<float, KDComplexUnit*>> theCandidates;
  for (RTSUnit* theUnit = theOwner->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    KDComplexUnit* theCitizen = static_cast<KDUnit*>(theUnit)->mComplexUnit;
    // Passes over the dead, those already inside a container and those on their way into one.
    if (theCitizen == nullptr || theCitizen->mUnitClass == nullptr || theCitizen->mUnitClass->mClassID != inCitizenClassID ||
        theCitizen->mHitPoints <= 0 || theCitizen->mContainer != nullptr ||
        (theCitizen->mCurrentGoal != nullptr && theCitizen->mCurrentGoal->mGoalType == kkdugtLoadTransport)) {
      continue;
    }
    // A citizen counts only if its tile lies in an area that the footprint touches, however near
    // it stands.
    if (std::find(theAreas.begin(), theAreas.end(), AreaAt(theCitizen->mTileX, theCitizen->mTileY)) == theAreas.end()) {
      continue;
    }
    theCandidates.emplace_back(DistanceSquaredTo(*theCitizen), theCitizen);
  }
  // Nearest first; equal distances keep the owner's list order.
  std::stable_sort(theCandidates.begin(), theCandidates.end(),
                   [](const auto& inA, const auto& inB) { return inA.first < inB.first; });
  const float theRadius = mUnitClass->mContainerValues.mSpecialAbility.mRadius;
  int32_t theRoom = mFreePassengerCapacity;
  for (const auto& [theDistance, theCitizen] : theCandidates) {
    // The list is sorted, so the first citizen out of range ends the search. Distances are
    // squared, so a radius of 10 is tested against 100.
    if (theRoom <= 0 || theDistance > theRadius * theRadius) break;
    const int32_t theSize = theCitizen->mUnitClass->mPassengerSize;
    // A citizen that is too big is passed over, not the end of the search: with room for 3 and
    // sizes 2, 2 and 1, the first and the third are chosen.
    if (theSize > theRoom) continue;
    outChosen.push_back(theCitizen);
    theRoom -= theSize;
  }
}

void KDComplexUnit::SetShelterCitizens(bool inOn) {
  constexpr int32_t kCitizenDefine = 0;
  mShelterCitizens = inOn ? 1 : 0;
  KDPlayer* const theOwner = GetOwner();
  if (inOn) {
    std::vector<KDComplexUnit*> theChosen;
    // The choice goes into a local list that ends with this call, so switching on changes nothing
    // but the flag.
    if (theOwner != nullptr) ChooseShelterCitizens(theOwner->GetCivSpecificUnitClassID(kCitizenDefine), theChosen);
    // The chosen citizens walk in by the load-into-transport goal, which
    // comes with the work goals; until then they stay where they are.
    return;
  }
  // Switching off sends out every passenger that finds a place, without asking the transport's
  // rules, and the container itself then goes idle.
  UnloadAllPassengers(mTileX, mTileY, false);
  SetAction(kkdaidIdle);
  DispatchCurrentAction();
}
