// Force objects: creation from the per-class pools, the forces each class
// adds, lifetime, checksum, out-of-sync dump and saved record.
#include "kadrel/physics/KDPForceObject.h"

#include <cmath>
#include <tuple>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/u/UMemoryPool.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Default parameters of each class.
constexpr float kDefaultGravity = 9.81f;
// Serves as the default for both the positional and the rotational part of drag; see
// CreateDefault.
constexpr float kDefaultDrag = 0.02f;
constexpr float kDefaultFriction = 0.8f;
// Torque per unit of pitch or roll error, so it acts as the stiffness of a spring that pulls
// toward the target attitude.
constexpr float kDefaultStraightening = 50.0f;
/// Drag of a unit that lies in water without being able to swim.
constexpr float kWaterDrag = 0.5f;
/// A unit resting within this height above the ground touches it.
constexpr float kGroundContactHeight = 0.1f;
/// Slope sample distance of the straightening target.
constexpr float kSlopeSampleDistance = 0.65f;
/// Damping of the spin while straightening.
constexpr float kStraighteningSpinDamping = 5.0f;

// Each concrete class has a pool of its own type, and an object must go back to the pool it was
// taken from. Create and the Release overrides therefore have to name the same member for a class.
struct KDForceObjectPools {
  UMemoryPool<KDPFOGravity> mGravity;
  UMemoryPool<KDPFODrag> mDrag;
  UMemoryPool<KDPFOTerrainFriction> mTerrainFriction;
  UMemoryPool<KDPFOGroundStraightening> mGroundStraightening;
};
// Allocation only: which place an object takes changes nothing the game sees.
KDForceObjectPools sPools;

/// A float truncated toward zero as a 32-bit integer; values beyond the
/// range (a damaged record) are held at its ends and NaN counts 0.
uint32_t Truncated(float inValue) {
  // NaN is the only value that differs from itself. It has to be caught first, because it would
  // pass both range tests below and reach the cast, which is undefined for it.
  if (!(inValue == inValue)) return 0;
  // 2147483648 is 2^31, which a float holds exactly, while INT32_MAX has no exact float. Testing
  // with >= against 2^31 keeps every value that does not fit away from the cast.
  if (inValue >= 2147483648.0f) return static_cast<uint32_t>(INT32_MAX);
  if (inValue <= -2147483648.0f) return static_cast<uint32_t>(INT32_MIN);
  // Goes through the signed type so that negative values wrap in a defined way: 9.81 gives 9, 0.02
  // gives 0, and -1.5 gives -1, which is 4294967295 as unsigned.
  return static_cast<uint32_t>(static_cast<int32_t>(inValue));
}

/// The tick length in whole game ms.
int32_t TickMilliseconds() {
  // The physics thread's own tick length takes precedence while that thread object exists;
  // otherwise the length comes from the simulation seam.
  const uint32_t theTick =
      gPhysicsThread != nullptr ? gPhysicsThread->mTickGameMillisecondsWhole : gSimulationSeam.mTickLength;
  return static_cast<int32_t>(theTick);
}

// A unit without a class counts as depth 0. KDPFODrag::ApplyForce takes only a negative depth as
// able to swim, so such a unit gets the water drag at or below level 0.
float SwimDepth(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->GetSwimDepth() : 0.0f;
}

// Only the yes or no answer is wanted; the depth that IsAtSwimDepth fills in is dropped.
bool IsUnderWaterSurface(const KDComplexUnit& inUnit) {
  float theDepth = 0.0f;
  return inUnit.IsAtSwimDepth(theDepth);
}

// Subtracts a share of the velocity on each axis, so the result pushes against the motion and
// grows with it. A velocity of 10 on x with factor 0.02 takes 0.2 off ioValue.x; whatever other
// force objects have already added stays in the sum.
void Damp(const GEVector& inVelocity, float inFactor, GEVector& ioValue) {
  ioValue.x -= inVelocity.x * inFactor;
  ioValue.y -= inVelocity.y * inFactor;
  ioValue.z -= inVelocity.z * inFactor;
}

