// The zone base: membership, refreshes, moves, the checksum, the dump and
// the saved record.
#include "kadrel/calamities/KDZoneBase.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "kadrel/calamities/KDZoneLists.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnit.h"

namespace kdzonebase {
/// The most unit ids one saved list may hold.
constexpr uint32_t kMaxSavedIds = 65536;
/// With more newly covered cells than this the refresh gathers over their
/// bounding rectangle instead of reading the cells one by one.
constexpr size_t kMostSingleCells = 15;

const char* Flag(uint8_t inValue) { return inValue != 0 ? "true" : "false"; }
}  // namespace kdzonebase

// Takes ownership of the shape but gathers nobody: both unit lists stay empty until Initialize
// reads the map.
KDZoneBase::KDZoneBase(uint32_t inZoneID, int32_t inZoneType, KDComplexUnit* inSourceUnit,
                       std::unique_ptr<KDZoneShapeBase> inShape, int32_t inOwningPlayer)
    : mZoneID(inZoneID),
      mZoneType(inZoneType),
      mOwningPlayerID(inOwningPlayer),
      mShape(std::move(inShape)),
      mSourceUnit(inSourceUnit) {}

// Sets the type alone and leaves the shape null. Until Restore supplies a shape, Initialize,
// UpdateUnits and MoveTo return at once and the point tests count everything as outside.
KDZoneBase::KDZoneBase(int32_t inZoneType) : mZoneType(inZoneType) {}

KDZoneBase::~KDZoneBase() {
  // Every member holds a reference, so none is left by now; the lists are
  // only let go of.
  mUnits.clear();
  mPotentialUnits.clear();
}

// Each unit is popped before it is told, so a call back into the zone no longer finds it, and the
// loop asks for emptiness again each time because such a call may shorten the list. The extra
// reference keeps the zone alive when a unit lets go of the last one. OnPotentialUnitRemoved is
// not run here.
void KDZoneBase::ClearPotentialUnits(bool inNotify) {
  Reference();
  while (!mPotentialUnits.empty()) {
    KDComplexUnit* const theUnit = mPotentialUnits.back();
    mPotentialUnits.pop_back();
    if (inNotify) theUnit->RemovePotentialZone(this, false, true);
  }
  Dereference();
}

// Empties the list from the back under a held reference, as ClearPotentialUnits does. With
// inNotify false the units keep this zone in their own lists, so the caller must deal with that
// side. The unit drops the zone before OnUnitLeave runs, the reverse of the order in RemoveUnit.
void KDZoneBase::RemoveAllUnits(bool inNotify, bool inCallLeave) {
  Reference();
  while (!mUnits.empty()) {
    KDComplexUnit* const theUnit = mUnits.back();
    mUnits.pop_back();
    if (inNotify) theUnit->RemoveAffectingZone(this, false, true);
    if (inCallLeave) OnUnitLeave(theUnit);
  }
  Dereference();
}

// Sums in unsigned arithmetic, where overflow simply wraps, so the result is the same on each
// machine. It reads the ids through the unit pointers, so both lists must hold live units.
uint32_t KDZoneBase::ComputeChecksum() const {
  uint32_t theSum = static_cast<uint32_t>(mUnits.size()) + static_cast<uint32_t>(mPotentialUnits.size()) +
                    mAddPotentialUnits + static_cast<uint32_t>(mZoneType);
  // Each id is divided by its place, so the order of a list counts.
  for (const std::vector<KDComplexUnit*>* theList : {&mPotentialUnits, &mUnits}) {
    // Integer division by the place: ids 100 and 60 give 100/1 + 60/2 = 130, while the same two
    // swapped give 60/1 + 100/2 = 110.
    for (size_t i = theList->size(); i-- > 0;) theSum += (*theList)[i]->mUnitID / static_cast<uint32_t>(i + 1);
  }
  theSum += mUnitWasOffMap + mOffMap + static_cast<uint32_t>(mLastUpdateTime) + static_cast<uint32_t>(mOwningPlayerID) +
            static_cast<uint32_t>(mNextUpdateTime);
  if (mShape != nullptr) {
    const KDZoneFloatRect& theFloat = mShape->GetFloatBounds();
    const KDZoneTileRect& theTiles = mShape->GetTileBounds();
    // The four bounds are added, made positive and rounded half up: a sum of -37.5 becomes 37.5
    // and counts as 38. The step through int64_t keeps sums beyond the 32-bit range defined before
    // they are cut to 32 bits.
    theSum += static_cast<uint32_t>(static_cast<int64_t>(
        std::floor(std::fabs(theFloat.mLeft + theFloat.mRight + theFloat.mTop + theFloat.mBottom) + 0.5f)));
    theSum += static_cast<uint32_t>(mShape->GetKind()) + static_cast<uint32_t>(theTiles.mTop) +
              static_cast<uint32_t>(theTiles.mLeft) + static_cast<uint32_t>(theTiles.mRight) +
              static_cast<uint32_t>(theTiles.mBottom);
  }
  return theSum;
}

