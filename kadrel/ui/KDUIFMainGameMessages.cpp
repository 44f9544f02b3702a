// The game form's texts over the map: game messages with repeat
// suppression, the scenario's dialog lines with their narration, the
// timed-message and history labels, and the cinematic display.
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/se/SESoundManager.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIGameScreenStatus.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kMSFirstMessageLine = kkduiFirstMessageLine;
constexpr uint32_t kMSNewestMessageLine = 389;
constexpr uint32_t kMSTimedLabel = 401;
constexpr uint32_t kMSHistoryLabel = 402;
constexpr uint32_t kMSSpeakerLabel = 28;
constexpr uint32_t kMSDialogText = 1;
constexpr uint32_t kMSSecondText = 211;
constexpr uint32_t kMSDialogFrame = 223;
constexpr uint32_t kMSFirstFrame = 100;
constexpr uint32_t kMSLastFrame = 119;
constexpr uint32_t kMSHistoryString = 7498;
/// The sound category narration loads with.
constexpr uint32_t kMSNarrationCategory = 49;
/// The scrolling of a narrated line outlasts its sound by this much, ms.
constexpr uint32_t kMSNarrationTail = 300;
/// The form's layout height in design units, against which the speaker
/// label's rows are given.
constexpr float kMSLayoutUnits = 60.0f;

/// The world's local player colour channels as 0..255.
std::string MSColourCode(const RTSPlayer* inPlayer) {
  const auto Channel = [](float inValue) { return std::to_string(static_cast<int32_t>(std::floor(inValue * 255.0f))); };
  if (inPlayer == nullptr) return "/r255/g255/b255#";
  return "/r" + Channel(inPlayer->mColor.mRed) + "/g" + Channel(inPlayer->mColor.mGreen) + "/b" +
         Channel(inPlayer->mColor.mBlue) + "#";
}

/// Loads and plays a narration file, trying ".mp3" then ".wav" for a name
/// without either ending; both ids -1 when nothing plays.
void MSPlayNarration(const std::string& inName, uint32_t inStart, int32_t& ioSound, int32_t& outInstance) {
  outInstance = -1;
  if (gSoundManager == nullptr) return;
  if (ioSound < 0) {
    const auto EndsWith = [&](const char* inEnding) {
      const std::string theEnding(inEnding);
      if (inName.size() < theEnding.size()) return false;
      for (size_t i = 0; i < theEnding.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(inName[inName.size() - theEnding.size() + i])) != theEnding[i]) {
          return false;
        }
      }
      return true;
    };
    std::vector<std::string> theNames;
    if (EndsWith(".wav") || EndsWith(".mp3")) {
      theNames = {inName};
    } else {
      theNames = {inName + ".mp3", inName + ".wav"};
    }
    for (const std::string& theName : theNames) {
      if (gSoundManager->Load(theName, kMSNarrationCategory, 1, ioSound) == keseOK) break;
      ioSound = -1;
    }
    if (ioSound < 0) return;
  }
  SESoundDescription theDescription;
  theDescription.mSampleID = ioSound;
  theDescription.mStartPosition = inStart;
  outInstance = gSoundManager->Play(theDescription);
}
}  // namespace

// ---- Game messages.

