// The Players tab's controls, events and actions.
#include "kadrel/editor/KDSEPlayerScreenControls.h"

#include <algorithm>

#include "engine/tm/TMTime.h"
#include "engine/ui/UIForm.h"
#include "kadrel/editor/KDSEAChangeCiv.h"
#include "kadrel/editor/KDSEPlayerRow.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEScenarioFileEvents.h"
#include "kadrel/editor/KDSEUITechListBox.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/world/KDWorld.h"

// Turns input on the Players tab into calls on the screen, direct civilization changes and queued
// actions. Page tabs, category radios and the count combo call the screen at once, while a
// technology move goes through KDSEATechTree, which finds its list again when it is performed. A
// row's start-epoch event refills the two lists that depend on it and fires the civilization
// combo's change trigger. Combo lines are translated to epochs, player counts or civilizations by
// position, so these handlers rely on the lists being filled in the matching order. The
// single-move buttons share this one set of repeat timers, which a release must clear.
KDSESelectRepeat gSelectRepeat;

namespace {
/// The civilization change of a row or of the technology page. Ids below 3
/// are never given to a player (the commit gives the slot 3 instead), so
/// they are not applied here either.
void ChangeCivilization(int32_t inCivilization, int32_t inPlayer, KDSEPlayerScreen* inTab) {
  if (inCivilization < 3 || inPlayer <= 0) return;
  auto* thePlayer = dynamic_cast<KDPlayer*>(gWorld.GetPlayer(static_cast<uint32_t>(inPlayer)));
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return;
  // The same change as the Units tab's: the player's units convert too, and
  // both tabs refresh. The form's update holds the world write lock, so it
  // is made at once.
  KDUIFScenarioEditor* const theForm = KDGetScenarioEditorForm();
  auto* theAction = new KDSEAChangeCiv(inCivilization, inTab, theForm != nullptr ? theForm->GetUnitsTab() : nullptr, inPlayer);
  theAction->Perform();
  // The action is performed here and not queued, so the reference held since its creation is given
  // up here.
  theAction->Dereference();
}
}  // namespace

// ---- Page tabs, the count combo, "set players" -----------------------------

void KDSECaptionedRadio::CopyData(UIDrawList& outItems) const {
  // Items are appended from back to front: the bar, the mark of a checked button, then the
  // caption, so the text is not covered.
  UIDrawItem theBack;
  theBack.mRectangle = mRectangle;
  theBack.mColour = UIColour{0.16f, 0.16f, 0.2f, 1.0f};
  outItems.push_back(theBack);
  if (GetChecked()) {
    UIDrawItem theMark;
    // The mark is a strip 3 high along the bottom edge: a bar at top 5 with height 24 has it from
    // 26 to 29.
    theMark.mRectangle = UIRectangle{mRectangle.mLeft, mRectangle.mTop + mRectangle.mHeight - 3, mRectangle.mWidth, 3};
    theMark.mColour = mColour;
    outItems.push_back(theMark);
  }
  AppendText(outItems, mCaption, UIRectangle{mRectangle.mLeft + 4, mRectangle.mTop + 3, mRectangle.mWidth - 8, mRectangle.mHeight - 6});
}

int32_t KDSETab::PageOf(uint32_t inID) {
  switch (inID) {
    case 300: return 0;
    case 349: return 1;
    case 368: return 2;
    case 301: return 3;
    case 346: return 4;
    default: return -1;
  }
}

void KDSETab::Check() {
  const int32_t thePage = PageOf(GetID());
  // PageOf gives -1 for an id that is no page tab; such a button is still checked but changes no
  // page.
  if (thePage >= 0 && mTab != nullptr) mTab->ShowPage(thePage);
  UIRadioButton::Check();
}

void KDSECBMaxPlayer::ChangeSelection(int32_t inIndex) {
  // SetPlayerCount gets the count as an argument, so it does not matter that the combo's own
  // selection is still the old one. The trigger fires last, when both are up to date.
  if (mTab != nullptr) mTab->SetPlayerCount(inIndex + 2);
  SetCurrentSelection(inIndex);
  FireTrigger(kuitrChanged, static_cast<uintptr_t>(inIndex));
}

bool KDSECBMaxPlayer::MouseUp(const UIPoint&, uint32_t inButton, bool inInside) {
  // An empty list is turned away here, which also keeps the remainder below from dividing by zero.
  if (inButton > 1 || !inInside || mLines.empty()) return false;
  // As every combo box of the interface: a click steps to the next line, a
  // right click to the one before, each wrapping round.
  const auto theCount = static_cast<int32_t>(mLines.size());
  const int32_t theLine = std::max(mSelection, 0);
  ChangeSelection(inButton == 0 ? (theLine + 1) % theCount : (theLine + theCount - 1) % theCount);
  return true;
}

