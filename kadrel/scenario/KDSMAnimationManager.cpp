// The scenario animation manager: starting animations on a scenario
// object's units, stepping them with the tick, letting units go, and its
// block of the scenario file.
#include "kadrel/scenario/KDSMAnimationManager.h"

#include <algorithm>

#include "engine/es/ESDebugOut.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/scenario/KDSMAnimation.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMRecordFile.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

/// The least a map entry takes in the file.
constexpr uint32_t kEntryBytes = 5;

bool StandsOnMap(const KDUnit& inUnit) { return inUnit.mTileX != kRTSOffMap; }

/// Whether the unit's current animation has run out: its frame went back,
/// or reached the end of inSlot's frames. A slot outside the descriptor's
/// table (from a file) counts as run out.
bool AnimationEnded(const KDComplexUnit& inUnit, int32_t inSlot, int32_t inFrameBefore) {
  const RTSUnitDescriptor* const theDescriptor = inUnit.GetDescriptor();
  // The range check must come before mAnimationTimings is indexed, as the slot may come straight
  // from a file.
  if (theDescriptor == nullptr || inSlot < 0 || inSlot >= static_cast<int32_t>(RTSUnitDescriptor::kSlotCount)) return true;
  // A frame lower than before the advance means the animation wrapped, for instance from 19 back
  // to 10, even if its last frame was never seen.
  if (inUnit.mGraphicsFrame < inFrameBefore) return true;
  const auto& theTiming = theDescriptor->mAnimationTimings[inSlot];
  // Takes the larger of the two bounds, so a slot whose first frame is above its last still has an
  // upper end to reach.
  return inUnit.mGraphicsFrame >= static_cast<int32_t>(std::max(theTiming.mLastFrame, theTiming.mFirstFrame));
}

void PlaySlot(KDUnit* inUnit, int32_t inSlot) {
  if (KDComplexUnit* const theComplex = KDComplexOf(inUnit)) theComplex->PlayAnimation(inSlot, -1, 0, false);
}

}  // namespace

// A hold counts only outside the manager's own Update. While mUpdating is set this returns false,
// so code asking during that pass sees the unit as free to animate. Without a scenario or
// animation manager the hold count alone decides.
bool KDSMIsAnimationHeld(const KDUnit* inUnit) {
  const KDComplexUnit* const theComplex = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theComplex == nullptr || theComplex->mScenarioAnimationHolds <= 0) return false;
  const KDScenarioManager* const theManager = gWorld.GetScenarioManager();
  return theManager == nullptr || theManager->mAnimationManager == nullptr ||
         !theManager->mAnimationManager->IsUpdating();
}

// Constructor and destructor are defined here, where KDSMAnimation is a complete type, because
// destroying the unique_ptrs in mAnimations needs it.
KDSMAnimationManager::KDSMAnimationManager() = default;

// The manager goes with its scenario, possibly after the map and sounds:
// the animations only give back their holds and references.
KDSMAnimationManager::~KDSMAnimationManager() = default;

void KDSMAnimationManager::Start(KDSMObject& ioObject, const UWideString& inSound,
                                 const std::vector<KDSMEAnimationData>& inSteps) {
  if (!ioObject.CollectUnits(false, true)) return;
  std::vector<uint32_t> theIDs;
  // Only the ids go on to StartOnUnits, which looks each unit up again and drops those that are
  // gone, off the map or repeated.
  ioObject.CopyUnitIdsTo(theIDs);
  StartOnUnits(theIDs, inSound, inSteps);
}

