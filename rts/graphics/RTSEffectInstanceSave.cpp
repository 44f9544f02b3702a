// The saved record of an effect instance and the relinking of its
// definition after a load.
#include <cmath>
#include <type_traits>

#include "engine/fs/FSBasicFile.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstance.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectManager.h"

namespace {

/// Records from this version on hold the y and z offsets and the spin angle.
constexpr uint32_t kSpinMajor = 1;
constexpr uint32_t kSpinMinor = 123;

// The minor number matters only within major 1: 1.122 gives false, while 1.123 and 2.0 give true.
bool HasOffsetsAndSpin(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > kSpinMajor || (inMajor == kSpinMajor && inMinor >= kSpinMinor);
}

/// Reads or writes a list of fields in order, stopping at the first failure.
template <class File>
class FieldWalk {
 public:
  // The constness of File picks the direction: a const file writes, a plain one reads. The
  // const_cast in the write branch relies on the file behind it not being const, as is the case in
  // Save.
  explicit FieldWalk(File& inFile) : mFile(inFile) {}
  template <class T>
  FieldWalk& operator()(T& ioValue) {
    if (mResult == keseOK) {
      if constexpr (std::is_const_v<File>) {
        mResult = const_cast<FSBasicFile&>(mFile).Write(ioValue);
      } else {
        mResult = mFile.Read(ioValue);
      }
    }
    return *this;
  }
  // For types that have a Save and Load of their own, where operator() passes the value straight
  // to the file.
  template <class T>
  FieldWalk& Object(T& ioValue) {
    if (mResult == keseOK) {
      if constexpr (std::is_const_v<File>) {
        mResult = ioValue.Save(const_cast<FSBasicFile&>(mFile));
      } else {
        mResult = ioValue.Load(mFile);
      }
    }
    return *this;
  }
  // The first failure stays here and turns all later calls into no-ops, so a whole chain needs
  // only one test at its end.
  ESResult mResult = keseOK;

 private:
  File& mFile;
};

}  // namespace

// Writes the record that Load reads back. The definition is stored as the name of its topmost
// parent plus its index, since a pointer means nothing in a file. Without a definition or a known
// name the name is empty, and ResolveDefinition then finds nothing unless it can look one up.
int RTSEffectInstance::Save(FSBasicFile& inFile) const {
  UWideString theName;
  int32_t theIndex = 0;
  if (mDefinition != nullptr) {
    const RTSEffect* theRoot = mDefinition;
    while (theRoot->GetParent() != nullptr) theRoot = theRoot->GetParent();
    if (gEffectClassManager == nullptr || gEffectClassManager->GetEffectName(theRoot, theName) != 0) {
      theName = UWideString();
    }
    theIndex = mDefinition->mIndex;
  }
  // The sound goes with its played time where a sound manager can tell it.
  const int32_t theSoundPosition = mSoundHandle;
  const uint8_t theReserved = 0;
  FieldWalk<const FSBasicFile> theWalk(inFile);
  // Const copies give the walk one signature for reading and writing.
  GEColor theStart = mStartColor, theEnd = mEndColor;
  GE3DPoint theBase = mBasePosition, thePosition = mPosition;
  GEVector theVelocity = mVelocity;
  GEOrientation theOrientation = mOrientation;
  theWalk.Object(theStart).Object(theEnd).Object(theBase).Object(thePosition).Object(theVelocity);
  theWalk.Object(theOrientation).Object(theName);
  int32_t theNumber = mEffectNumber;
  // The order must match Load, which reads these 27 floats as 11, 4 offsets, 9, the spin angle and
  // 2 scales. Records before 1.123 lack the offsets and the angle and have 22.
  float theFloats[] = {mDelay,         mWindFactor,      mBounceFactor,     mShakeStrength, mShakeRadiusSquared,
                       mDrag,          mGroundOffset,    mLifetime,         mGravity,       mOffsetX.mStart,
                       mOffsetX.mEnd,  mOffsetY.mStart,  mOffsetY.mEnd,     mOffsetZ.mStart, mOffsetZ.mEnd,
                       mOrbitSpeed.mStart, mOrbitSpeed.mEnd, mOpacity.mStart, mOpacity.mEnd, mSize.mStart,
                       mSize.mEnd,     mEmitCountdown,   mAge,              mOrbitAngle,    mSpinAngle,
                       mScale,         mTimeScale};
  theWalk(theIndex)(theNumber);
  for (float& theValue : theFloats) theWalk(theValue);
  int32_t theStartTime = mStartTime, theAdvanceCount = mAdvanceCount, theAdvanceTime = mAdvanceTime;
  float theDetail = mDetail;
  uint8_t theByte = theReserved;
  float theSpinStart = mSpinSpeed.mStart, theSpinEnd = mSpinSpeed.mEnd;
  int32_t theSound = theSoundPosition;
  theWalk(theStartTime)(theDetail)(theByte)(theAdvanceCount)(theAdvanceTime)(theSpinStart)(theSpinEnd)(theSound);
  return theWalk.mResult;
}