bool KDSEPSSetPlayers::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // The pressed state is read before the base class handles the release, so only a click that
  // began on the button copies the template.
  if (inButton == 0 && inInside && GetPressed() && mTab != nullptr) mTab->ApplyTemplateRow();
  return UIButton::MouseUp(inPoint, inButton, inInside);
}

// ---- Row events ------------------------------------------------------------

int32_t KDSEPSPChangeCiv::ProcessEvent(UIForm* inForm, uintptr_t) {
  auto* theForm = dynamic_cast<KDUIFScenarioEditor*>(inForm);
  KDSEPlayerScreen* theTab = theForm != nullptr ? theForm->GetPlayersTab() : nullptr;
  if (theTab == nullptr || mStartEpoch == nullptr) return kuieDone;
  int32_t theEpoch = 0;
  if (mStartEpoch->GetCurrentSelection(theEpoch) != 0) return kuieDone;
  const std::vector<int32_t> theCivs = KDSECivilizationsOfEpoch(theEpoch + kSEFirstEpochChoice);
  const KDSEPlayerRow* theRow = theTab->GetRow(mPlayer);
  auto* theCombo = theRow != nullptr ? theRow->Get<UIComboBox>(KDSEPlayerRow::kCivilization) : nullptr;
  int32_t theLine = -1;
  if (theCombo == nullptr || theCombo->GetCurrentSelection(theLine) != 0) return kuieDone;
  if (theLine >= 0 && theLine < static_cast<int32_t>(theCivs.size())) {
    ChangeCivilization(theCivs[static_cast<size_t>(theLine)], mPlayer, nullptr);
  }
  return kuieDone;
}

int32_t KDSEEChangeStartEpoch::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  if (mLastEpoch == nullptr || mCivilization == nullptr) return kuieDone;
  int32_t theLast = 0;
  if (mLastEpoch->GetCurrentSelection(theLast) != 0) return kuieDone;
  const int32_t theStart = static_cast<int32_t>(inArgument) + kSEFirstEpochChoice;
  // The trigger's argument is a line number; anything outside epochs 5 to 9 leaves both lists
  // untouched.
  if (theStart < kSEFirstEpochChoice || theStart > kSELastEpochChoice) return kuieDone;
  const int32_t theOldEpoch = theLast + kSELastEpochChoice + 1 - static_cast<int32_t>(mLastEpoch->GetLineCount());
  KDSEFillEpochCombo(mLastEpoch, theStart);
  mLastEpoch->SetCurrentSelection(theOldEpoch >= theStart ? theOldEpoch - theStart : 0);
  // The civilization keeps its name when the new epoch still has it.
  int32_t theCivLine = -1;
  int32_t theKept = 0;
  if (mCivilization->GetCurrentSelection(theCivLine) == 0) {
    const std::string theName = mCivilization->GetLine(static_cast<uint32_t>(theCivLine));
    KDSEFillCivilizationCombo(mCivilization, theStart, 0, false);
    for (uint32_t i = 0; i < mCivilization->GetLineCount(); ++i) {
      if (mCivilization->GetLine(i) == theName) theKept = static_cast<int32_t>(i);
    }
  } else {
    KDSEFillCivilizationCombo(mCivilization, theStart, 0, false);
  }
  mCivilization->SetCurrentSelection(theKept);
  // Fired even when the name was kept, since the line number may now stand for a different entry
  // than before.
  mCivilization->FireTrigger(kuitrChanged, static_cast<uintptr_t>(theKept));
  (void)inForm;
  return kuieDone;
}

void KDSEAChangeWorldPlayerCount::Perform() { gWorld.mScenarioPlayerCount = mCount; }

// ---- The technology page ---------------------------------------------------

void KDSERBUnitTypes::Check() {
  // The base class checks the radio first, so the refills run with the new category already
  // chosen.
  UIRadioButton::Check();
  if (mTab == nullptr) return;
  mTab->FillTechLists();
  mTab->FillCivilizationCombo();
}

bool KDSEBSelect::IsSingleMove() const { return GetID() == 342 || GetID() == 343; }

