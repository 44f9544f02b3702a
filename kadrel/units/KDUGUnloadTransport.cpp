// The unload-transport order: the tiles the class chooses, the start of the
// move, the unload itself, records, dump lines and checksum.
#include "kadrel/units/KDUGUnloadTransport.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// The action ID and the condition ID share the value 12001 but are matched in different places:
// Update compares the first with the unit's current action, FindConditionTest switches on the
// second.
constexpr int32_t kActUnloadTransport = 12001;
constexpr int32_t kCondGoalIsUnloadTransport = 12001;
constexpr int32_t kCondContainerInRange = 12002;
constexpr int32_t kUnloadSound = 388;
// Stands for "no transport" in the dump and in the restored ID once RepairPointers has used it;
// the checksum counts a missing transport as 0 instead.
constexpr uint32_t kNoID = 0xFFFFFFFFu;

// The void pointer must have been made from a KDUnitGoal pointer, since the static cast back
// relies on exactly that type. The dynamic cast then gives null for a null goal or a goal of
// another type.
const KDUGUnloadTransport* UnloadOf(void* inGoal) {
  return dynamic_cast<const KDUGUnloadTransport*>(static_cast<KDUnitGoal*>(inGoal));
}

bool GoalIsUnloadTransport(KDUnit*, void* g) { return UnloadOf(g) != nullptr; }

// theTransport stays null when the goal is null or of another type, so testing it first also
// guards the calls through theGoal that follow.
bool ContainerInRange(KDUnit*, void* g) {
  auto* theGoal = const_cast<KDUGUnloadTransport*>(UnloadOf(g));
  KDComplexUnit* const theTransport = theGoal != nullptr ? theGoal->GetTransport() : nullptr;
  if (theTransport == nullptr || !theGoal->IsWithinUnloadRange() || !theGoal->HasSomethingToUnload()) return false;
  auto* const theClass = dynamic_cast<KDUCTransport*>(theTransport->mUnitClass);
  if (theClass == nullptr) return false;
  // The class's placement test for its first passenger; it may choose the
  // tiles again.
  if (!theClass->IsUnloadTileValid(theTransport, theGoal->mUnloadTile)) return false;
  // An air transport must also have come down to at most 1.0 above the ground of the unload tile,
  // not of the tile it is over. With ground at 3.0, a height of 4.0 passes and 4.5 fails. Without
  // a map or a tile there the height is not tested.
  if ((theClass->mMovementDomain & kkdmdAir) != 0 && gWorld.mMap != nullptr) {
    const RTSTile* theGround = gWorld.mMap->GetTile(theGoal->mUnloadTile.mX, theGoal->mUnloadTile.mY);
    if (theGround != nullptr && theTransport->GetPosition().z > theGround->GetElevation() + 1.0f) return false;
  }
  return true;
}

}  // namespace

KDUGUnloadTransport::KDUGUnloadTransport(KDComplexUnit* inTransport, int32_t inTileX, int32_t inTileY,
                                         uint8_t inPlayerInitiated)
    : KDUnitGoal(kkdugtUnloadTransport, inPlayerInitiated), mUnloadTile{inTileX, inTileY} {
  // The transport must be set before the tiles are chosen, because both calls below read
  // mTransport. With nothing aboard, the ordered tile is kept as given.
  SetTransport(inTransport);
  if (HasSomethingToUnload()) ComputeUnloadTile();
}

KDUGUnloadTransport::KDUGUnloadTransport(uint8_t inPlayerInitiated)
    : KDUnitGoal(kkdugtUnloadTransport, inPlayerInitiated), mUnloadTile{0, 0} {}

KDUGUnloadTransport::~KDUGUnloadTransport() { SetTransport(nullptr); }

// The new transport is referenced before the old one is released, so passing the transport already
// held cannot drop its last reference midway. The squared range is derived here on every call: a
// class range of 3 gives 9, and no transport or no class gives 0.
void KDUGUnloadTransport::SetTransport(KDComplexUnit* inTransport) {
  if (inTransport != nullptr) inTransport->Reference();
  KDComplexUnit* const theOld = mTransport;
  mTransport = inTransport;
  if (theOld != nullptr) theOld->Dereference();
  const float theRange = mTransport != nullptr && mTransport->mUnitClass != nullptr ? mTransport->mUnitClass->mRecordFloat948 : 0.0f;
  mRangeSquared = theRange * theRange;
}

