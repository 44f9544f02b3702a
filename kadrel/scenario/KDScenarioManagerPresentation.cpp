// The scenario manager's presentation: camera paths and their view effects,
// the dialog lines, cinematic mode from its start to its end, the terrain's
// change of texture set and the camera's scroll to a stored point. All on
// the simulation thread; the interface and graphics steps are posted.
#include <algorithm>
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMInterfaceHooks.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The string that names new camera paths.
constexpr uint32_t kCameraPathName = 13010;
/// The view effect: category player, subtype view.
constexpr int32_t kPlayerEffectCategory = 2;
constexpr int32_t kViewEffectSubtype = 1;
/// The cinematic transition's length outside a cinematic scenario, ms.
constexpr uint32_t kCinematicTransition = 3000;
/// Music fade values at the start and at the end of a cinematic.
constexpr int32_t kMusicFadeStart = 300;
constexpr int32_t kMusicFadeEnd = 100;
/// A dialog line with a sound scrolls this much longer than the sound, ms.
constexpr uint32_t kSoundTextMargin = 300;
/// The camera's move to a speaker: zoom, and the turn when it follows.
constexpr float kSpeakerZoom = 0.1f;
constexpr float kFollowTurn = 3.14159265358979323846f;

KDMap* GameMap() { return static_cast<KDMap*>(gWorld.mMap); }

void StopOneShotSounds() {
  if (gSoundManager != nullptr) gSoundManager->StopAllOneShotSounds();
}

void FadeMusic(int32_t inValue) {
  if (const auto& theFade = KDSMGetInterfaceHooks().mFadeMusic) theFade(inValue);
}

void StopScreenText() {
  if (const auto& theStop = KDSMGetInterfaceHooks().mStopScreenText) theStop();
}

void ApplySavedSpeed() {
  gWorld.mGameSpeed = gCinematicSavedSpeed;
  gWorld.ApplyGameSpeed();
}

}  // namespace

KDSMInterfaceHooks& KDSMGetInterfaceHooks() {
  static KDSMInterfaceHooks sHooks;
  return sHooks;
}

bool KDScenarioManager::IsCameraPathPlaying() const { return gCameraControl.IsPathPlaying(); }

KDSMCameraPath* KDScenarioManager::NewCameraPath(int32_t inPosition) {
  auto thePath = std::make_unique<KDSMCameraPath>();
  thePath->mName = UWideString("<") + KDSMGetString(kCameraPathName) + UWideString::Format("%d>", mCameraPathCounter);
  ++mCameraPathCounter;
  KDSMCameraPath* const theNew = thePath.get();
  // The camera effects close the effect list, one per path in path order.
  const int32_t theFirstCamera = GetFirstCameraEffect();
  const auto theOldCount = static_cast<int32_t>(mCameraPaths.size());
  // A position past the end appends: the path and its effect use the index
  // it landed at.
  const int32_t theIndex = std::clamp(inPosition, 0, theOldCount);
  mCameraPaths.insert(mCameraPaths.begin() + theIndex, std::move(thePath));
  std::map<int32_t, int32_t> thePathMap;
  for (int32_t i = 0; i < theOldCount; ++i) thePathMap[i] = i < theIndex ? i : i + 1;
  RemapCameraPathIndices(thePathMap);

  auto theEffect = std::make_unique<KDSMEffect>(theNew->mName + UWideString("<0>"), kPlayerEffectCategory);
  theEffect->mPlayerSubtype = kViewEffectSubtype;
  theEffect->mSwitch = 1;
  theEffect->mParam1 = mCameraPaths.size() > 1 ? theIndex : 0;
  const auto theEffectCount = static_cast<int32_t>(mEffects.size());
  const int32_t theAt = std::min(theFirstCamera + theIndex, theEffectCount);
  mEffects.insert(mEffects.begin() + theAt, std::move(theEffect));
  std::map<int32_t, int32_t> theEffectMap;
  for (int32_t i = 0; i < theEffectCount; ++i) theEffectMap[i] = i < theAt ? i : i + 1;
  RemapEffectIndices(theEffectMap);
  return theNew;
}

void KDScenarioManager::PlayCameraPath(int32_t inPath) const {
  if (const KDSMCameraPath* const thePath = GetCameraPath(inPath)) thePath->Play();
}