void KDUIFMainGame::AddGameMessage(const KDGameMessageRecord& inRecord) {
  const std::string theText = inRecord.mText.ToUTF8();
  const uint32_t theNow = TMGetTime();
  if (inRecord.mRepeatInterval != 0) {
    const auto theFound = mTimedNoticeExpiry.find(theText);
    if (theFound != mTimedNoticeExpiry.end()) {
      const bool theDropped = theNow < theFound->second;
      std::erase_if(mTimedNoticeExpiry, [theNow](const auto& inEntry) { return theNow >= inEntry.second; });
      if (theDropped) return;
    }
  }
  if (GetControlByID(kMSNewestMessageLine) == nullptr && GetChatColumn().GetLines().empty()) return;
  // The sender's name and the extra text come from players: the line shows
  // them literally; the text keeps the game's markup. A text without markup
  // reads the same literally, and goes where the line wraps what does not
  // fit.
  const bool thePlain = UIMarkup::StripMarkup(theText) == theText;
  const std::string thePrefix = thePlain ? std::string() : theText;
  const std::string theLiteral = thePlain ? theText + inRecord.mExtraText.ToUTF8() : inRecord.mExtraText.ToUTF8();
  GetChatColumn().AddMessage(UIColour{inRecord.mRed, inRecord.mGreen, inRecord.mBlue, 1.0f}, inRecord.mSender.ToUTF8(),
                             thePrefix, theLiteral, inRecord.mDisplayTime, false);
  ESDebugOut("KDUIFMainGame: a game message for %u ms: %s%s\n", inRecord.mDisplayTime, theText.c_str(),
             inRecord.mExtraText.ToUTF8().c_str());
  if (inRecord.mRepeatInterval != 0) mTimedNoticeExpiry[theText] = theNow + inRecord.mRepeatInterval;
}

void KDUIFMainGame::SetMessageLineOffset(float inValue) {
  for (uint32_t theID = kMSFirstMessageLine; theID <= kMSNewestMessageLine; ++theID) {
    if (auto* theLine = GetControl<KDUICChatLine>(theID)) theLine->mVerticalOffset = inValue;
  }
}

// ---- Dialog lines and narration.

void KDUIFMainGame::ShowDialogMessage(const KDDialogMessageRecord& inMessage) {
  auto* theSpeaker = GetControl<UITextLabel>(kMSSpeakerLabel);
  auto* theText = GetControl<UITextLabel>(kMSDialogText);
  const bool theCinematic = gWorld.mCinematic != 0;
  const float theExtent = GetManager() != nullptr ? static_cast<float>(GetManager()->GetWindowHeight()) : 768.0f;
  if (theSpeaker != nullptr) {
    UIRectangle thePlace = theSpeaker->GetRectangle();
    thePlace.mTop = std::round(theExtent * (theCinematic ? 25.0f : 47.0f) / kMSLayoutUnits);
    theSpeaker->SetRectangle(thePlace);
    UIColour theBack = theSpeaker->GetBackColour();
    theBack.mAlpha = theCinematic ? 0.0f : 0.5f;
    theSpeaker->SetColours(UIColour{1.0f, 1.0f, 1.0f, 1.0f}, theBack);
    if (theText != nullptr) {
      UIRectangle theTextPlace = theText->GetRectangle();
      theTextPlace.mLeft = thePlace.mLeft + thePlace.mWidth + 1.0f;
      theTextPlace.mTop = thePlace.mTop;
      theText->SetRectangle(theTextPlace);
      theText->SetColours(UIColour{1.0f, 1.0f, 1.0f, 1.0f}, theBack);
    }
  }
  if (theText == nullptr) {
    StopScreenTexts(true);
    return;
  }
  // A scenario's line is the game's own text: its markup stays.
  theText->SetText(inMessage.mText.ToUTF8());
  theText->SetDisplayMode(1);
  if (theSpeaker != nullptr) {
    std::string theName;
    bool theNamed = false;
    KDUnit* theUnit = inMessage.mSpeakerUnit != 0 ? dynamic_cast<KDUnit*>(gWorld.FindUnit(inMessage.mSpeakerUnit)) : nullptr;
    if (theUnit != nullptr && theUnit->mComplexUnit != nullptr) {
      const KDComplexUnit& theComplex = *theUnit->mComplexUnit;
      theName = theComplex.mOwnName != nullptr ? theComplex.mOwnName->ToUTF8()
                : theComplex.mUnitClass != nullptr ? theComplex.mUnitClass->GetNameString().ToUTF8()
                                                   : std::string();
      theNamed = true;
    } else if (const KDUnitClass* theClass = inMessage.mSpeakerClass >= 0 ? KDGetUnitClass(inMessage.mSpeakerClass) : nullptr) {
      theName = theClass->GetNameString().ToUTF8();
      theNamed = true;
    } else if (!inMessage.mSpeaker.IsEmpty()) {
      theName = inMessage.mSpeaker.ToUTF8();
      theNamed = true;
    }
    if (theNamed) {
      theSpeaker->SetText(UIMarkup::Escape(theName));
      theSpeaker->SetDisplayMode(1);
    }
  }
  if (!inMessage.mSound.empty()) MSPlayNarration(inMessage.mSound, 0, mNarrationSoundFile, mNarrationSound);
  if (mNarrationSound >= 0 && gSoundManager != nullptr) {
    mDialogScrollTime = gSoundManager->GetTotalPlayTimeInMilli(mNarrationSoundFile) + kMSNarrationTail;
  } else {
    mDialogScrollTime = inMessage.mDisplayTime;
  }
  mDialogScrollPaused = false;
  mDialogScrolled = 0;
  mDialogScrollStep = TMGetTime();
  mNarrationPosition = 0;
  const float theHeight = theText->GetRectangle().mHeight;
  SetMessageLineOffset(std::round(theHeight + 5.0f));
}