// Takes the list sizes but not the ids, and leaves out the shape. One member exchanged for another
// therefore goes unnoticed here, while ComputeChecksum reads the ids themselves.
uint32_t KDZoneBase::ComputeQuickChecksum() const {
  return static_cast<uint32_t>(mLastUpdateTime) + static_cast<uint32_t>(mOwningPlayerID) +
         static_cast<uint32_t>(mNextUpdateTime) + static_cast<uint32_t>(mZoneType) +
         static_cast<uint32_t>(mPotentialUnits.size()) + static_cast<uint32_t>(mUnits.size());
}

// Collects the whole text first and hands it to the file in a single write, whose result is the
// method's result.
ESResult KDZoneBase::DumpOutOfSynchInfo(FSBasicFile& outFile) const {
  using kdzonebase::Flag;
  std::string theText = "\n";
  char theLine[160];
  const auto Add = [&theText, &theLine](int inLength) {
    // snprintf returns the length it wanted, which may exceed the buffer, so the length is cut to
    // the 159 characters that can really be there. A negative return marks a failure and adds
    // nothing.
    if (inLength > 0) theText.append(theLine, std::min<size_t>(static_cast<size_t>(inLength), sizeof(theLine) - 1));
  };
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:Zone Type: %d\n", mZoneType));
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:LastUpdateTime: %d\n", mLastUpdateTime));
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:NextUpdateTime: %d\n", mNextUpdateTime));
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:OwningPlayer ID: %d\n", mOwningPlayerID));
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:IsUpdateable: %s\n", Flag(mIsUpdateable)));
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:AddPotentialUnits: %s\n", Flag(mAddPotentialUnits)));
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:AutomaticAddRemoveUnit: %s\n",
                    Flag(mAutomaticAddRemoveUnit)));
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:OffMap: %s\n", Flag(mOffMap)));
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:UnitWasOffMap: %s\n", Flag(mUnitWasOffMap)));
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:Unit Count: %d\n", static_cast<int>(mUnits.size())));
  // Runs from the last member to the first, the same direction as the checksum; the printed number
  // is the unit's place in the list.
  for (size_t i = mUnits.size(); i-- > 0;) {
    Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:Loop(%d) - UnitID:  %08x\n", static_cast<int>(i),
                      mUnits[i]->mUnitID));
  }
  Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:Unit Potentials Count: %d\n",
                    static_cast<int>(mPotentialUnits.size())));
  for (size_t i = mPotentialUnits.size(); i-- > 0;) {
    Add(std::snprintf(theLine, sizeof(theLine), "OUT OF SYNCH DUMP: Z:UnitPotentialLoop(%d) - UnitID:  %08x\n",
                      static_cast<int>(i), mPotentialUnits[i]->mUnitID));
  }
  return outFile.Write(theText.data(), static_cast<uint32_t>(theText.size()));
}

// Describes a square one tile wide centred on the point. The tile comes from floor, not from a
// cast, so that negative positions round down: 12.7 gives tile 12 and -0.3 gives tile -1, where a
// cast would give 0.
void KDZoneBase::BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const {
  outDescriptor = KDZoneShapeDescriptor{};
  outDescriptor.mX = inX;
  outDescriptor.mY = inY;
  outDescriptor.mTileX = static_cast<int32_t>(std::floor(inX));
  outDescriptor.mTileY = static_cast<int32_t>(std::floor(inY));
  outDescriptor.mHalfWidth = outDescriptor.mHalfHeight = 0.5f;
  outDescriptor.mIntHalfWidth = outDescriptor.mIntHalfHeight = 1;
}

// A zone without a source unit is described at the origin (0, 0).
void KDZoneBase::BuildShapeDescriptorAtSource(KDZoneShapeDescriptor& outDescriptor) const {
  float theX = 0.0f;
  float theY = 0.0f;
  if (mSourceUnit != nullptr) PositionOf(*mSourceUnit, theX, theY);
  BuildShapeDescriptor(outDescriptor, theX, theY);
}

