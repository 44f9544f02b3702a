// One use of a special power: references, sounds, effects, pulses, the
// saved record, the checksum and the out-of-sync dump.
#include "kadrel/calamities/KDCalamity.h"

#include <cmath>
#include <cstring>

#include "engine/fs/FSBasicFile.h"
#include "engine/se/SESMInstanceNode.h"
#include "engine/u/UReferenceCounter.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "rts/map/RTSTile.h"

namespace {

// The checksum needs the exact bits, so two floats that differ in the last place still give
// different sums; 1.0f enters as 0x3F800000. memcpy reads the bits without breaking the aliasing
// rules as a pointer cast would.
uint32_t CalamityBits(float inValue) {
  uint32_t theBits = 0;
  std::memcpy(&theBits, &inValue, sizeof(theBits));
  return theBits;
}

// No unit gives 0xFFFFFFFF, which becomes -1 in the signed id fields, the same value they start
// with.
uint32_t IdOf(const KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mUnitID : 0xFFFFFFFFu; }

KDPlayer* OwnerOf(const KDUnit* inUnit) { return inUnit != nullptr ? inUnit->GetOwner() : nullptr; }

}  // namespace

// Types on one row share an effect. 0 doubles as "none", and StartVisualEffect starts nothing for
// it.
int32_t KDGetCalamityCastEffect(int32_t inType) {
  switch (inType) {
    case 1: case 25: return 79;
    case 5: return 113;
    case 6: return 116;
    case 7: return 73;
    case 8: return 63;
    case 10: case 23: case 29: case 62: case 74: case 88: case 104: return 51;
    case 11: return 125;
    case 20: case 21: case 22: case 89: return 23;
    case 34: case 82: return 47;
    case 35: case 101: return 61;
    case 37: return 41;
    case 38: case 95: case 96: case 97: case 105: return 77;
    case 41: case 94: return 69;
    case 53: return 21;
    case 55: case 87: return 25;
    case 63: case 90: return 39;
    case 65: return 93;
    case 68: case 106: return 67;
    case 69: case 73: return 31;
    case 70: return 71;
    case 78: return 131;
    default: return 0;
  }
}

int32_t KDGetCalamityInfectionEffect(int32_t inType) {
  switch (inType) {
    case 6: return 115;
    case 10: case 23: case 62: case 63: case 88: case 90: case 104: return 48;
    default: return 0;
  }
}

// The three tables are independent, so a type may be in one and missing from the others: type 12
// has effect 135 here but gets 0 from the cast and infection tables. A new type has to be
// considered for each table.
int32_t KDGetCalamityAffectedEffect(int32_t inType) {
  switch (inType) {
    case 1: case 25: return 78;
    case 5: return 109;
    case 6: return 114;
    case 7: return 72;
    case 8: return 62;
    case 10: case 23: case 62: case 74: case 88: case 104: return 50;
    case 11: case 49: case 99: return 10;
    case 12: return 135;
    case 20: case 21: case 22: case 89: return 22;
    case 34: return 46;
    case 35: case 101: return 60;
    case 37: return 40;
    case 38: case 95: case 96: case 97: case 105: return 76;
    case 40: return 80;
    case 41: return 68;
    case 43: return 44;
    case 52: case 53: return 20;
    case 55: case 87: return 24;
    case 56: return 32;
    case 57: case 107: return 34;
    case 65: return 92;
    case 67: return 28;
    case 68: case 106: return 66;
    case 69: case 73: return 30;
    case 70: return 70;
    case 77: case 91: return 57;
    case 78: return 130;
    case 82: return 149;
    case 86: case 98: return 152;
    case 94: return 162;
    case 103: return 49;
    default: return 0;
  }
}

// Reset reads the unit, sound and linked-object pointers before it overwrites them, so it depends
// on the member initialisers in the header having made them null first.
KDCalamity::KDCalamity() { Reset(); }

// Reset must come first, because it clears the class and the caster. The media reference is taken
// for the caster's owner, or for a null player without a caster, and the destructor gives it back
// by the same rule.
KDCalamity::KDCalamity(KDCalamityClass* inClass, KDUnit* inCaster) {
  Reset();
  mClass = inClass;
  SetCaster(inCaster);
  if (mClass != nullptr) mClass->AddMediaReference(OwnerOf(inCaster), true);
}

