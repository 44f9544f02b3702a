// The complex unit's lifecycle: construction, reset, initialisation for a
// class and a player, cleanup, the pool, and its checksum and dump.
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/units/KDComplexUnit.h"

#include <bit>
#include <cmath>
#include <utility>

#include "engine/es/ESVerify.h"
#include "engine/u/URandom.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitScript.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"
#include "rts/units/RTSUnitDescriptor.h"

// Takes unit records from a shared pool, gives them a class, an owner and a place, and returns
// them when they are done with. A record is taken with its fields cleared and one reference;
// InitializeComplexUnit then resets it again with its class known and derives tile, orientation
// and step effects. Counted links to other units are given back before the state record that holds
// the unit's values is overwritten. The checksum and the dump both read the simulation state, one
// as a wrapping sum and the other as text.
UMemoryPool<KDComplexUnit> gComplexUnitPool;

namespace {
// Values of mKind that change how a unit is set up here: its number of goal queues, its gatherer
// flag and its random starting yaw.
constexpr int32_t kkdKindAirplane = 3;
constexpr int32_t kkdKindCitizen = 6;
constexpr int32_t kkdKindNoRandomFacing = 8;
constexpr int32_t kkdKindNavalCitizen = 22;

// Takes the float's bit pattern and not its value, so 1.0f gives 0x3F800000 and even a difference
// in the last bit reaches the sum. 0.0f and -0.0f count as different.
uint32_t Bits(float inValue) { return std::bit_cast<uint32_t>(inValue); }
/// A float widened for the formatted output.
double D(float inValue) { return static_cast<double>(inValue); }

uint32_t MatrixSum(const UMMatrix& inMatrix) {
  // Unsigned, because adding large bit patterns overflows and only unsigned arithmetic wraps in a
  // defined way.
  uint32_t theSum = 0;
  for (const auto& theRow : inMatrix.m) {
    for (float theValue : theRow) theSum += Bits(theValue);
  }
  return theSum;
}
}  // namespace

// Brings a newly constructed unit to a known state. The two clears come first because ResetComplex
// gives back links and reads the class pointers, which must hold known values by then. The count
// starts at 0 here, while TakeComplexUnitFromPool sets it to 1 for its caller.
void KDComplexUnit::ConstructComplexFields() {
  ClearFields();
  ClearGameFields();
  ResetComplex(1, false);
  mComplexUnit = this;
  SetReferenceCount(0);
}

// Undoes the unit's ties to others before its memory goes. CleanupComplex and the steps after it
// overlap on mAttachedTo; a link that is already null passes through ReplaceReference without
// touching a count.
void KDComplexUnit::DestroyComplexFields() {
  UnlinkChain();
  CleanupComplex();
  ClearPendingTargets();
  ReleaseCarryLinks();
  ReleaseUnitList(mAttachedUnits);
  ReleaseUnitList(mSupportUnits);
  // The link to the unit this one is attached to is counted.
  ReplaceReference(mAttachedTo, nullptr);
  ReplaceReference(mLastAttacker, nullptr);
  SetWorkTarget(nullptr);
}

// Takes a unit out of use. A pooled unit is returned to gComplexUnitPool, and one whose mFromPool
// is clear is destroyed and its memory freed. The caller must not use the pointer afterwards in
// either case.
void KDComplexUnit::ReleaseToPool(KDComplexUnit* inUnit) {
  // No zone may keep a unit that is gone.
  inUnit->ReleaseAllZones();
  if (inUnit->mFromPool) {
    // Cleared before Return, so that a unit the pool sends back here for deletion takes the
    // destroying path below instead of being returned a second time.
    inUnit->mFromPool = false;
    // A unit back in the pool holds no one: the sites it was still to build
    // would otherwise never be let go.
    inUnit->ClearPendingTargets();
    if (!inUnit->mIsValid) inUnit->Cleanup();
    // A unit made alone comes back here through the pool's delete, now
    // marked as not pooled, and is destroyed below.
    gComplexUnitPool.Return(inUnit);
    return;
  }
  // Runs the destructor by hand and frees through the global operator delete, so a delete operator
  // of the class is not entered again. The memory must have come from the global operator new.
  inUnit->~KDComplexUnit();
  ::operator delete(inUnit);
}