// True when the shape, asked with a margin of one kDiagonal, does not contain the point, so a
// point far outside answers true as well, and so does a zone without a shape.
bool KDZoneBase::IsPointNearEdge(const KDComplexUnit*, float inX, float inY) const {
  return mShape == nullptr || !mShape->ContainsPointWithMargin(inX, inY, KDZoneShapeBase::kDiagonal);
}

void KDZoneBase::PositionOf(const KDComplexUnit& inUnit, float& outX, float& outY) {
  const GE3DPoint thePoint = inUnit.GetPosition();
  outX = thePoint.x;
  outY = thePoint.y;
}

// The coarse test: the unit's tile against the shape's bounding rectangle. A unit can pass it and
// still fail PointInShape, for instance in the corner of a round shape's rectangle; such units are
// the potential ones.
bool KDZoneBase::TileInBounds(const KDComplexUnit& inUnit) const {
  return mShape != nullptr && mShape->GetTileBounds().Contains(inUnit.mTileX, inUnit.mTileY);
}

bool KDZoneBase::PointInShape(const KDComplexUnit& inUnit) const {
  if (mShape == nullptr) return false;
  float theX = 0.0f;
  float theY = 0.0f;
  PositionOf(inUnit, theX, theY);
  return mShape->ContainsPoint(theX, theY);
}

// The full condition for a member: exact position inside the shape and acceptance by CanAffect.
bool KDZoneBase::IsStillAffected(KDComplexUnit* inUnit) const {
  return inUnit != nullptr && PointInShape(*inUnit) && CanAffect(inUnit);
}

// Tests the rectangle, not the shape, so units inside the shape pass too. Callers separate members
// from potentials with PointInShape afterwards.
bool KDZoneBase::IsPotentialCandidate(KDComplexUnit* inUnit) const {
  return inUnit != nullptr && TileInBounds(*inUnit) && CanAffect(inUnit);
}

// The test for units already listed, weaker than CanAffect: here a unit stays as long as it has
// hit points. A kind whose acceptance can lapse during membership has to override it, as mana
// regeneration does by asking CanAffect again.
bool KDZoneBase::KeepsUnit(KDComplexUnit* inUnit) const { return inUnit != nullptr && inUnit->mHitPoints > 0; }

int32_t KDZoneBase::GetEffectEvent(const KDUnit*) const {
  int32_t theEvent = kNoEvent;
  // The bool decides, not the number filled in: a healing zone sets event 8 but answers false,
  // which gives 0 here. The fallback is 0 and not kNoEvent.
  return GetUnitEffectEvent(theEvent) ? theEvent : 0;
}

bool KDZoneBase::IsOutside(const GE3DPoint& inPoint) const {
  return mShape == nullptr || !mShape->ContainsPoint(inPoint.x, inPoint.y);
}

// False means null or already a member, and Initialize relies on that to recognise members it had
// before. The caller must have tested position and CanAffect, and must take the unit off the
// potential list itself.
bool KDZoneBase::AddUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || kdzonelists::Holds(mUnits, inUnit)) return false;
  // The zone's list comes first, so HoldsUnit already answers true while the unit and OnUnitEnter
  // run.
  mUnits.push_back(inUnit);
  inUnit->AddAffectingZone(this);
  OnUnitEnter(inUnit);
  return true;
}

// The counterpart of AddUnit for units in the rectangle but outside the shape. It does not check
// whether the unit is already a member.
bool KDZoneBase::AddPotentialUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || kdzonelists::Holds(mPotentialUnits, inUnit)) return false;
  mPotentialUnits.push_back(inUnit);
  inUnit->AddPotentialZone(this);
  OnPotentialUnitAdded(inUnit);
  return true;
}

// Returns false and calls nobody when the unit is not listed, so removing a unit twice does no
// harm. The order of the list counts in ComputeChecksum, which matters when choosing inUnordered;
// the callers in this source file pass false.
bool KDZoneBase::RemoveUnit(KDComplexUnit* inUnit, bool inNotifyUnit, bool inUnordered, bool inRemoveArg1,
                            bool inRemoveArg2) {
  if (!kdzonelists::Erase(mUnits, inUnit, inUnordered)) return false;
  // The unit's list may hold the last reference on the zone.
  Reference();
  // At this point the zone no longer lists the unit, but the unit still lists the zone when
  // inNotifyUnit is set; overrides of OnUnitLeave see that state.
  OnUnitLeave(inUnit);
  if (inNotifyUnit) inUnit->RemoveAffectingZone(this, inRemoveArg1, inRemoveArg2);
  Dereference();
  return true;
}