KDCalamity::~KDCalamity() {
  // The sounds are stopped here because Reset merely releases them; stopping also nulls the
  // pointers, so Reset does not release them a second time.
  StopSound1();
  StopSound2();
  // The media reference is given back when there was no caster (id -1) or when the caster is still
  // held. An id without a pointer, as Restore leaves it, skips this. It has to happen before
  // Reset, which drops both the class and the caster.
  if (mClass != nullptr && (mCasterID == -1 || mCaster != nullptr)) mClass->RemoveMediaReference(OwnerOf(mCaster));
  Reset();
}

// Returns the object to the state of a use without class or units, giving up the references it
// holds. The area, both locations, the tile, and the restored type and version are not touched and
// keep their values.
void KDCalamity::Reset() {
  mScale = 1.0f;
  mClass = nullptr;
  mHasTargetLocation = 0;
  mHasTargetUnit = 0;
  // Hold with null also sets the id to -1, but it does not know the mHasTargetUnit flag, so that
  // is cleared separately above.
  Hold(mTargetUnit, mTargetUnitID, nullptr);
  Hold(mCaster, mCasterID, nullptr);
  SetLinkedObject(nullptr);
  mEffectGenerationIDs.assign(6, 0);
  // Released, not stopped: whoever resets a playing calamity stopped it.
  if (mSound1 != nullptr) mSound1->Dereference();
  if (mSound2 != nullptr) mSound2->Dereference();
  mSound1 = mSound2 = nullptr;
  RemoveVisualEffect(true);
  mElapsedTime = mDiscreteUpdateTime = mTimeSinceLastUpdate = 0.0f;
  mFloat1 = mFloat2 = mHeight = 0.0f;
  mInteger1 = mInteger2 = 0;
  mPlayerNumber = 0;
  mBool1 = mBool2 = mInitialized = 0;
}

// The new unit is referenced before the old one is released, so passing the unit already held
// cannot destroy it in between. Pointer and id change together here; code that sets one alone
// would make the checksum and the saved record disagree with the link.
void KDCalamity::Hold(KDUnit*& ioLink, int32_t& ioID, KDUnit* inUnit) {
  if (inUnit != nullptr) inUnit->Reference();
  if (ioLink != nullptr) ioLink->Dereference();
  ioLink = inUnit;
  ioID = static_cast<int32_t>(IdOf(inUnit));
}

void KDCalamity::SetCaster(KDUnit* inUnit) { Hold(mCaster, mCasterID, inUnit); }

// The flag is part of the checksum and the record, so target changes should go through here and
// not through Hold alone.
void KDCalamity::SetTargetUnit(KDUnit* inUnit) {
  Hold(mTargetUnit, mTargetUnitID, inUnit);
  mHasTargetUnit = inUnit != nullptr ? 1 : 0;
}

bool KDCalamity::GetTargetUnit(KDUnit*& outUnit) const {
  outUnit = mTargetUnit;
  return outUnit != nullptr;
}

void KDCalamity::ReplaceUnitReferences(KDUnit* inOld, KDUnit* inNew) {
  // Without this test a null inOld would match an empty caster or target link and put inNew into
  // it.
  if (inOld == nullptr) return;
  // The two tests are independent: a unit that cast the power on itself is replaced in both
  // places. A null inNew empties the link and sets its id to -1.
  if (inOld == mCaster) SetCaster(inNew);
  if (inOld == mTargetUnit) SetTargetUnit(inNew);
}

// An empty link leaves its id alone, so an id read from a saved game survives even when no unit
// was found for it.
void KDCalamity::RefreshUnitIDs() {
  if (mCaster != nullptr) mCasterID = static_cast<int32_t>(IdOf(mCaster));
  if (mTargetUnit != nullptr) mTargetUnitID = static_cast<int32_t>(IdOf(mTargetUnit));
}

void KDCalamity::SetTargetLocation(const GE3DPoint& inPoint, bool inReshow) {
  // The class works out the area's tiles from mTargetLocation, so the old area must be hidden
  // before the point changes and the new one shown after. In the other order, vision would be
  // taken from tiles that had not been given it.
  if (inReshow && mClass != nullptr) mClass->HideAreaOnGround(*this);
  mTargetLocation = inPoint;
  if (inReshow && mClass != nullptr) mClass->ShowAreaOnGround(*this);
}

// As in Hold, referencing first makes it harmless to link the object that is already linked.
void KDCalamity::SetLinkedObject(UReferenceCounter* inObject) {
  if (inObject != nullptr) inObject->Reference();
  if (mLinkedObject != nullptr) mLinkedObject->Dereference();
  mLinkedObject = inObject;
}

