// The editor's move and copy.
#include "kadrel/editor/KDSEAMoveUnit.h"

#include <algorithm>
#include <cmath>

#include "kadrel/editor/KDSEADeleteUnit.h"
#include "kadrel/editor/KDSEAPlaceUnit.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Moves or copies the selected units by carrying them as ghosts between two clicks. Begin, Drop
// and Cancel change only the action's own state and queue it; Perform then does the world work,
// guided by the flags. A pending begin takes the units into records, mMoving set shows the ghosts
// and parks the units off the map, and mMoving clear puts the records down. In that last step
// mCopying decides whether units are placed or deleted, which is how a cancelled copy differs from
// a drop.
constexpr float kSEOffMap = -10000.0f;
constexpr int32_t kSEOffMapTile = -10000;
constexpr float kSEMoveTiltDistance = 0.65f;
constexpr int32_t kSEMoveGateKind = 25;

// The translation sits in row 3 of the matrix, columns 0 to 2.
GE3DPoint RecordPosition(const KDSEMoveRecord& inRecord) {
  return GE3DPoint{inRecord.mTransformation(3, 0), inRecord.mTransformation(3, 1), inRecord.mTransformation(3, 2)};
}

bool IsAirfield(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && KDUnitClassIsBuildingInState1(inUnit->mUnitClass);
}

// Only the translation row is replaced, so a complex unit keeps its rotation while it is parked.
void PutOffMap(KDUnit* inUnit) {
  inUnit->SetTile(kSEOffMapTile, kSEOffMapTile, kSEOffMap, kSEOffMap, kSEOffMap, true);
  if (KDComplexUnit* theComplex = KDComplexOf(inUnit)) {
    UMMatrix theTransformation = theComplex->mModelTransformation;
    theTransformation(3, 0) = kSEOffMap;
    theTransformation(3, 1) = kSEOffMap;
    theTransformation(3, 2) = kSEOffMap;
    theComplex->SetTransformation(theTransformation, false);
  }
}
}  // namespace

KDSEAMoveUnit::~KDSEAMoveUnit() {
  for (KDSEMoveRecord& theRecord : mMoveRecords) ReleaseRecord(theRecord);
}

// Clears both pointers after giving the references back, so releasing the same record twice is
// harmless.
void KDSEAMoveUnit::ReleaseRecord(KDSEMoveRecord& ioRecord) {
  if (ioRecord.mUnit != nullptr) ioRecord.mUnit->Dereference();
  if (ioRecord.mTransport != nullptr) ioRecord.mTransport->Dereference();
  ioRecord.mUnit = nullptr;
  ioRecord.mTransport = nullptr;
}

void KDSEAMoveUnit::Begin(int32_t inUnitID, bool inCopy) {
  // The records are tested as well as mMoving because Drop and Cancel clear mMoving at once, while
  // the records stay until Perform has put them down. A new move in between would mix with the old
  // one.
  if (inUnitID == -1 || mMoving != 0 || !mMoveRecords.empty()) return;
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (theForm == nullptr) return;
  // The copies are made, and the units taken, when the action runs under
  // the world write lock; here only the selection is remembered.
  mPendingIDs.clear();
  for (const KDUnit* theUnit : theForm->GetSelectedUnits()) mPendingIDs.push_back(theUnit->mUnitID);
  if (mPendingIDs.empty()) return;
  mClickedID = inUnitID;
  mPendingCopy = inCopy ? 1 : 0;
  mPendingBegin = 1;
  // Set before Perform has run, so a Cancel arriving first can clear it again; Perform then takes
  // no units and drops the pending ids.
  mMoving = 1;
  KDQueueInterfaceAction(this);
}