void KDSEBSelect::MoveTechnologies() {
  if (mTab == nullptr) return;
  // 342 and 344 take from the allowed list, 343 and 345 from the disabled one.
  const bool theFromLeft = GetID() == 342 || GetID() == 344;
  KDSEUITechListBox* theList = mTab->GetTechList(theFromLeft);
  if (theList == nullptr) return;
  const int32_t thePlayer = mTab->GetCurrentPlayerIndex();
  if (IsSingleMove()) {
    int32_t theLine = -1;
    if (theList->GetCurrentSelection(theLine) != 0 || theLine < 0 ||
        theLine >= static_cast<int32_t>(theList->GetLineCount())) {
      return;
    }
    // A single move is a range of one line; moving all of 12 lines queues 0 to 11. An empty list
    // or a missing selection queues nothing.
    KDSEQueueOwnAction(new KDSEATechTree(theLine, theLine, thePlayer, theFromLeft));
  } else {
    const auto theCount = static_cast<int32_t>(theList->GetLineCount());
    if (theCount <= 0) return;
    KDSEQueueOwnAction(new KDSEATechTree(0, theCount - 1, thePlayer, theFromLeft));
  }
}

void KDSEBSelect::ButtonDown(uint32_t inNow) {
  if (!IsSingleMove()) return;
  KDSESelectRepeat& r = gSelectRepeat;
  // The timers form three states: none running means a fresh press, which moves at once; then the
  // delay runs; after it the interval runs until release. Unsigned differences keep the elapsed
  // time right when the clock wraps.
  if (!r.mDelayRunning) {
    if (!r.mIntervalRunning) {
      MoveTechnologies();
      r.mDelayRunning = true;
      r.mDelayStart = inNow;
    } else if (inNow - r.mIntervalStart >= kRepeatInterval) {
      // One move per fired period; what is left of a period counts on.
      r.mIntervalStart += (inNow - r.mIntervalStart) / kRepeatInterval * kRepeatInterval;
      MoveTechnologies();
    }
  } else if (inNow - r.mDelayStart >= kRepeatDelay) {
    MoveTechnologies();
    r.mIntervalRunning = true;
    r.mIntervalStart = inNow;
    // Dropping the delay flag hands over to the interval branch on the next call; left set, the
    // delay branch would move on every later call.
    r.mDelayRunning = false;
  }
}

void KDSEBSelect::ButtonUp() {
  if (!IsSingleMove()) MoveTechnologies();
  // Both timers stop, so that the next press moves at once.
  gSelectRepeat = KDSESelectRepeat{};
}

bool KDSEBSelect::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  const bool theUsed = UIButton::MouseDown(inPoint, inButton);
  if (inButton == 0) ButtonDown(TMGetTime());
  return theUsed;
}

bool KDSEBSelect::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton == 0 && GetPressed()) {
    // A single move has already acted on the press, so its release ends the repeat wherever the
    // pointer is. A move of all released outside is cancelled, with the timers cleared.
    if (inInside || IsSingleMove()) {
      ButtonUp();
    } else {
      gSelectRepeat = KDSESelectRepeat{};
    }
  }
  return UIButton::MouseUp(inPoint, inButton, inInside);
}

void KDSEATechTree::Perform() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  // The list is looked up by id when the action runs, not when it is queued, so a form that is
  // gone by then means no move and no stale pointer.
  auto* theList = theForm != nullptr ? theForm->GetControl<KDSEUITechListBox>(mFromLeft != 0 ? kSEAllowedTechList
                                                                                             : kSEDisabledTechList)
                                     : nullptr;
  if (theList != nullptr) theList->MoveTechs(mFirstLine, mLastLine);
}

int32_t KDSEPChangeCiv::ProcessEvent(UIForm*, uintptr_t) {
  if (mTab == nullptr || mTab->GetCivilizationCombo() == nullptr) return kuieDone;
  // The same translation as for a row, but with the start epoch chosen in the current player's
  // row; the selected line is an index into this list.
  const std::vector<int32_t> theCivs = KDSECivilizationsOfEpoch(mTab->GetCurrentStartEpoch());
  int32_t theLine = -1;
  if (mTab->GetCivilizationCombo()->GetCurrentSelection(theLine) != 0) return kuieDone;
  if (theLine >= 0 && theLine < static_cast<int32_t>(theCivs.size())) {
    // The tab is passed on here, whereas a row's change passes null.
    ChangeCivilization(theCivs[static_cast<size_t>(theLine)], mTab->GetCurrentPlayerIndex(), mTab);
  }
  return kuieDone;
}

int32_t KDSEPCivFilterToggle::ProcessEvent(UIForm*, uintptr_t) {
  if (mTab != nullptr) mTab->FillTechLists();
  return kuieDone;
}

int32_t KDSEEDisplayEpoch::ProcessEvent(UIForm*, uintptr_t) {
  if (mTab != nullptr) mTab->RedrawTechLists();
  return kuieDone;
}