// Moves a counted link to another unit, or to none when inUnit is null. ioLink must hold null or a
// unit this link has already counted.
void KDComplexUnit::ReplaceReference(KDComplexUnit*& ioLink, KDComplexUnit* inUnit) {
  // The new unit is counted before the old one is let go. When both are the same unit with a count
  // of 1, it goes 1, 2, 1; the other order would pass through 0 while the unit is still wanted.
  if (inUnit != nullptr) inUnit->Reference();
  KDComplexUnit* const theOld = ioLink;
  // The link changes before Dereference, so whatever that call sets off finds the new link and not
  // the departing unit.
  ioLink = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

// Gives back the counted units of a list and leaves the list empty. Null entries are skipped.
void KDComplexUnit::ReleaseUnitList(std::vector<KDComplexUnit*>& ioList) {
  std::vector<KDComplexUnit*> theUnits;
  // Swapped into a local list first, so ioList is already empty if a Dereference below leads back
  // to this unit, and the loop cannot be disturbed by changes to it.
  theUnits.swap(ioList);
  for (KDComplexUnit* theUnit : theUnits) {
    if (theUnit == nullptr) continue;
    // Only a link that points back here is cleared, so a unit since attached elsewhere keeps its
    // new link. This comes before Dereference, after which theUnit may no longer exist.
    if (theUnit->mAttachedTo == this) theUnit->mAttachedTo = nullptr;
    theUnit->Dereference();
  }
}

// An index at or past kStateBitCount changes nothing. The test also bounds the shift: bit 2 gives
// the mask 4, whereas shifting a 32-bit value by 32 or more is undefined.
void KDComplexUnit::SetStateBit(uint32_t inBit, bool inOn) {
  if (!ESVerify(inBit < kStateBitCount)) return;
  mStateBits = inOn ? (mStateBits | 1u << inBit) : (mStateBits & ~(1u << inBit));
}

bool KDComplexUnit::IsBuildingClass() const { return mUnitClass != nullptr && mUnitClass->IsBuilding(); }

// Tells InitializeComplexUnit how many goal queues ResetComplex shall make. A null class gives a
// single queue.
uint32_t KDComplexUnit::GetGoalQueueCount(KDUnitClass* inClass) {
  if (inClass == nullptr) return 1;
  // A building keeps its own orders and four standing queues: the rally
  // goals of the units it makes (1 and 2) and an airport's missions (1 to 4).
  const int32_t k = inClass->mKind;
  // Airplanes are kept out of the building test, so they get two queues whatever IsBuilding says
  // for them.
  if (k != kkdKindAirplane && inClass->IsBuilding()) return 5;
  if (k == kkdKindAirplane || k == 2 || k == 29 || k == 30 || k == 31) return 2;
  return 1;
}

// Searches from the most specific source to the most general: the unit's own override, the
// player's copy of the class, then the class. The class is asked only when the copy is missing or
// has no graphic object. A graphic object without a simulation descriptor ends the search with
// null, so callers must expect null.
const RTSUnitDescriptor* KDComplexUnit::GetDescriptor() const {
  if (mDescriptorOverride != nullptr) return mDescriptorOverride;
  KDGraphicObject* theGraphic = nullptr;
  if (mClassUpgrade != nullptr) theGraphic = mClassUpgrade->mGraphicObject;
  if (theGraphic == nullptr && mUnitClass != nullptr) theGraphic = mUnitClass->mGraphicObject;
  return theGraphic != nullptr ? theGraphic->GetSimulationDescriptor() : nullptr;
}

// Brings the unit to the state of a fresh one; construction, the pool, ResetUnit and
// initialisation all go through here. It empties containers and gives back links, overwrites the
// state record, then rebuilds values from the class and the player's copy of it. The class and
// copy pointers are read after the overwrite, so they have to lie outside that record.
void KDComplexUnit::ResetComplex(uint32_t inGoalQueueCount, bool inRandomFacing) {
  mSavedLinks.reset();
  mProductionQueue.clear();
  ClearPendingTargets();
  mTileList.clear();
  ReleaseCarryLinks();
  // Partners keep plain pointers to the unit: they forget it before it goes.
  DropCollisionPartners();
  mRestoredPartnerIDs.clear();
  mHasRestoredPartners = 0;
  mWaypoints.clear();
  // A unit taken again from the pool must not walk by the last owner's
  // routes or avoid the tiles it ran into: the next game would part from a
  // machine whose pool handed out a fresh record.
  mPendingPath.clear();
  mBlockedTiles.clear();
  mPassengers.clear();
  mGoalQueues.clear();
  DiscardForceState();  // before the record below forgets the manoeuvre record
  mPaidCost.clear();
  mAuxiliaryValues.clear();
  mIgnoredTargets.clear();
  // Counted links are given back before the record is cleared.
  ReplaceReference(mLastAttacker, nullptr);
  SetFollowedUnit(nullptr);
  SetWorkTarget(nullptr);
  UnlinkChain();
  // The cast picks out the KDComplexUnitState part, so only that part is replaced by defaults and
  // members outside it have to be cleared by name. A counted pointer in the record that was not
  // yet null would be lost here without its Dereference.
  static_cast<KDComplexUnitState&>(*this) = KDComplexUnitState{};
  mUpgradeCounters.assign(3, 0);
  mBehavior = mUnitClass != nullptr ? mUnitClass->mUnitBehavior : nullptr;
  float theDraw = 0.0f;
  // The draw is tested last, so a number leaves the synchronised stream only for a unit that gets
  // a random yaw. Reordering these tests would change how many draws are made and shift the
  // results of later ones.
  if (inRandomFacing && mUnitClass != nullptr && mUnitClass->mKind != kkdKindNoRandomFacing &&
      !gWorld.mWorldSuspended && KDDrawSynchronizedRandom(theDraw)) {
    // A draw of 0.25 gives a quarter of kkdTwoPi. Both yaws start out equal.
    mRandomYawA = theDraw * kkdTwoPi;
    mRandomYawB = mRandomYawA;
  }
  // A count of 0 still makes one queue, so queue 0 exists after a reset. Each queue is handed the
  // unit it belongs to.
  for (uint32_t i = 0; i < std::max(inGoalQueueCount, 1u); ++i) mGoalQueues.emplace_back(this);
  ReleaseUnitList(mAttachedUnits);
  ReleaseFollowers();
  ReleaseUnitList(mSupportUnits);
  mAnimationState = mAnimation;
  // Sized here for the full set of events, because FillStepEffects later writes entries 13, 14 and
  // 15 by index and does not grow the vector.
  mEffectEventTimes.assign(kEffectEventCount, 0);
  // The player's copy of the class gives the energy timer its regeneration
  // value and the heal rate the better of its two hit-point regeneration
  // values. The carried amount stays 0: the class's carry amount is the
  // gatherer's capacity, and a new unit carries nothing.
  if (mClassUpgrade != nullptr && mUnitClass != nullptr && GetOwner() != nullptr) {
    mEnergyRegenTimer = mClassUpgrade->mRecordWord920Value;
  }
  if (mClassUpgrade != nullptr) {
    // Unlike the energy timer above, this needs no owner. With 3 and 5 as the two values, the rate
    // becomes 5.
    mHealRate = std::max(mClassUpgrade->mRecordWord488Base, mClassUpgrade->mRecordWord488Value);
  }
}

// Empties a unit that has been in use. ResetComplex runs before the two clears, the reverse of
// construction, because it needs the links and lists still in place to give them back. The self
// pointer is set after the clears, so they cannot wipe it.
void KDComplexUnit::ResetUnit() {
  ResetComplex(1, false);
  ClearGameFields();
  ClearFields();
  mComplexUnit = this;
  mIsValid = false;
}

// Drops the per-unit values and the ties to other units, then runs the base cleanup only when
// mIsValid is false. DestroyComplexFields calls it too, so each step has to cope with a unit that
// was cleaned up before.
void KDComplexUnit::CleanupComplex() {
  mWeaponValues.clear();
  mSubPartValuesA.clear();
  mSubPartValuesB.clear();
  mSubPartValuesC.clear();
  mOwnName.reset();
  ReleaseFollowers();
  SetFollowedUnit(nullptr);
  // The attached-to link is counted: a unit cleaned up gives it back.
  ReplaceReference(mAttachedTo, nullptr);
  ClearAutoCast();
  DiscardForceState();
  DropCollisionPartners();
  if (!mIsValid) KDUnit::Cleanup();
}

// Turns a cleared unit into one of the given class at the given place. InitializeComplex has to
// precede ResetComplex, since the reset takes behaviour, energy timer and heal rate from the
// class, its copy and the owner. The values set further down have to follow the reset, which would
// otherwise wipe them. The steps below allow for a null class or player.
void KDComplexUnit::InitializeComplexUnit(KDUnitClass* inClass, const UMMatrix& inTransformation, KDPlayer* inPlayer,
                                          bool inRandomFacing) {
  InitializeComplex(inClass, inPlayer);
  mComplexUnit = this;
  ResetComplex(GetGoalQueueCount(inClass), inRandomFacing);
  mTechnologyRecord = KDUnitGetOwnerDatabaseRecord(*this);
  const float theX = inTransformation(3, 0);
  const float theY = inTransformation(3, 1);
  // Ground units of a class whose own technology entry is of type 4, and
  // the two classes that never stand on tiles, leave tile tracking out.
  mTracksTiles = 1;
  // Flag 0 switches tracking off only when the class is not flying for this unit, while the two
  // class ids switch it off outright. Without a class, tracking stays on.
  if (inClass != nullptr && ((inClass->TestFlag(0) && !inClass->IsFlying(this)) || inClass->mClassID == 260 ||
                             inClass->mClassID == 780)) {
    mTracksTiles = 0;
  }
  // Rounds to the nearest tile with halves going up, so 12.5 becomes tile 13. FindNearestTileOnMap
  // then corrects an index that has no tile.
  int32_t theTileX = KDRoundHalfUp(theX);
  int32_t theTileY = KDRoundHalfUp(theY);
  FindNearestTileOnMap(theX, theY, theTileX, theTileY);
  // Tile and position are set from the point as given; the shift below goes into the model
  // transformation alone.
  SetTile(theTileX, theTileY, theX, theY, inTransformation(3, 2), false);
  UMMatrix theTransformation = inTransformation;
  const int32_t theSize = GetFootprintSize();
  if (theSize >= 2) {
    // Moves the model to the middle of a footprint that spans several tiles: size 2 gives 0.5,
    // size 3 gives 1.0 and size 4 gives 1.5. Size 1 would give 0, and size 0 would pull the model
    // back by half a tile, so neither comes here.
    const float theShift = static_cast<float>(theSize) * 0.5f - 0.5f;
    theTransformation(3, 0) += theShift;
    theTransformation(3, 1) += theShift;
  }
  mModelScale = inClass != nullptr ? inClass->GetModelScale() : 1.0f;
  mModelTransformation = theTransformation;
  // Only the yaw is taken from the matrix. Pitch and roll start at 0, even when the given
  // transformation is tilted.
  const KDOrientation theFacing{GetOrientationOf(theTransformation).mYaw, 0.0f, 0.0f};
  SetOrientation(theFacing, true);
  // Copied after SetOrientation, so the appearance starts from the orientation that call left
  // behind.
  mAppearanceOrientation = mOrientation;
  SetStateBit(22, true);
  if (inClass != nullptr) {
    mFreePassengerCapacity = inClass->mContainerValues.mPassengerCapacity;
    // The floor keeps the rate above zero: with a pace factor of 1, an extent of 0.5 gives 0.5,
    // but an extent of 0.01 gives 0.05.
    mCachedRate = std::max(inClass->mExtent[0] * mPaceFactor, 0.05f);
    mIsGatherer = (inClass->mKind == kkdKindCitizen || inClass->mKind == kkdKindNavalCitizen) ? 1 : 0;
    if (mIsGatherer != 0) SetStateBit(2, true);
  }
  if (inPlayer != nullptr) mColor = inPlayer->mColor;
  // Has to follow ResetComplex, which sizes mEffectEventTimes, and the setting of the class,
  // through which the descriptor is found.
  FillStepEffects();
}

// Corrects a rounded tile index that has no tile. With no map, or with a tile already there, the
// indices stay as they are.
void KDComplexUnit::FindNearestTileOnMap(float inX, float inY, int32_t& ioTileX, int32_t& ioTileY) {
  const RTSMap* theMap = gWorld.mMap;
  if (theMap == nullptr || theMap->GetTile(ioTileX, ioTileY) != nullptr) return;
  // A point on the map whose rounded tile is missing (its far edge, or a
  // hole in the tile store) takes the nearest tile; a point off the map
  // keeps its coordinates.
  const float theSide = static_cast<float>(theMap->GetTilesPerSide());
  // Written as a negated test so that a NaN coordinate, for which these comparisons are false, is
  // turned away too. On a map with 100 tiles a side, x = 99.6 rounds to column 100, which is past
  // the last one, yet it passes here and gets the closest tile. x = 100 does not pass.
  if (!(inX >= 0.0f && inY >= 0.0f && inX < theSide && inY < theSide)) return;
  int32_t theColumn = 0, theRow = 0;
  // If no closest tile is found either, the caller keeps its rounded indices.
  if (theMap->GetClosestTile(GE3DPoint{inX, inY, 0.0f}, theColumn, theRow) != nullptr) {
    ioTileX = theColumn;
    ioTileY = theRow;
  }
}

// Works out the factors of the three step events from the unit's current descriptor and sets their
// entries in mEffectEventTimes. A null descriptor is treated like one without effects.
void KDComplexUnit::FillStepEffects() {
  // Factors in the record's order: events 15, 14 and 13.
  constexpr uint32_t kEvents[3] = {15, 14, 13};
  const RTSUnitDescriptor* theDescriptor = GetDescriptor();
  mStepEffects.mApplies = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t theEvent = kEvents[i];
    const std::vector<uint32_t>* theList = nullptr;
    if (theDescriptor != nullptr) {
      theList = theDescriptor->GetRandomEffectList(theEvent, 0);
      // The random list wins; the plain list is used only when the random one is missing or empty.
      if (theList == nullptr || theList->empty()) theList = theDescriptor->GetEffectList(theEvent, 0);
    }
    if (theList != nullptr && !theList->empty()) {
      // The first entry alone sets the factor, even in a longer list. One event with a list is
      // enough to set mApplies.
      mStepEffects.mFactors[i] = theDescriptor->GetEffectEntryScale(theList->front());
      mEffectEventTimes[theEvent] = 0;
      mStepEffects.mApplies = 1;
    } else {
      // An event without effects gets the neutral factor 1 and the time kNeverTime, which tells it
      // apart from an event that has effects and starts at time 0.
      mStepEffects.mFactors[i] = 1.0f;
      mEffectEventTimes[theEvent] = kNeverTime;
    }
  }
  // Records which descriptor the factors came from, null included. GetDescriptor may answer
  // differently once the override or the class copy changes, and that alone does not recompute
  // them.
  mStepEffects.mBoundTo = theDescriptor;
}