bool KDZoneBase::RemovePotentialUnit(KDComplexUnit* inUnit, bool inNotifyUnit, bool inUnordered, bool inRemoveArg1,
                                     bool inRemoveArg2) {
  if (!kdzonelists::Erase(mPotentialUnits, inUnit, inUnordered)) return false;
  // Held for the same reason as in RemoveUnit: the notified unit may drop the last reference while
  // the zone is still in use.
  Reference();
  OnPotentialUnitRemoved(inUnit);
  if (inNotifyUnit) inUnit->RemovePotentialZone(this, inRemoveArg1, inRemoveArg2);
  Dereference();
  return true;
}

void KDZoneBase::SetUpdateable(bool inUpdateable, bool inTellManager) {
  const uint8_t theValue = inUpdateable ? 1 : 0;
  // An unchanged value stops here, so the manager is not asked to add or remove the zone twice in
  // a row.
  if (theValue == mIsUpdateable) return;
  mIsUpdateable = theValue;
  if (!inTellManager) return;
  if (inUpdateable) {
    gZoneManager.AddToUpdateList(this);
  } else {
    gZoneManager.RemoveFromUpdateList(this, false);
  }
}

// The effect starts only if GetSourceEffectEvent answers true. Morale sets 95 and answers true, so
// it starts; healing sets 110 but answers false, so nothing does.
void KDZoneBase::StartSourceEffect(KDComplexUnit* inUnit) {
  int32_t theEvent = kNoEvent;
  if (inUnit != nullptr && GetSourceEffectEvent(theEvent)) inUnit->StartEffect(theEvent, inUnit->mGraphicsFrame);
}

void KDZoneBase::StopSourceEffect(KDComplexUnit* inUnit) {
  int32_t theEvent = kNoEvent;
  if (inUnit != nullptr && GetSourceEffectEvent(theEvent)) inUnit->StopEffect(theEvent);
}

void KDZoneBase::OnUnitEnter(KDComplexUnit* inUnit) {
  int32_t theEvent = kNoEvent;
  if (inUnit != nullptr && GetUnitEffectEvent(theEvent)) inUnit->StartEffect(theEvent, inUnit->mGraphicsFrame);
}

// Asks for the event again instead of remembering it. GetUnitEffectEvent must therefore give the
// same answer as at OnUnitEnter, or the effect started there keeps running.
void KDZoneBase::OnUnitLeave(KDComplexUnit* inUnit) {
  int32_t theEvent = kNoEvent;
  if (inUnit != nullptr && GetUnitEffectEvent(theEvent)) inUnit->StopEffect(theEvent);
}

// Appends to outUnits without clearing it, and the returned count includes what was there before.
// Since IsPotentialCandidate tests the zone's own rectangle, an inRect larger than the zone brings
// in no units from beyond it.
uint32_t KDZoneBase::GatherUnitsInRectangle(const KDZoneTileRect& inRect, std::vector<KDComplexUnit*>& outUnits,
                                            bool inRemoveDuplicates) const {
  std::vector<KDUnit*> theFound;
  // The collector takes left, right, bottom, top, while KDZoneTileRect is ordered top, left,
  // right, bottom, so the fields are rearranged here.
  KDCollectUnitsInTileRect({inRect.mLeft, inRect.mRight, inRect.mBottom, inRect.mTop}, theFound,
                                inRemoveDuplicates);
  for (KDUnit* theUnit : theFound) {
    KDComplexUnit* const theComplex = KDComplexOf(theUnit);
    if (theComplex != nullptr && IsPotentialCandidate(theComplex)) outUnits.push_back(theComplex);
  }
  return static_cast<uint32_t>(outUnits.size());
}

bool KDZoneBase::IsBeingReplaced(KDComplexUnit* inUnit) {
  return gPhysicsThread != nullptr && gPhysicsThread->GetUnitReplacementKind(inUnit) != 0;
}

// The caller must already have asked CanAffect. Units that are listed already are refused by the
// two Add methods, so collecting one twice is harmless.
void KDZoneBase::PlaceCollectedUnit(KDComplexUnit* inUnit) {
  if (PointInShape(*inUnit)) {
    AddUnit(inUnit);
  } else if (mAddPotentialUnits != 0) {
    AddPotentialUnit(inUnit);
  }
}