void KDSEAMoveUnit::TakeUnits() {
  KDUnit* theClicked = static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(mClickedID)));
  mCopying = 0;
  for (uint32_t theID : mPendingIDs) {
    auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mKind == kSEMoveGateKind) continue;
    KDUnitClass* theClass = theUnit->mUnitClass;
    const KDComplexUnit* theSource = KDComplexOf(theUnit);
    const float theYaw = theSource != nullptr ? theSource->mOrientation.mYaw : theUnit->mYaw;
    const UMMatrix theTransformation = theSource != nullptr
                                           ? theSource->mModelTransformation
                                           : KDPhysicsModel::MakeTransformation(theYaw, 0.0f, 0.0f, theUnit->GetPosition());
    // Compared before theUsed may become the copy, so the copy of the clicked unit inherits its
    // role as anchor.
    bool theIsClicked = theUnit == theClicked;
    KDUnit* theUsed = theUnit;
    if (mPendingCopy != 0 && theClass->mClassID != kSECameraClass) {
      KDUnit* theCopy = theClass->CreateUnitWithTransformation(theUnit->GetOwner(), theTransformation);
      if (theCopy == nullptr) continue;
      // The copy gets its id now and joins the world.
      if (KDPlayer* theOwner = theUnit->GetOwner()) theOwner->Update(false, true);
      gWorld.FlushQueuedUnits();
      if (KDComplexUnit* theComplexCopy = KDComplexOf(theCopy); theComplexCopy != nullptr && theSource != nullptr) {
        theComplexCopy->SetTransformation(theSource->mModelTransformation, false);
        theComplexCopy->SetOrientation(theSource->mOrientation, true);
        if (theClass->IsBuilding()) theComplexCopy->SetConstructionComplete(true, false, true);
      } else {
        theCopy->mYaw = theYaw;
      }
      theUsed = theCopy;
      mCopying = 1;
    }
    // Together with the break at the loop's end this keeps an airfield from sharing a move. Moving
    // a tank, an airfield and a truck in that order takes the tank and the truck; with the
    // airfield first, it is taken alone.
    if (KDComplexOf(theUsed) != nullptr && IsAirfield(theUsed) && !mMoveRecords.empty()) continue;
    KDSEMoveRecord theRecord;
    theRecord.mTransformation = theTransformation;
    theRecord.mUnit = theUsed;
    // Held until ReleaseRecord, so the pointer stays valid across the frames between Begin and the
    // drop.
    theUsed->Reference();
    // The tile and yaw come from the source unit, even for a copy, and are what PutDown uses until
    // Drop overwrites them.
    theRecord.mTileX = theUnit->mTileX;
    theRecord.mTileY = theUnit->mTileY;
    theRecord.mYaw = theYaw;
    theRecord.mIsClickedUnit = theIsClicked && KDComplexOf(theUsed) != nullptr ? 1 : 0;
    mMoveRecords.push_back(theRecord);
    // An airfield moves alone.
    if (IsAirfield(mMoveRecords.front().mUnit)) break;
  }
}

void KDSEAMoveUnit::ShowGhosts() {
  // This also runs again after a refused load, so the ghosts of the previous round must go before
  // new ones are made.
  KDDeleteGhosts();
  for (size_t theIndex = 0; theIndex < mMoveRecords.size(); ++theIndex) {
    KDSEMoveRecord& theRecord = mMoveRecords[theIndex];
    KDCreateGhostForUnit(theRecord.mUnit, theIndex > 0);
  }
  {
    TSCriticalSectionGuard theGuard(gGhostUnitLock);
    const auto& theGhosts = KDGetGhostsLocked();
    // Stays at the first record when none is marked as clicked, for example when the clicked unit
    // was skipped or is not a complex unit.
    size_t theAnchor = 0;
    for (size_t theIndex = 0; theIndex < mMoveRecords.size(); ++theIndex) {
      if (mMoveRecords[theIndex].mIsClickedUnit != 0) {
        theAnchor = theIndex;
        break;
      }
    }
    if (!theGhosts.empty()) {
      // There may be fewer ghosts than records; the clamp keeps the anchor a valid index into both
      // lists.
      theAnchor = std::min(theAnchor, theGhosts.size() - 1);
      const GE3DPoint theAnchorPoint = RecordPosition(mMoveRecords[theAnchor]);
      for (size_t theIndex = 0; theIndex < theGhosts.size() && theIndex < mMoveRecords.size(); ++theIndex) {
        KDGhostUnit& theGhost = *theGhosts[theIndex];
        theGhost.SetYaw(mMoveRecords[theIndex].mYaw);
        const GE3DPoint thePosition = RecordPosition(mMoveRecords[theIndex]);
        // Offsets are relative to the anchor: with the anchor at (10, 20), a unit at (13, 18) gets
        // (3, -2), so the group keeps its shape around the cursor.
        theGhost.mGroupOffsetX = theIndex == theAnchor ? 0.0f : thePosition.x - theAnchorPoint.x;
        theGhost.mGroupOffsetY = theIndex == theAnchor ? 0.0f : thePosition.y - theAnchorPoint.y;
      }
      gGhostReference = theGhosts[theAnchor].get();
    }
  }
  // Safe for the positions only because the records already hold them; from here on the unit's own
  // position is the parking place.
  for (KDSEMoveRecord& theRecord : mMoveRecords) PutOffMap(theRecord.mUnit);
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->ClearSelection();
}