// Takes a record and clears it, since it may still carry the values of its last use. mFromPool
// makes ReleaseToPool hand it back to the pool, and the count of 1 is the caller's reference.
KDComplexUnit* KDComplexUnit::TakeComplexUnitFromPool() {
  KDComplexUnit* theUnit = gComplexUnitPool.Take();
  theUnit->mFromPool = true;
  theUnit->ClearFields();
  theUnit->ClearGameFields();
  theUnit->ResetComplex(1, false);
  theUnit->mComplexUnit = theUnit;
  theUnit->SetReferenceCount(1);
  return theUnit;
}

// The record is reset twice on this path: once when taken, with a single goal queue, and again
// during initialisation with the queue count its class needs. The caller receives the reference
// set by the take.
KDComplexUnit* KDComplexUnit::CreateComplexUnit(KDUnitClass* inClass, const UMMatrix& inTransformation, KDPlayer* inPlayer,
                                                bool inRandomFacing) {
  KDComplexUnit* theUnit = TakeComplexUnitFromPool();
  theUnit->InitializeComplexUnit(inClass, inTransformation, inPlayer, inRandomFacing);
  return theUnit;
}

bool KDComplexUnit::SetUpComplexUnitPool(uint32_t inUnitsPerBlock, uint32_t inBlockCount) {
  return gComplexUnitPool.Initialize(inUnitsPerBlock, inBlockCount, 1);
}