// Fills both lists from the map. With inRescan the zone is emptied first, so each unit leaves and
// enters again with its callbacks. Without it the old lists are compared with what is found, and
// units that stay see neither a leave nor an enter.
void KDZoneBase::Initialize(bool inRescan) {
  if (mShape == nullptr) return;
  Reference();
  std::vector<KDComplexUnit*> theOldUnits;
  std::vector<KDComplexUnit*> theOldPotentials;
  if (inRescan) {
    RemoveAllUnits(true, true);
    ClearPotentialUnits(true);
  } else {
    // Copies, from which each unit found again is crossed off; what remains at the end is removed.
    // With members A and B, and B and C found inside, B is crossed off, C is added and A is
    // removed.
    theOldUnits = mUnits;
    theOldPotentials = mPotentialUnits;
  }
  std::vector<KDComplexUnit*> theCandidates;
  GatherUnitsInRectangle(mShape->GetTileBounds(), theCandidates, true);
  for (size_t i = theCandidates.size(); i-- > 0;) {
    KDComplexUnit* theUnit = theCandidates[i];
    if (!inRescan && gPhysicsThread != nullptr) {
      std::pair<KDUnit*, KDUnit*> thePair;
      if (gPhysicsThread->FindUnitReplacement(theUnit, thePair) != KDPhysics::kNotReplaced) {
        // For a unit in the middle of a replacement, the other unit of the pair is considered in
        // its place. Without a usable partner the candidate is skipped.
        KDUnit* const theOther = thePair.first == theUnit ? thePair.second : thePair.first;
        if (theOther == nullptr || theOther == theUnit || KDComplexOf(theOther) == nullptr) continue;
        theUnit = KDComplexOf(theOther);
      }
    }
    if (PointInShape(*theUnit)) {
      // CanAffect has passed, so a false from AddUnit means the unit was a member before and stays
      // one.
      if (CanAffect(theUnit) && !AddUnit(theUnit)) kdzonelists::Erase(theOldUnits, theUnit, false);
    } else if (mAddPotentialUnits != 0 && CanAffect(theUnit) && !AddPotentialUnit(theUnit)) {
      kdzonelists::Erase(theOldPotentials, theUnit, false);
    }
  }
  for (KDComplexUnit* theUnit : theOldUnits) RemoveUnit(theUnit, true, false, false, true);
  // A potential unit that has moved into the shape was added as a member above but not crossed off
  // here, so this loop takes it off the potential list. In the same way a member that moved out
  // into the rectangle is removed by the loop before.
  for (KDComplexUnit* theUnit : theOldPotentials) RemovePotentialUnit(theUnit, true, false, false, true);
  Dereference();
}

// Brings the lists up to date after a move: first the potentials, then the members, then units on
// the newly covered cells. The potentials go first so that a member demoted by the second loop is
// not examined again by the first.
void KDZoneBase::UpdateUnits(const std::vector<KDZoneCell>& inChangedCells) {
  if (mAutomaticAddRemoveUnit == 0 || mShape == nullptr) return;
  Reference();
  for (size_t i = mPotentialUnits.size(); i-- > 0;) {
    // Removing a unit runs callbacks that may shorten the list by more than one entry, so the
    // index is checked again before use.
    if (i >= mPotentialUnits.size()) continue;
    KDComplexUnit* const theUnit = mPotentialUnits[i];
    if (TileInBounds(*theUnit) && KeepsUnit(theUnit)) {
      if (PointInShape(*theUnit)) {
        RemovePotentialUnit(theUnit, true, false, false, true);
        AddUnit(theUnit);
      }
    } else {
      RemovePotentialUnit(theUnit, true, false, false, true);
    }
  }
  for (size_t i = mUnits.size(); i-- > 0;) {
    if (i >= mUnits.size()) continue;
    KDComplexUnit* const theUnit = mUnits[i];
    if (!TileInBounds(*theUnit) || !KeepsUnit(theUnit)) {
      RemoveUnit(theUnit, true, false, false, true);
      continue;
    }
    float theX = 0.0f;
    float theY = 0.0f;
    PositionOf(*theUnit, theX, theY);
    // Members are tested with HoldsPoint, newcomers with ContainsPoint. A member that fails is
    // still within the rectangle, so it becomes a potential unit where the zone keeps those.
    if (mShape->HoldsPoint(theX, theY)) {
      theUnit->mOutsideTestDone = 1;  // near a zone's edge
    } else {
      RemoveUnit(theUnit, true, false, false, true);
      if (mAddPotentialUnits != 0) AddPotentialUnit(theUnit);
    }
  }
  if (!inChangedCells.empty()) {
    std::vector<KDComplexUnit*> theCollected;
    // 15 cells are still read one by one; 16 go through the rectangle.
    if (inChangedCells.size() > kdzonebase::kMostSingleCells) {
      KDZoneTileRect theRect{inChangedCells.front().mY, inChangedCells.front().mX, inChangedCells.front().mX,
                             inChangedCells.front().mY};
      for (const KDZoneCell& theCell : inChangedCells) {
        theRect = {std::max(theRect.mTop, theCell.mY), std::min(theRect.mLeft, theCell.mX),
                   std::max(theRect.mRight, theCell.mX), std::min(theRect.mBottom, theCell.mY)};
      }
      // Widens the rectangle by one tile on each side, with left and bottom stopped at 0: cells
      // with x 3 to 9 and y 0 to 4 give left 2, right 10, bottom 0 and top 5.
      theRect = {theRect.mTop + 1, std::max(theRect.mLeft - 1, 0), theRect.mRight + 1, std::max(theRect.mBottom - 1, 0)};
      GatherUnitsInRectangle(theRect, theCollected, true);
    } else {
      for (size_t c = inChangedCells.size(); c-- > 0;) {
        std::vector<KDUnit*> theOnTile;
        KDCollectUnitsOnTile(inChangedCells[c].mX, inChangedCells[c].mY, theOnTile, true);
        for (KDUnit* theUnit : theOnTile) {
          KDComplexUnit* const theComplex = KDComplexOf(theUnit);
          if (theComplex == nullptr || theComplex->mUnitClass == nullptr || theComplex->mUnitClass->mIsProjectile != 0) {
            continue;
          }
          if (TileInBounds(*theComplex) && CanAffect(theComplex)) theCollected.push_back(theComplex);
        }
      }
    }
    // Units are placed only after the collecting is done, so the enter callbacks do not run in the
    // middle of reading the tiles.
    for (KDComplexUnit* theUnit : theCollected) PlaceCollectedUnit(theUnit);
  }
  Dereference();
}