KDUCTransport* KDUGUnloadTransport::TransportClass() const {
  return mTransport != nullptr ? dynamic_cast<KDUCTransport*>(mTransport->mUnitClass) : nullptr;
}

KDUnit* KDUGUnloadTransport::GetTargetUnit() const { return nullptr; }

// Passengers aboard are enough on their own. Otherwise the class must have the shared garrison
// flag and the owner's garrison list must not be empty, so a transport with no passengers of its
// own can still carry out the order.
bool KDUGUnloadTransport::HasSomethingToUnload() const {
  if (mTransport == nullptr) return false;
  if (!mTransport->mPassengers.empty()) return true;
  // A transport of shared room lets out the owner's shared garrison.
  const KDPlayer* const theOwner = mTransport->GetOwner();
  return mTransport->mUnitClass != nullptr && mTransport->mUnitClass->TestFlag(KDComplexUnit::kFlagSharedGarrison) &&
         theOwner != nullptr && !theOwner->mGarrisonedUnits.empty();
}

// Only asks the class whether the current tile is acceptable; nothing is let out here. False
// without a transport or when its class is not a KDUCTransport.
bool KDUGUnloadTransport::UnloadAtTarget() const {
  KDUCTransport* const theClass = TransportClass();
  return theClass != nullptr && theClass->IsUnloadTileValid(mTransport, mUnloadTile);
}

// Leaves all three tiles untouched when the class rejects the current one. Passing that test also
// proves TransportClass() is not null for the call below.
void KDUGUnloadTransport::ComputeUnloadTile() {
  if (!UnloadAtTarget()) return;
  // Copied because mUnloadTile is itself handed over as the last argument; the search keeps a
  // steady target even if that tile is rewritten.
  const U2DPoint theTarget = mUnloadTile;
  TransportClass()->FindUnloadTile(*mTransport, theTarget, mDestination, mFirstCargoTile, mUnloadTile);
}

// Compares squared tile distances, so no root is needed, and the limit itself counts as in range:
// from (10, 10) to (13, 14) is 9 + 16 = 25, which a range of 5 just reaches. Widening before the
// subtraction keeps it from overflowing 32 bits.
bool KDUGUnloadTransport::IsWithinUnloadRange() const {
  if (mTransport == nullptr) return false;
  const int64_t theDx = static_cast<int64_t>(mTransport->mTileX) - mUnloadTile.mX;
  const int64_t theDy = static_cast<int64_t>(mTransport->mTileY) - mUnloadTile.mY;
  return static_cast<float>(theDx * theDx + theDy * theDy) <= mRangeSquared;
}

// Goes through the ordering constructor, so the copy takes its own reference and chooses its tiles
// anew, starting from the current unload tile.
std::unique_ptr<KDUnitGoal> KDUGUnloadTransport::Clone() const {
  return std::make_unique<KDUGUnloadTransport>(mTransport, mUnloadTile.mX, mUnloadTile.mY, mPlayerInitiated);
}

ESResult KDUGUnloadTransport::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = keseOK;
  // Once a write fails, the remaining lines are skipped and that first error is returned.
  const auto theLine = [&](const char* inFormat, auto... inValues) {
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValues...);
  };
  theLine("OUT OF SYNCH DUMP:  KDUGUnloadTransport - Transport ID #%08x\n",
          mTransport != nullptr ? mTransport->mUnitID : kNoID);
  theLine("OUT OF SYNCH DUMP:  KDUGUnloadTransport - Transport Destination (%d, %d)\n", mDestination.mX, mDestination.mY);
  theLine("OUT OF SYNCH DUMP:  KDUGUnloadTransport - First Cargo Tile (%d, %d)\n", mFirstCargoTile.mX, mFirstCargoTile.mY);
  theLine("OUT OF SYNCH DUMP:  KDUGUnloadTransport - Unload Tile (%d, %d)\n", mUnloadTile.mX, mUnloadTile.mY);
  theLine("OUT OF SYNCH DUMP:  KDUGUnloadTransport - Unload Range Squared %6.6f\n", static_cast<double>(mRangeSquared));
  if (theResult == keseOK) theResult = KDUnitGoal::DumpOOSInformation(outFile);
  return theResult;
}