bool KDComplexUnit::ReleaseComplexUnitPool() { return gComplexUnitPool.ReleaseIfEmpty(); }

// The factor applies only to a promoted unit with a player's copy of its class, and the result is
// rounded half up: 150 points at a factor of 1.25 make 187.5, which becomes 188. Other units get
// the base value without passing through a float.
int32_t KDComplexUnit::ComplexMaxHitPoints() const {
  const int32_t theBase = MaxHitPoints();
  if (mPromoted == 0 || mClassUpgrade == nullptr) return theBase;
  return static_cast<int32_t>(std::floor(static_cast<float>(theBase) * mClassUpgrade->mSpecialFactor + 0.5f));
}

// Kinds 7, 8, 10, 14, 19 and 23 each have a bit in mCalamityStates, so a value of 5 answers true
// for 7 and 10. Kinds 35 and 101 share one state bit instead, and an unlisted kind answers false.
bool KDComplexUnit::AffectedByCalamity(int32_t inKind) const {
  switch (inKind) {
    case 7: return (mCalamityStates & 1) != 0;
    case 8: return (mCalamityStates & 2) != 0;
    case 10: return (mCalamityStates & 4) != 0;
    case 14: return (mCalamityStates & 8) != 0;
    case 19: return (mCalamityStates & 16) != 0;
    case 23: return (mCalamityStates & 128) != 0;
    case 35:
    case 101: return TestStateBit(16);
    default: return false;
  }
}

// LetsThrough relies on the class test here: once this has answered false, mUnitClass is not null.
bool KDComplexUnit::IsPassable() const { return mIsHidden != 0 || mHitPoints <= 0 || mUnitClass == nullptr; }

// Decides whether inOther may pass through this unit. A passable unit lets everyone through and a
// solid unit that is no gate part lets no one. A gate part is judged by its door action, and only
// a closed door looks at who is asking. inOther may be null, which a closed door refuses.
bool KDComplexUnit::LetsThrough(const KDComplexUnit* inOther) const {
  constexpr int32_t kGatePartKind = 25;
  constexpr int32_t kDoorOpen = 15000, kDoorClosed = 15001, kDoorClosing = 15003;
  // The order of the tests matters, as a passable unit may have no class to read the kind from.
  // The second call gives true for a passable unit and false for a solid one of another kind.
  if (IsPassable() || mUnitClass->mKind != kGatePartKind) return IsPassable();
  // The towers carry no door state: they stand as the wall does.
  if (mActionID < kDoorOpen || mActionID > kDoorClosing) return false;
  const KDComplexUnit* theBody = this;
  // Follows the redirect links for at most five steps, so links that form a ring cannot keep the
  // loop going. If the unit reached is disabled, the gate blocks even while its door is open.
  for (uint32_t i = 0; i < 5 && theBody->mDamageRedirect != nullptr; ++i) theBody = theBody->mDamageRedirect;
  if (theBody->mIsDisabled != 0) return false;
  // Actions 15000, 15002 and 15003 return here: a door that is not fully closed lets any unit
  // through, whoever owns it.
  if (mActionID != kDoorClosed) return true;
  if (inOther == nullptr || inOther == this || mGateFlag != 0) return false;
  const KDPlayer* theOwner = GetOwner();
  const KDPlayer* theOther = inOther->GetOwner();
  // The stance is the one the gate's owner holds towards the other player, not the reverse, and
  // only the value 0 passes. If either side has no owner, the door stays shut.
  return theOwner != nullptr && theOther != nullptr && (theOwner == theOther || theOwner->GetStance(theOther->GetNumber()) == 0);
}