// Returns whether the tile rectangle changed, not whether the shape moved. A small move within the
// same tiles answers false, yet the units have been tested again.
bool KDZoneBase::MoveTo(bool inCollectCells, float inX, float inY) {
  if (mShape == nullptr) return false;
  KDZoneShapeDescriptor theDescriptor;
  BuildShapeDescriptor(theDescriptor, inX, inY);
  // A copy, because Move changes the bounds it is compared with afterwards.
  const KDZoneTileRect theOld = mShape->GetTileBounds();
  std::vector<KDZoneCell> theCells;
  if (!mShape->Move(theDescriptor, &theCells, inCollectCells)) return false;
  const bool theChanged = mShape->GetTileBounds() != theOld;
  UpdateUnits(theCells);
  return theChanged;
}

bool KDZoneBase::MoveToSource(bool inCollectCells) {
  float theX = 0.0f;
  float theY = 0.0f;
  if (mSourceUnit != nullptr) PositionOf(*mSourceUnit, theX, theY);
  return MoveTo(inCollectCells, theX, theY);
}

void KDZoneBase::NotifyUnits(bool inIncludeSource) {
  for (size_t i = mUnits.size(); i-- > 0;) mUnits[i]->RecomputeZoneModifiers();
  if (inIncludeSource && mSourceUnit != nullptr) mSourceUnit->RecomputeZoneModifiers();
}

// Does nothing for a zone that is on the map or does not use the region table.
void KDZoneBase::ReturnToMap() {
  if (mOffMap == 0 || mUsesRegionTable == 0) return;
  mOffMap = 0;
  mUnitWasOffMap = 0;
  // SetOffMap reset the shape to an empty descriptor, so it must be moved back to the source
  // before the zone enters the region table; otherwise the zone would be entered with the reset
  // bounds.
  MoveToSource(true);
  gZoneManager.InsertZoneIntoRegionTable(this);
}

void KDZoneBase::SetOffMap(bool inRemoveUnits, bool inNotify) {
  if (mOffMap != 0) return;
  mOffMap = 1;
  // Records that the source itself was off the map, as opposed to a zone switched off while its
  // unit stands on it.
  if (mSourceUnit != nullptr && mSourceUnit->mTileX == kRTSOffMap) mUnitWasOffMap = 1;
  if (inRemoveUnits) {
    RemoveAllUnits(inNotify, true);
    ClearPotentialUnits(inNotify);
  }
  // Done before the shape is reset, while the zone still has the bounds it was entered with.
  gZoneManager.RemoveZoneFromRegionTable(this);
  if (mShape != nullptr) mShape->SetFromDescriptor(KDZoneShapeDescriptor{});
}

void KDZoneBase::SetInactive(bool inOn, bool) {
  if (inOn) {
    SetOffMap(true, true);
  } else {
    ReturnToMap();
  }
}

