// The music thread: its turns, the choice of scores and the conductor calls.
#include "kadrel/graphics/KDMusicManager.h"

#include <chrono>
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/se/SEConductor.h"
#include "engine/tm/TMTime.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

// Runs the game's music on one thread that sleeps until a signal or a timeout and then takes one
// turn. Public calls leave a value and a flag under mLock; ThreadMain picks up a flag and
// HandleWake turns it into a state change and conductor calls. A playing score waits out
// mPlayInterval, is asked to end through its script, is polled while ending and then gives way to
// the next score. The script of mCurrent stays acquired from the start of a score until
// ReleaseCurrent, so the conductor is stopped before the release.
KDMusicManager gMusicManager;

namespace {
/// Tries of releasing a script that the conductor still plays (1 ms apart).
constexpr uint32_t kReleaseTries = 1000;
/// The fade of a score that starts while music is heard, ms.
constexpr uint32_t kMusicFade = 3000;
}  // namespace

// The services are held as functions so that SetServices can replace the clocks, the player test
// and the music list. The thread calls them without taking mLock, so a replacement belongs before
// Create.
KDMusicManager::Services KDMusicManager::GetDefaultServices() {
  Services theServices;
  theServices.mRealTime = [] { return TMGetTime(); };
  // With no physics thread the clock reads 0.
  theServices.mGameClock = [] { return gPhysicsThread != nullptr ? gPhysicsThread->mGameTime : 0.0f; };
  theServices.mHasLocalPlayer = [] {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(gWorld.mLocalPlayerIndex));
    return gWorld.mLocalPlayerIndex >= 0 && thePlayer != nullptr && thePlayer->mTechTree != nullptr;
  };
  theServices.mChooseNext = [](KDMusicObject* inCurrent) { return KDMusicTable::GetNextMusic(inCurrent); };
  // The sign is tested before the cast, because -1 as an unsigned number would be 4294967295.
  theServices.mObjectAt = [](int32_t inIndex) -> KDMusicObject* {
    if (inIndex < 0 || static_cast<uint32_t>(inIndex) >= KDGetMusicObjectCount()) return nullptr;
    return KDGetMusicObject(inIndex);
  };
  theServices.mFolderOf = [](const KDMusicObject& inObject) {
    return "Data\\Music\\" + inObject.GetScriptName().ToUTF8() + "\\";
  };
  theServices.mReverb = [] { return false; };
  theServices.mMusicVolume = [] { return 1.0f; };
  return theServices;
}

KDMusicManager::KDMusicManager() : mServices(GetDefaultServices()) {}

// A std::thread that is still joinable when destroyed terminates the program, so the join has to
// happen here at the latest.
KDMusicManager::~KDMusicManager() { Destroy(); }

// Ends an earlier thread first, so the seed, the conductor and the flags are set while no music
// thread runs.
void KDMusicManager::Create(SEConductor* inConductor, int32_t, bool inMakeThread) {
  Destroy();
  const uint32_t theSeed = mServices.mRealTime();
  // A clock reading of 0 is replaced by 1, so the generator is not seeded with 0.
  mRandom.SetSeed(theSeed != 0 ? theSeed : 1);
  mConductor = inConductor;
  {
    const std::lock_guard theGuard(mLock);
    // Flags left over from an earlier thread, or raised before this call, are dropped and do not
    // reach the new thread.
    for (bool& theSignal : mSignalled) theSignal = false;
  }
  if (inMakeThread) {
    try {
      mThread = std::thread([this] { ThreadMain(); });
    } catch (const std::system_error&) {
      // Without a thread nothing waits for it and the music stays stopped.
      ESVerifyFailed(__FILE__, __LINE__,
                     "TSScheduler::CreateThread(this->mThread, KDMusicManager::MusicManagerMain, (void*)this) == keseOK");
    }
  }
  if (mConductor != nullptr) mConductor->SetAction(mCurrentAction, true, true);
}

// Does nothing without a thread, so repeated calls are harmless. It blocks until the thread has
// finished its turn and stopped the music, and must not be called from the music thread, which
// cannot join itself.
void KDMusicManager::Destroy() {
  if (!mThread.joinable()) return;
  Signal(kWakeExit);
  mThread.join();
  ESDebugOut("KDMusicManager: the music thread ended\n");
}

// A flag is not a queue: two equal signals sent before the thread's next turn become one, and the
// thread then reads the latest stored value.
void KDMusicManager::Signal(Wake inWake) {
  {
    const std::lock_guard theGuard(mLock);
    mSignalled[inWake] = true;
  }
  // Notified after the lock is released, so the woken thread does not run straight into a held
  // mutex.
  mWakeUp.notify_all();
}