ESResult DumpFloat(FSBasicFile& outFile, const char* inFormat, float inValue) {
  return RTSDumpPrintf(outFile, inFormat, static_cast<double>(inValue));
}

template <class T>
KDPForceObject* TakeFrom(UMemoryPool<T>& ioPool) {
  return ioPool.New();
}

/// Reads the values in record order; the fields take them only when every
/// value was read.
template <class... T>
ESResult ReadAll(FSBasicFile& inFile, T&... ioFields) {
  // Values are collected here first, so a read that fails halfway leaves the caller's fields
  // untouched.
  std::tuple<T...> theValues;
  ESResult theResult = keseOK;
  // The fold over the comma operator runs strictly left to right, which fixes the record order to
  // the argument order. Once a read has failed, the remaining ones are skipped and the first error
  // is kept.
  std::apply([&](auto&... theValue) { ((theResult = theResult == keseOK ? inFile.Read(theValue) : theResult), ...); },
             theValues);
  if (theResult == keseOK) std::tie(ioFields...) = theValues;
  return theResult;
}

/// Writes the values in record order; the first failure ends the record.
template <class... T>
ESResult WriteAll(FSBasicFile& outFile, const T&... inFields) {
  // Same left to right fold as ReadAll, so a ReadAll call with the same fields in the same order
  // reads the record back. Fields written before a failure remain in the file.
  ESResult theResult = keseOK;
  ((theResult = theResult == keseOK ? outFile.Write(inFields) : theResult), ...);
  return theResult;
}

}  // namespace

// ---------------------------------------------------------------- creation

KDPForceObject* KDPForceObject::Create(int32_t inClassNumber) {
  // The returned object already carries its mClass from the constructor, which Restore relies on
  // when it compares the record's class. The parameters are still 0 until Initialize or Restore
  // sets them.
  switch (inClassNumber) {
    case kGravity: return TakeFrom(sPools.mGravity);
    case kDrag: return TakeFrom(sPools.mDrag);
    case kTerrainFriction: return TakeFrom(sPools.mTerrainFriction);
    case kGroundStraightening: return TakeFrom(sPools.mGroundStraightening);
    default: return nullptr;
  }
}

KDPForceObject* KDPForceObject::CreateDefault(int32_t inClassNumber) {
  KDPForceObject* theObject = Create(inClassNumber);
  // Covers numbers that name no class, so the default branch of the switch below can only mean
  // ground straightening.
  if (theObject == nullptr) return nullptr;
  float theFirst = 0.0f, theSecond = 0.0f;
  switch (inClassNumber) {
    case kGravity: theFirst = kDefaultGravity; break;
    case kDrag: theFirst = theSecond = kDefaultDrag; break;
    case kTerrainFriction: theFirst = kDefaultFriction; break;
    default: theFirst = kDefaultStraightening; break;
  }
  // Only drag reads the second parameter, and none of the four classes reads the third or fourth,
  // so zeros are enough there.
  theObject->Initialize(inClassNumber, kDefaultLifeTime, theFirst, theSecond, 0.0f, 0.0f);
  return theObject;
}

// The same three sizes go to each pool, so the limits apply per class and not to the four
// together.
void KDPForceObject::ReservePools(uint32_t inBlockSize, uint32_t inMaxBlocks, uint32_t inInitialBlocks) {
  ESVerify(sPools.mGravity.Initialize(inBlockSize, inMaxBlocks, inInitialBlocks));
  ESVerify(sPools.mDrag.Initialize(inBlockSize, inMaxBlocks, inInitialBlocks));
  ESVerify(sPools.mTerrainFriction.Initialize(inBlockSize, inMaxBlocks, inInitialBlocks));
  ESVerify(sPools.mGroundStraightening.Initialize(inBlockSize, inMaxBlocks, inInitialBlocks));
}

