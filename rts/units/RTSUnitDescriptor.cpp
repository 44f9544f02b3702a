// The descriptor's life: reset values, event and animation-id lists, the
// users' references and the media use count.
#include "rts/units/RTSUnitDescriptor.h"

#include "engine/es/ESVerify.h"
#include "engine/ts/TSCriticalSection.h"
#include "rts/units/RTSOrbital.h"
#include "rts/units/RTSTread.h"
#include "rts/units/RTSTurret.h"
#include "rts/units/RTSUnitManager.h"
#include "rts/units/RTSWheel.h"

namespace {

/// The descriptor media lock: one for all descriptors, guarding their media
/// use counts and loading flags.
TSCriticalSection& MediaLock() {
  // Being local to the function, the lock is constructed on first use, and the language makes that
  // construction thread-safe.
  static TSCriticalSection sLock;
  return sLock;
}

}  // namespace

RTSUnitDescriptor::UnitDescModelData::~UnitDescModelData() = default;

RTSUnitDescriptor::RTSUnitDescriptor() { Reset(); }

RTSUnitDescriptor::~RTSUnitDescriptor() {
  // Media must have been released by their users; only what the descriptor
  // owns goes here.
  ESVerify(mMediaUseCount == 0);
  DeleteEntries();
  DeleteSubParts();
}

// The descriptor owns the entries through plain pointers. Clearing the vectors after the deletes
// leaves no stale pointers, so Reset and the destructor can both call this.
void RTSUnitDescriptor::DeleteEntries() {
  for (GraphicEffect* theEffect : mGraphicEffects) delete theEffect;
  for (SoundEffect* theSound : mSoundEffects) delete theSound;
  mGraphicEffects.clear();
  mSoundEffects.clear();
}

// Restores the settings and empties the lists, but leaves the media use count and the sub-parts
// alone.
void RTSUnitDescriptor::Reset() {
  mNote.Clear();
  for (uint32_t theSlot = 0; theSlot < kSlotCount; ++theSlot) {
    mAnimationTimings[theSlot] = AnimationTiming{};
    // Slots 4, 16 and 17 (death and its variants) play once.
    if (theSlot == 4 || theSlot == 16 || theSlot == 17) mAnimationTimings[theSlot].mLoops = 0;
    mAnimationMedia[theSlot] = AnimationMedia{};
  }
  mAnimation0Variants.clear();
  mExtraAnimations.clear();
  mAnimation5Variants.clear();
  mAnimation4Variants.clear();
  // The frame and event lists hold indices into these entries, so they are emptied along with
  // them.
  DeleteEntries();
  for (FrameLists* theLists : {&mRandomEffectsByFrame, &mEffectsByFrame, &mRandomSoundsByFrame, &mSoundsByFrame})
    theLists->clear();
  for (EventLists* theLists : {&mRandomEffectsByEvent, &mEffectsByEvent, &mRandomSoundsByEvent, &mSoundsByEvent})
    theLists->clear();
  mFrameCount = 0;
  mPlayerColorMode = 0;
  mRenderStateFactor = 0.0f;
  mLodPixelSize = 0.0f;
  mDrawScale = 1.0f;
  mBurnTextureScale = 2.5f;
  mSpareRate = 1.0f / 1500.0f;
  mBurnCycleTime = 1500;
  mDamageDrawMode = 1;
  mLodScheme = 1;
  mMaxTextureQuality = 2;
  mDrawSwitch1 = mDrawSwitch2 = mDrawSwitch3 = mDrawSwitch5 = mDrawSwitch7 = 0;
  mDrawSwitch4 = mDrawSwitch6 = 1;
  mBloodFlag = 1;
  mHalvedFrames = 0;
}