// Fills the fields from the record but leaves the definition as a name and an index, which
// ResolveDefinition must look up later. After a failed read the remaining fields keep their
// earlier values.
int RTSEffectInstance::Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  delete mDefinitionName;
  mDefinitionName = new UWideString();
  FieldWalk<FSBasicFile> theWalk(inFile);
  theWalk.Object(mStartColor).Object(mEndColor).Object(mBasePosition).Object(mPosition).Object(mVelocity);
  theWalk.Object(mOrientation).Object(*mDefinitionName);
  theWalk(mDefinitionIndex)(mEffectNumber);
  for (float* theValue : {&mDelay, &mWindFactor, &mBounceFactor, &mShakeStrength, &mShakeRadiusSquared, &mDrag,
                          &mGroundOffset, &mLifetime, &mGravity, &mOffsetX.mStart, &mOffsetX.mEnd}) {
    theWalk(*theValue);
  }
  const bool theFull = HasOffsetsAndSpin(inMajor, inMinor);
  // Older records have no bytes here, so reading these would shift every field after them.
  if (theFull) theWalk(mOffsetY.mStart)(mOffsetY.mEnd)(mOffsetZ.mStart)(mOffsetZ.mEnd);
  for (float* theValue : {&mOrbitSpeed.mStart, &mOrbitSpeed.mEnd, &mOpacity.mStart, &mOpacity.mEnd, &mSize.mStart,
                          &mSize.mEnd, &mEmitCountdown, &mAge, &mOrbitAngle}) {
    theWalk(*theValue);
  }
  if (theFull) {
    theWalk(mSpinAngle);
    // A bad spin angle is merely set to 0, whereas RepairPointers ends the instance over a bad
    // clock value.
    if (theWalk.mResult == keseOK && !std::isfinite(mSpinAngle)) mSpinAngle = 0.0f;
  }
  uint8_t theReserved = 0;
  theWalk(mScale)(mTimeScale)(mStartTime)(mDetail)(theReserved)(mAdvanceCount)(mAdvanceTime);
  theWalk(mSpinSpeed.mStart)(mSpinSpeed.mEnd)(mSoundHandle);
  // The definition is not resolved yet to measure the detail against.
  mDetail = 1.0f;
  mDecalValid = false;
  mDecal.mVertices = nullptr;
  // Marks the instance for the next save as well, since SavePackage skips those without it.
  mSaved = true;
  return theWalk.mResult;
}

// Turns the loaded name and index into a referenced definition, then restarts the sound and
// completes the times. The name is used up whether or not it is found, so a second call returns
// kRTSEffectInstanceEnded.
int RTSEffectInstance::ResolveDefinition() {
  RTSEffect* theRoot = nullptr;
  if (mDefinitionName != nullptr && !mDefinitionName->IsEmpty() && gEffectClassManager != nullptr) {
    theRoot = gEffectClassManager->GetEffect(*mDefinitionName);
  }
  RTSEffect* theDefinition = nullptr;
  // Index 0 stands for the root itself; other numbers are searched for below it.
  if (theRoot != nullptr) theDefinition = mDefinitionIndex == 0 ? theRoot : theRoot->FindByIndex(mDefinitionIndex);
  if (theDefinition != nullptr) {
    // Referenced before the old definition is released, in case both are the same.
    theDefinition->Reference();
    if (mDefinition != nullptr) mDefinition->Release();
    mDefinition = theDefinition;
  }
  delete mDefinitionName;
  mDefinitionName = nullptr;
  if (theDefinition == nullptr) return kRTSEffectInstanceEnded;
  if (mSoundHandle != -1) {
    const int32_t thePosition = mSoundHandle;
    // Until now the field held the number from the record, with -1 for no sound. It is cleared so
    // that StartSound does not find that number as a current handle.
    mSoundHandle = -1;
    StartSound(thePosition);
  }
  if (theDefinition->mTimeMode == 1) {
    if (mStartTime == 0 && mManager != nullptr) mStartTime = static_cast<int32_t>(mManager->GetClock());
    if (mEndTime == 0) {
      // The end time is not in the record. A start of 5000 and a lifetime of 1500.7 give 6500, as
      // the fraction is cut off; -1 marks an endless effect.
      mEndTime = theDefinition->mEndless != 0 ? -1 : mStartTime + static_cast<int32_t>(mLifetime);
    }
  }
  return 0;
}

int RTSEffectInstance::RepairPointers(uint32_t, uint32_t) {
  // A record whose clock values are not numbers would never end (every
  // test of its age fails) and would hold its package for good.
  for (float theValue : {mLifetime, mAge, mDelay, mScale, mTimeScale}) {
    if (!std::isfinite(theValue)) {
      // ResolveDefinition, which normally frees the name, is not reached on this path.
      delete mDefinitionName;
      mDefinitionName = nullptr;
      return kRTSEffectInstanceEnded;
    }
  }
  return ResolveDefinition();
}