bool KDPForceObject::FreePools() {
  bool theAllFreed = sPools.mGravity.ReleaseIfEmpty();
  // The release call stands before the && so that it runs even when an earlier pool was not empty.
  // With the operands swapped, one gravity object still in use would keep the remaining pools from
  // being tried.
  theAllFreed = sPools.mDrag.ReleaseIfEmpty() && theAllFreed;
  theAllFreed = sPools.mTerrainFriction.ReleaseIfEmpty() && theAllFreed;
  return sPools.mGroundStraightening.ReleaseIfEmpty() && theAllFreed;
}

// Each override hands over its own concrete type, which a base pointer could not do. The object is
// gone afterwards, so the caller must drop its pointer.
void KDPFOGravity::Release() { sPools.mGravity.Delete(this); }
void KDPFODrag::Release() { sPools.mDrag.Delete(this); }
void KDPFOTerrainFriction::Release() { sPools.mTerrainFriction.Delete(this); }
void KDPFOGroundStraightening::Release() { sPools.mGroundStraightening.Delete(this); }

// ---------------------------------------------------------------- base

void KDPForceObject::Initialize(int32_t inClassNumber, int32_t inLifeTime, float, float, float, float) {
  // The base ignores the four parameters and leaves mClass alone; each subclass calls this first
  // and then sets both itself.
  mHoldsUnitUnderControl = 0;
  mType = inClassNumber;
  mLifeTime = inLifeTime;
  mRemainingLife = inLifeTime;
}

bool KDPForceObject::UpdateLifetime(const KDComplexUnit&) {
  // With a tick of 50 ms the default lifetime of 50000 lasts 1000 calls: the 999th leaves 50 and
  // returns true, the 1000th leaves 0 and returns false. Further calls carry on below 0 until
  // Renew sets the life back.
  mRemainingLife -= TickMilliseconds();
  return mRemainingLife > 0;
}

uint32_t KDPForceObject::GetChecksum() const {
  // A plain unsigned sum that wraps on overflow; a remaining life below 0 enters as its wrapped
  // unsigned value. Subclasses add their own parameters to this result.
  return (mHoldsUnitUnderControl != 0 ? 1u : 0u) + static_cast<uint32_t>(mRemainingLife) +
         static_cast<uint32_t>(mLifeTime) + static_cast<uint32_t>(mType) + static_cast<uint32_t>(mClass) +
         static_cast<uint32_t>(mList.size());
}

ESResult KDPForceObject::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP: KDPForceObject::mList.size=%d\n", static_cast<int>(mList.size()));
  const auto theLine = [&](const char* inFormat, int inValue) {
    // After the first failed print the later lines are skipped and that error is returned.
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValue);
  };
  theLine("OUT OF SYNCH DUMP: KDPForceObject::mClass=%d\n", mClass);
  theLine("OUT OF SYNCH DUMP: KDPForceObject::mType%d\n", mType);
  theLine("OUT OF SYNCH DUMP: KDPForceObject::mLifeTime%d\n", mLifeTime);
  // The remaining life is printed under the label of the type.
  theLine("OUT OF SYNCH DUMP: KDPForceObject::mType%d\n", mRemainingLife);
  theLine("OUT OF SYNCH DUMP: KDPForceObject::mHoldsUnitUnderControl%d\n", mHoldsUnitUnderControl != 0 ? 1 : 0);
  return theResult;
}

ESResult KDPForceObject::Persist(FSBasicFile& outFile) const {
  // The common fields come first and the subclass's parameters last; Restore reads in exactly this
  // order, so both must change together.
  const ESResult theResult = WriteAll(outFile, mLifeTime, mRemainingLife, mHoldsUnitUnderControl, mType, mClass);
  return theResult == keseOK ? WriteParameters(outFile) : theResult;
}