bool KDSEAMoveUnit::Drop(int32_t inHoverUnitID) {
  if (mMoving == 0) return false;
  {
    TSCriticalSectionGuard theGuard(gGhostUnitLock);
    const auto& theGhosts = KDGetGhostsLocked();
    // Each record is paired with the ghost of the same index below, so a missing ghost refuses the
    // drop just as an invalid one does. Nothing has been changed at this point and the move goes
    // on.
    if (gGhostInvalidCount != 0 || theGhosts.size() < mMoveRecords.size()) return false;
    const auto* theMap = gWorld.mMap;
    for (size_t theIndex = 0; theIndex < mMoveRecords.size(); ++theIndex) {
      KDSEMoveRecord& theRecord = mMoveRecords[theIndex];
      const KDGhostUnit& theGhost = *theGhosts[theIndex];
      KDUnitClass* theClass = theRecord.mUnit->mUnitClass;
      theRecord.mTransformation = theGhost.mTransformation;
      theRecord.mYaw = theGhost.mYaw;
      if (theClass != nullptr && theClass->IsFlying(theRecord.mUnit) && theMap != nullptr) {
        const float theGround = theMap->GetTerrainMesh().GetMeshZ(theRecord.mTransformation(3, 0), theRecord.mTransformation(3, 1));
        // Flying units are placed above the ground or above height 0, whichever is higher. With a
        // cruise altitude of 10, ground at 4 gives 14 and ground at -3 gives 10; a height that is
        // not finite counts as 0.
        theRecord.mTransformation(3, 2) = std::max(std::isfinite(theGround) ? theGround : 0.0f, 0.0f) + theClass->mCruiseAltitude;
      }
      int32_t theShift = 0;
      if (theClass != nullptr && (theClass->mFootprintSize > 1 || theClass->IsBuilding())) {
        // Half the footprint, rounded down, is taken off the ghost's tile: a footprint of 5 shifts
        // by 2, so ghost tile 30 is stored as 28. A footprint of 1 shifts by 0.
        theShift = static_cast<int32_t>(std::floor(static_cast<float>(theClass->mFootprintSize) / 2.0f));
      }
      theRecord.mTileX = theGhost.mTileX - theShift;
      theRecord.mTileY = theGhost.mTileY - theShift;
      // A load refused earlier leaves its transport in the record, and that reference must go
      // before a new one is stored.
      if (theRecord.mTransport != nullptr) theRecord.mTransport->Dereference();
      theRecord.mTransport = nullptr;
      if (inHoverUnitID >= 0 && theClass != nullptr && theRecord.mUnit->GetOwner() != nullptr) {
        KDComplexUnit* theHover = KDComplexOf(static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inHoverUnitID))));
        if (theHover != nullptr &&
            KDSEAPlaceUnit::CanLoadInto(*theClass, static_cast<int32_t>(theRecord.mUnit->GetOwner()->GetNumber()), *theHover)) {
          theHover->Reference();
          theRecord.mTransport = theHover;
        }
      }
    }
  }
  // Records left over with mMoving clear are what tells Perform to put down. Clearing mCopying as
  // well makes PutDown keep the copies.
  mMoving = 0;
  mCopying = 0;
  KDQueueInterfaceAction(this);
  return true;
}

// Leaves mCopying as it is, so PutDown deletes the units if they are copies and otherwise places
// them from their records.
void KDSEAMoveUnit::Cancel() {
  if (mMoving == 0) return;
  mMoving = 0;
  KDQueueInterfaceAction(this);
}

