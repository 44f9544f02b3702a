// The weather state: its switch, update and saved record.
#include "kadrel/world/KDEnvironmentManager.h"

#include <algorithm>
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/u/URandom.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The smallest storm record: counts, rectangles, points, words and the flag.
constexpr uint32_t kStormRecordBytes = 4 + 16 + 16 + 16 + 4 + 12 + 12 + 1 + 4;

/// Reads or writes each value in turn until one fails; keeps the first
/// failure.
struct KDWeatherReader {
  FSBasicFile& mFile;
  ESResult mResult = keseOK;
  // Once a read has failed, the rest of the chain leaves its values and the file alone, so a
  // caller may chain freely and test mResult once at the end.
  template <class T>
  KDWeatherReader& operator()(T& outValue) {
    if (mResult == keseOK) mResult = mFile.Read(outValue);
    return *this;
  }
  // For a GEColor this overload wins over the equally good template, so a colour is read through
  // its own Load.
  KDWeatherReader& operator()(GEColor& outColor) {
    if (mResult == keseOK) mResult = outColor.Load(mFile);
    return *this;
  }
};
// The writing twin of the reader. The argument's type selects the Write that runs, so counts are
// cast to uint32_t to match what the reader takes.
struct KDWeatherWriter {
  FSBasicFile& mFile;
  ESResult mResult = keseOK;
  template <class T>
  KDWeatherWriter& operator()(const T& inValue) {
    if (mResult == keseOK) mResult = mFile.Write(inValue);
    return *this;
  }
  KDWeatherWriter& operator()(const GEColor& inColor) {
    if (mResult == keseOK) mResult = inColor.Save(mFile);
    return *this;
  }
};
}  // namespace

const char* KDEMStorm::NameOf(int32_t inKind) {
  static constexpr const char* kNames[] = {"Unknown",      "Rain",         "Snow",         "Hurricane",   "Blizzard",
                                           "PlaceHolder1", "PlaceHolder2", "PlaceHolder3", "PlaceHolder4"};
  // Kind 8 still finds the last name, while -1 and 9 get the fallback; a kind read from a file can
  // be any number.
  if (inKind < 0 || inKind >= static_cast<int32_t>(std::size(kNames))) return "Type Not defined";
  return kNames[inKind];
}

ESResult KDEMStorm::Restore(FSBasicFile& inFile) {
  KDWeatherReader theRead{inFile};
  uint32_t theCount = 0;
  theRead(theCount);
  if (theRead.mResult != keseOK) return theRead.mResult;
  // Each point is 8 bytes: a count the file cannot hold is damage.
  if (theCount > inFile.GetRemaining() / 8) return keseReadFailed;
  mPoints.assign(theCount, Point{});
  for (Point& thePoint : mPoints) theRead(thePoint.mX)(thePoint.mY);
  // The rectangle is written twice; the second copy is the one kept.
  for (int theCopy = 0; theCopy < 2; ++theCopy) {
    // Reading the points at the start of the second pass gives the file order rectangle, position,
    // destination, rectangle, as Save writes it.
    if (theCopy == 1) theRead(mPosition.mX)(mPosition.mY)(mDestination.mX)(mDestination.mY);
    // The four words lie in the file as 1, 3, 2, 0; Save uses the same order, and the two must
    // change together.
    theRead(mArea[1])(mArea[3])(mArea[2])(mArea[0]);
  }
  // This word is read only to stay in step with the record; Save puts 0 in its place.
  uint32_t theIgnored = 0;
  theRead(theIgnored)(mValues[0])(mValues[1])(mValues[2])(mKind)(mState)(mWordA)(mSevere)(mWordB);
  return theRead.mResult;
}

bool KDEMStorm::RepairPointers() {
  // The name is not in the record. Restore fills a storm built with kind 0, which is still called
  // "Unknown" until this runs.
  mName = NameOf(mKind);
  if (mState == 2) mState = 8;
  return true;
}

ESResult KDEMStorm::Save(FSBasicFile& outFile) const {
  KDWeatherWriter theWrite{outFile};
  theWrite(static_cast<uint32_t>(mPoints.size()));
  for (const Point& thePoint : mPoints) theWrite(thePoint.mX)(thePoint.mY);
  theWrite(mArea[1])(mArea[3])(mArea[2])(mArea[0]);
  theWrite(mPosition.mX)(mPosition.mY)(mDestination.mX)(mDestination.mY);
  theWrite(mArea[1])(mArea[3])(mArea[2])(mArea[0]);
  theWrite(uint32_t{0})(mValues[0])(mValues[1])(mValues[2])(mKind)(mState)(mWordA)(mSevere)(mWordB);
  return theWrite.mResult;
}

KDEnvironmentManager* KDGetWeather() {
  // The cast also gives null when the slot holds an object of another class.
  return dynamic_cast<KDEnvironmentManager*>(gWorld.mPerGameObjects[kkdpgEnvironmentManager].get());
}

KDEnvironmentManager::KDEnvironmentManager() : FSPersistent(kkdcidEnvironment) {}

KDEnvironmentManager::~KDEnvironmentManager() = default;