// Exchanges the pointer in place, which keeps the unit's position in the list. A member that still
// qualifies gets ReapplyToUnit instead of a leave and an enter; one that does not is removed. The
// potential list is searched only if the old unit was no member.
void KDZoneBase::ReplaceUnit(KDComplexUnit* inOldUnit, KDComplexUnit* inNewUnit) {
  if (inOldUnit == nullptr || inNewUnit == nullptr || inOldUnit == inNewUnit) return;
  Reference();
  bool theWasMember = false;
  for (KDComplexUnit*& theUnit : mUnits) {
    if (theUnit != inOldUnit) continue;
    theUnit = inNewUnit;
    theWasMember = true;
  }
  if (theWasMember) {
    if (IsStillAffected(inNewUnit)) {
      ReapplyToUnit(inNewUnit);
    } else {
      RemoveUnit(inNewUnit, true, false, false, true);
    }
  } else {
    bool theWasPotential = false;
    for (KDComplexUnit*& theUnit : mPotentialUnits) {
      if (theUnit != inOldUnit) continue;
      theUnit = inNewUnit;
      theWasPotential = true;
    }
    // The new unit may already be a member in its own right; dropping the potential entry keeps it
    // from standing in both lists.
    if (theWasPotential && (!IsPotentialCandidate(inNewUnit) || kdzonelists::Holds(mUnits, inNewUnit))) {
      RemovePotentialUnit(inNewUnit, true, false, false, true);
    }
  }
  if (mSourceUnit == inOldUnit) {
    mSourceUnit = inNewUnit;
    const KDPlayer* const theOwner = inNewUnit->GetOwner();
    // The zone follows its new source to that unit's owner, or to player 0 without one. Acceptance
    // can depend on owner and source, so both lists are tested again below, leaving out units that
    // are being replaced themselves.
    mOwningPlayerID = theOwner != nullptr ? static_cast<int32_t>(theOwner->GetNumber()) : 0;
    NotifyUnits(false);
    for (size_t i = mUnits.size(); i-- > 0;) {
      if (i < mUnits.size() && !IsBeingReplaced(mUnits[i]) && !IsStillAffected(mUnits[i])) {
        RemoveUnit(mUnits[i], true, false, false, true);
      }
    }
    for (size_t i = mPotentialUnits.size(); i-- > 0;) {
      if (i < mPotentialUnits.size() && !IsBeingReplaced(mPotentialUnits[i]) &&
          !IsPotentialCandidate(mPotentialUnits[i])) {
        RemovePotentialUnit(mPotentialUnits[i], true, false, false, true);
      }
    }
  }
  Dereference();
}

// Starts the source effect only; the unit is put on neither list.
bool KDZoneBase::AcceptUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return false;
  StartSourceEffect(inUnit);
  return true;
}

// Takes the unit off both lists and, if it is the source, stops the source effect. The result
// speaks of the lists alone: releasing a source that was on neither returns false although
// OnSourceReleased has run.
bool KDZoneBase::ReleaseUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return false;
  Reference();
  const bool theMember = RemoveUnit(inUnit, true, false, false, false);
  // Both removals are stored before they are combined, since a direct || would skip the second one
  // after a successful first.
  const bool thePotential = RemovePotentialUnit(inUnit, true, false, false, false);
  if (inUnit == mSourceUnit) {
    StopSourceEffect(inUnit);
    OnSourceReleased(inUnit);
  }
  Dereference();
  return theMember || thePotential;
}

bool KDZoneBase::HoldsUnit(const KDComplexUnit* inUnit) const { return kdzonelists::Holds(mUnits, inUnit); }

bool KDZoneBase::HoldsPotentialUnit(const KDComplexUnit* inUnit) const {
  return kdzonelists::Holds(mPotentialUnits, inUnit);
}

// ---- The saved record.

ESResult KDZoneBase::Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  KDRecordWriter theWriter(outFile);
  const int32_t theShapeKind = mShape != nullptr ? mShape->GetKind() : 0;
  theWriter(mZoneID)(mZoneType)(theShapeKind);
  if (mShape != nullptr) theWriter.Step(mShape->Save(inMajor, inMinor, outFile));
  // -1 stands for no source unit, the value RepairPointers checks for.
  const int32_t theSource = mSourceUnit != nullptr ? static_cast<int32_t>(mSourceUnit->mUnitID) : -1;
  // Tells Restore whether the two id lists follow; it accepts 0 or 1 and treats other values as
  // corrupt data.
  const uint8_t theLists = SavesUnitLists() ? 1 : 0;
  theWriter(theSource)(mNextUpdateTime)(mOwningPlayerID)(mLastUpdateTime)(mIsUpdateable)(mAddPotentialUnits)(
      mAutomaticAddRemoveUnit)(theLists);
  if (theLists != 0) {
    for (const std::vector<KDComplexUnit*>* theList : {&mUnits, &mPotentialUnits}) {
      theWriter(static_cast<uint32_t>(theList->size()));
      for (const KDComplexUnit* theUnit : *theList) theWriter(static_cast<int32_t>(theUnit->mUnitID));
    }
  }
  return theWriter(mOffMap).Result();
}

