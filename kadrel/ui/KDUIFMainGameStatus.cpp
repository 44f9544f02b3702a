// The game form's status area: resource counters, population, wonder
// countdowns and the scenario timer, the clock, the notices, the lag lights,
// research, idle citizens, the message-line layout, player events and
// objectives.
#include <algorithm>
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/tm/TMTime.h"
#include "engine/u/ULanguage.h"
#include "engine/u/UWideString.h"
#include "engine/ui/UIBlinkingButton.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUITLObjectives.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUICUnitIconBar.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIGameScreenStatus.h"
#include "kadrel/units/KDComplexUnit.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/world/KDTeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Each pass of RefreshStatusArea reads the local player, the teams and the communications state
// and writes what it finds into controls looked up by ID, skipping a control that is missing. Most
// text and visibility writes go through helpers that first compare with what the control shows.
// Wonder countdowns and the scenario timer share one run of labels, so the number used by the
// first decides where the second goes. The result deadline, the poll count and the message line
// count stay on the form between passes. Event buttons and objectives have their own refresh
// methods, which this pass does not call.
constexpr uint32_t kSTFirstCounter = 6;
constexpr uint32_t kSTNotice = 13;
constexpr uint32_t kSTFirstCountdown = 14;
constexpr uint32_t kSTLastCountdown = 23;
constexpr uint32_t kSTPopulation = 24;
constexpr uint32_t kSTResearchBar = 25;
constexpr uint32_t kSTMiniMap = 26;
constexpr uint32_t kSTClock = 108;
constexpr uint32_t kSTIdleCitizens = 206;
constexpr uint32_t kSTIconBar = 222;
constexpr uint32_t kSTFirstLag = 245;
constexpr uint32_t kSTLastLag = 252;
constexpr uint32_t kSTFirstEventButton = 318;
constexpr uint32_t kSTEventButtons = 30;
constexpr uint32_t kSTFirstMessageLine = kkduiFirstMessageLine;
constexpr uint32_t kSTMessageLines = kkduiMessageLineCount;
constexpr uint32_t kSTTimedMessageLabel = 401;
constexpr uint32_t kSTObjectives = kkduiObjectivesControl;
constexpr uint32_t kSTFirstResultPicture = 428;
constexpr uint32_t kSTPausedString = 30614;
constexpr uint32_t kSTVictoryString = 30401;
constexpr uint32_t kSTDefeatString = 30402;
constexpr uint32_t kSTCountdownString = 31282;
constexpr uint32_t kSTObjectivesTitle = 20576;
constexpr uint32_t kSTObjectivesEnd = 20578;
/// How long the result picture shows before the text, ms.
constexpr uint32_t kSTResultPictureTime = 15000;

UIColour STPlayerColour(const RTSPlayer& inPlayer) {
  return UIColour{inPlayer.mColor.mRed, inPlayer.mColor.mGreen, inPlayer.mColor.mBlue, 1.0f};
}

/// The sound manager's paused state follows the notices.
void STSetSoundsPaused(bool inPaused) {
  // Called on every status refresh, so it acts only on a difference. The state is forced both
  // ways: sounds suspended elsewhere are resumed by the next refresh that shows no notice.
  if (gSoundManager == nullptr || gSoundManager->GetSuspended() == inPaused) return;
  if (inPaused) {
    gSoundManager->Suspend();
  } else {
    gSoundManager->Resume();
  }
}

/// An event button shows how many times its event came (none for one).
void STSetEventButton(UIControl& ioButton, const KDUIPlayerEventEntry& inEntry) {
  if (auto* theButton = dynamic_cast<UIButton*>(&ioButton)) {
    // mCount holds the repeats after the first occurrence: 0 leaves the button blank, 1 shows "2"
    // and 4 shows "5".
    theButton->SetText(inEntry.mCount != 0 ? std::to_string(inEntry.mCount + 1) : std::string());
  }
  // Outside the cast on purpose: a control that is not a UIButton is still shown, only without a
  // number.
  ioButton.SetDisplayMode(1);
}

/// Moves inLabel to the form's reference edge (its right edge) keeping its
/// size and row.
void STPlaceAtReferenceEdge(UIControl& ioLabel, float inEdge) {
  UIRectangle thePlace = ioLabel.GetRectangle();
  // The rectangle keeps left and width, so the right edge moves by recomputing left: an edge of
  // 1024 and a width of 300 give 724.
  thePlace.mLeft = inEdge - thePlace.mWidth;
  ioLabel.SetRectangle(thePlace);
}