void KDScenarioManager::ShowNextDialogMessage() {
  mDialogBusy = 0;
  if (gCommunications == nullptr) return;
  KDSMInterfaceHooks& theHooks = KDSMGetInterfaceHooks();
  auto theChosen = mDialogMessages.begin();
  if (gCinematicMode != 0 && gCinematicScenario == 0) {
    theChosen = std::find_if(mDialogMessages.begin(), mDialogMessages.end(),
                             [](const KDSMDialogMessage& m) { return m.mCinematic != 0; });
  }
  if (theChosen == mDialogMessages.end()) {
    StopScreenText();
    return;
  }
  KDSMDialogMessage theMessage = *theChosen;
  // The game screen plays the line's sound from its folder: a name from the
  // file that would leave it plays nothing.
  if (!theMessage.mSound.IsEmpty() && (gScenarioIsContainedName == nullptr || !gScenarioIsContainedName(theMessage.mSound))) {
    theMessage.mSound.Clear();
  }
  KDUnit* const theSpeaker =
      theMessage.mSpeakerUnit != 0 ? static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theMessage.mSpeakerUnit)))
                                   : nullptr;
  UWideString theSpeakerName;
  if (theSpeaker != nullptr && theSpeaker->mUnitClass != nullptr) {
    theSpeakerName = theSpeaker->mUnitClass->GetNameString();
  } else if (const KDUnitClass* const theClass =
                 theMessage.mSpeakerClass != 0 ? KDGetUnitClass(theMessage.mSpeakerClass) : nullptr) {
    theSpeakerName = theClass->GetNameString();
  }
  uint32_t theDisplayTime = theMessage.mDuration > 0 ? static_cast<uint32_t>(theMessage.mDuration) : 0;
  uint32_t theSoundTime = 0;
  if (!theMessage.mSound.IsEmpty() && KDSMSoundPlayTime(theMessage.mSound, theSoundTime)) {
    theDisplayTime = theSoundTime + kSoundTextMargin;
  }
  if (theHooks.mAddDialogLine) theHooks.mAddDialogLine(theMessage, theSpeakerName, theDisplayTime);
  ESDebugOut("KDScenarioManager: a dialog line shows for %u ms\n", theDisplayTime);

  if (theMessage.mCameraValue >= KDSMDialogMessage::kRunEffect) {
    if (KDSMEffect* const theEffect = FindEffectByNumber(theMessage.mCameraValue - KDSMDialogMessage::kRunEffect)) {
      ExecuteEffect(*theEffect, static_cast<uint8_t>(theMessage.mCinematic != 0 || gCinematicScenario != 0));
    }
  } else if (theSpeaker != nullptr && theMessage.mCameraValue >= 0) {
    const bool theFollow = theMessage.mCameraValue == KDSMDialogMessage::kFollowSpeaker;
    gCameraControl.StopFollowingUnit();
    gCameraControl.StopLookingAt();
    gCameraControl.SetViewMode(0);
    gCameraControl.MoveTo(theSpeaker, GE3DPoint(kkdCameraNoPoint, kkdCameraNoPoint, kkdCameraNoPoint), theFollow,
                          static_cast<float>(theMessage.mCameraValue), nullptr,
                          GE3DPoint(kkdCameraNoPoint, kkdCameraNoPoint, kkdCameraNoPoint), false, kSpeakerZoom,
                          theFollow ? kFollowTurn : 0.0f, 0.0f);
    ESDebugOut("KDScenarioManager: the view moves to the line's speaker, unit %u\n", theSpeaker->mUnitID);
  }
  // The effect may have queued or dropped lines: the chosen one is found
  // again by its place among the equal ones.
  for (auto i = mDialogMessages.begin(); i != mDialogMessages.end(); ++i) {
    if (i->mText == theMessage.mText && i->mCinematic == theMessage.mCinematic &&
        i->mSpeakerUnit == theMessage.mSpeakerUnit && i->mCameraValue == theMessage.mCameraValue) {
      mDialogMessages.erase(i);
      break;
    }
  }
  mDialogBusy = 1;
}

void KDScenarioManager::OnDialogEnded(uintptr_t inShowNext) {
  if (inShowNext != 0) {
    ShowNextDialogMessage();
  } else {
    mDialogBusy = 0;
  }
}