ESResult KDZoneBase::ReadIds(FSBasicFile& inFile, std::vector<int32_t>& outIds) {
  uint32_t theCount = 0;
  KDRecordReader theReader(inFile);
  // The count is checked against the limit before assign allocates, so a damaged file cannot ask
  // for an enormous list.
  theReader.Count(theCount, sizeof(int32_t), kdzonebase::kMaxSavedIds);
  if (!theReader.Ok()) return theReader.Result();
  outIds.assign(theCount, -1);
  for (int32_t& theId : outIds) theReader(theId);
  return theReader.Result();
}

// Ids of -1 and ids without a complex unit are dropped, and ioAlong is thinned in step so its
// values stay beside their units. With ids 5, -1, 9 and values 10, 20, 30, if 9 is not found, unit
// 5 and value 10 remain.
std::vector<KDComplexUnit*> KDZoneBase::FindUnits(const std::vector<int32_t>& inIds, std::vector<uint32_t>* ioAlong) {
  std::vector<KDComplexUnit*> theUnits;
  std::vector<uint32_t> theAlong;
  for (size_t i = 0; i < inIds.size(); ++i) {
    KDUnit* const theUnit = inIds[i] != -1 ? static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inIds[i]))) : nullptr;
    KDComplexUnit* const theComplex = theUnit != nullptr ? KDComplexOf(theUnit) : nullptr;
    if (theComplex == nullptr) continue;
    theUnits.push_back(theComplex);
    if (ioAlong != nullptr && i < ioAlong->size()) theAlong.push_back((*ioAlong)[i]);
  }
  if (ioAlong != nullptr) ioAlong->swap(theAlong);
  return theUnits;
}

// Keeps unit ids, not pointers; RepairPointers looks the source up afterwards. On an error the
// zone is left partly filled.
ESResult KDZoneBase::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  KDRecordReader theReader(inFile);
  theReader(mZoneID)(mZoneType);
  if (!theReader.Ok()) return theReader.Result();
  // The shape's record repeats its kind code, which selects its class; a
  // record of no known shape cannot be read on.
  ESResult theResult = keseOK;
  mShape = KDRestoreZoneShape(inMajor, inMinor, inFile, theResult);
  if (theResult != keseOK) return theResult;
  uint8_t theLists = 0;
  theReader(mRestoredSourceID)(mNextUpdateTime)(mOwningPlayerID)(mLastUpdateTime)(mIsUpdateable)(mAddPotentialUnits)(
      mAutomaticAddRemoveUnit)(theLists);
  if (!theReader.Ok()) return theReader.Result();
  if (theLists == 1) {
    theResult = ReadIds(inFile, mRestoredUnitIDs);
    if (theResult == keseOK) theResult = ReadIds(inFile, mRestoredPotentialIDs);
    if (theResult != keseOK) return theResult;
  } else if (theLists != 0) {
    return keseCorruptData;
  }
  return theReader(mOffMap).Result();
}

ESResult KDZoneBase::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  mUnits.clear();
  mPotentialUnits.clear();
  ESResult theResult = keseOK;
  if (mRestoredSourceID != -1) {
    KDUnit* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(mRestoredSourceID)));
    mSourceUnit = theUnit != nullptr ? KDComplexOf(theUnit) : nullptr;
    // The error is kept rather than returned at once, so the restored ids are still cleared; the
    // shape's own repair is then skipped.
    if (mSourceUnit == nullptr) theResult = keseNotFound;
  }
  // The members are listed again by Initialize once the zone is added: the
  // unit's side of membership is not saved.
  mRestoredUnitIDs.clear();
  mRestoredPotentialIDs.clear();
  // Marks the lookup as done, so a second call leaves mSourceUnit as it is.
  mRestoredSourceID = -1;
  if (theResult != keseOK) return theResult;
  return mShape != nullptr ? mShape->RepairPointers(inMajor, inMinor) : keseOK;
}