void KDMusicManager::Pause() { Signal(kWakePause); }

void KDMusicManager::SetAction(uint32_t inLevel) {
  {
    const std::lock_guard theGuard(mLock);
    mRequestedAction = inLevel;
  }
  mRequestedActionShown.store(inLevel);
  mActionRequests.fetch_add(1);
  Signal(kWakeSetAction);
}

void KDMusicManager::SetMood(uint32_t inMood) {
  {
    const std::lock_guard theGuard(mLock);
    mRequestedMood = inMood;
  }
  Signal(kWakeSetMood);
}

void KDMusicManager::Start() {
  mStarted.store(true);
  Signal(kWakeStart);
}

void KDMusicManager::Stop() {
  mStarted.store(false);
  Signal(kWakeStop);
}

void KDMusicManager::SwitchScore(int32_t inIndex) {
  {
    const std::lock_guard theGuard(mLock);
    mRequestedScore = inIndex;
  }
  Signal(kWakeSwitchScore);
}

void KDMusicManager::ThreadMain() {
  uint32_t thePrevious = mServices.mRealTime();
  for (;;) {
    Wake theWake = kWakeTimeout;
    {
      std::unique_lock theGuard(mLock);
      const auto IsSignalled = [this] {
        for (const bool theSignal : mSignalled) {
          if (theSignal) return true;
        }
        return false;
      };
      // The predicate is tested before sleeping, so a signal raised during the previous turn ends
      // this wait at once.
      mWakeUp.wait_for(theGuard, std::chrono::milliseconds(GetWaitTimeout()), IsSignalled);
      // One flag is taken per turn, the lowest number first whatever the order of the calls. The
      // others stay set and cut the next wait short; kWakeExit comes before them all.
      for (uint32_t i = 0; i < kWakeCount; ++i) {
        if (!mSignalled[i]) continue;
        mSignalled[i] = false;
        theWake = static_cast<Wake>(i);
        break;
      }
    }
    const uint32_t theNow = mServices.mRealTime();
    // Unsigned subtraction survives a wrap of the clock: from 4294967290 to 10 it gives 16 ms.
    const uint32_t theElapsed = theNow - thePrevious;
    thePrevious = theNow;
    if (!HandleWake(theWake, theElapsed)) break;
  }
}

bool KDMusicManager::HandleWake(Wake inWake, uint32_t inElapsed) {
  switch (inWake) {
    case kWakeExit:
      StopPlaying();
      return false;
    // The script stays acquired while paused, so StartPlaying can resume the same score without
    // choosing another.
    case kWakePause:
      if (mState.load() == kPlaying) {
        mState.store(kPaused);
        if (mConductor != nullptr) mConductor->Stop();
      }
      break;
    case kWakeSetAction: {
      uint32_t theLevel = 0;
      {
        const std::lock_guard theGuard(mLock);
        theLevel = mRequestedAction;
      }
      if (theLevel != mCurrentAction) {
        mCurrentAction = theLevel;
        if (mConductor != nullptr) mConductor->SetAction(theLevel, false, true);
      }
      // Every wait starts afresh with mPlayInterval, so the time already played is taken off here;
      // otherwise frequent level changes would keep putting off the end of the score.
      CountDown(inElapsed);
      break;
    }
    case kWakeStart:
      if (mState.load() == kPlaying) {
        CountDown(inElapsed);
      } else {
        StartPlaying();
      }
      break;
    case kWakeStop:
      StopPlaying();
      break;
    case kWakeSetMood: {
      uint32_t theMood = 0;
      {
        const std::lock_guard theGuard(mLock);
        theMood = mRequestedMood;
      }
      if (theMood != mCurrentMood) {
        mCurrentMood = theMood;
        if (mConductor != nullptr) mConductor->SetMood(theMood, false);
      }
      CountDown(inElapsed);
      break;
    }
    case kWakeSwitchScore: {
      int32_t theIndex = -1;
      {
        const std::lock_guard theGuard(mLock);
        theIndex = mRequestedScore;
      }
      PlayScore(theIndex);
      break;
    }
    case kWakeTimeout:
      // The whole interval passed without a signal. The score is asked to end by itself, and later
      // turns poll once a second until IsMusicOn turns false.
      if (mState.load() == kPlaying) {
        if (mConductor != nullptr && mConductor->CallScriptRoutine("PlayEnding") == keseOK) {
          mState.store(kEnding);
          mEndingStart = mServices.mGameClock();
        }
      } else if (mState.load() == kEnding && !IsMusicOn()) {
        PlayScore(-1);
      }
      break;
  }
  return true;
}