// The sum is unsigned, so negative coordinates and overflow simply wrap. The range enters as its
// bit pattern, not as a rounded number.
uint32_t KDUGUnloadTransport::GetChecksumValue() const {
  const auto u = [](int32_t inValue) { return static_cast<uint32_t>(inValue); };
  return (mTransport != nullptr ? mTransport->mUnitID : 0u) + u(mDestination.mX) + u(mDestination.mY) +
         u(mFirstCargoTile.mX) + u(mFirstCargoTile.mY) + u(mUnloadTile.mX) + u(mUnloadTile.mY) +
         KDGoalFloatBits(mRangeSquared) + KDUnitGoal::GetChecksumValue();
}

void KDUGUnloadTransport::AppendDebugText(std::string& ioText) const {
  ioText += "unloadtransport";
  // Shows only the low 24 bits of the unit ID, so 0x01000005 prints as 5; -1 means no transport.
  KDAppendGoalText(ioText, " (transport id %d, pointx %d pointy %d):",
                   mTransport != nullptr ? static_cast<int>(mTransport->mUnitID & 0xFFFFFFu) : -1, mUnloadTile.mX,
                   mUnloadTile.mY);
}

void KDUGUnloadTransport::GetDebugDetails(std::string& ioText) const {
  const std::string theName =
      mTransport != nullptr && mTransport->mUnitClass != nullptr ? mTransport->mUnitClass->mName.ToUTF8() : std::string();
  KDAppendGoalText(ioText, "UnLoad Transport\n Transport:%s  at(%d,%d):", theName.c_str(), mUnloadTile.mX, mUnloadTile.mY);
}

// Compares the transport and the unload tile as it now stands, which the class may have moved from
// the tile ordered. The two units passed in play no part.
bool KDUGUnloadTransport::IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal* inOtherGoal) const {
  const auto* theOther = dynamic_cast<const KDUGUnloadTransport*>(inOtherGoal);
  return theOther != nullptr && theOther->mGoalType == mGoalType && theOther->mTransport == mTransport &&
         theOther->mUnloadTile == mUnloadTile;
}

void KDUGUnloadTransport::GetTargetPoint(GE3DPoint& outPoint) const {
  // The bare tile coordinates with z = 0 are the fallback that remains when there is no map to
  // convert them.
  outPoint = GE3DPoint{static_cast<float>(mUnloadTile.mX), static_cast<float>(mUnloadTile.mY), 0.0f};
  if (gWorld.mMap != nullptr) static_cast<KDMap*>(gWorld.mMap)->GetTileLocation(mUnloadTile.mX, mUnloadTile.mY, outPoint);
}

int32_t KDUGUnloadTransport::GetCommandID() const { return kkdaidPrepareToMove; }

// Does nothing unless the unit is the goal's own transport, has something to let out and has a
// tile on the map. The tiles are chosen again at the start, so they may differ from those found at
// construction.
void KDUGUnloadTransport::StartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || mUnloadTile.mX == kRTSOffMap || mUnloadTile.mY == kRTSOffMap || inUnit != mTransport ||
      !HasSomethingToUnload()) {
    return;
  }
  ComputeUnloadTile();
  // Setting the same transport again leaves its reference count as it was but reads the unload
  // range afresh from its class.
  SetTransport(mTransport);
  // The action has to be set before the dispatch, which is given nothing but the unit.
  inUnit->SetAction(kkdaidPrepareToMove);
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
}