void KDScenarioManager::StartCinematic() {
  if (gCinematicMode != 0) return;
  FadeMusic(kMusicFadeStart);
  mCinematicStartClock = mClock;
  gCinematicSavedSpeed = gWorld.mGameSpeed;
  gCinematicMode = 1;
  StopOneShotSounds();
  gCameraControl.EndPath();
  gCameraControl.StopLookingAt();
  gCameraControl.StopFollowingUnit();
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr) continue;
    thePlayer->ClearTrackedUnit();
    // The shown selection follows the emptied one: no panel of a unit
    // stays up behind the cinematic.
    if (thePlayer->mSelection != nullptr && thePlayer->mSelectionCopy != nullptr) thePlayer->CopySelectionToDisplayed();
  }
  std::erase_if(mDialogMessages, [](const KDSMDialogMessage& m) { return m.mCinematic == 0; });
  mDialogBusy = 0;
  KDSMInterfaceHooks& theHooks = KDSMGetInterfaceHooks();
  if (gCinematicScenario == 0) {
    if (theHooks.mPopToGameForm) theHooks.mPopToGameForm();
    if (gGraphicsThread != nullptr) gGraphicsThread->PostLetterboxIn(kCinematicTransition);
  } else if (gGraphicsThread != nullptr) {
    gGraphicsThread->PostLetterboxIn(0);
  }
  if (theHooks.mBeginCinematic) theHooks.mBeginCinematic();
  ESDebugOut("KDScenarioManager: the cinematic begins at %d ms\n", static_cast<int>(mClock));
}

void KDScenarioManager::EndCinematic() {
  if (gCinematicMode == 0 || mCinematicEnding != 0) return;
  FadeMusic(kMusicFadeEnd);
  StopScreenText();
  if (gCinematicScenario != 0) {
    mDialogMessages.clear();
  } else {
    std::erase_if(mDialogMessages, [](const KDSMDialogMessage& m) { return m.mCinematic == 1; });
  }
  mDialogBusy = 0;
  if (gCinematicScenario == 0) {
    if (gGraphicsThread != nullptr) gGraphicsThread->PostLetterboxOut(kCinematicTransition);
    mCinematicEnding = 1;
    mCinematicEndingSince = mClock;
  } else {
    mGameOutcome = 1;
    LoadNextScenario(0);
  }
}

bool KDScenarioManager::IsCinematicTransitionDone() const {
  // The transition's length on the scenario clock, not the drawn letterbox:
  // the level the graphics thread reaches comes at its own moments, and
  // every machine must end the cinematic on the same tick.
  return mClock - mCinematicEndingSince >= static_cast<float>(kCinematicTransition);
}

void KDScenarioManager::FinishCinematic() {
  const float theSpent = mClock - mCinematicStartClock;
  gCinematicMode = 0;
  ApplySavedSpeed();
  KDMap* const theMap = GameMap();
  if (theMap != nullptr && theMap->GetNightBlend() != 0.0f) {
    if (!mPendingTextureSet.IsEmpty()) theMap->SetTextureSetName(mPendingTextureSet);
    theMap->SetNightBlend(0.0f);
    // The blend is complete: left running, the next tick would bring its
    // factor back over the set it has already switched to.
    mTextureBlendTime = mTextureBlendLeft = 0;
  }
  gCameraControl.EndPath();
  GE3DPoint theCentre(0.0f, 0.0f, 0.0f);
  bool theOnArea = false;
  if (theMap != nullptr) {
    theCentre = GE3DPoint(static_cast<float>(theMap->GetWidth()) * 0.5f, static_cast<float>(theMap->GetHeight()) * 0.5f, 0.0f);
    if (KDSMArea* const theArea = mCameraArea >= kBuiltInAreas ? GetArea(mCameraArea) : nullptr) {
      U2DPoint theTile;
      theArea->GetCenterTile(theTile);
      if (theMap->GetTile(theTile.mX, theTile.mY) != nullptr) {
        theCentre = GE3DPoint(static_cast<float>(theTile.mX), static_cast<float>(theTile.mY), 0.0f);
        theOnArea = true;
      }
    }
  }
  gCameraControl.CenterOnPoint(theCentre, false, theOnArea);
  gCameraControl.ResetView();
  if (gGraphicsThread != nullptr) gGraphicsThread->PostFadeIn(0);
  if (const auto& theEnd = KDSMGetInterfaceHooks().mEndCinematic) theEnd(1085.0f, 0.0f, 1600.0f, 0.0f);
  mSinceLastPass = kPassInterval;
  StopOneShotSounds();
  mAnimationManager->Clear();

  const auto theShift = static_cast<uint32_t>(std::floor(std::max(theSpent, 0.0f)));
  for (KDSMPendingEffect& theEntry : mPendingEffects) {
    if (theEntry.mRunsWhilePaused != 0 && theEntry.mFired == 0) {
      theEntry.mFired = 1;
    } else {
      theEntry.mDueTime += theShift;
    }
  }
  SortPendingEffects();
  // A delay that began before the cinematic runs on as if no time had
  // passed; one not begun has nothing to move (0 means not begun).
  for (auto& theTrigger : mTriggers) {
    if (theTrigger->mRunsInCinematic == 0 && theTrigger->mDelay != 0 && theTrigger->mTrueSince != 0) {
      theTrigger->mTrueSince += theShift;
    }
  }
  for (uint32_t p = 0; p < gWorld.mNumberOfPlayers; ++p) {
    if (KDPlayer* const thePlayer = gWorld.GetKDPlayer(p)) thePlayer->ShiftTimers(static_cast<int32_t>(theSpent));
  }
  mCinematicStartClock = 0.0f;
  ESDebugOut("KDScenarioManager: the cinematic ends after %d ms\n", static_cast<int>(theSpent));
}