ESResult KDPForceObject::Restore(FSBasicFile& inFile, uint32_t, uint32_t) {
  int32_t theLifeTime = 0, theRemaining = 0, theType = 0, theClass = 0;
  uint8_t theHolds = 0;
  // Read into locals because the class still has to be checked and the parameters read before
  // anything may be kept.
  ESResult theResult = ReadAll(inFile, theLifeTime, theRemaining, theHolds, theType, theClass);
  if (theResult != keseOK) return theResult;
  // The object was made by the class number that preceded the record; a
  // record of another class does not fit it.
  if (theClass != mClass) return keseCorruptData;
  // ReadParameters changes its fields only on full success and is the last step that can fail.
  // Assigning the base fields after it means an error at any point leaves the whole object as it
  // was.
  theResult = ReadParameters(inFile);
  if (theResult != keseOK) return theResult;
  mLifeTime = theLifeTime;
  mRemainingLife = theRemaining;
  // Any nonzero byte becomes 1, so the flag in memory keeps the same two values that
  // SetHoldsUnitUnderControl gives it.
  mHoldsUnitUnderControl = theHolds != 0 ? 1 : 0;
  mType = theType;
  return keseOK;
}

// ---------------------------------------------------------------- gravity

void KDPFOGravity::Initialize(int32_t inClassNumber, int32_t inLifeTime, float inP1, float inP2, float inP3, float inP4) {
  KDPForceObject::Initialize(inClassNumber, inLifeTime, inP1, inP2, inP3, inP4);
  mClass = kGravity;
  mGravity = inP1;
}

void KDPFOGravity::ApplyForce(const KDComplexUnit&, const GEVector&, const GEVector&, GEVector& ioForce, GEVector&) {
  // A constant pull along negative z, independent of the unit's velocity; the torque is left
  // alone.
  ioForce.z -= mGravity;
}

uint32_t KDPFOGravity::GetChecksum() const { return KDPForceObject::GetChecksum() + Truncated(mGravity); }

ESResult KDPFOGravity::DumpOOSInformation(FSBasicFile& outFile) const {
  const ESResult theResult = KDPForceObject::DumpOOSInformation(outFile);
  if (theResult != keseOK) return theResult;
  return DumpFloat(outFile, "OUT OF SYNCH DUMP: KDPFOGravity::mGravity%6.6f\n", mGravity);
}

ESResult KDPFOGravity::ReadParameters(FSBasicFile& inFile) { return ReadAll(inFile, mGravity); }
ESResult KDPFOGravity::WriteParameters(FSBasicFile& outFile) const { return WriteAll(outFile, mGravity); }

// ---------------------------------------------------------------- drag

void KDPFODrag::Initialize(int32_t inClassNumber, int32_t inLifeTime, float inP1, float inP2, float inP3, float inP4) {
  KDPForceObject::Initialize(inClassNumber, inLifeTime, inP1, inP2, inP3, inP4);
  mClass = kDrag;
  mPositionalDrag = inP1;
  mRotationalDrag = inP2;
}

void KDPFODrag::ApplyForce(const KDComplexUnit& inUnit, const GEVector& inPositionalVelocity,
                           const GEVector& inRotationalVelocity, GEVector& ioForce, GEVector& ioTorque) {
  // A unit that cannot swim and lies at or below the water level is held
  // back hard, whatever its own drag.
  const bool theInAir = inUnit.GetPosition().z > 0.0f || SwimDepth(inUnit) < 0.0f;
  // The water drag replaces the object's own value and is not added to it. At z = -1 with swim
  // depth 0, a speed of 10 costs 5 units of force; the default drag in air would cost 0.2.
  Damp(inPositionalVelocity, theInAir ? mPositionalDrag : kWaterDrag, ioForce);
  Damp(inRotationalVelocity, theInAir ? mRotationalDrag : kWaterDrag, ioTorque);
}

uint32_t KDPFODrag::GetChecksum() const {
  return KDPForceObject::GetChecksum() + Truncated(mPositionalDrag) + Truncated(mRotationalDrag);
}