void KDUGUnloadTransport::Update(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->GetActionID() != kActUnloadTransport) return;
  KDUCTransport* const theClass = TransportClass();
  if (theClass == nullptr || mTransport == nullptr) return;
  // Remembered so that the sound plays only if the passenger count really changed; an unload that
  // lets nobody out stays silent, as does a class with the shared garrison flag.
  const size_t theBefore = mTransport->mPassengers.size();
  theClass->UnloadAllAt(*mTransport, mUnloadTile);
  if (mTransport->mPassengers.size() != theBefore && !theClass->TestFlag(KDComplexUnit::kFlagSharedGarrison)) {
    if (KDSoundObject* theSound = KDGetSoundObject(kUnloadSound); theSound != nullptr) theSound->PlayOneShotDefault();
  }
}

// The read order must match Persist field by field. Only the transport's ID is read, and the
// squared range is not in the record; both the pointer and the range come back when RepairPointers
// calls SetTransport.
ESResult KDUGUnloadTransport::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDUnitGoal::Restore(inMajor, inMinor, inFile);
  if (theResult == keseOK) theResult = inFile.Read(mRestoredTransportID);
  if (theResult == keseOK) theResult = inFile.Read(mUnloadTile.mX);
  if (theResult == keseOK) theResult = inFile.Read(mUnloadTile.mY);
  if (theResult == keseOK) theResult = inFile.Read(mFirstCargoTile.mX);
  if (theResult == keseOK) theResult = inFile.Read(mFirstCargoTile.mY);
  if (theResult == keseOK) theResult = inFile.Read(mDestination.mX);
  if (theResult == keseOK) theResult = inFile.Read(mDestination.mY);
  return theResult;
}

ESResult KDUGUnloadTransport::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = KDUnitGoal::Persist(inMajor, inMinor, outFile);
  // Before RepairPointers has run there is no pointer yet, so the ID read earlier is written back
  // and is not lost.
  if (theResult == keseOK) theResult = outFile.Write(mTransport != nullptr ? mTransport->mUnitID : mRestoredTransportID);
  if (theResult == keseOK) theResult = outFile.Write(mUnloadTile.mX);
  if (theResult == keseOK) theResult = outFile.Write(mUnloadTile.mY);
  if (theResult == keseOK) theResult = outFile.Write(mFirstCargoTile.mX);
  if (theResult == keseOK) theResult = outFile.Write(mFirstCargoTile.mY);
  if (theResult == keseOK) theResult = outFile.Write(mDestination.mX);
  if (theResult == keseOK) theResult = outFile.Write(mDestination.mY);
  return theResult;
}

// A transport already set is kept. Otherwise the restored ID is cleared before the lookup, so it
// is used once only, and a record saved without a transport is no error.
ESResult KDUGUnloadTransport::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  KDUnitGoal::RepairPointers(inMajor, inMinor);
  if (mTransport != nullptr) return keseOK;
  const uint32_t theID = mRestoredTransportID;
  mRestoredTransportID = kNoID;
  if (theID != kNoID) SetTransport(KDComplexOf(dynamic_cast<KDUnit*>(gWorld.FindUnit(theID))));
  return keseOK;
}

// Acts only when the unit being replaced is this goal's transport. A replacement of the same
// player takes over the order together with its own class's range; otherwise the old transport is
// kept and, if it still has hit points, set to idle.
void KDUGUnloadTransport::ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit*) {
  if (inOld == nullptr || mTransport == nullptr || inOld != mTransport) return;
  KDComplexUnit* const theNew = KDComplexOf(inNew);
  if (theNew != nullptr && theNew->mPlayer == mTransport->mPlayer) {
    SetTransport(theNew);
    return;
  }
  // The transport went to another player: it stops, and the order stays
  // with it. It is not dispatched here: the idle step would end the order
  // while its queue is being walked.
  if (mTransport->mHitPoints > 0) mTransport->SetAction(kkdaidIdle);
}

KDUnitConditionFunction KDUGUnloadTransport::FindConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case kCondGoalIsUnloadTransport: return &GoalIsUnloadTransport;
    case kCondContainerInRange: return &ContainerInRange;
    // IDs not handled here go to the base goal's table, so the shared conditions keep working for
    // this order.
    default: return KDUnitGoal::FindConditionTest(inConditionID);
  }
}

KDUnitConditionFunction KDUGUnloadTransport::GetConditionTest(int32_t inConditionID) const {
  return FindConditionTest(inConditionID);
}
