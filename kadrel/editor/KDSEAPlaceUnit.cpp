// The editor's unit placement.
#include "kadrel/editor/KDSEAPlaceUnit.h"

#include <cmath>

#include "kadrel/editor/KDSEADeleteUnit.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr float kSEPlaceTiltDistance = 0.65f;
/// Ability flag: the class's ghosts go down together or not at all.
constexpr uint32_t kSEPlaceAllOrNothing = 55;
}  // namespace

KDSEAPlaceUnit::~KDSEAPlaceUnit() {
  // Records that were never performed still hold a class and perhaps a transport; both go back
  // here.
  for (KDSEPlaceUnitRecord& theRecord : mRecords) ReleaseRecord(theRecord);
}

void KDSEAPlaceUnit::ReleaseRecord(KDSEPlaceUnitRecord& ioRecord) {
  if (KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(ioRecord.mPlayerIndex))) {
    // Gives back the PreloadUnitClass made when the record was added. Unlike the transport below,
    // nothing marks it as done, so a record must be released just once.
    thePlayer->ReleaseUnitClass(ioRecord.mClassID);
  }
  if (ioRecord.mTransport != nullptr) {
    ioRecord.mTransport->Dereference();
    ioRecord.mTransport = nullptr;
  }
}

bool KDSEAPlaceUnit::CanLoadInto(const KDUnitClass& inClass, int32_t inOwner, const KDComplexUnit& inTransport) {
  if (inTransport.mUnitClass == nullptr || inTransport.GetOwner() == nullptr) return false;
  // The transport has to belong to the player the new unit is placed for.
  if (static_cast<int32_t>(inTransport.GetOwner()->GetNumber()) != inOwner) return false;
  if (inTransport.mUnitClass->mContainerValues.mPassengerCapacity <= 0) return false;
  // Buildings never board; a unit takes at least one place.
  if (const_cast<KDUnitClass&>(inClass).IsBuilding()) return false;
  // A class of size 0 counts as 1, so a full transport refuses it; a class of size 3 needs three
  // free places.
  return inTransport.mFreePassengerCapacity >= std::max(inClass.mPassengerSize, 1);
}

void KDSEAPlaceUnit::PlaceOnFootprint(const KDUnitClass& inClass, int32_t inTileX, int32_t inTileY,
                                      UMMatrix& ioTransformation) {
  // Moves from the middle tile to the low corner of the footprint. At tile 10, size 3 gives 9,
  // size 4 gives 8 and size 1 stays at 10.
  const auto theHalf = static_cast<int32_t>(std::floor(static_cast<float>(inClass.mFootprintSize) / 2.0f));
  const auto theX = static_cast<float>(inTileX - theHalf);
  const auto theY = static_cast<float>(inTileY - theHalf);
  // Row 3 holds the position. The other rows are left alone, so the turn already in the matrix is
  // kept.
  ioTransformation(3, 0) = theX;
  ioTransformation(3, 1) = theY;
  const RTSMap* theMap = gWorld.mMap;
  // The height is read at the shifted corner, not at the tile passed in; without a map it is 0.
  ioTransformation(3, 2) = theMap != nullptr ? theMap->GetTileElevation(static_cast<int32_t>(std::floor(theX + 0.5f)),
                                                                      static_cast<int32_t>(std::floor(theY + 0.5f)))
                                             : 0.0f;
}