void KDSMAnimationManager::StartOnUnits(const std::vector<uint32_t>& inUnitIDs, const UWideString& inSound,
                                        const std::vector<KDSMEAnimationData>& inSteps) {
  std::vector<KDUnit*> theKept;
  for (const uint32_t theID : inUnitIDs) {
    auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
    if (theUnit == nullptr || !StandsOnMap(*theUnit) || std::find(theKept.begin(), theKept.end(), theUnit) != theKept.end()) {
      continue;
    }
    // A unit belongs to one animation at a time, so an older one lets it go first. That also
    // undoes the older freeze before mIsDisabled is read below.
    ReleaseUnit(theUnit);
    theUnit->Reference();
    theKept.push_back(theUnit);
  }
  if (theKept.empty()) return;
  auto theAnimation = std::make_unique<KDSMAnimation>();
  theAnimation->mSteps = inSteps;
  theAnimation->mSound = inSound;
  // The raw pointer stays good after the move into mAnimations, since only the unique_ptr moves
  // and not the animation.
  KDSMAnimation* const theNew = theAnimation.get();
  mAnimations.push_back(std::move(theAnimation));
  for (KDUnit* const theUnit : theKept) {
    KDComplexUnit* const theComplex = theUnit->mComplexUnit;
    // The disabled state is noted before Freeze, so ReleaseUnit can tell a unit that was already
    // disabled from one that only this animation froze.
    mUnits[theUnit->mUnitID] = Entry{static_cast<uint8_t>(theComplex != nullptr ? theComplex->mIsDisabled : 0), theNew};
    if (theComplex != nullptr && theUnit->mHitPoints > 0) theComplex->Freeze();
    theNew->AddUnit(theUnit);
    // The reference taken while collecting passes to the animation.
    theUnit->Dereference();
  }
}

void KDSMAnimationManager::Update(uint32_t inMilliseconds) {
  mUpdating = 1;
  // Walks from the back because releasing a unit can erase its animation from mAnimations. If the
  // one at index 2 of three goes, index 1 is still the next to visit.
  for (size_t a = mAnimations.size(); a-- > 0;) {
    if (a >= mAnimations.size()) continue;
    KDSMAnimation* const theAnimation = mAnimations[a].get();
    if (theAnimation->mStartPending != 0) {
      theAnimation->mStartPending = 0;
      // A missing sound manager, a name the scenario does not contain or a failed load only skips
      // the sound; the steps run all the same. The pending flag is already cleared, so there is no
      // second try.
      if (!theAnimation->mSound.IsEmpty() && gSoundManager != nullptr && gScenarioIsContainedName != nullptr &&
          gScenarioIsContainedName(theAnimation->mSound) &&
          gSoundManager->Load(theAnimation->mSound.ToUTF8(), kSoundClass, 1, theAnimation->mSoundID) == keseOK) {
        SESoundDescription theSound;
        theSound.mSampleID = theAnimation->mSoundID;
        theSound.mStartPosition = static_cast<uint32_t>(std::max(theAnimation->mSoundOffset, 0));
        theAnimation->mSoundInstance = gSoundManager->Play(theSound);
      }
      ESDebugOut("KDSMAnimationManager: %zu units begin an animation %s\n", theAnimation->mUnits.size(),
                 theAnimation->mSoundInstance != -1 ? "to its sound" : "without a sound");
    }
    theAnimation->mElapsed += inMilliseconds;
    const auto theStepCount = static_cast<int32_t>(theAnimation->mSteps.size());
    // Taken before a step may begin below, so the tick that starts the last step does not yet
    // count as finished and its units get to play it. They can be released from the next Update
    // on.
    bool theFinished = theAnimation->mStep >= theStepCount;
    if (!theFinished) {
      const KDSMEAnimationData& theStep = theAnimation->mSteps[static_cast<size_t>(theAnimation->mStep)];
      // At most one step begins per Update. With steps at 0 and 100 ms and a first tick of 250 ms,
      // step 0 begins now and step 1 in the next tick.
      if (static_cast<float>(theAnimation->mElapsed) >= theStep.mTime) {
        for (KDUnit* const theUnit : theAnimation->mUnits) PlaySlot(theUnit, theStep.mSlot);
        ++theAnimation->mStep;
      }
    }
    // Before the first step has begun there is no current step, and AdvanceUnit would index mSteps
    // with -1.
    if (theAnimation->mStep == 0) continue;
    // A copy, because AdvanceUnit may release units and so shrink the animation's own list during
    // the walk.
    const std::vector<KDUnit*> theUnits = theAnimation->mUnits;
    for (size_t u = theUnits.size(); u-- > 0;) {
      // A unit let go earlier in this walk deleted the animation with it.
      if (a >= mAnimations.size() || mAnimations[a].get() != theAnimation) break;
      AdvanceUnit(*theAnimation, theUnits[u], inMilliseconds, theFinished);
    }
  }
  mUpdating = 0;
}