void KDScenarioManager::LoadNextScenario(int32_t inOutcome) {
  mCinematicEnding = 0;
  if (const auto& theEnd = KDSMGetInterfaceHooks().mScenarioEnd) theEnd(inOutcome);
  gCinematicMode = 0;
  if (gCinematicSavedSpeed != 0.0f) ApplySavedSpeed();
  StopOneShotSounds();
  mAnimationManager->Clear();
}

void KDScenarioManager::StartTextureSetChange(const UWideString& inName, int32_t inMilliseconds) {
  mTextureBlendTime = mTextureBlendLeft = inMilliseconds;
  mPendingTextureSet = inName;
  UpdateTextureSetChange(0);
  KDMap* const theMap = GameMap();
  if (mTextureBlendLeft <= 0 && theMap != nullptr) {
    mTextureBlendTime = mTextureBlendLeft = 0;
    theMap->SetTextureSetName(inName);
    theMap->SetNightBlend(0.0f);
  }
}

void KDScenarioManager::UpdateTextureSetChange(int32_t inElapsed) {
  if (mTextureBlendLeft == 0) return;
  KDMap* const theMap = GameMap();
  // A blend time not above 0, or a time left beyond it (from a file), would
  // give a factor outside 0..1: the change completes at once.
  if (mTextureBlendTime > 0 && mTextureBlendLeft > 0 && inElapsed < mTextureBlendLeft &&
      mTextureBlendLeft <= mTextureBlendTime) {
    mTextureBlendLeft -= std::max(inElapsed, 0);
    if (theMap != nullptr) {
      theMap->SetNightBlend(static_cast<float>(mTextureBlendLeft) / static_cast<float>(mTextureBlendTime));
    }
    return;
  }
  mTextureBlendTime = mTextureBlendLeft = 0;
  if (theMap != nullptr) {
    theMap->SetTextureSetName(mPendingTextureSet);
    theMap->SetNightBlend(0.0f);
  }
}

void KDScenarioManager::UpdateCameraScroll() {
  const GE3DPoint thePoint = gCameraControl.GetLookAt();
  // A target that is not finite (from a file) is never reached.
  if (!std::isfinite(mScrollTargetX) || !std::isfinite(mScrollTargetY) ||
      (thePoint.x == mScrollTargetX && thePoint.y == mScrollTargetY)) {
    mScrolling = 0;
    return;
  }
  const float theStep = KDGetRenderSettings().mSideScrollSpeed * (gCameraControl.mZoom + 0.5f) * 0.1f;
  const float dx = thePoint.x - mScrollTargetX;
  const float dy = thePoint.y - mScrollTargetY;
  const float theSum = std::fabs(dx) + std::fabs(dy);
  const float sx = std::min(theStep * std::fabs(dx) / theSum, std::fabs(dx));
  const float sy = std::min(theStep * std::fabs(dy) / theSum, std::fabs(dy));
  const GE3DPoint theNext(thePoint.x + (dx > 0.0f ? -sx : sx), thePoint.y + (dy > 0.0f ? -sy : sy), thePoint.z);
  gCameraControl.CenterOnPoint(theNext);
}