// Adds simulation state into one number that wraps modulo 2^32. Flag 1 takes hit points and tile,
// 2 the detailed state, 8 the zones and 0x20 the goals; the base class's sum is added whatever the
// flags. A field added here must hold the same value on every machine of a game in step.
uint32_t KDComplexUnit::ComputeSyncChecksum(uint32_t inFlags) const {
  uint32_t theSum = 0;
  // The casts make negative values wrap: a tile coordinate of -1 adds 2^32 - 1, which amounts to
  // taking 1 away.
  if ((inFlags & 1u) != 0) theSum += static_cast<uint32_t>(mHitPoints) + static_cast<uint32_t>(mTileY) + static_cast<uint32_t>(mTileX);
  if ((inFlags & 2u) != 0) {
    // The group counts only as present or absent, since its address would differ from one machine
    // to the next.
    theSum += static_cast<uint32_t>(mTimesUpdated) + static_cast<uint32_t>(mActionID) + (mActiveGroup != nullptr ? 1u : 0u);
    theSum += MatrixSum(mModelTransformation) + Bits(mCruiseAltitude) + MatrixSum(mInertiaTransformation);
    for (const KDOrientation* theOrientation : {&mOrientation, &mAppearanceOrientation, &mAngularVelocity}) {
      theSum += Bits(theOrientation->mYaw) + Bits(theOrientation->mPitch) + Bits(theOrientation->mRoll);
    }
    theSum += static_cast<uint32_t>(mForceObjects.size()) + (mAffectedByForces != 0 ? 1u : 0u);
    for (const GEVector* theVector : {&mForcePositionVelocity, &mForceRotationVelocity}) {
      theSum += Bits(theVector->x) + Bits(theVector->y) + Bits(theVector->z);
    }
    theSum += Bits(mForceRotation.x) + Bits(mForceRotation.y) + Bits(mForceRotation.z) + Bits(mForceRotation.w);
    theSum += static_cast<uint32_t>(mClampToTerrainCount) + static_cast<uint32_t>(mGraphicsFrame) +
              static_cast<uint32_t>(mPhysicsFrame);
    const KDUnitCombatState& c = mCombatState;
    theSum += static_cast<uint32_t>(c.mReloadCountdown) + static_cast<uint32_t>(c.mWorkTimer) +
              static_cast<uint32_t>(c.mRegenerationTimer) + static_cast<uint32_t>(c.mLastRegeneration) +
              static_cast<uint32_t>(c.mPendingCalamity) + c.mShotSpread + c.mKillCount + c.mConversionStartTime +
              Bits(c.mFadeValue) +
              Bits(c.mGlowValue) + static_cast<uint32_t>(mAnimationFrameTime) + static_cast<uint32_t>(mRottingTime) +
              static_cast<uint32_t>(mProductionTimeLeft) + static_cast<uint32_t>(mSpecialEnergy) +
              static_cast<uint32_t>(mEnergyRegenTimer) + static_cast<uint32_t>(mAmmunition) +
              static_cast<uint32_t>(mLaunchPointIndex);
    theSum += Bits(mOpenAmount) + mLocked + mGateSiteMarked + static_cast<uint32_t>(mGateOrientation);
    // The multipliers here and below keep counters apart that a plain sum would mix up: morale
    // counters of 1 and 0 add 1, while 0 and 1 add 3.
    theSum += static_cast<uint32_t>(mMoraleCounters[0]) + static_cast<uint32_t>(mMoraleCounters[1]) * 3u + mForestWalking;
    theSum += static_cast<uint32_t>(mCalamityCounterB) + mSpurredByExample + static_cast<uint32_t>(mCalamityCounterC) * 5u;
    theSum += static_cast<uint32_t>(mBombsDropped) * 7u;
    theSum += static_cast<uint32_t>(mIdleTimerOffset) * 11u + mIdleVariantPlayed;
  }
  if ((inFlags & 0x20u) != 0) {
    for (const KDGoalQueueContainer& theQueue : mGoalQueues) {
      for (size_t i = 0; i < theQueue.GetCount(); ++i) theSum += theQueue.GetAt(i)->GetChecksumValue();
    }
  }
  // The zone hook may be null, and zones then add nothing even with the flag set.
  if ((inFlags & 8u) != 0 && sZoneChecksumValue != nullptr) {
    for (const std::vector<KDZoneBase*>* theZones : {&mZonesAffectedBy, &mGeneratedZones}) {
      for (auto theZone = theZones->rbegin(); theZone != theZones->rend(); ++theZone) theSum += sZoneChecksumValue(*theZone);
    }
  }
  return theSum + KDUnit::GetSyncChecksum(inFlags);
}