ESResult KDPFODrag::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = KDPForceObject::DumpOOSInformation(outFile);
  if (theResult == keseOK) theResult = DumpFloat(outFile, "OUT OF SYNCH DUMP: KDPFODrag::mPositionalDrag%6.6f\n", mPositionalDrag);
  if (theResult == keseOK) theResult = DumpFloat(outFile, "OUT OF SYNCH DUMP: KDPFODrag::mRotationalDrag%6.6f\n", mRotationalDrag);
  return theResult;
}

ESResult KDPFODrag::ReadParameters(FSBasicFile& inFile) { return ReadAll(inFile, mPositionalDrag, mRotationalDrag); }
ESResult KDPFODrag::WriteParameters(FSBasicFile& outFile) const {
  return WriteAll(outFile, mPositionalDrag, mRotationalDrag);
}

// ---------------------------------------------------------------- terrain friction

void KDPFOTerrainFriction::Initialize(int32_t inClassNumber, int32_t inLifeTime, float inP1, float inP2, float inP3,
                                      float inP4) {
  KDPForceObject::Initialize(inClassNumber, inLifeTime, inP1, inP2, inP3, inP4);
  mClass = kTerrainFriction;
  mFriction = inP1;
  // Starting from 0 means that a unit whose clamp count is already different counts as newly in
  // contact on the first ApplyForce.
  mLastTerrainCollsionCount = 0;
}

void KDPFOTerrainFriction::ApplyForce(const KDComplexUnit& inUnit, const GEVector& inPositionalVelocity,
                                      const GEVector& inRotationalVelocity, GEVector& ioForce, GEVector& ioTorque) {
  const GE3DPoint thePosition = inUnit.GetPosition();
  // Height over the ground directly at the unit's position. 0.05 counts as resting and 0.3 as off
  // the ground; a negative height also counts as off the ground, so friction then depends on the
  // clamp count alone.
  const float theAbove = thePosition.z - gWorld.GetGroundPoint(thePosition).z;
  const bool theOffGround = theAbove < 0.0f || theAbove > kGroundContactHeight;
  // Friction acts on a new ground contact, or while the unit rests on the
  // ground.
  if (inUnit.mClampToTerrainCount == mLastTerrainCollsionCount && theOffGround) return;
  // Remembering the count makes one clamp worth one application for a unit in the air: when it
  // goes from 3 to 4 friction acts once, and on the next tick 4 equals 4 and the function returns
  // early. A resting unit is braked on each call regardless.
  mLastTerrainCollsionCount = inUnit.mClampToTerrainCount;
  Damp(inPositionalVelocity, mFriction, ioForce);
  Damp(inRotationalVelocity, mFriction, ioTorque);
}

uint32_t KDPFOTerrainFriction::GetChecksum() const {
  return KDPForceObject::GetChecksum() + Truncated(mFriction) + static_cast<uint32_t>(mLastTerrainCollsionCount);
}

ESResult KDPFOTerrainFriction::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = KDPForceObject::DumpOOSInformation(outFile);
  if (theResult == keseOK) theResult = DumpFloat(outFile, "OUT OF SYNCH DUMP: KDPFOTerrainFriction::mFriction%6.6f\n", mFriction);
  if (theResult == keseOK) {
    theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP: KDPFOTerrainFriction::mLastTerrainCollsionCount%d\n",
                              mLastTerrainCollsionCount);
  }
  return theResult;
}

ESResult KDPFOTerrainFriction::ReadParameters(FSBasicFile& inFile) {
  // The contact count is saved along with the friction, so that after loading an old contact is
  // not taken for a new one.
  return ReadAll(inFile, mFriction, mLastTerrainCollsionCount);
}
ESResult KDPFOTerrainFriction::WriteParameters(FSBasicFile& outFile) const {
  return WriteAll(outFile, mFriction, mLastTerrainCollsionCount);
}