void KDSMAnimationManager::AdvanceUnit(KDSMAnimation& ioAnimation, KDUnit* inUnit, uint32_t inMilliseconds,
                                       bool inFinished) {
  KDComplexUnit* const theComplex = inUnit->mComplexUnit;
  // A dead unit, or one without the parts needed to animate it, leaves the animation at once,
  // whatever step is running.
  if (inUnit->mHitPoints <= 0 || theComplex == nullptr || inUnit->mUnitClass == nullptr) {
    ReleaseUnit(inUnit);
    return;
  }
  // Must be read before AdvanceAnimation moves the frame, as AnimationEnded compares the two to
  // notice a wrap.
  const int32_t theFrameBefore = theComplex->mGraphicsFrame;
  inUnit->mUnitClass->AdvanceAnimation(inUnit, inMilliseconds);
  // mStep names the next step to begin, so the one now playing is the one before it.
  const KDSMEAnimationData& theStep = ioAnimation.mSteps[static_cast<size_t>(ioAnimation.mStep - 1)];
  if (!AnimationEnded(*theComplex, theStep.mSlot, theFrameBefore)) return;
  if (inFinished) {
    // Once the last step has begun, running out of frames ends the unit's part even if that step
    // loops. This call may delete ioAnimation, so neither it nor theStep may be used afterwards.
    ReleaseUnit(inUnit);
  } else {
    PlaySlot(inUnit, theStep.mLoop != 0 ? theStep.mSlot : kRestSlot);
  }
}

// Between Restore and RepairPointers, entries that name no animation yet count as well.
bool KDSMAnimationManager::IsAnimating(uint32_t inUnitID) const {
  return !mAnimations.empty() && mUnits.count(inUnitID) != 0;
}

void KDSMAnimationManager::ReleaseUnit(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  const auto theFound = mUnits.find(inUnit->mUnitID);
  if (theFound == mUnits.end()) return;
  // Copied because the erase below destroys the entry, while its animation and disabled state are
  // still needed.
  const Entry theEntry = theFound->second;
  mUnits.erase(theFound);
  KDSMAnimation* const theAnimation = theEntry.mAnimation;
  // An entry just read from a file has no animation until RepairPointers, so dropping the entry is
  // all there is to do.
  if (theAnimation == nullptr) return;
  if (KDComplexUnit* const theComplex = inUnit->mComplexUnit; theComplex != nullptr && inUnit->mHitPoints > 0 &&
                                                             StandsOnMap(*inUnit)) {
    // Only a unit that was enabled when the animation took it is unfrozen. One that was disabled
    // before stays so, though it still goes back to the rest slot.
    if (theEntry.mDisabledBefore == 0) theComplex->Unfreeze();
    PlaySlot(inUnit, kRestSlot);
  }
  // Comes after all other use of inUnit, because it gives up the animation's reference. The last
  // unit to leave takes the animation with it, so callers must not rely on the animation after
  // ReleaseUnit.
  theAnimation->RemoveUnit(inUnit);
  if (theAnimation->mUnits.empty()) DeleteAnimation(theAnimation);
}

void KDSMAnimationManager::DeleteAnimation(KDSMAnimation* inAnimation) {
  const auto theFound = std::find_if(mAnimations.begin(), mAnimations.end(),
                                     [inAnimation](const auto& a) { return a.get() == inAnimation; });
  if (theFound == mAnimations.end()) return;
  inAnimation->StopSound();
  // Moving the owner out keeps the animation alive past the vector erase; it is destroyed when
  // this function returns, after the entries that name it are gone.
  std::unique_ptr<KDSMAnimation> theOwned = std::move(*theFound);
  mAnimations.erase(theFound);
  // Entries that still name it (none while the invariant holds) go too.
  std::erase_if(mUnits, [inAnimation](const auto& e) { return e.second.mAnimation == inAnimation; });
}