// Writes the unit's state as text in a fixed order, with values of its class in between. Null
// pointers to the owner, class, action or group are written as 0 or as a line of their own, so
// such a unit can be dumped too.
ESResult KDComplexUnit::DumpComplexOOS(FSBasicFile& outFile) const {
  const KDPlayer* theOwner = GetOwner();
  ESResult theResult = RTSDumpPrintf(outFile, "\n");
  // Skips the write once an earlier one has failed, so the first error is the one returned. Calls
  // that do not go through this helper test theResult themselves for the same reason.
  const auto theLine = [&](const char* inFormat, auto... inValues) {
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValues...);
  };
  theLine("OUT OF SYNCH DUMP:  **************  Unit ID: %08x  *************\n", mUnitID);
  theLine("OUT OF SYNCH DUMP:  Times Updated:      %d\n", mTimesUpdated);
  theLine("OUT OF SYNCH DUMP:  Owner:              %2d\n", theOwner != nullptr ? static_cast<int>(theOwner->GetNumber()) : 0);
  theLine("OUT OF SYNCH DUMP:  Object Type:        %4d\n", mUnitClass != nullptr ? mUnitClass->mClassID : 0);
  theLine("OUT OF SYNCH DUMP:  Tile (x):           %4d\n", mTileX);
  theLine("OUT OF SYNCH DUMP:  Tile (y):           %4d\n", mTileY);
  theLine("OUT OF SYNCH DUMP:  Hit Points:         %6d\n", mHitPoints);
  // Shows 0 when there is no action object, whatever mActionID holds. The checksum adds mActionID
  // without that test.
  theLine("OUT OF SYNCH DUMP:  Action:             %6d\n", mAction != nullptr ? mActionID : 0);
  if (mActiveGroup == nullptr) {
    theLine("%s", "OUT OF SYNCH DUMP:  This unit has no active group\n");
  } else {
    // With no hook set, the group's action is written as 0.
    theLine("OUT OF SYNCH DUMP:  This unit has an active group with an action of %d\n",
            sActiveGroupOrderCode != nullptr ? sActiveGroupOrderCode(mActiveGroup) : 0);
  }
  theLine("%s", "OUT OF SYNCH DUMP:  **************    GOALS        *************\n");
  GE3DPoint thePoint;
  for (size_t q = 0; q < mGoalQueues.size(); ++q) {
    const KDGoalQueueContainer& theQueue = mGoalQueues[q];
    theLine("OUT OF SYNCH DUMP:  ************** GOAL Queue(%6d) Number Of Goals(%6d) *************\n",
            static_cast<int>(q), static_cast<int>(theQueue.GetCount()));
    for (size_t i = 0; i < theQueue.GetCount(); ++i) {
      const KDUnitGoal* theGoal = theQueue.GetAt(i);
      theLine("OUT OF SYNCH DUMP:  Goal Number(%6d) Has a type of:\t%6d\n", static_cast<int>(i), theGoal->mGoalType);
      if (theResult == keseOK) theResult = theGoal->DumpOOSInformation(outFile);
      theGoal->GetTargetPoint(thePoint);
      theLine("OUT OF SYNCH DUMP:  Goal Location (x): %6.6f\n", static_cast<double>(thePoint.x));
      theLine("OUT OF SYNCH DUMP:  Goal Location (y): %6.6f\n", static_cast<double>(thePoint.y));
      theLine("OUT OF SYNCH DUMP:  Goal Location (z): %6.6f\n", static_cast<double>(thePoint.z));
      if (theGoal->mGoalType == kkdugtLocation) {
        theLine("%s", theGoal->IsAutoWaypointMove() ? "OUT OF SYNCH DUMP:  Location Goal Is An AutoWaypoint\n"
                                              : "OUT OF SYNCH DUMP:  Location Goal Is Not An AutoWaypoint\n");
      }
      if (theResult == keseOK) theResult = theGoal->DumpOOSInformation(outFile);
    }
  }
  if (mCurrentGoal != nullptr) {
    theLine("OUT OF SYNCH DUMP:  Current Goal:\t%6d\n", mCurrentGoal->mGoalType);
    mCurrentGoal->GetTargetPoint(thePoint);
    theLine("OUT OF SYNCH DUMP:  Goal Location (x): %6.6f\n", static_cast<double>(thePoint.x));
    theLine("OUT OF SYNCH DUMP:  Goal Location (y): %6.6f\n", static_cast<double>(thePoint.y));
    theLine("OUT OF SYNCH DUMP:  Goal Location (z): %6.6f\n", static_cast<double>(thePoint.z));
  }
  theLine("OUT OF SYNCH DUMP:  CurrentPhysicsAction: %2d\n", mPhysicsAction);
  theLine("OUT OF SYNCH DUMP:  CurrentPhysicsOrder:  %2d\n", mPhysicsOrder);
  // Compared with 1 and not with 0, so a value other than 1 is written as 0. The clearance line
  // below works the same way.
  theLine("OUT OF SYNCH DUMP:  Queued for delete:  %2d\n", mQueuedForDelete == 1 ? 1 : 0);
  theLine("OUT OF SYNCH DUMP:  Ammunition:         %6d\n", mAmmunition);
  theLine("OUT OF SYNCH DUMP:  Animation:          %6d\n", mAnimation);
  theLine("OUT OF SYNCH DUMP:  Yaw Velocity:       %6.6f\n", static_cast<double>(mAngularVelocity.mYaw));
  theLine("OUT OF SYNCH DUMP:  Pitch Velocity:     %6.6f\n", static_cast<double>(mAngularVelocity.mPitch));
  theLine("OUT OF SYNCH DUMP:  Roll Velocity:      %6.6f\n", static_cast<double>(mAngularVelocity.mRoll));
  theLine("OUT OF SYNCH DUMP:  Blg Queue Count:    %6d\n", static_cast<int>(mProductionQueue.size()));
  theLine("OUT OF SYNCH DUMP:  Cit Build Que Size: %6d\n", static_cast<int>(mPendingTargets.size()));
  theLine("OUT OF SYNCH DUMP:  Clearance granted:  %2d\n", mClearanceGranted == 1 ? 1 : 0);
  theLine("OUT OF SYNCH DUMP:  Coll Resolut Cnt:   %6.6f\n", static_cast<double>(mCollisionResolutionCount));
  theLine("OUT OF SYNCH DUMP:  Collision State:    %6d\n", static_cast<int>(mCollisionState));
  theLine("OUT OF SYNCH DUMP:  Collision Tile (x): %6d\n", mCollisionTileX);
  theLine("OUT OF SYNCH DUMP:  Collision Tile (y): %6d\n", mCollisionTileY);
  theLine("OUT OF SYNCH DUMP:  Crew Hit Points:    %6d\n", mCrewHitPoints);
  theLine("OUT OF SYNCH DUMP:  Graphics Current Frame:   %6d\n", mGraphicsFrame);
  theLine("OUT OF SYNCH DUMP:  Physics Current Frame:    %6d\n", mPhysicsFrame);
  theLine("OUT OF SYNCH DUMP:  Flight Time:        %6d\n", mFlightTime);
  theLine("OUT OF SYNCH DUMP:  ProjectileStart X:  %6.6f\n", static_cast<double>(mProjectileStart.x));
  theLine("OUT OF SYNCH DUMP:  ProjectileStart Y:  %6.6f\n", static_cast<double>(mProjectileStart.y));
  theLine("OUT OF SYNCH DUMP:  ProjectileStart Z:  %6.6f\n", static_cast<double>(mProjectileStart.z));
  theLine("OUT OF SYNCH DUMP:  Rotting Away Time:  %6d\n", mRottingTime);
  theLine("OUT OF SYNCH DUMP:  Velocity:           %6.6f\n", D(mVelocity));
  // A constant 0; no field of the unit is read for this line.
  theLine("OUT OF SYNCH DUMP:  Affected by Grav:   %2d\n", 0);
  theLine("OUT OF SYNCH DUMP:  Affected By forces: %2d\n", static_cast<int>(mAffectedByForces));
  if (theResult == keseOK) theResult = DumpClassValues(outFile);
  theLine("OUT OF SYNCH DUMP:  Cruise Altitude:    %6.6f\n", D(mCruiseAltitude));
  // The class values the dump continues with after the unit's altitude.
  const KDUnitClass* const c = mUnitClass;
  // A unit without a class still writes these lines, with zeros, so the layout stays the same.
  theLine("OUT OF SYNCH DUMP:  Inner Coll Sphere:  %6.6f\n", D(c != nullptr ? c->mExtent[0] : 0.0f));
  theLine("OUT OF SYNCH DUMP:  Min Range:          %6.6f\n", D(c != nullptr ? c->mMinRange : 0.0f));
  theLine("OUT OF SYNCH DUMP:  Missle Delay Time:  %6d\n", c != nullptr ? c->mMissileDelayTime : 0);
  theLine("OUT OF SYNCH DUMP:  Outer Coll Sphere:  %6.6f\n", D(c != nullptr ? c->mExtent[3] : 0.0f));
  theLine("OUT OF SYNCH DUMP:  Shoots High:        %2d\n", c != nullptr && c->mShootsHigh != 0 ? 1 : 0);
  theLine("OUT OF SYNCH DUMP:  Model Location (x): %6.6f\n", D(mModelTransformation(3, 0)));
  theLine("OUT OF SYNCH DUMP:  Model Location (y): %6.6f\n", D(mModelTransformation(3, 1)));
  theLine("OUT OF SYNCH DUMP:  Model Location (z): %6.6f\n", D(mModelTransformation(3, 2)));
  // Labels (i,j) name the element in row j, column i: (0,3) .. (2,3) are the
  // translation, which this engine keeps in row 3.
  for (const auto& [theLabel, theMatrix] : {std::pair{"MLTrans", &mModelTransformation}, std::pair{"MITrans", &mInertiaTransformation}}) {
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        theLine("OUT OF SYNCH DUMP:  %s (%d,%d):        %6.6f\n", theLabel, i, j, D((*theMatrix)(j, i)));
      }
    }
  }
  theLine("OUT OF SYNCH DUMP:  Angular Velocity Yaw:\t%6.6f\n", D(mAngularVelocity.mYaw));
  theLine("OUT OF SYNCH DUMP:  Angular Velocity Pitch:%6.6f\n", D(mAngularVelocity.mPitch));
  theLine("OUT OF SYNCH DUMP:  Angular Velocity Roll:\t%6.6f\n", D(mAngularVelocity.mRoll));
  theLine("OUT OF SYNCH DUMP:  Real Orientation Yaw:\t%6.6f\n", D(mOrientation.mYaw));
  theLine("OUT OF SYNCH DUMP:  Real Orientation Pitch:%6.6f\n", D(mOrientation.mPitch));
  theLine("OUT OF SYNCH DUMP:  Real Orientation Roll:\t%6.6f\n", D(mOrientation.mRoll));
  theLine("OUT OF SYNCH DUMP:  mAppearanceOrientation Yaw:\t%6.6f\n", D(mAppearanceOrientation.mYaw));
  theLine("OUT OF SYNCH DUMP:  mAppearanceOrientation Pitch:%6.6f\n", D(mAppearanceOrientation.mPitch));
  theLine("OUT OF SYNCH DUMP:  mAppearanceOrientation Roll:\t%6.6f\n", D(mAppearanceOrientation.mRoll));
  theLine("OUT OF SYNCH DUMP:  Num Force Objects:\t%d\n", static_cast<int>(mForceObjects.size()));
  theLine("OUT OF SYNCH DUMP:  Force Pos Vel (x): %6.6f\n", D(mForcePositionVelocity.x));
  theLine("OUT OF SYNCH DUMP:  Force Pos Vel (y): %6.6f\n", D(mForcePositionVelocity.y));
  theLine("OUT OF SYNCH DUMP:  Force Pos Vel (z): %6.6f\n", D(mForcePositionVelocity.z));
  theLine("OUT OF SYNCH DUMP:  Force Rot Vel (x): %6.6f\n", D(mForceRotationVelocity.x));
  theLine("OUT OF SYNCH DUMP:  Force Rot Vel (y): %6.6f\n", D(mForceRotationVelocity.y));
  theLine("OUT OF SYNCH DUMP:  Force Rot Vel (z): %6.6f\n", D(mForceRotationVelocity.z));
  theLine("OUT OF SYNCH DUMP:  Force Rotation(x): %6.6f\n", D(mForceRotation.x));
  theLine("OUT OF SYNCH DUMP:  Force Rotation(y): %6.6f\n", D(mForceRotation.y));
  theLine("OUT OF SYNCH DUMP:  Force Rotation(z): %6.6f\n", D(mForceRotation.z));
  theLine("OUT OF SYNCH DUMP:  Force Rotation(w): %6.6f\n", D(mForceRotation.w));
  theLine("OUT OF SYNCH DUMP:  Clamp To TerrainCount:\t%d\n", mClampToTerrainCount);
  theLine("OUT OF SYNCH DUMP:  Waypoint Size:%d\n", static_cast<int>(mWaypoints.size()));
  for (size_t i = 0; i < mWaypoints.size(); ++i) {
    const GE3DPoint& theWaypoint = mWaypoints[i].mPoint;
    theLine("OUT OF SYNCH DUMP:  Waypoint[%d]: X:%f, Y:%f, Z:%f\n", static_cast<int>(i), D(theWaypoint.x),
            D(theWaypoint.y), D(theWaypoint.z));
  }
  theLine("%s", "OUT OF SYNCH DUMP:  **************************** Unit Zones ********************\n\n");
  // The headers differ in length as literals but decay to const char* inside the pairs, which lets
  // the three entries share one list.
  for (const auto& [theZones, theHeader] :
       {std::pair{&mZonesAffectedBy, "OUT OF SYNCH DUMP:  **************************** Unit Zones Affected By ********************\n"},
        std::pair{&mPotentialZones, "OUT OF SYNCH DUMP:  **************************** Potential Unit Zones ********************\n"},
        std::pair{&mGeneratedZones, "OUT OF SYNCH DUMP:  **************************** Unit Zones Generated By ********************\n"}}) {
    // An empty list leaves out its header as well.
    if (theZones->empty()) continue;
    theLine("%s", theHeader);
    for (const KDZoneBase* theZone : *theZones) {
      // With no dump hook set, a list that is not empty writes its header and nothing more.
      if (theResult == keseOK && sZoneDumpOOS != nullptr) theResult = sZoneDumpOOS(theZone, outFile);
    }
  }
  if (theResult == keseOK) theResult = DumpAnimationSlots(outFile);
  return theResult;
}