// Takes either a text label or a button. A null control fails both casts and is ignored, so
// callers pass lookup results unchecked. Equal text is not written again, which matters because
// the status pass repeats the same values.
void STSetLabelText(UIControl* inControl, const std::string& inText) {
  if (auto* theLabel = dynamic_cast<UITextLabel*>(inControl)) {
    if (theLabel->GetText() != inText) theLabel->SetText(inText);
  } else if (auto* theButton = dynamic_cast<UIButton*>(inControl)) {
    if (theButton->GetText() != inText) theButton->SetText(inText);
  }
}

void STShow(UIControl* inControl, bool inShown) {
  // Tolerates null and touches the display mode only when visibility really changes, so it can be
  // called on every pass.
  if (inControl != nullptr && inControl->IsShown() != inShown) inControl->SetDisplayMode(inShown ? 1 : 0);
}

/// The running game's scenario counter, read under the world lock the
/// status refresh holds.
bool STFindWorldScenarioTimer(KDUIScenarioTimer& outTimer) {
  const KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
  const KDSMCounter* const theCounter = theScenario != nullptr ? theScenario->mCounter.get() : nullptr;
  // False without a scenario manager or without a counter; outTimer then keeps what the caller put
  // in it.
  if (theCounter == nullptr) return false;
  UWideString theLabel;
  // The label is expanded again on each read, so codes in it follow the scenario's present state.
  KDSMExpandTextCodes(*theScenario, theCounter->mLabel, theLabel);
  outTimer.mName = theLabel.ToUTF8();
  outTimer.mCurrentTime = theCounter->mElapsed;
  outTimer.mEndTime = theCounter->mLimit;
  outTimer.mCountsDown = theCounter->mCountDown != 0;
  outTimer.mNameOnly = theCounter->mLabelOnly != 0;
  return true;
}
}  // namespace

std::function<bool(KDUIScenarioTimer&)> gKDFindScenarioTimer;
std::function<std::vector<KDUIPlayerEventEntry>()> gKDLocalPlayerEvents;

uint32_t KDUIScenarioTimer::GetDisplayedSeconds() const {
  // Whole seconds, rounded down: an end of 90000 and a current time of 30500 give 59. The
  // subtraction is unsigned, so a timer that counts down must keep its current time at or below
  // its end time.
  return (mCountsDown ? mEndTime - mCurrentTime : mCurrentTime) / 1000u;
}

std::string KDFormatStatusString(uint32_t inStringID, const std::vector<std::string>& inArguments) {
  std::vector<UWideString> theArguments;
  theArguments.reserve(inArguments.size());
  for (const std::string& theArgument : inArguments) theArguments.emplace_back(theArgument);
  // Substitution works on wide strings, so the UTF-8 arguments are converted first and the result
  // is converted back.
  return UWideString::Substitute(KDGetString(inStringID), theArguments).ToUTF8();
}

std::string KDFormatPopulation(int32_t inPopulation, int32_t inLimit, int32_t inFullLimit, bool inHalved,
                               bool inCapCivilization) {
  // Halving comes before the comparison below, so the cap colour depends on the numbers shown.
  // Population 7 with limits 15 and 200 becomes 3, 8 and 100. Limits 199 and 200 both become 100,
  // and the limit is then not coloured.
  if (inHalved) {
    inPopulation = inPopulation / 2;
    inLimit = (inLimit + 1) / 2;
    inFullLimit = (inFullLimit + 1) / 2;
  }
  if (inCapCivilization && inLimit < inFullLimit) {
    // The limit is preceded by inline colour codes for red 255, green 128 and blue 255, so the
    // result must go to a control that reads text markup.
    return std::to_string(inPopulation) + "///r255/g128/b255/fb" + std::to_string(inLimit);
  }
  return std::to_string(inPopulation) + "/" + std::to_string(inLimit);
}