bool KDSEAPlaceUnit::AddUnitAtTile(int32_t inOwner, int32_t inClassID, int32_t inTileX, int32_t inTileY, float inYaw) {
  KDUnitClass* theClass = KDGetUnitClass(inClassID);
  KDPlayer* theOwner = gWorld.GetKDPlayer(static_cast<uint32_t>(inOwner));
  // Tested before anything is taken, so a failed call leaves no class held and no record behind.
  if (theClass == nullptr || theOwner == nullptr) return false;
  KDSEPlaceUnitRecord theRecord;
  theRecord.mPlayerIndex = inOwner;
  theRecord.mClassID = inClassID;
  const RTSMap* theMap = gWorld.mMap;
  // A tile's own point is its whole-numbered corner, which rounds to it.
  const GE3DPoint theCentre{static_cast<float>(inTileX), static_cast<float>(inTileY),
                            theMap != nullptr ? theMap->GetTileElevation(inTileX, inTileY) : 0.0f};
  theRecord.mTransformation = KDPhysicsModel::MakeTransformation(inYaw, 0.0f, 0.0f, theCentre);
  // Replaces the position set above for buildings and for classes wider than one tile; the yaw
  // stays.
  if (theClass->mFootprintSize > 1 || theClass->IsBuilding())
    PlaceOnFootprint(*theClass, inTileX, inTileY, theRecord.mTransformation);
  theOwner->PreloadUnitClass(inClassID);
  // This only records: unlike Prepare it does not queue the action, which is left to the caller.
  mRecords.push_back(theRecord);
  return true;
}

bool KDSEAPlaceUnit::Prepare(int32_t inOwner, int32_t inHoverUnitID) {
  KDPlayer* theOwner = gWorld.GetKDPlayer(static_cast<uint32_t>(inOwner));
  if (theOwner == nullptr) return false;
  bool theAnswer = false;
  {
    // Held over the whole loop, because the ghost list is read by reference.
    TSCriticalSectionGuard theGuard(gGhostUnitLock);
    const auto& theGhosts = KDGetGhostsLocked();
    for (const auto& theGhost : theGhosts) {
      KDUnitClass* theClass = theGhost->mUnitClass;
      if (theGhost->mPlaceable == 0 || theClass == nullptr) {
        // For such a class one blocked ghost among several cancels the whole group. A lone blocked
        // ghost is just skipped and leaves the answer false.
        if (theClass != nullptr && theClass->mFlags.Test(kSEPlaceAllOrNothing) && theGhosts.size() > 1) {
          // Every record made so far gives back what it holds.
          for (KDSEPlaceUnitRecord& theRecord : mRecords) ReleaseRecord(theRecord);
          mRecords.clear();
          return false;
        }
        // Other classes lose just the blocked ghosts: of five ghosts with two blocked, three are
        // recorded.
        continue;
      }
      KDSEPlaceUnitRecord theRecord;
      theRecord.mPlayerIndex = inOwner;
      theRecord.mClassID = theClass->mClassID;
      theRecord.mTransformation = theGhost->mTransformation;
      if (theClass->mFootprintSize > 1 || theClass->IsBuilding()) {
        // The position is worked out again from the ghost's tile; the turn from its transformation
        // is kept.
        PlaceOnFootprint(*theClass, theGhost->mTileX, theGhost->mTileY, theRecord.mTransformation);
      }
      theRecord.mAnimationSlot = theGhost->mAnimation;
      // A negative id means that no unit is under the cursor, so the new unit goes on the ground.
      if (inHoverUnitID >= 0) {
        KDComplexUnit* theHover = KDComplexOf(static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inHoverUnitID))));
        if (theHover != nullptr && CanLoadInto(*theClass, inOwner, *theHover)) {
          // The transport might go away before the action runs; this reference keeps the pointer
          // valid until ReleaseRecord.
          theHover->Reference();
          theRecord.mTransport = theHover;
        }
      }
      // Keeps the class held for the record until ReleaseRecord, whether that comes from Perform,
      // from a cancelled group or from the destructor.
      theOwner->PreloadUnitClass(theRecord.mClassID);
      mRecords.push_back(theRecord);
      theAnswer = true;
      // Later ghosts are left unrecorded, while records made before this one stay.
      if (KDUnitClassIsBuildingInState1(theClass)) break;  // an airfield goes down alone
    }
  }
  // Queued once for the whole group, after the ghost lock is released.
  if (theAnswer) KDQueueInterfaceAction(this);
  return theAnswer;
}