// The pointer is taken by reference and nulled, so a second call does nothing and the reference is
// given up once.
void KDCalamity::StopSound(SESMInstanceNode*& ioSound) {
  if (ioSound == nullptr) return;
  ioSound->Stop();
  ioSound->Dereference();
  ioSound = nullptr;
}

// Referencing before StopSound1 keeps the instance alive when the same one is passed again,
// although that call still stops it.
void KDCalamity::SetSound1(SESMInstanceNode* inSound) {
  if (inSound != nullptr) inSound->Reference();
  StopSound1();
  mSound1 = inSound;
}

void KDCalamity::SetSound2(SESMInstanceNode* inSound) {
  if (inSound != nullptr) inSound->Reference();
  StopSound2();
  mSound2 = inSound;
}

// A restored calamity whose type has no class still answers with the type it was read with, so
// saving it again writes the same type.
int32_t KDCalamity::GetType() const { return mClass != nullptr ? mClass->mType : mRestoredType; }

// An index of 0 or more places a world effect at a point; a negative one plays the type's cast
// effect on a unit. The second path returns 0 even when an effect started, so the result is a
// usable instance number on the first path alone.
int32_t KDCalamity::StartVisualEffect(int32_t inEffectIndex) {
  const int32_t theType = GetType();
  if (inEffectIndex >= 0) {
    GE3DPoint thePoint = mTargetLocation;
    float theScale = 1.0f;
    // A target location with both x and y at 0 counts as not set; z is not looked at. With a
    // location set, the target unit's current position still wins over the stored point, so the
    // effect appears where the unit is now. Without one, the caster's position is used, then the
    // target's.
    if (thePoint.x != 0.0f || thePoint.y != 0.0f) {
      if (mTargetUnit != nullptr) thePoint = mTargetUnit->GetPosition();
      // For types 34 and 82 the effect grows with the power's range: a cast range of 12 gives a
      // scale of 6.
      if ((theType == 34 || theType == 82) && mClass != nullptr) theScale = mClass->mCastRange * 0.5f;
    } else if (mCaster != nullptr) {
      thePoint = mCaster->GetPosition();
    } else if (mTargetUnit != nullptr) {
      thePoint = mTargetUnit->GetPosition();
    } else {
      return 0;
    }
    if (gCalamityEffects == nullptr) return 0;
    const int32_t theInstance = gCalamityEffects->StartEffect(inEffectIndex, thePoint, theScale);
    // For types 55 and 87 the number goes to the caller but is not kept, so RemoveVisualEffect
    // will not end that effect; the caller has to look after it.
    if (theType != 55 && theType != 87) mEffectInstanceID = theInstance;
    return theInstance;
  }
  const int32_t theEvent = KDGetCalamityCastEffect(theType);
  if (theEvent == 0) return 0;
  KDComplexUnit* const theCaster = mCaster != nullptr ? mCaster->mComplexUnit : nullptr;
  // The caster's effect needs its complex part and gets the target unit passed along. Failing
  // that, the effect plays on the target with no partner, and with neither nothing is shown.
  if (theCaster != nullptr) {
    theCaster->StartEffect(theEvent, 0, mTargetUnit);
  } else if (mTargetUnit != nullptr) {
    mTargetUnit->StartEffect(theEvent, 0, nullptr);
  }
  return 0;
}

// -1 means no instance, so repeated calls are harmless. The number is forgotten even when no
// effects are installed.
void KDCalamity::RemoveVisualEffect(bool inAtOnce) {
  if (mEffectInstanceID == -1) return;
  if (gCalamityEffects != nullptr) gCalamityEffects->RemoveInstance(mEffectInstanceID, inAtOnce);
  mEffectInstanceID = -1;
}

int32_t KDCalamity::TakeDiscretePulses() {
  // A period of 0 means the power does not pulse; it also has to be caught here because the next
  // line divides by it.
  if (mDiscreteUpdateTime == 0.0f) return 0;
  // Rounding is to the nearest whole period, and the remainder may go negative. With a period of
  // 1000 ms, 2600 gathered gives floor(2.6 + 0.5) = 3 pulses and leaves -400; 1400 gives 1 pulse
  // and leaves 400. The early or late part is carried over, so the total count stays right over
  // time.
  const auto thePulses = static_cast<int32_t>(std::floor(mTimeSinceLastUpdate / mDiscreteUpdateTime + 0.5f));
  mTimeSinceLastUpdate -= static_cast<float>(thePulses) * mDiscreteUpdateTime;
  return thePulses;
}