void KDUIFMainGame::PauseScreenMedia() {
  mDialogScrollPaused = true;
  if (mNarrationSoundFile >= 0 && mNarrationSound >= 0 && gSoundManager != nullptr) {
    const uint32_t theTotal = gSoundManager->GetTotalPlayTimeInMilli(mNarrationSoundFile);
    const uint32_t theLeft = gSoundManager->GetTimeLeftInMilli(mNarrationSound);
    mNarrationPosition = theTotal > theLeft ? theTotal - theLeft : 0;
    gSoundManager->Stop(mNarrationSound, true);
    mNarrationSound = -1;
  }
}

void KDUIFMainGame::ResumeScreenMedia() {
  mDialogScrollPaused = false;
  if (mNarrationSoundFile >= 0 && gSoundManager != nullptr) {
    SESoundDescription theDescription;
    theDescription.mSampleID = mNarrationSoundFile;
    theDescription.mStartPosition = mNarrationPosition;
    mNarrationSound = gSoundManager->Play(theDescription);
  }
}

void KDUIFMainGame::AdvanceDialogScroll(uint32_t inNow) {
  if (mDialogScrollTime == 0) return;
  if (!mDialogScrollPaused) mDialogScrolled += inNow - mDialogScrollStep;
  mDialogScrollStep = inNow;
  if (mDialogScrolled >= mDialogScrollTime) StopScreenTexts(true);
}

void KDUIFMainGame::StopScreenTexts(bool inNotify) {
  UIControl* theSecond = GetControlByID(kMSSecondText);
  UIControl* theText = GetControlByID(kMSDialogText);
  for (UIControl* theControl : {theSecond, theText}) {
    if (theControl != nullptr) theControl->SetDisplayMode(0);
  }
  mDialogScrollTime = 0;
  if (inNotify && gPhysicsThread != nullptr) {
    gPhysicsThread->Post(kKDPhysicsDialogEnded, theSecond == nullptr && theText == nullptr ? 1 : 0);
  }
  for (const uint32_t theID : {kMSDialogFrame, kMSSpeakerLabel}) {
    if (UIControl* theControl = GetControlByID(theID)) theControl->SetDisplayMode(0);
  }
  if (gSoundManager != nullptr) {
    if (mNarrationSound >= 0) gSoundManager->Stop(mNarrationSound, true);
    if (mNarrationSoundFile >= 0) gSoundManager->Unload(mNarrationSoundFile);
  }
  mNarrationSound = -1;
  mNarrationSoundFile = -1;
  SetMessageLineOffset(0.0f);
}

// ---- The cinematic display.