void KDUIFMainGame::UpdateResearchProgressBar() const {
  auto* theBar = GetControl<UIStatusBar>(kSTResearchBar);
  if (theBar == nullptr) return;
  const KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
  const RTSUnit* const theFound =
      thePlayer != nullptr && thePlayer->mResearchBuildingID != 0 ? gWorld.FindUnit(thePlayer->mResearchBuildingID) : nullptr;
  // The downcast relies on FindUnit handing out KDUnit objects. Each step of the chain may give
  // null, which ends as a value of 0.
  const KDComplexUnit* const theBuilding = theFound != nullptr ? static_cast<const KDUnit*>(theFound)->mComplexUnit : nullptr;
  const float theRemaining =
      theBuilding != nullptr && theBuilding->mPlayer == thePlayer ? theBuilding->GetResearchRemainingFraction() : 0.0f;
  // The bar takes whole percents rounded down, so 0.756 gives 75. No player, no research building,
  // or a building that now belongs to another player gives 0 and empties the bar.
  theBar->SetValue(static_cast<int32_t>(std::floor(theRemaining * 100.0f)));
}

void KDUIFMainGame::RefreshStatusArea() const {
  // The hovered object is followed by the form's own pass on the interface
  // thread (its mouse update), not from this copy.
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  // Resource counters: a counter that already shows the value is left alone.
  for (uint32_t k = 0; k < 5; ++k) {
    // Control 6 + k shows resource kFirstResource + k, so the five counters depend on both runs
    // keeping the same order.
    auto* theCounter = GetControl<UIButton>(kSTFirstCounter + k);
    if (theCounter == nullptr || thePlayer == nullptr) continue;
    const int32_t theValue = thePlayer->GetResourceAmount(KDPlayer::kFirstResource + static_cast<int32_t>(k));
    const std::string& theShown = theCounter->GetText();
    int32_t theShownValue = -1;
    // The number is read back from the button's text, so no second copy of the shown value has to
    // be kept in step.
    if (!theShown.empty()) theShownValue = static_cast<int32_t>(std::strtol(theShown.c_str(), nullptr, 10));
    // The empty test is needed besides the comparison: an unset counter reads as -1 and would
    // otherwise match a real value of -1.
    if (theShownValue != theValue || theShown.empty()) theCounter->SetText(std::to_string(theValue));
  }
  if (thePlayer != nullptr) {
    STSetLabelText(GetControlByID(kSTPopulation),
                 KDFormatPopulation(thePlayer->GetPopulation(false, false), thePlayer->GetPopulationLimit(false),
                                    thePlayer->GetPopulationLimit(true), thePlayer->TestCivFlag(KDPlayer::kCivFlagDoubleRoom),
                                    thePlayer->mUsesHousing));
  }
  // Wonder countdowns, fewest seconds first.
  uint32_t theUsed = 0;
  // The countdowns are aligned to the window's right edge; without a manager a width of 1024 is
  // assumed.
  const float theEdge = GetManager() != nullptr ? static_cast<float>(GetManager()->GetWindowWidth()) : 1024.0f;
  if (gWorld.mWondersRequired != 0) {
    std::vector<std::pair<uint32_t, const KDPlayer*>> theEntries;
    for (const KDTeam& theTeam : gWorld.mTeams) {
      int32_t theSeconds = 0;
      // A null leader means this team has no countdown. Otherwise the call has filled theSeconds,
      // which becomes the sort key.
      if (const KDPlayer* theLeader = theTeam.GetVictoryCondition().FindTeamWithEnoughWonders(theSeconds)) {
        theEntries.emplace_back(static_cast<uint32_t>(theSeconds), theLeader);
      }
    }
    // A stable sort keeps teams with equal seconds in team order, so their labels do not swap
    // places between refreshes.
    std::stable_sort(theEntries.begin(), theEntries.end(),
                     [](const auto& inA, const auto& inB) { return inA.first < inB.first; });
    for (const auto& [theSeconds, theLeader] : theEntries) {
      // Controls 14 to 23 give ten labels; later entries, those with the most seconds left, are
      // dropped.
      if (theUsed >= kSTLastCountdown - kSTFirstCountdown + 1) break;
      auto* theLabel = GetControl<UITextLabel>(kSTFirstCountdown + theUsed);
      // Counted before the null test, so a missing control uses up its place and the next entry
      // still goes to the next ID.
      ++theUsed;
      if (theLabel == nullptr) continue;
      STPlaceAtReferenceEdge(*theLabel, theEdge);
      theLabel->SetDisplayMode(1);
      theLabel->SetColours(STPlayerColour(*theLeader), theLabel->GetBackColour());
      theLabel->SetText(KDFormatStatusString(kSTCountdownString, {theLeader->mName.ToUTF8(), std::to_string(theSeconds)}));
    }
    // Clears labels left from an earlier pass: with three countdowns in use, controls 17 to 23 are
    // hidden.
    for (uint32_t theID = kSTFirstCountdown + theUsed; theID <= kSTLastCountdown; ++theID) STShow(GetControlByID(theID), false);
  } else {
    // This must come before the scenario timer's turn. With no countdown used the timer takes this
    // same label and shows it again.
    STShow(GetControlByID(kSTFirstCountdown), false);
  }
  // The clock.
  if (UIControl* theClock = GetControlByID(kSTClock)) {
    // The clock needs mClockDisplay to be 1 and, during a cinematic, the mProfileScenarios
    // preference as well.
    const bool theShown = (gWorld.mCinematic == 0 || gPreferences.GetData().mProfileScenarios != 0) && mClockDisplay == 1;
    // Text is formatted only for a visible clock. Without a physics thread the clock is still
    // shown, with the text it had.
    if (theShown && gPhysicsThread != nullptr) STSetLabelText(theClock, gPhysicsThread->FormatGameClock());
    STShow(theClock, theShown);
  }
  // Notices: paused, then the game's result.
  const KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  UIControl* theNotice = GetControlByID(kSTNotice);
  // Pause is tested before the result, so a paused game that is also over shows the pause text.
  // The callback may be empty and is tested before the call; a world without teams never counts as
  // paused here.
  if (theLink.mGameAlreadyPaused && theLink.mGameAlreadyPaused() && !gWorld.mTeams.empty()) {
    STSetLabelText(theNotice, KDGetString(kSTPausedString).ToUTF8());
    STShow(theNotice, true);
    STSetSoundsPaused(true);
  } else if (thePlayer != nullptr && thePlayer->mGameOverState != 0) {
    STSetSoundsPaused(true);
    // A state of 1 is victory, and any other value but zero is defeat.
    ShowGameResultNotice(thePlayer->mGameOverState == 1);
  } else {
    STShow(theNotice, false);
    STSetSoundsPaused(false);
  }
  // This method only reads and resets the count. Once it has passed 2 the minimap is redrawn and
  // the wait starts over.
  if (mStatusPollCount > 2) {
    if (UIControl* theMiniMap = GetControlByID(kSTMiniMap)) theMiniMap->Invalidate();
    mStatusPollCount = 0;
  }
  // Lag lights: bit k for player k + 1, on control 252 − k.
  const uint16_t theLag = gCommunications != nullptr ? gCommunications->mLagBits : 0;
  for (uint32_t k = 0; k <= kSTLastLag - kSTFirstLag; ++k) {
    UIControl* theLight = GetControlByID(kSTLastLag - k);
    if (theLight == nullptr) continue;
    // The shift binds tighter than the mask, so this tests bit k alone. Bit 0 is player 1 on
    // control 252, and bit 7 is player 8 on control 245.
    const bool theOn = (theLag >> k & 1u) != 0;
    if (theOn) {
      // The colour is set only for a lit light. If the player is not found, the light still shows
      // in the colour it had.
      if (const RTSPlayer* theLagging = gWorld.GetPlayer(k + 1)) theLight->SetColours(STPlayerColour(*theLagging), theLight->GetBackColour());
    }
    // A cinematic keeps the heads-up display hidden: the lights wait for it.
    STShow(theLight, theOn && !mCinematicDisplay);
  }
  UpdateResearchProgressBar();
  if (UIControl* theIdle = GetControlByID(kSTIdleCitizens)) {
    const int32_t theCount = thePlayer != nullptr ? thePlayer->mIdleCitizenCount : 0;
    if (theCount > 0) {
      // The count's own markup blinks; the button itself stays still.
      STSetLabelText(theIdle, "/bk" + std::to_string(theCount));
      if (auto* theBlinking = dynamic_cast<UIBlinkingButton*>(theIdle)) theBlinking->SetIsBlinking(false);
    }
    STShow(theIdle, theCount > 0 && !mCinematicDisplay);
  }
  // Index of the first label after the countdowns, signed because the timer's method may step it
  // back.
  auto theTimerIndex = static_cast<int32_t>(theUsed);
  UpdateScenarioTimerLabel(theTimerIndex);
  // The message lines stand under the timed messages' text.
  if (auto* theTimed = GetControl<UITextLabel>(kSTTimedMessageLabel)) {
    const std::string& theText = theTimed->GetText();
    // Lines are newlines plus one, so "a\nb" counts 2. Empty text needs its own case, as it would
    // otherwise count 1 and leave a gap.
    const auto theLines = theText.empty() ? 0 : static_cast<int32_t>(std::count(theText.begin(), theText.end(), '\n') + 1);
    // Layout is redone only when the line count changes; moving the label or changing its font
    // alone does not trigger it.
    if (theLines != mMessageLabelLineCount) {
      const UIControl* theFirst = GetControlByID(kSTFirstMessageLine);
      const float theRow = theFirst != nullptr ? theFirst->GetRectangle().mHeight + 1.0f : 0.0f;
      const float theDrawHeight = static_cast<float>(theLines) * static_cast<float>(theTimed->GetPixelHeight() + 2);
      const float theTop = theTimed->GetRectangle().mTop + theDrawHeight;
      for (uint32_t k = 0; k < kSTMessageLines; ++k) {
        if (UIControl* theLine = GetControlByID(kSTFirstMessageLine + k)) {
          UIRectangle thePlace = theLine->GetRectangle();
          thePlace.mTop = theTop + static_cast<float>(k) * theRow;
          theLine->SetRectangle(thePlace);
        }
      }
      mMessageLabelLineCount = theLines;
    }
  }
  if (thePlayer != nullptr) {
    if (auto* theBar = GetControl<KDUICUnitIconBar>(kSTIconBar)) theBar->Refresh();
  }
}