// Rebuilds the lookup lists from the timings and entries. The lists store positions in
// mGraphicEffects and mSoundEffects, so this has to run again after either vector or a timing
// changes.
void RTSUnitDescriptor::BuildEventLists() {
  for (FrameLists* theLists : {&mRandomEffectsByFrame, &mEffectsByFrame, &mRandomSoundsByFrame, &mSoundsByFrame})
    theLists->clear();
  for (EventLists* theLists : {&mRandomEffectsByEvent, &mEffectsByEvent, &mRandomSoundsByEvent, &mSoundsByEvent})
    theLists->clear();
  // The count is the largest last frame plus one: if the longest animation ends at frame 59,
  // frames 0 to 59 get a slot, provided that kMaxFrames allows it.
  uint32_t theLargest = 0;
  for (const AnimationTiming& theTiming : mAnimationTimings) theLargest = std::max(theLargest, theTiming.mLastFrame);
  // The reader refused frames at or past kMaxFrames.
  mFrameCount = std::min<uint32_t>(theLargest, kMaxFrames - 1) + 1;
  for (FrameLists* theLists : {&mRandomEffectsByFrame, &mEffectsByFrame, &mRandomSoundsByFrame, &mSoundsByFrame})
    theLists->resize(mFrameCount);
  const auto Add = [this](uint32_t inEntry, uint32_t inEvent, uint32_t inFrame, EventLists& ioEvents,
                          FrameLists& ioFrames) {
    // An entry with an event is filed by that event and its frame is ignored. One without an event
    // is filed by frame, and is left out when its frame lies past the last animation frame.
    if (inEvent != 0) {
      ioEvents[inEvent].push_back(inEntry);
    } else if (inFrame < mFrameCount) {
      // Lists are allocated only for frames that have entries; the others stay null, which
      // FindList returns as "nothing here".
      if (!ioFrames[inFrame]) ioFrames[inFrame] = std::make_unique<EntryList>();
      ioFrames[inFrame]->push_back(inEntry);
    }
  };
  for (uint32_t theEntry = 0; theEntry < mGraphicEffects.size(); ++theEntry) {
    const GraphicEffect& theEffect = *mGraphicEffects[theEntry];
    if (theEffect.mChoice == 1)
      Add(theEntry, theEffect.mEvent, theEffect.mFrame, mRandomEffectsByEvent, mRandomEffectsByFrame);
    else
      Add(theEntry, theEffect.mEvent, theEffect.mFrame, mEffectsByEvent, mEffectsByFrame);
  }
  for (uint32_t theEntry = 0; theEntry < mSoundEffects.size(); ++theEntry) {
    const SoundEffect& theSound = *mSoundEffects[theEntry];
    if (theSound.mChoice == 1)
      Add(theEntry, theSound.mEvent, theSound.mFrame, mRandomSoundsByEvent, mRandomSoundsByFrame);
    else
      Add(theEntry, theSound.mEvent, theSound.mFrame, mSoundsByEvent, mSoundsByFrame);
  }
}

// Slots 0, 5 and 4 head their lists even when they have no frames, so those three lists are never
// empty after this call. mExtraAnimations can be.
void RTSUnitDescriptor::BuildAnimationLists() {
  mAnimation0Variants.assign(1, 0);
  mExtraAnimations.clear();
  mAnimation5Variants.assign(1, 5);
  mAnimation4Variants.assign(1, 4);
  for (uint32_t theSlot = 0; theSlot < kSlotCount; ++theSlot) {
    const AnimationTiming& theTiming = mAnimationTimings[theSlot];
    // Equal first and last frames mark an unused slot, so an animation of a single frame counts as
    // absent too.
    if (theTiming.mLastFrame == theTiming.mFirstFrame) continue;  // not present
    if (theSlot == 14 || theSlot == 15) mAnimation0Variants.push_back(theSlot);
    if (theSlot >= 21 && theSlot <= 23) mExtraAnimations.push_back(theSlot);
    // If only slot 16 of the two is present, the lists become {5, 18} and {4, 16}: matching
    // positions hold matching variants. Slots 18 and 19 are not checked for frames of their own.
    if (theSlot == 16 || theSlot == 17) {
      // 16 pairs with 18, 17 with 19.
      mAnimation5Variants.push_back(theSlot + 2);
      mAnimation4Variants.push_back(theSlot);
    }
  }
}

// The result points into the descriptor's own lists, so it holds only until the next
// BuildEventLists or Reset. Null means no entries.
const RTSUnitDescriptor::EntryList* RTSUnitDescriptor::FindList(const EventLists& inEvents, const FrameLists& inFrames,
                                                                uint32_t inEvent, uint32_t inFrame) {
  if (inEvent != 0) {
    const auto theFound = inEvents.find(inEvent);
    return theFound == inEvents.end() ? nullptr : &theFound->second;
  }
  // The frame lists are empty until BuildEventLists has run, so a lookup by frame before that
  // fails here.
  if (!ESVerify(inFrame < inFrames.size())) return nullptr;
  return inFrames[inFrame].get();
}