void KDSMAnimationManager::Clear() {
  while (!mAnimations.empty()) {
    KDSMAnimation* const theFirst = mAnimations.front().get();
    // Reached when an animation has no relinked units, or when its last one was removed below
    // without an entry. ReleaseUnit would not delete such an animation, so it is done here and the
    // loop can end.
    if (theFirst->mUnits.empty()) {
      DeleteAnimation(theFirst);
      continue;
    }
    // The count shows whether ReleaseUnit did anything. Since that call may have deleted theFirst,
    // the check below compares the pointer with the front of the list before it reads the size
    // again.
    const size_t theBefore = theFirst->mUnits.size();
    ReleaseUnit(theFirst->mUnits.front());
    // A unit without an entry is let go by the animation itself.
    if (!mAnimations.empty() && mAnimations.front().get() == theFirst && theFirst->mUnits.size() == theBefore) {
      theFirst->RemoveUnit(theFirst->mUnits.front());
    }
  }
  // Removes entries that name no animation, which the loop above does not reach.
  mUnits.clear();
}

ESResult KDSMAnimationManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Lets go of units held by animations already running, so their freezes and references are
  // undone before the list is refilled.
  Clear();
  KDSMRecordReader io(inFile);
  uint32_t theCount = 0;
  io.Count(theCount, 4);
  for (uint32_t i = 0; i < theCount && io.Result() == keseOK; ++i) {
    auto theAnimation = std::make_unique<KDSMAnimation>();
    // Hands the animation's own result to io, so that one failure ends both loops and is what gets
    // returned.
    io.Fail(theAnimation->Restore(inMajor, inMinor, inFile));
    if (io.Result() == keseOK) mAnimations.push_back(std::move(theAnimation));
  }
  io.Count(theCount, kEntryBytes);
  for (uint32_t i = 0; i < theCount && io.Result() == keseOK; ++i) {
    int32_t theID = -1;
    uint8_t theDisabled = 0;
    io(theID)(theDisabled);
    // The file does not say which animation an entry belongs to, so the pointer stays null until
    // RepairPointers, which must follow once the world's units can be found.
    if (io.Result() == keseOK) mUnits[static_cast<uint32_t>(theID)] = Entry{theDisabled, nullptr};
  }
  return io.Result();
}

ESResult KDSMAnimationManager::RepairPointers() {
  std::map<uint32_t, Entry> theRead;
  // mUnits is emptied and rebuilt from the units the animations really hold; the entries read
  // serve only to look up the saved disabled state.
  theRead.swap(mUnits);
  for (size_t a = 0; a < mAnimations.size();) {
    KDSMAnimation& theAnimation = *mAnimations[a];
    theAnimation.RepairPointers(0, 0);
    // A unit another animation took first stays there alone: two holds
    // would be raised and one lowered.
    for (size_t u = theAnimation.mUnits.size(); u-- > 0;) {
      KDUnit* const theUnit = theAnimation.mUnits[u];
      // The earlier animation in the list wins. If the first holds units 5 and 7 and the second
      // only 7, the second loses it, ends up empty and is erased below.
      if (mUnits.count(theUnit->mUnitID) != 0) {
        theAnimation.RemoveUnit(theUnit);
        continue;
      }
      const auto theEntry = theRead.find(theUnit->mUnitID);
      // A unit without a saved entry counts as enabled before, so ReleaseUnit will unfreeze it.
      mUnits[theUnit->mUnitID] = Entry{theEntry != theRead.end() ? theEntry->second.mDisabledBefore : uint8_t{0}, &theAnimation};
    }
    if (theAnimation.mUnits.empty()) {
      theAnimation.StopSound();
      // The index stays put after an erase, because the next animation has moved into this place.
      mAnimations.erase(mAnimations.begin() + static_cast<std::ptrdiff_t>(a));
    } else {
      ++a;
    }
  }
  // Entries no animation claimed are dropped: they would hold their unit
  // for ever and name no animation to release it from.
  return keseOK;
}

ESResult KDSMAnimationManager::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  KDSMRecordWriter io(outFile);
  io.Count(mAnimations);
  for (const auto& theAnimation : mAnimations) {
    // After a failure the remaining animations are not asked to write.
    if (io.Result() == keseOK) io.Fail(theAnimation->Persist(inMajor, inMinor, outFile));
  }
  io.Count(mUnits);
  // The id is written as a signed 32-bit value and the flag as one byte, the five bytes of
  // kEntryBytes. Restore casts the id back, so large unsigned ids keep their bits.
  for (const auto& [theID, theEntry] : mUnits) io(static_cast<int32_t>(theID))(theEntry.mDisabledBefore);
  return io.Result();
}