void KDUIFMainGame::ShowGameResultNotice(bool inVictory) const {
  // The text is set in both phases, so the notice is ready when the picture gives way to it.
  STSetLabelText(GetControlByID(kSTNotice), KDGetString(inVictory ? kSTVictoryString : kSTDefeatString).ToUTF8());
  const uint32_t theNow = TMGetTime();
  // Zero means the result has not been announced yet. The deadline is therefore set, and the
  // screen texts stopped, on the first call only; a first call at 100000 keeps the picture until
  // 115000. Nothing here sets it back to zero.
  if (mPausedNoticeDeadline == 0) {
    mPausedNoticeDeadline = theNow + kSTResultPictureTime;
    const_cast<KDUIFMainGame*>(this)->StopScreenTexts(true);
  }
  if (theNow < mPausedNoticeDeadline) {
    // 428/429 for the first language group, 430/431 for the others.
    const bool theFirstGroup = UGetOSIsUsingLanguage(nullptr, kuLanguageGroupFirst);
    // Defeat outside the first language group gives 428 + 2 + 1 = 431.
    const uint32_t thePicture = kSTFirstResultPicture + (theFirstGroup ? 0 : 2) + (inVictory ? 0 : 1);
    STShow(GetControlByID(thePicture), true);
    STShow(GetControlByID(kSTNotice), false);
  } else {
    STShow(GetControlByID(kSTNotice), true);
    // All four pictures are hidden, so this branch need not know which one was up.
    for (uint32_t theID = kSTFirstResultPicture; theID < kSTFirstResultPicture + 4; ++theID) STShow(GetControlByID(theID), false);
  }
}