ESResult KDEnvironmentManager::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDWeatherReader theRead{inFile};
  uint32_t theCount = 0;
  theRead(theCount);
  if (theRead.mResult != keseOK) return theRead.mResult;
  // A storm without points takes 85 bytes, so with 850 bytes left a count of 11 is refused before
  // the present storms are dropped.
  if (theCount > inFile.GetRemaining() / kStormRecordBytes) return keseReadFailed;
  mStorms.clear();
  for (uint32_t i = 0; i < theCount; ++i) {
    auto theStorm = std::make_unique<KDEMStorm>(0);
    const ESResult theResult = theStorm->Restore(inFile);
    mStorms.push_back(std::move(theStorm));
    if (theResult != keseOK) return theResult;
  }
  // This order is the file format and must match Persist. The on/off switch is not part of it.
  theRead(mStateWord)(mWeather)(mTarget)(mStep)(mNextUpdateTime)(mUpdateInterval)(mColorA)(mColorB)(mReserved);
  if (theRead.mResult == keseOK) LogState("restored");
  return theRead.mResult;
}

ESResult KDEnvironmentManager::RepairPointers(uint32_t, uint32_t) {
  // Walking from the back lets an erase shift only storms already visited.
  for (size_t i = mStorms.size(); i-- > 0;) {
    if (!mStorms[i]->RepairPointers()) mStorms.erase(mStorms.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return keseOK;
}

ESResult KDEnvironmentManager::Persist(uint32_t, uint32_t, FSBasicFile& outFile) {
  KDWeatherWriter theWrite{outFile};
  theWrite(static_cast<uint32_t>(mStorms.size()));
  for (const auto& theStorm : mStorms) {
    // Save works with a writer of its own, so its result is carried into this one; after a failure
    // the chain below then writes nothing.
    if (theWrite.mResult == keseOK) theWrite.mResult = theStorm->Save(outFile);
  }
  theWrite(mStateWord)(mWeather)(mTarget)(mStep)(mNextUpdateTime)(mUpdateInterval)(mColorA)(mColorB)(mReserved);
  if (theWrite.mResult == keseOK) LogState("saved");
  return theWrite.mResult;
}

void KDEnvironmentManager::LogState(const char* inWhat) const {
  // The game's log of the weather a save holds, to set a load beside it.
  ESDebugOut("KDEnvironmentManager: weather %s: %zu storms, state %u, weather %.6f, target %.6f, step %.6f, "
             "next update %u ms\n",
             inWhat, mStorms.size(), mStateWord, static_cast<double>(mWeather), static_cast<double>(mTarget),
             static_cast<double>(mStep), mNextUpdateTime);
}

void KDEnvironmentManager::SetWeatherEnabled(bool inOn) {
  // Without this test a repeated call would acquire or release the effects' media twice and upset
  // their balance.
  if (inOn == mWeatherOn) return;
  mWeatherOn = inOn;
  if (!inOn) mStorms.clear();
  for (const int32_t theIndex : kWeatherEffects) {
    KDGraphicEffect* const theEffect = KDGetGraphicEffect(theIndex);
    if (theEffect == nullptr) continue;
    if (inOn) {
      theEffect->AcquireMedia();
    } else {
      theEffect->ReleaseMedia();
    }
  }
}

void KDEnvironmentManager::Update(uint32_t inNow) {
  if (gPhysicsThread == nullptr) return;
  Update(inNow, gPhysicsThread->mRandomNumberGenerator, gWorld.mPaceFactor);
}

void KDEnvironmentManager::Update(uint32_t inNow, URandom& ioRandom, float inPaceFactor) {
  // While switched off the due time stands still, so the first update after switching on may be
  // due at once.
  if (inNow < mNextUpdateTime || !mWeatherOn) return;
  if (mWeather != mTarget) {
    if (mWeather < mTarget) {
      mWeather += mStep;
      // A step may pass the target, so the value is set to it exactly; the test for equality above
      // relies on this to reach the next jump.
      if (mWeather >= mTarget) mWeather = mTarget;
    } else {
      mWeather -= mStep;
      if (mWeather <= mTarget) mWeather = mTarget;
    }
  } else {
    // The generator is drawn from only here, when the value rests on its target; an extra draw
    // would shift every later number it gives.
    const float theValue = kInitialWeather + ioRandom.Generate() * (kHighestWeather - kInitialWeather);
    mWeather = theValue;
    // Aims to be back in about 15 updates, but no slower than the smallest step. With the target
    // at 1.25e-6, a draw of 0.5 lands about 8.9e-8 above it; a fifteenth is about 6e-9, raised to
    // 1e-8, so the way back takes 9 updates.
    if (theValue != mTarget) mStep = std::clamp(std::fabs(mTarget - theValue) / 15.0f, kSmallestStep, kInitialStep);
  }
  if (mStateWord == 2) mStateWord = 0;
  const double theDelay = std::fabs(static_cast<double>(mUpdateInterval) * static_cast<double>(inPaceFactor));
  // The cap keeps the rounded delay within uint32_t, as converting a larger double is undefined.
  // An interval of 5000 at pace 0.5 gives 2500 ms.
  mNextUpdateTime = inNow + static_cast<uint32_t>(std::floor(std::min(theDelay, 4.0e9) + 0.5));
}