bool KDSEAMoveUnit::PutDown() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  const auto* theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  // A record is released and popped only after its unit has been dealt with. When a load is
  // refused midway, the units already put down stay down, and the refused one and those before it
  // remain with their references.
  while (!mMoveRecords.empty()) {
    KDSEMoveRecord& theRecord = mMoveRecords.back();
    KDUnit* theUnit = theRecord.mUnit;
    if (mCopying != 0) {
      // A cancelled copy: the copy goes again.
      auto* theDelete = new KDSEADeleteUnit(theUnit->mUnitID);
      // The delete action queued itself in its constructor and carries only the id, so the
      // creator's reference and the record's can both go now.
      theDelete->Dereference();
    } else if (KDComplexUnit* theComplex = KDComplexOf(theUnit); theComplex != nullptr && theRecord.mTransport != nullptr) {
      if (theRecord.mTransport->LoadPassenger(theComplex, false, true) == KDComplexUnit::kLoadRefused) return false;
      if (theForm != nullptr) {
        if (theRecord.mTransport->mEditorSelected == 0) theForm->AddToSelection(theRecord.mTransport);
        if (KDSEUnit* theTab = theForm->GetUnitsTab()) theTab->ShowSelection();
      }
    } else if (theComplex != nullptr) {
      KDUnitClass* theClass = theComplex->mUnitClass;
      const GE3DPoint thePosition = RecordPosition(theRecord);
      KDOrientation theOrientation{theRecord.mYaw, 0.0f, 0.0f};
      if (theMap != nullptr && theClass != nullptr && !theClass->IsFlying(theComplex)) {
        // A level matrix with the new yaw tells the map where and in which direction to measure
        // the slope; pitch and roll are then taken only where the class follows the terrain.
        const UMMatrix theFlat = KDPhysicsModel::MakeTransformation(theRecord.mYaw, 0.0f, 0.0f, thePosition);
        if (theClass->PitchFollowsTerrain()) theOrientation.mPitch = theMap->GetTerrainPitch(theFlat, kSEMoveTiltDistance);
        if (theClass->RollFollowsTerrain()) theOrientation.mRoll = theMap->GetTerrainRoll(theFlat, kSEMoveTiltDistance);
      }
      const bool theCamera = theClass != nullptr && theClass->mClassID == kSECameraClass;
      if (!theCamera) theComplex->SetOrientation(theOrientation, true);
      theComplex->SetTile(theRecord.mTileX, theRecord.mTileY, thePosition.x, thePosition.y, thePosition.z, true);
      // A camera gets its recorded matrix whole, since rebuilding it from yaw alone would lose its
      // pitch and roll.
      theComplex->SetTransformation(theCamera ? theRecord.mTransformation
                                              : KDPhysicsModel::MakeTransformation(theOrientation, thePosition),
                                    false);
    } else {
      const GE3DPoint thePosition = RecordPosition(theRecord);
      // Here the tile is rounded from the position and the record's own tile is not used: 12.4
      // gives 12, 12.5 gives 13.
      theUnit->SetTile(static_cast<int32_t>(std::floor(thePosition.x + 0.5f)),
                       static_cast<int32_t>(std::floor(thePosition.y + 0.5f)), thePosition.x, thePosition.y,
                       thePosition.z, true);
      theUnit->mYaw = theRecord.mYaw;
    }
    ReleaseRecord(theRecord);
    mMoveRecords.pop_back();
  }
  return true;
}

void KDSEAMoveUnit::Perform() {
  if (mPendingBegin != 0) {
    mPendingBegin = 0;
    if (mMoving != 0) TakeUnits();
    mPendingIDs.clear();
    // Reached when the move was cancelled early or no unit could be taken; clearing mMoving lets
    // Begin work again.
    if (mMoveRecords.empty()) {
      mMoving = 0;
      return;
    }
  }
  if (mMoving != 0) {
    ShowGhosts();
    return;
  }
  if (!PutDown()) {
    // The transport had no room: the units keep following the cursor.
    mMoving = 1;
    ShowGhosts();
    return;
  }
  KDDeleteGhosts();
  mCopying = 0;
}