uint32_t KDCalamity::GetOwnerNumber() const {
  const KDPlayer* const theOwner = OwnerOf(mCaster);
  return theOwner != nullptr ? theOwner->GetNumber() : 0u;
}

void KDCalamity::OnLoaded() {
  if (mClass != nullptr) mClass->OnCalamityLoaded(*this);
}

// Unsigned sums wrap around, so overflow is well defined. The elapsed time, scale, area, second
// location and effect numbers are left out. A field added here must have the same value on every
// machine in the game, or the games will be reported as out of sync.
uint32_t KDCalamity::ComputeChecksum() const {
  uint32_t theSum = CalamityBits(mTargetLocation.x) + CalamityBits(mTargetLocation.y) + CalamityBits(mTargetLocation.z);
  theSum += static_cast<uint32_t>(mPlayerNumber) + static_cast<uint32_t>(mCasterID) +
            static_cast<uint32_t>(mTargetUnitID) + static_cast<uint32_t>(mInteger2) + static_cast<uint32_t>(mInteger1) +
            static_cast<uint32_t>(mTileY) + static_cast<uint32_t>(mTileX);
  for (const uint8_t theFlag : {mBool1, mBool2, mInitialized, mHasTargetLocation, mHasTargetUnit}) {
    // A flag counts when it is exactly 1; any other value adds nothing. The dump tests flags the
    // same way.
    if (theFlag == 1) theSum += 1;
  }
  theSum += CalamityBits(mFloat1) + CalamityBits(mFloat2) + CalamityBits(mHeight) + CalamityBits(mDiscreteUpdateTime) + CalamityBits(mTimeSinceLastUpdate);
  return theSum;
}

// Prints the fields that ComputeChecksum adds up, preceded by the class's kind (0 without a
// class), so the dumps of two machines can be compared line by line to find the field that
// differs. Each write is made only while the earlier ones succeeded, and the first error is
// returned.
ESResult KDCalamity::DumpOutOfSynchInfo(FSBasicFile& outFile) const {
  const auto Flag = [](uint8_t inFlag) { return inFlag == 1 ? 1 : 0; };
  ESResult r = RTSDumpPrintf(outFile, "\nOUT OF SYNCH DUMP:  Calamity Class is %d\n", mClass != nullptr ? mClass->mKind : 0);
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Target Location X: %6.6f\n", static_cast<double>(mTargetLocation.x));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Target Location Y: %6.6f\n", static_cast<double>(mTargetLocation.y));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Target Location Z: %6.6f\n", static_cast<double>(mTargetLocation.z));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Tile Int PlaceHolder1 X: %d\n", mTileX);
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Tile Int PlaceHolder1 Y: %d\n", mTileY);
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Integer PlaceHolder1 %d\n", mInteger1);
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Integer PlaceHolder2 %d\n", mInteger2);
  // Unit ids are printed as unsigned hex, so a missing unit shows as #ffffffff.
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Target Unit ID #%08x\n", static_cast<uint32_t>(mTargetUnitID));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Caster Unit ID #%08x\n", static_cast<uint32_t>(mCasterID));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Player Number %d\n", mPlayerNumber);
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Bool PlaceHolder 1 has a value of %d\n", Flag(mBool1));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Bool PlaceHolder 2 has a value of %d\n", Flag(mBool2));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Bool Initialized has a value of %d\n", Flag(mInitialized));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Bool HasTargetLocation has a value of %d\n", Flag(mHasTargetLocation));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Bool HasTargetUnit has a value of %d\n", Flag(mHasTargetUnit));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Float PlaceHolder 1 is %6.6f\n", static_cast<double>(mFloat1));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Float PlaceHolder 2 is %6.6f\n", static_cast<double>(mFloat2));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Height is %6.6f\n", static_cast<double>(mHeight));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Discrete Update Time is %6.6f\n", static_cast<double>(mDiscreteUpdateTime));
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Calamity Time Elapsed Since Last Update is %6.6f\n", static_cast<double>(mTimeSinceLastUpdate));
  return r;
}