// Tells whether the ending still sounds: the script variable must be readable and 1, and the limit
// not passed. An ending begun at 100000 still counts at 115000 but not at 115001.
bool KDMusicManager::IsMusicOn() {
  if (mConductor == nullptr) return false;
  int32_t theValue = 0;
  if (mConductor->GetScriptVariable("MusicOn", theValue) != keseOK || theValue != 1) return false;
  return mServices.mGameClock() - mEndingStart <= static_cast<float>(kEndingLimit);
}

// With 240000 ms left, a turn after 5000 ms leaves 235000; a turn after 240000 ms or more moves on
// to the next score.
void KDMusicManager::CountDown(uint32_t inElapsed) {
  if (mState.load() != kPlaying) return;
  if (inElapsed < mPlayInterval) {
    mPlayInterval -= inElapsed;
  } else {
    PlayScore(-1);
  }
}

void KDMusicManager::NewPlayInterval() {
  // 240000 to 360000 ms, whole milliseconds rounded half up.
  const double theValue = 240000.0 + static_cast<double>(mRandom.Generate()) * 120001.0;
  uint32_t theInterval = static_cast<uint32_t>(std::floor(theValue + 0.5));
  // A draw of 0.999999 would give about 360000.88, which rounds to 360001, so the cap also matters
  // for draws just under 1.
  if (theInterval > 360000) theInterval = 360000;
  mPlayInterval = theInterval;
}

bool KDMusicManager::BeginObject(KDMusicObject* inObject, bool inFade) {
  if (mConductor != nullptr) mConductor->SetMusicFolder(mServices.mFolderOf(*inObject), mServices.mReverb());
  inObject->AcquireScript();
  // Set before the ready test, so that ReleaseCurrent can give the script back even if the
  // conductor does not start.
  mCurrent = inObject;
  if (mConductor == nullptr || !mConductor->GetReady()) return false;
  mConductor->SetAction(0, true, false);
  mConductor->Play();
  mConductor->SetVolume(mServices.mMusicVolume(), inFade ? kMusicFade : 0);
  return true;
}

void KDMusicManager::StartPlaying() {
  // Read before the volume is set to 0 below; afterwards the fade could not be chosen.
  const bool theHeard = mConductor != nullptr && std::fabs(mConductor->GetVolume()) > 0.0001f;
  const uint32_t theState = mState.load();
  if (theState == kStopped) {
    KDMusicObject* const theNext = mServices.mChooseNext(mCurrent);
    if (theNext == nullptr) return;
    if (mConductor != nullptr) mConductor->SetMusicFolder(mServices.mFolderOf(*theNext), mServices.mReverb());
    theNext->AcquireScript();
    mCurrent = theNext;
  } else if (theState != kPaused) {
    return;
  }
  if (mConductor == nullptr) return;
  mConductor->SetVolume(0.0f, 0);
  if (!mConductor->GetReady()) return;
  mConductor->SetAction(0, true, false);
  mConductor->Play();
  mConductor->SetVolume(mServices.mMusicVolume(), theHeard ? kMusicFade : 0);
  NewPlayInterval();
  mState.store(kPlaying);
}

// Only keseInUse leads to another try. The sleeps hold up the music thread, and with it a waiting
// Destroy, for about a second or somewhat longer at worst.
void KDMusicManager::ReleaseCurrent() {
  if (mCurrent == nullptr) return;
  for (uint32_t i = 0; i < kReleaseTries && mCurrent->ReleaseScript() == keseInUse; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  mCurrent = nullptr;
}

void KDMusicManager::StopPlaying() {
  mState.store(kStopped);
  if (mConductor != nullptr) mConductor->Stop();
  ReleaseCurrent();
}

// Replaces the score and begins a new interval. Without a local player the current score is left
// alone and only the interval and the state are renewed.
void KDMusicManager::PlayScore(int32_t inIndex) {
  const bool theHeard = mConductor != nullptr && std::fabs(mConductor->GetVolume()) > 0.0001f;
  if (mServices.mHasLocalPlayer()) {
    if (mConductor != nullptr) mConductor->Stop();
    ReleaseCurrent();
    // After -1 the choice is made with null as the current object, since ReleaseCurrent has
    // already cleared mCurrent.
    KDMusicObject* const theNext = inIndex == -1 ? mServices.mChooseNext(nullptr) : mServices.mObjectAt(inIndex);
    if (theNext == nullptr) return;
    if (!BeginObject(theNext, theHeard)) return;
  }
  NewPlayInterval();
  mState.store(kPlaying);
}