// ---------------------------------------------------------------- ground straightening

void KDPFOGroundStraightening::Initialize(int32_t inClassNumber, int32_t inLifeTime, float inP1, float inP2, float inP3,
                                          float inP4) {
  KDPForceObject::Initialize(inClassNumber, inLifeTime, inP1, inP2, inP3, inP4);
  mClass = kGroundStraightening;
  mGroundStraighteningMultiplier = inP1;
}

void KDPFOGroundStraightening::ApplyForce(const KDComplexUnit& inUnit, const GEVector&,
                                          const GEVector& inRotationalVelocity, GEVector&, GEVector& ioTorque) {
  // Level is the target unless the terrain supplies another one. It stays 0 without a map or
  // class, at swim depth, and for an axis on which the class does not follow the terrain.
  float theTargetPitch = 0.0f, theTargetRoll = 0.0f;
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  const KDUnitClass* theClass = inUnit.mUnitClass;
  // The null tests must stay in front, since the block calls methods through both pointers.
  if (theMap != nullptr && theClass != nullptr && !IsUnderWaterSurface(inUnit)) {
    // The slope under the unit along its real heading.
    const GE3DPoint theGround = gWorld.GetGroundPoint(inUnit.GetPosition());
    // Only the yaw goes into the frame, with the other two angles at 0, so the slope is measured
    // along the unit's heading and its present tilt does not influence the target.
    const UMMatrix theFrame = KDPhysicsModel::MakeTransformation(inUnit.mOrientation.mYaw, 0.0f, 0.0f, theGround);
    if (theClass->PitchFollowsTerrain()) theTargetPitch = theMap->GetTerrainPitch(theFrame, kSlopeSampleDistance);
    // The stored roll is the negation of the roll the model shows.
    if (theClass->RollFollowsTerrain()) {
      theTargetRoll = KDWrapAngle(-theMap->GetTerrainRoll(theFrame, kSlopeSampleDistance));
    }
  }
  // Target minus current, so the torque turns the unit toward the target. With a target pitch of
  // 0.2, a current pitch of 0.1 and the default multiplier of 50, ioTorque.x gains 5.
  const float thePitchError = KDWrapAngle(theTargetPitch - inUnit.mOrientation.mPitch);
  const float theRollError = KDWrapAngle(theTargetRoll - inUnit.mOrientation.mRoll);
  ioTorque.x += thePitchError * mGroundStraighteningMultiplier;
  ioTorque.y += theRollError * mGroundStraighteningMultiplier;
  // Works against the spring above so that the unit settles instead of swinging past the target:
  // at a spin of 1 about x it takes 5 off, which just cancels the 5 of that example. The z axis
  // gets no pull toward any heading, only this damping.
  Damp(inRotationalVelocity, kStraighteningSpinDamping, ioTorque);
}

uint32_t KDPFOGroundStraightening::GetChecksum() const {
  return KDPForceObject::GetChecksum() + Truncated(mGroundStraighteningMultiplier);
}

ESResult KDPFOGroundStraightening::DumpOOSInformation(FSBasicFile& outFile) const {
  const ESResult theResult = KDPForceObject::DumpOOSInformation(outFile);
  if (theResult != keseOK) return theResult;
  return DumpFloat(outFile, "OUT OF SYNCH DUMP: KDPFOGroundStraightening::mGroundStraighteningMultiplier%6.6f\n",
                   mGroundStraighteningMultiplier);
}

ESResult KDPFOGroundStraightening::ReadParameters(FSBasicFile& inFile) {
  // Only the multiplier belongs to this class's record; the spin damping and the slope sample
  // distance are constants shared by all its objects.
  return ReadAll(inFile, mGroundStraighteningMultiplier);
}
ESResult KDPFOGroundStraightening::WriteParameters(FSBasicFile& outFile) const {
  return WriteAll(outFile, mGroundStraighteningMultiplier);
}