// The order of the writes is the file format: Restore reads the same sequence with the same types.
// A field added, removed or moved here must change there too, or everything after it is read from
// the wrong place.
ESResult KDCalamity::Save(FSBasicFile& outFile) const {
  ESResult r = mArea.Save(outFile);
  if (r == keseOK) r = mTargetLocation.Save(outFile);
  if (r == keseOK) r = mSecondLocation.Save(outFile);
  // The count goes before the ids because Restore sizes its vector from it.
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mEffectGenerationIDs.size()));
  for (size_t i = 0; i < mEffectGenerationIDs.size() && r == keseOK; ++i) r = outFile.Write(mEffectGenerationIDs[i]);
  // A loaded calamity whose target had left the world keeps its saved id
  // (the checksum holds it); a running one without a target holds -1.
  if (r == keseOK) r = outFile.Write(mTargetUnit != nullptr ? static_cast<int32_t>(IdOf(mTargetUnit)) : mTargetUnitID);
  // GetType is used so that a calamity without a class writes back the type it was loaded with.
  if (r == keseOK) r = outFile.Write(GetType());
  for (const float theValue : {mScale, mFloat1, mFloat2, mHeight}) {
    if (r == keseOK) r = outFile.Write(theValue);
  }
  if (r == keseOK) r = outFile.Write(mInteger1);
  if (r == keseOK) r = outFile.Write(mInteger2);
  if (r == keseOK) r = outFile.Write(mElapsedTime);
  if (r == keseOK) r = outFile.Write(static_cast<int32_t>(mCaster != nullptr ? IdOf(mCaster) : 0xFFFFFFFFu));
  if (r == keseOK) r = outFile.Write(mPlayerNumber);
  if (r == keseOK) r = outFile.Write(mDiscreteUpdateTime);
  if (r == keseOK) r = outFile.Write(mTimeSinceLastUpdate);
  if (r == keseOK) r = outFile.Write(mTileX);
  if (r == keseOK) r = outFile.Write(mTileY);
  if (r == keseOK) r = outFile.Write(mEffectInstanceID);
  for (const uint8_t theFlag : {mBool1, mBool2, mInitialized, mHasTargetLocation, mHasTargetUnit}) {
    if (r == keseOK) r = outFile.Write(theFlag);
  }
  return r;
}

// Reads what Save wrote, straight into the members, so a failure part way leaves the earlier
// fields already changed. For the units only the ids are read; the pointers must be set
// afterwards, and OnLoaded called after that.
ESResult KDCalamity::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  mRestoredMajor = inMajor;
  mRestoredMinor = inMinor;
  ESResult r = mArea.Load(inFile);
  if (r == keseOK) r = mTargetLocation.Load(inFile);
  if (r == keseOK) r = mSecondLocation.Load(inFile);
  uint32_t theCount = 0;
  if (r == keseOK) r = inFile.Read(theCount);
  // A count the file cannot hold is damage, refused before allocating.
  if (r == keseOK && theCount > inFile.GetRemaining() / sizeof(int32_t)) r = keseCorruptData;
  // The vector takes the file's count, which need not be the six entries that Reset makes.
  if (r == keseOK) mEffectGenerationIDs.assign(theCount, 0);
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) r = inFile.Read(mEffectGenerationIDs[i]);
  if (r == keseOK) r = inFile.Read(mTargetUnitID);
  if (r == keseOK) r = inFile.Read(mRestoredType);
  // The class itself is not in the file; it is looked up from the saved type, so the manager must
  // have its classes before a game is restored.
  if (r == keseOK) mClass = KDCalamityManager::Instance().GetCalamityClass(mRestoredType);
  for (float* theValue : {&mScale, &mFloat1, &mFloat2, &mHeight}) {
    if (r == keseOK) r = inFile.Read(*theValue);
  }
  if (r == keseOK) r = inFile.Read(mInteger1);
  if (r == keseOK) r = inFile.Read(mInteger2);
  if (r == keseOK) r = inFile.Read(mElapsedTime);
  if (r == keseOK) r = inFile.Read(mCasterID);
  if (r == keseOK) r = inFile.Read(mPlayerNumber);
  if (r == keseOK) r = inFile.Read(mDiscreteUpdateTime);
  if (r == keseOK) r = inFile.Read(mTimeSinceLastUpdate);
  if (r == keseOK) r = inFile.Read(mTileX);
  if (r == keseOK) r = inFile.Read(mTileY);
  if (r == keseOK) r = inFile.Read(mEffectInstanceID);
  for (uint8_t* theFlag : {&mBool1, &mBool2, &mInitialized, &mHasTargetLocation, &mHasTargetUnit}) {
    if (r == keseOK) r = inFile.Read(*theFlag);
  }
  return r;
}