const std::vector<uint32_t>* RTSUnitDescriptor::GetRandomEffectList(uint32_t inEvent, uint32_t inFrame) const {
  return FindList(mRandomEffectsByEvent, mRandomEffectsByFrame, inEvent, inFrame);
}
const std::vector<uint32_t>* RTSUnitDescriptor::GetEffectList(uint32_t inEvent, uint32_t inFrame) const {
  return FindList(mEffectsByEvent, mEffectsByFrame, inEvent, inFrame);
}
const std::vector<uint32_t>* RTSUnitDescriptor::GetRandomSoundList(uint32_t inEvent, uint32_t inFrame) const {
  return FindList(mRandomSoundsByEvent, mRandomSoundsByFrame, inEvent, inFrame);
}
const std::vector<uint32_t>* RTSUnitDescriptor::GetSoundList(uint32_t inEvent, uint32_t inFrame) const {
  return FindList(mSoundsByEvent, mSoundsByFrame, inEvent, inFrame);
}

void RTSUnitDescriptor::Release() {
  // Every user holds a reference of its own and the cache one, so a user's
  // release never takes the count to 0; the count is atomic, and the cache
  // decides under its lock whether the descriptor is still wanted.
  if (!ESVerify(GetReferenceCount() > 1)) return;
  // A remaining count of 1 is the cache's own reference. The descriptor must not be touched after
  // Remove, as the cache may have let it go.
  if (Dereference() == 1 && gRTSUnitManager != nullptr) gRTSUnitManager->Remove(this);
}

uint32_t RTSUnitDescriptor::GetMediaUseCount() const {
  TSCriticalSectionGuard theGuard(MediaLock());
  return mMediaUseCount;
}

ESResult RTSUnitDescriptor::AcquireMedia(GEModelManager* inModelManager, GETextureManager* inTextureManager,
                                         RTSUnitEffectSource* inEffects, RTSUnitSoundSource* inSounds,
                                         const RTSPreferences* inPreferences, bool inHalveFrames) {
  MediaLock().Enter();
  // A nonzero count means that the media are loaded or that another thread is loading them now.
  if (mMediaUseCount != 0) {
    ++mMediaUseCount;
    // The lock must be left before waiting, because the loading thread needs it to clear the flag;
    // waiting inside would block both.
    MediaLock().Leave();
    // Another user is loading: return only once the media are complete.
    mMediaLoading.wait(1);
    return keseOK;
  }
  // Count and flag change under one lock, so a second user who sees the count also sees that
  // loading is under way.
  mMediaUseCount = 1;
  mMediaLoading.store(1);
  MediaLock().Leave();
  // Loading runs outside the shared lock, so other descriptors are not held up. Each step runs
  // even if an earlier one failed.
  const ESResult theModels = LoadModels(inModelManager, inTextureManager, inPreferences, inHalveFrames);
  const ESResult theTextures = LoadTextures(inTextureManager, inPreferences);
  const ESResult theEffects = AcquireEffects(inEffects);
  const ESResult theSounds = AcquireSounds(inSounds);
  mHalvedFrames = inHalveFrames ? 1 : 0;
  MediaLock().Enter();
  mMediaLoading.store(0);
  mMediaLoading.notify_all();
  MediaLock().Leave();
  // One error is reported, sounds before effects, textures and models. The use count stays at 1 on
  // failure as well.
  if (theSounds != keseOK) return theSounds;
  if (theEffects != keseOK) return theEffects;
  if (theTextures != keseOK) return theTextures;
  return theModels;
}

ESResult RTSUnitDescriptor::ReleaseMedia(GEModelManager* inModelManager, GETextureManager* inTextureManager,
                                         RTSUnitEffectSource* inEffects, RTSUnitSoundSource* inSounds) {
  for (;;) {
    // Waits without the lock, which the loading thread needs in order to finish. The loop ends
    // with the lock held and no load running.
    mMediaLoading.wait(1);
    MediaLock().Enter();
    // A load may have begun between the wait and the lock: wait for it too.
    if (mMediaLoading.load() == 0) break;
    MediaLock().Leave();
  }
  ESResult theResult = keseOK;
  // Going from 3 users to 2 only lowers the count; going from 1 to 0 frees the media. A count of 0
  // changes nothing and returns keseOK.
  if (mMediaUseCount >= 2) {
    --mMediaUseCount;
  } else if (mMediaUseCount == 1) {
    mMediaUseCount = 0;
    // Freeing happens with the lock held, unlike loading, so a new AcquireMedia cannot start
    // loading until the old media are gone.
    const ESResult theModels = ReleaseModels(inModelManager);
    const ESResult theTextures = ReleaseTextures(inTextureManager);
    const ESResult theEffects = ReleaseEffects(inEffects);
    const ESResult theSounds = ReleaseSounds(inSounds);
    theResult = theSounds != keseOK ? theSounds
                : theEffects != keseOK ? theEffects
                : theTextures != keseOK ? theTextures
                : theModels;
  }
  MediaLock().Leave();
  return theResult;
}