// Writes the values that come from the class and from the player's copy of it. Members are handed
// over as pointers to members, so the null test sits in the small helpers and not in each line.
ESResult KDComplexUnit::DumpClassValues(FSBasicFile& outFile) const {
  // A unit without a class or a player's copy of it writes zeros.
  const KDUnitClass* const c = mUnitClass;
  const KDUnitClassUpgrade* const u = mClassUpgrade;
  const auto theInt = [c](auto inMember) { return c != nullptr ? static_cast<int>(c->*inMember) : 0; };
  // The member access binds tighter than the comparison, so it is the member's value that is
  // tested; any value other than 0 is written as 1.
  const auto theFlag = [c](auto inMember) { return c != nullptr && c->*inMember != 0 ? 1 : 0; };
  const auto theFloat = [c](auto inMember) { return c != nullptr ? D(c->*inMember) : 0.0; };
  const auto theUpgradeFloat = [u](auto inMember) { return u != nullptr ? D(u->*inMember) : 0.0; };
  ESResult theResult = keseOK;
  const auto theLine = [&](const char* inFormat, auto inValue) {
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValue);
  };
  theLine("OUT OF SYNCH DUMP:  Ammunition:         %6d\n", theInt(&KDUnitClass::mAmmunition));
  theLine("OUT OF SYNCH DUMP:  Ammo Type:          %6d\n", theInt(&KDUnitClass::mUsesAmmunition));
  theLine("OUT OF SYNCH DUMP:  Base Accel:         %6.6f\n", theFloat(&KDUnitClass::mBaseAcceleration));
  // This line, the maximum angular velocity, the maximum velocity and the conversion rate read the
  // player's copy, while the lines labelled Base read the class. Either source can be missing
  // without zeroing the other's values.
  theLine("OUT OF SYNCH DUMP:  Ang Accel:\t\t\t%6.6f\n", theUpgradeFloat(&KDUnitClassUpgrade::mAngularAcceleration));
  theLine("OUT OF SYNCH DUMP:  Base Area Effect:   %6.6f\n", theFloat(&KDUnitClass::mBaseAreaEffect));
  theLine("OUT OF SYNCH DUMP:  Base Attack         %6d\n", theInt(&KDUnitClass::mBaseAttack));
  theLine("OUT OF SYNCH DUMP:  Base Build On Elev: %2d\n", theFlag(&KDUnitClass::mBuildOnElevation));
  theLine("OUT OF SYNCH DUMP:  Base Convert Blg:   %2d\n", theFlag(&KDUnitClass::mConvertBuildings));
  theLine("OUT OF SYNCH DUMP:  Base Conver Priest: %2d\n", theFlag(&KDUnitClass::mConvertPriests));
  theLine("OUT OF SYNCH DUMP:  Base Carry Ammt:    %6d\n", theInt(&KDUnitClass::mBaseCarryAmount));
  theLine("OUT OF SYNCH DUMP:  Base Flight Time:   %6d\n", theInt(&KDUnitClass::mBaseFlightTime));
  theLine("OUT OF SYNCH DUMP:  Base Healing Pts:   %6d\n", theInt(&KDUnitClass::mBaseHealingPoints));
  theLine("OUT OF SYNCH DUMP:  Base Hit Points:    %6d\n", theInt(&KDUnitClass::mBaseHitPoints));
  theLine("OUT OF SYNCH DUMP:  LOS:\t\t\t\t%6.6f\n", D(GetLineOfSight()));
  theLine("OUT OF SYNCH DUMP:  Max Ang Vel:\t\t%6.6f\n", theUpgradeFloat(&KDUnitClassUpgrade::mMaxAngularVelocity));
  theLine("OUT OF SYNCH DUMP:  Base Max Obj Carry: %6d\n", theInt(&KDUnitClass::mBaseMaxObjectCarry));
  theLine("OUT OF SYNCH DUMP:  Max Vel:\t\t\t%6.6f\n", theUpgradeFloat(&KDUnitClassUpgrade::mSpeed));
  theLine("OUT OF SYNCH DUMP:  Base Range:         %6.6f\n", theFloat(&KDUnitClass::mBaseRange));
  theLine("OUT OF SYNCH DUMP:  Base Reload Time:   %6d\n", theInt(&KDUnitClass::mBaseReloadTime));
  theLine("OUT OF SYNCH DUMP:  Base Repair Rate:   %6d\n", theInt(&KDUnitClass::mBaseRepairRate));
  theLine("OUT OF SYNCH DUMP:  Base Turret MaxAV:  %6.6f\n", theFloat(&KDUnitClass::mTurretMaxAngularVelocity));
  theLine("OUT OF SYNCH DUMP:  Base Work Rate:     %6d\n", theInt(&KDUnitClass::mBaseWorkRate));
  theLine("OUT OF SYNCH DUMP:  Fire While Moving:  %2d\n", theFlag(&KDUnitClass::mFireWhileMoving));
  theLine("OUT OF SYNCH DUMP:  Combat Reaction:    %6d\n", theInt(&KDUnitClass::mCombatReaction));
  // The doubled percent sign prints as one; a single sign would start a conversion and take the
  // value meant for the number.
  theLine("OUT OF SYNCH DUMP:  Cnvert %% per sec:   %6d\n",
          u != nullptr ? static_cast<int>(u->mConversionRate) : 0);
  return theResult;
}