void KDUIFMainGame::UpdateScenarioTimerLabel(int32_t& ioIndex) const {
  KDUIScenarioTimer theTimer;
  // An installed finder replaces the world lookup entirely: when it returns false, the world's
  // counter is not tried.
  const bool theFound = gKDFindScenarioTimer ? gKDFindScenarioTimer(theTimer) : STFindWorldScenarioTimer(theTimer);
  if (!theFound) return;
  // A timer at its end time has run out and gets no label, whichever way it counts. A name-only
  // timer shows no time, so it is exempt.
  if (!theTimer.mNameOnly && theTimer.mCurrentTime == theTimer.mEndTime) return;
  // Valid indexes are 0 to 9. With all ten labels taken by countdowns the index arrives as 10, and
  // the timer replaces the tenth countdown.
  if (ioIndex > 9) --ioIndex;
  auto* theLabel = GetControl<UITextLabel>(kSTFirstCountdown + static_cast<uint32_t>(std::max(ioIndex, 0)));
  if (theLabel == nullptr) return;
  const float theEdge = GetManager() != nullptr ? static_cast<float>(GetManager()->GetWindowWidth()) : 1024.0f;
  STPlaceAtReferenceEdge(*theLabel, theEdge);
  theLabel->SetDisplayMode(1);
  theLabel->SetColours(UIColour{0.0f, 0.0f, 0.0f, 1.0f}, theLabel->GetBackColour());
  theLabel->SetText(KDFormatScenarioTimer(theTimer));
}