void KDUIFMainGame::EnterCinematicDisplay() {
  for (uint32_t theID = kMSFirstFrame; theID <= kMSLastFrame; ++theID) {
    if (UIBackground* theBackground = GetBackgroundByID(theID)) theBackground->SetShown(false);
  }
  // The heads-up controls go with their frame; the map controls and the
  // dialog's texts stay.
  for (uint32_t i = 0; i < GetControlCount(); ++i) {
    UIControl* theControl = GetControlAt(i);
    const uint32_t theID = theControl->GetID();
    if (!theControl->IsShown() || theControl == mCommand || theControl == mSelect || theID == kMSDialogText ||
        theID == kMSSpeakerLabel || theID == kMSSecondText || theID == kMSDialogFrame) {
      continue;
    }
    theControl->SetDisplayMode(0);
    mCinematicHidden.push_back(theID);
  }
  mCinematicDisplay = true;
  SetPointerMode(kkdpmCinematic);
  mPointerBusy = true;
  StopScreenTexts(false);
}

void KDUIFMainGame::LeaveCinematicDisplay() {
  for (uint32_t theID = kMSFirstFrame; theID <= kMSLastFrame; ++theID) {
    if (UIBackground* theBackground = GetBackgroundByID(theID)) theBackground->SetShown(true);
  }
  for (const uint32_t theID : mCinematicHidden) {
    if (UIControl* theControl = GetControlByID(theID)) theControl->SetDisplayMode(1);
  }
  mCinematicHidden.clear();
  mCinematicDisplay = false;
  mRefreshPanel = true;
  SetPointerMode(kkdpmNormal);
  mPointerBusy = false;
  StopScreenTexts(true);
}

void KDUIFMainGame::ResetAfterGame() {
  mPausedNoticeDeadline = 0;
  if (GetCivTechPageShown()) ToggleCivTechPage();
  mRefreshPanel = true;
  mObjectivesShown = true;
  LeaveCinematicDisplay();
}

// ---- The timed-message and history labels.

void KDUIFMainGame::RefreshMessageLabels() {
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  std::string theTimed, theHistory;
  bool theAnyTimed = false, theAnyHistory = false;
  if (thePlayer != nullptr) {
    for (const KDPlayerMessage& theEntry : thePlayer->mTimedMessages) {
      if (theAnyTimed) theTimed += "\n";
      // A peer's text and name show literally.
      theTimed += MSColourCode(gWorld.GetPlayer(static_cast<uint32_t>(theEntry.mSender))) + " " +
                  UIMarkup::Escape(theEntry.mText.ToUTF8()) + ": " +
                  std::to_string(static_cast<int32_t>(std::floor(theEntry.mDuration * 0.001f))) + "/fd";
      theAnyTimed = true;
    }
    for (const KDPlayerMessage& theEntry : thePlayer->mMessageHistory) {
      if (theAnyHistory) theHistory += "\n";
      const RTSPlayer* theSender = gWorld.GetPlayer(static_cast<uint32_t>(theEntry.mSender));
      const auto Channel = [&](float inValue) { return std::to_string(static_cast<int32_t>(std::floor(inValue * 255.0f))); };
      theHistory += KDFormatStatusString(
          kMSHistoryString,
          {theSender != nullptr ? Channel(theSender->mColor.mRed) : "255",
           theSender != nullptr ? Channel(theSender->mColor.mGreen) : "255",
           theSender != nullptr ? Channel(theSender->mColor.mBlue) : "255",
           UIMarkup::Escape(theSender != nullptr ? theSender->mName.ToUTF8() : std::string()),
           UIMarkup::Escape(theEntry.mText.ToUTF8())});
      theAnyHistory = true;
    }
  }
  const auto Apply = [this](uint32_t inID, const std::string& inText, bool inAny) {
    auto* theLabel = GetControl<UITextLabel>(inID);
    if (theLabel == nullptr) return;
    if (!inAny) theLabel->SetDisplayMode(0);
    if (theLabel->GetText() != inText) theLabel->SetText(inText);
    if (inAny) theLabel->SetDisplayMode(1);
  };
  Apply(kMSTimedLabel, theTimed, theAnyTimed);
  Apply(kMSHistoryLabel, theHistory, theAnyHistory);
  UpdateHelpString();
}