// Writes the timing and frame lines of each animation slot. Unlike GetDescriptor, it does not fall
// back to the class's own graphic object, and it asks for the unit descriptor instead of the
// simulation one. Finding no descriptor counts as success and writes nothing.
ESResult KDComplexUnit::DumpAnimationSlots(FSBasicFile& outFile) const {
  // Only a player's copy of the class with a unit descriptor has animations
  // to dump (or a descriptor given to the unit directly).
  const RTSUnitDescriptor* theDescriptor = mDescriptorOverride;
  if (theDescriptor == nullptr && mClassUpgrade != nullptr && mClassUpgrade->mGraphicObject != nullptr) {
    theDescriptor = mClassUpgrade->mGraphicObject->GetUnitDescriptor();
  }
  if (theDescriptor == nullptr) return keseOK;
  ESResult theResult = keseOK;
  for (uint32_t j = 0; j < RTSUnitDescriptor::kSlotCount && theResult == keseOK; ++j) {
    const RTSUnitDescriptor::AnimationTiming& t = theDescriptor->mAnimationTimings[j];
    theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Animation[%d]: Duration:%d, Start:%d, End:%d, PauseLength:%d\n",
                              static_cast<int>(j), static_cast<int>(t.mFrameTime), static_cast<int>(t.mFirstFrame),
                              static_cast<int>(t.mLastFrame), static_cast<int>(t.mLoopPause));
    if (theResult == keseOK) {
      theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Animation[%d]: SmoothingOn:%d, SkipFramesOn:%d\n",
                                static_cast<int>(j), t.mInterpolated != 0 ? 1 : 0, t.mHalvable != 0 ? 1 : 0);
    }
    // A slot whose last frame is not after its first writes no frame lines.
    const uint32_t theFrames = t.mLastFrame > t.mFirstFrame ? t.mLastFrame - t.mFirstFrame : 0;
    // First frame 10 and last frame 14 give four passes: the lines are numbered 0 to 3 while
    // GetModelFrame is asked for 10 to 13, so the last frame gets no line. Comparing before
    // subtracting matters as the difference is unsigned: first 5 and last 3 would otherwise wrap
    // to about four billion passes.
    for (uint32_t k = 0; k < theFrames && theResult == keseOK; ++k) {
      theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Animation[%d]: Frame:%d, SkipFrame:%d\n", static_cast<int>(j),
                                static_cast<int>(k), static_cast<int>(theDescriptor->GetModelFrame(j, t.mFirstFrame + k)));
    }
  }
  return theResult;
}

// Orders units by their distance to mTile. Squares are compared without taking roots, which would
// not change the order: offsets (3, 4) give 25 and come before (5, 1) with 26. Equal distances
// answer false both ways, as a strict ordering requires, so this comparison alone does not settle
// ties.
bool KDIsNearerToTile::operator()(const KDUnit* inFirst, const KDUnit* inSecond) const {
  const auto theDistance = [this](const KDUnit* inUnit) {
    // Widened before the subtraction and the square: an offset of 50000 squares to 2500000000,
    // more than a signed 32-bit integer can hold.
    const int64_t theDx = int64_t{inUnit->mTileX} - mTile.mX;
    const int64_t theDy = int64_t{inUnit->mTileY} - mTile.mY;
    return theDx * theDx + theDy * theDy;
  };
  return theDistance(inFirst) < theDistance(inSecond);
}