std::string KDFormatScenarioTimer(const KDUIScenarioTimer& inTimer) {
  if (inTimer.mNameOnly) return inTimer.mName;
  const uint32_t theSeconds = inTimer.GetDisplayedSeconds();
  std::string theTime;
  // 125 seconds gives "2" and "05", 60 gives "1" and "00", and 59 uses the template for seconds
  // alone.
  if (theSeconds > 59) {
    const uint32_t theRest = theSeconds % 60;
    theTime = KDFormatStatusString(kkduiTimerMinutesString, {std::to_string(theSeconds / 60),
                                                             (theRest < 10 ? "0" : "") + std::to_string(theRest)});
  } else {
    theTime = KDFormatStatusString(kkduiTimerSecondsString, {std::to_string(theSeconds)});
  }
  return inTimer.mName + " : " + theTime;
}

void KDUIFMainGame::RefreshPlayerEventButtons() {
  const std::vector<KDUIPlayerEventEntry> theEvents =
      gKDLocalPlayerEvents ? gKDLocalPlayerEvents() : std::vector<KDUIPlayerEventEntry>();
  // Entry i belongs to button i. Without a provider the list is empty and every button is hidden;
  // entries past the thirtieth have no button.
  for (uint32_t i = 0; i < kSTEventButtons; ++i) {
    UIControl* theButton = GetControlByID(kSTFirstEventButton + i);
    if (theButton == nullptr) continue;
    if (i < theEvents.size()) {
      STSetEventButton(*theButton, theEvents[i]);
    } else {
      theButton->SetDisplayMode(0);
    }
  }
}

// Updates only the button of the first entry with this technology and hides nothing. Because
// buttons follow list positions, a removed or reordered entry needs RefreshPlayerEventButtons
// instead.
void KDUIFMainGame::RefreshPlayerEventButton(int32_t inTechnology) {
  if (!gKDLocalPlayerEvents) return;
  const std::vector<KDUIPlayerEventEntry> theEvents = gKDLocalPlayerEvents();
  for (uint32_t i = 0; i < theEvents.size() && i < kSTEventButtons; ++i) {
    if (theEvents[i].mTechnology != inTechnology) continue;
    if (UIControl* theButton = GetControlByID(kSTFirstEventButton + i)) STSetEventButton(*theButton, theEvents[i]);
    return;
  }
}

void KDUIFMainGame::RefreshObjectivesList() {
  auto* theList = GetControl<KDUITLObjectives>(kSTObjectives);
  const KDScenarioManager* theScenario = gWorld.GetScenarioManager();
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (theList == nullptr || theScenario == nullptr || thePlayer == nullptr) return;
  // Emptied before the test below, so a list that ends up hidden keeps no old rows.
  theList->DeleteArray();
  const std::vector<KDSMObjective>* theObjectives = theScenario->GetPlayerObjectives(static_cast<int32_t>(thePlayer->GetIndex()));
  if (theObjectives == nullptr || theObjectives->empty() || !mObjectivesShown) {
    // Logged only when the list was visible, so repeated refreshes of a hidden list stay silent.
    if (theList->GetDisplayMode() != 0) ESDebugOut("KDUIFMainGame: the objectives list is hidden\n");
    theList->SetDisplayMode(0);
    return;
  }
  theList->AddObjective(KDGetString(kSTObjectivesTitle).ToUTF8(), -1, true, false);
  for (const KDSMObjective& theObjective : *theObjectives) {
    const auto& theTexts = theScenario->mDescription.mObjectives;
    // mNumber indexes the scenario description's texts; an objective whose number has no text
    // there gets no row.
    if (theObjective.mNumber < 0 || static_cast<size_t>(theObjective.mNumber) >= theTexts.size()) continue;
    // An objective the player has not read yet stands out in light blue.
    theList->AddObjective(theTexts[static_cast<size_t>(theObjective.mNumber)].mName.ToUTF8(), theObjective.mNumber,
                          theObjective.mNew != 1, theObjective.mDone != 0);
  }
  theList->SetDisplayMode(1);
  // The title and this closing row carry -1, which no objective row can have, since negative
  // numbers are skipped above.
  theList->AddObjective(KDGetString(kSTObjectivesEnd).ToUTF8(), -1, true, false);
  ESDebugOut("KDUIFMainGame: the objectives list is shown (%zu)\n", theObjectives->size());
}