void KDSEAPlaceUnit::Perform() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  while (!mRecords.empty()) {
    // Taken from the back, so the last ghost recorded is created first. The record is copied and
    // popped before use, which keeps the destructor from releasing it a second time.
    KDSEPlaceUnitRecord theRecord = mRecords.back();
    mRecords.pop_back();
    KDUnitClass* theClass = KDGetUnitClass(theRecord.mClassID);
    KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(theRecord.mPlayerIndex));
    KDUnit* theUnit = nullptr;
    // If the class or the player is gone, theUnit stays null, the steps below are passed over and
    // the record is just released.
    if (theClass != nullptr && thePlayer != nullptr) {
      if (theClass->mClassID == kSECameraClass) {
        // A camera unit takes the view as it is: its place and its turn.
        const UMMatrix& theView = gWorld.mViewTransformation.GetMatrix();
        // Filled with rows and columns swapped: element (0, 3) of the view lands at (3, 0), in the
        // row where this file keeps a position.
        UMMatrix theTransformation;
        for (int r = 0; r < 4; ++r) {
          for (int c = 0; c < 4; ++c) theTransformation(r, c) = theView(c, r);
        }
        theUnit = theClass->CreateUnitWithTransformation(thePlayer, theTransformation);
      } else {
        UMMatrix theTransformation = theRecord.mTransformation;
        theUnit = theClass->CreateUnitWithTransformation(thePlayer, theTransformation);
        if (KDComplexUnit* theComplex = KDComplexOf(theUnit)) {
          const GE3DPoint thePosition{theTransformation(3, 0), theTransformation(3, 1), theTransformation(3, 2)};
          // Starts from the orientation the unit has after its creation, so its yaw is kept and
          // just pitch and roll may change.
          KDOrientation theOrientation = theComplex->mOrientation;
          const auto* theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
          if (theMap != nullptr && !theClass->IsFlying(theComplex)) {
            // A level matrix with the yaw alone, so that the slope is measured along and across
            // the way the unit faces. Flying units skip this and keep their tilt.
            const UMMatrix theFacing = KDPhysicsModel::MakeTransformation(theOrientation.mYaw, 0.0f, 0.0f, thePosition);
            if (theClass->PitchFollowsTerrain()) theOrientation.mPitch = theMap->GetTerrainPitch(theFacing, kSEPlaceTiltDistance);
            if (theClass->RollFollowsTerrain()) theOrientation.mRoll = theMap->GetTerrainRoll(theFacing, kSEPlaceTiltDistance);
          }
          // Built again from the position and the adjusted angles, then the angles are stored too,
          // so matrix and orientation agree.
          theComplex->SetTransformation(KDPhysicsModel::MakeTransformation(theOrientation, thePosition), false);
          theComplex->SetOrientation(theOrientation, true);
        }
      }
    }
    if (theUnit != nullptr) {
      // The owner takes the unit in now (it gets its id), and the world
      // inserts it: the editor runs no ticks that would.
      thePlayer->Update(false, true);
      gWorld.FlushQueuedUnits();
    }
    KDComplexUnit* theComplex = KDComplexOf(theUnit);
    // A unit exists only if theClass was found, so theClass needs no test of its own here.
    if (theComplex != nullptr && theClass->IsBuilding()) {
      // A building placed in the editor stands finished at once, then shows the animation its
      // ghost had.
      theComplex->SetConstructionComplete(true, false, true);
      theComplex->PlayAnimation(theRecord.mAnimationSlot, -1, 0, false);
    }
    if (theRecord.mTransport != nullptr && theComplex != nullptr) {
      // The unit is first created on the map like the others and boards afterwards. If the
      // creation failed, the transport is left as it was.
      theRecord.mTransport->LoadPassenger(theComplex, false, true);
      if (theForm != nullptr) {
        // A transport that is not selected becomes the whole selection; one that is selected
        // already leaves the selection as it stands.
        if (theRecord.mTransport->mEditorSelected == 0) {
          theForm->ClearSelection();
          theForm->AddToSelection(theRecord.mTransport);
        }
        // Refreshed in both cases, since the transport's cargo has changed even when the selection
        // has not.
        if (KDSEUnit* theTab = theForm->GetUnitsTab()) theTab->ShowSelection();
      }
    }
    // Comes last because the class and the transport are in use up to here; it also runs for
    // records that produced no unit.
    ReleaseRecord(theRecord);
  }
}
