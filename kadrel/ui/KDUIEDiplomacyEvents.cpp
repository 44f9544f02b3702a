// The diplomacy and tribute screen's events and builders.
#include "kadrel/ui/KDUIEDiplomacyEvents.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Added to the tribute fee to make the price of one unit of tribute: with a fee of 0.25 a unit
// costs 1.2501. DSStepCost and KDAffordableTribute must use the same offset, or a click could take
// more than the header holds.
constexpr float kDSFeeOffset = 1.0001f;
constexpr int32_t kDSStep = 100, kDSShiftStep = 500;
constexpr int32_t kDSFirstKind = KDPlayer::kFirstResource;
constexpr uint32_t kDSKeypadEnter = 156;
constexpr std::array<float, 3> kDSHumanBack{0.667f, 0.616f, 0.0f}, kDSComputerBack{0.85f, 0.85f, 0.85f};
// The mGameOverState value that marks a row inactive and picks the defeated swatch. The local
// player is held to a stricter test, DSLocalPlaying, which wants state 0.
constexpr int32_t kDSDefeated = 2;
// The tribute message's column order: resource kinds 2, 5, 6, 4, 3.
constexpr std::array<int32_t, kkddsColumns> kDSWireKinds{2, 5, 6, 4, 3};

// Control ids run in blocks of 11 from 19. Within a row, offset 0 is the swatch, 1 the chat box, 2
// the name, 3 the civilization, 4 the stance text, 5 the alliance box and 6 to 10 the tribute
// buttons. The last button of row 14 is 19 + 14 × 11 + 10 = 183, just below the OK button's 184.
uint32_t DSRowControl(uint32_t inRow, uint32_t inOffset) { return kkddsFirstRow + inRow * kkddsRowPitch + inOffset; }

// Null for a null form, an unknown id or a control of another type, so one test at the caller
// covers all three.
template <typename T>
T* DSControl(UIForm* inForm, uint32_t inID) {
  return inForm != nullptr ? dynamic_cast<T*>(inForm->GetControlByID(inID)) : nullptr;
}

void DSShow(UIForm* inForm, uint32_t inID, bool inShown) {
  if (UIControl* const theControl = inForm != nullptr ? inForm->GetControlByID(inID) : nullptr) {
    theControl->SetDisplayMode(inShown ? 1 : 0);
  }
}

void DSSetLabel(UIForm* inForm, uint32_t inID, const std::string& inText) {
  if (auto* const theLabel = DSControl<UITextLabel>(inForm, inID)) theLabel->SetText(inText);
}

void DSSetButton(UIForm* inForm, uint32_t inID, const std::string& inText) {
  if (auto* const theButton = DSControl<UIButton>(inForm, inID)) theButton->SetText(inText);
}

bool DSIsChecked(UIForm* inForm, uint32_t inID) {
  const auto* const theBox = DSControl<UICheckBox>(inForm, inID);
  return theBox != nullptr && theBox->GetChecked();
}

KDPlayer* DSLocalPlayer() { return gWorld.GetLocalPlayer(); }

// True implies that a local player exists, which the OK handler relies on when it uses its pointer
// after this test.
bool DSLocalPlaying() {
  const KDPlayer* const theLocal = DSLocalPlayer();
  return theLocal != nullptr && theLocal->mGameOverState == 0;
}

/// The team number shown before a name: 1 + the team's place, 0 without one.
int32_t DSTeamNumber(const KDPlayer& inPlayer) {
  const KDTeam* const theTeam = inPlayer.GetTeam();
  if (theTeam == nullptr) return 0;
  // The pointer difference gives the team's index, so GetTeam must point into gWorld.mTeams. The
  // first team gives 0 + 1 = 1.
  return static_cast<int32_t>(theTeam - gWorld.mTeams.data()) + 1;
}

std::string DSNameText(const KDPlayer& inPlayer, bool inWithTeam) {
  // The name goes into labels that read markup, so it is escaped before the plain team number is
  // put in front.
  const std::string theName = UIMarkup::Escape(inPlayer.mName.ToUTF8());
  if (!inWithTeam || inPlayer.mHasLeft != 0) return theName;
  return "(" + std::to_string(DSTeamNumber(inPlayer)) + ")" + theName;
}

void DSColourLabel(UIForm* inForm, uint32_t inID, const KDPlayer& inPlayer) {
  if (UIControl* const theControl = inForm != nullptr ? inForm->GetControlByID(inID) : nullptr) {
    theControl->SetColours({inPlayer.mColor.mRed, inPlayer.mColor.mGreen, inPlayer.mColor.mBlue, 1.0f},
                           theControl->GetBackColour());
  }
}

void DSApplySwatch(UIForm* inForm, uint32_t inID, const KDPlayer& inPlayer, bool inHeader) {
  if (UIControl* const theControl = inForm != nullptr ? inForm->GetControlByID(inID) : nullptr) {
    const KDDiplomacySwatch theSwatch = KDGetDiplomacySwatch(inPlayer, inHeader);
    theControl->SetColours({1.0f, 1.0f, 1.0f, 1.0f}, {theSwatch.mBack[0], theSwatch.mBack[1], theSwatch.mBack[2], 1.0f});
  }
}

// Decides whether a row offers its chat box, civilization, alliance box and tribute buttons. A
// human without a communication id counts as inactive; a computer player is not held to that test.
bool DSRowActive(const KDPlayer* inPlayer) {
  return inPlayer != nullptr && inPlayer->mHasLeft == 0 && !(inPlayer->IsHuman() && inPlayer->mCommID == RTSPlayer::kNoCommID) &&
         inPlayer->mGameOverState != kDSDefeated;
}

// This is the other player's stance toward the local one, the opposite direction from what the
// alliance check box shows.
std::string DSStanceText(const KDPlayer& inPlayer, uint32_t inLocal) {
  return KDGetString(inPlayer.GetStance(inLocal) == 0 ? kkddsAlliedString : kkddsHostileString).ToUTF8();
}

/// The cost of moving a button from inFrom to inTo, as the screen reckons
/// it: round((from − to + 0.0001) × (f + 1.0001)); negative when it rises.
int32_t DSStepCost(int32_t inFrom, int32_t inTo, float inFee) {
  // With a fee of 0.25, going from 0 to 100 gives (-100 + 0.0001) × 1.2501 = -125.01, rounded to
  // -125, and going back from 100 to 0 gives 125. Steps round one by one, so a path up and a
  // different path down need not add up to the same sum; mTaken keeps the true total.
  return static_cast<int32_t>(std::lround((static_cast<double>(inFrom - inTo) + 0.0001) * (inFee + kDSFeeOffset)));
}

void DSSendResources(int32_t inAmount, uint32_t inKind, bool inAdd, bool inGiveBack) {
  const KDPlayer* const theLocal = DSLocalPlayer();
  // Stops a zero or negative amount before the cast to unsigned below, where a negative one would
  // become a huge number.
  if (theLocal == nullptr || inAmount <= 0) return;
  KDSendToAllPlayers(
      new KDMAddRemoveResources(static_cast<uint32_t>(inAmount), theLocal->GetNumber(), inKind, inAdd, inGiveBack));
}

void DSShowHeader(UIForm* inForm, const KDDiplomacyState& inState, uint32_t inColumn) {
  DSSetLabel(inForm, kkddsHeaderFirstAmount + inColumn, std::to_string(inState.mHeader[inColumn]));
}

void DSPopForm() {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
}

// Lays out and fills all 15 rows, also those without a player, whose controls are hidden. The two
// check box events are shared by the rows and stay the caller's to release, while each tribute
// button gets two events of its own that know its row and column.
void DSBuildRows(UIForm* inForm, KDDiplomacyState& ioState, KDUIEDSEvent* inChat, KDUIEDSEvent* inAllied) {
  const KDPlayer* const theLocal = DSLocalPlayer();
  if (theLocal == nullptr) return;
  const uint32_t theLocalNumber = theLocal->GetNumber();
  // Rows sit one pitch apart from the header's top; hostile rows get a gap.
  const UIControl* const theFirst = inForm->GetControlByID(DSRowControl(0, 0));
  const UIControl* const theSecond = inForm->GetControlByID(DSRowControl(1, 0));
  const UIControl* const theHeader = inForm->GetControlByID(kkddsHeaderSwatch);
  // The pitch is measured before the loop below moves a row. If either control is absent it stays
  // 0 and the rows keep the places they have.
  const int32_t thePitch = theFirst != nullptr && theSecond != nullptr
                               ? static_cast<int32_t>(theSecond->GetRectangle().mTop - theFirst->GetRectangle().mTop)
                               : 0;
  const UIManager* const theManager = inForm->GetManager();
  // The gap is 20 units at a window height of 600 and grows with it: at 768 it is 25.6, floored to
  // 25.
  const int32_t theGap = theManager != nullptr ? static_cast<int32_t>(std::floor(20.0 * theManager->GetWindowHeight() / 600.0)) : 20;
  int32_t theExtra = 0;
  for (uint32_t theRow = 0; theRow < kkddsRows; ++theRow) {
    const KDPlayer* const thePlayer =
        theRow < ioState.mPlayers.size() ? gWorld.GetKDPlayer(ioState.mPlayers[theRow]) : nullptr;
    const bool theActive = DSRowActive(thePlayer);
    // Set at the first hostile row and kept for those after it. This makes one clean break because
    // the player list holds stance 0 before the others.
    if (thePlayer != nullptr && theExtra == 0 && thePlayer->GetStance(theLocalNumber) == 1) theExtra = theGap;
    if (theHeader != nullptr && thePitch != 0) {
      // Row 0 sits one pitch below the header. With a header top of 100, a pitch of 20 and a gap
      // of 20, a hostile row 2 lands at 100 + 60 + 20 = 180.
      const int32_t theTop = static_cast<int32_t>(theHeader->GetRectangle().mTop) + static_cast<int32_t>(theRow + 1) * thePitch + theExtra;
      for (uint32_t theOffset = 0; theOffset < kkddsRowPitch; ++theOffset) {
        if (UIControl* const theControl = inForm->GetControlByID(DSRowControl(theRow, theOffset))) {
          UIRectangle theRectangle = theControl->GetRectangle();
          theRectangle.mTop = static_cast<decltype(theRectangle.mTop)>(theTop);
          theControl->SetRectangle(theRectangle);
        }
      }
    }
    DSShow(inForm, DSRowControl(theRow, 0), thePlayer != nullptr);
    if (thePlayer != nullptr) DSApplySwatch(inForm, DSRowControl(theRow, 0), *thePlayer, false);
    if (auto* const theChat = DSControl<UICheckBox>(inForm, DSRowControl(theRow, 1))) {
      theChat->SetChecked(thePlayer != nullptr && theLocal->mChatRecipients[thePlayer->GetNumber()] == 1);
      theChat->SetDisplayMode(theActive ? 1 : 0);
      theChat->SetTriggerEvent(kuitrChanged, inChat);
    }
    DSShow(inForm, DSRowControl(theRow, 2), thePlayer != nullptr);
    DSShow(inForm, DSRowControl(theRow, 3), theActive);
    DSShow(inForm, DSRowControl(theRow, 4), false);
    if (thePlayer != nullptr) {
      DSSetLabel(inForm, DSRowControl(theRow, 2), DSNameText(*thePlayer, true));
      DSColourLabel(inForm, DSRowControl(theRow, 2), *thePlayer);
      DSSetLabel(inForm, DSRowControl(theRow, 3), thePlayer->mCivilization.mName.ToUTF8());
      DSSetLabel(inForm, DSRowControl(theRow, 4), DSStanceText(*thePlayer, theLocalNumber));
    }
    if (auto* const theAllied = DSControl<UICheckBox>(inForm, DSRowControl(theRow, 5))) {
      // The local player's own stance toward the other, which is what an OK can change. The OK
      // handler compares the box with this same value.
      theAllied->SetChecked(thePlayer != nullptr && theLocal->GetStance(thePlayer->GetNumber()) == 0);
      theAllied->SetDisplayMode(theActive ? 1 : 0);
      // With diplomacy locked the box still shows the stance but takes no input, and the OK
      // handler skips stances under the same flag.
      theAllied->SetEnabled(!gWorld.mDiplomacyLocked);
      theAllied->SetTriggerEvent(kuitrChanged, gWorld.mDiplomacyLocked ? nullptr : inAllied);
    }
    for (uint32_t theColumn = 0; theColumn < kkddsColumns; ++theColumn) {
      const uint32_t theID = DSRowControl(theRow, 6 + theColumn);
      // The last column stays hidden even on an active row; GiveBack leaves that column out as
      // well.
      DSShow(inForm, theID, theActive && theColumn + 1 < kkddsColumns);
      DSSetButton(inForm, theID, "0");
      if (UIControl* const theButton = inForm->GetControlByID(theID)) {
        // The row and column are fixed into the event here, and its constructor takes a reference
        // on the state, so the state lives as long as the button's events do.
        SetControlTriggerEvent(theButton, kuitrReleased, new KDUIEDSTributeClick(&ioState, true, theRow, theColumn));
        SetControlTriggerEvent(theButton, kuitrRightReleased,
                               new KDUIEDSTributeClick(&ioState, false, theRow, theColumn));
      }
    }
  }
}
}  // namespace

// The order of the tests is the priority: defeat wins over a missing communication id, which wins
// over having left. The four pictures lie side by side, each 0.1875 wide and 0.1953125 from the
// next.
KDDiplomacySwatch KDGetDiplomacySwatch(const KDPlayer& inPlayer, bool inHeader) {
  const bool theHuman = inHeader || inPlayer.IsHuman();
  const std::array<float, 3> theBack = theHuman ? kDSHumanBack : kDSComputerBack;
  if (inPlayer.mGameOverState == kDSDefeated) return {0.5859375f, 0.7734375f, theBack};
  if (!inHeader && inPlayer.IsHuman() && inPlayer.mCommID == RTSPlayer::kNoCommID) {
    return {0.1953125f, 0.3828125f, kDSHumanBack};
  }
  // A computer player that has left does not take this case and keeps the ordinary picture.
  if (theHuman && inPlayer.mHasLeft != 0) return {0.390625f, 0.578125f, kDSHumanBack};
  return {0.0f, 0.1875f, theBack};
}

// Inserts each player at its sorted place. Player 0 is passed over, as are the local player and
// empty slots, so the numbers in the list had a player when it was built.
std::vector<uint32_t> KDBuildDiplomacyPlayerList(uint32_t inLocal) {
  std::vector<uint32_t> theList;
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers && i < KDWorld::kMaxPlayers; ++i) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(i);
    if (i == inLocal || thePlayer == nullptr) continue;
    const int32_t theStance = thePlayer->GetStance(inLocal) == 0 ? 0 : 1;
    const std::string theName = thePlayer->mName.ToUTF8();
    auto thePlace = theList.begin();
    for (; thePlace != theList.end(); ++thePlace) {
      const KDPlayer* const theOther = gWorld.GetKDPlayer(*thePlace);
      const int32_t theOtherStance = theOther->GetStance(inLocal) == 0 ? 0 : 1;
      // Stops at the first entry that must not come before the new one. With equal stance and name
      // the higher player number therefore ends up in front.
      if (theOtherStance > theStance || (theOtherStance == theStance && !(theOther->mName.ToUTF8() < theName))) break;
    }
    theList.insert(thePlace, i);
  }
  return theList;
}

// With 1000 in stock and a fee of 0.25 the quotient is about 799.94, rounded up to 800; 800 ×
// 1.2501 rounds to 1000, so 800 stands. With 102 the quotient 81.59 becomes 82, whose cost rounds
// to 103, so the result drops to 81.
int32_t KDAffordableTribute(int32_t inHave, float inFee) {
  const double theCost = static_cast<double>(inFee) + kDSFeeOffset;
  const double theQuotient = (static_cast<double>(inHave) + 0.0001) / theCost;
  // A quotient of about one unit or less counts as nothing: a stock of 1 without a fee affords 0.
  // Zero and negative stocks end here too.
  if (theQuotient <= 1.0001) return 0;
  auto theAmount = static_cast<int32_t>(std::ceil(theQuotient));
  if (std::lround(theAmount * theCost) > inHave) --theAmount;
  return std::max(theAmount, 0);
}

int32_t KDDiplomacyState::GetReserved(uint32_t inColumn) const {
  int32_t theSum = 0;
  for (const auto& theRow : mTaken) theSum += theRow[inColumn];
  return theSum;
}

// Called by a sending OK, by Clear, by Cancel and by the close event. The amounts on the buttons
// stay in mAmounts, because OK still has to send them after this call.
void KDDiplomacyState::GiveBack(UIForm* inForm) {
  // Each column gives back the sum of what its clicks took, so that what a
  // player gets back always equals what left him.
  for (uint32_t theColumn = 0; theColumn + 1 < kkddsColumns; ++theColumn) {
    const int32_t theReserved = GetReserved(theColumn);
    // A column that holds nothing sends no message, so calling this again is harmless.
    if (theReserved < 1) continue;
    mHeader[theColumn] += theReserved;
    DSShowHeader(inForm, *this, theColumn);
    DSSendResources(theReserved, static_cast<uint32_t>(kDSFirstKind) + theColumn, true, true);
  }
  // Forgetting what was taken is what keeps the close event from paying the same reserve back a
  // second time after OK or Cancel.
  mTaken = {};
}

KDUIEDSEvent::KDUIEDSEvent(const char* inClassName, KDDiplomacyState* inState)
    : mClassName(inClassName), mState(inState) {
  // Each event owns one reference, so the state goes when the last event of the opening is
  // destroyed. The class name is kept as a bare pointer and must outlive the event, as the string
  // literals passed here do.
  if (mState != nullptr) mState->Reference();
}

KDUIEDSEvent::~KDUIEDSEvent() {
  if (mState != nullptr) mState->Dereference();
}

KDUIEDSTributeClick::KDUIEDSTributeClick(KDDiplomacyState* inState, bool inRaise, uint32_t inRow, uint32_t inColumn)
    : KDUIEDSEvent(inRaise ? "KDUIEDSTributeLClick" : "KDUIEDSTributeRClick", inState),
      mRaise(inRaise),
      mRow(inRow),
      mColumn(inColumn) {}

// A click changes four things together: the button's amount, what it took, the header and, by
// message, the player's stock. The header less the sent messages must stay in step with mTaken, so
// a new path has to change them all.
int32_t KDUIEDSTributeClick::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (mState == nullptr || mRow >= kkddsRows || mColumn >= kkddsColumns || !DSLocalPlaying()) return kuieDone;
  const bool theShift = gISKeyboard != nullptr && gISKeyboard->GetKeyDown(kgeKeyShift);
  const int32_t theStep = theShift ? kDSShiftStep : kDSStep;
  int32_t& theAmount = mState->mAmounts[mRow][mColumn];
  int32_t& theTaken = mState->mTaken[mRow][mColumn];
  const int32_t theCurrent = theAmount;
  const uint32_t theKind = static_cast<uint32_t>(kDSFirstKind) + mColumn;
  if (mRaise) {
    // Measured against the header, not the world's stock, because the header already lacks what
    // the other rows' buttons have reserved in this column.
    const int32_t theAffordable = KDAffordableTribute(mState->mHeader[mColumn], mState->mFee);
    // The smallest of the full step, the cap and what can be paid wins, so a step may be partial.
    // At 200 with 60 left and a fee of 0.25, 48 more are affordable: the button goes to 248 and
    // the 60 are used up.
    const int32_t theNew = std::min({theCurrent + theStep, kkddsMaxTribute, theCurrent + theAffordable});
    DSSetButton(inForm, DSRowControl(mRow, 6 + mColumn), std::to_string(theNew));
    if (theNew == theCurrent) return kuieDone;
    // DSStepCost is negative for a rise, hence the sign change.
    const int32_t theCost = -DSStepCost(theCurrent, theNew, mState->mFee);
    theAmount = theNew;
    theTaken += theCost;
    mState->mHeader[mColumn] -= theCost;
    DSShowHeader(inForm, *mState, mColumn);
    DSSendResources(theCost, theKind, false, false);
    return kuieDone;
  }
  // A lowering step larger than the amount stops at 0, so Shift on a button at 300 gives back
  // everything it took.
  const int32_t theNew = std::max(theCurrent - theStep, 0);
  DSSetButton(inForm, DSRowControl(mRow, 6 + mColumn), std::to_string(theNew));
  if (theNew == theCurrent) return kuieDone;
  // Never more than the button took, and all of it when it goes back to 0.
  const int32_t theBack = theNew == 0 ? theTaken : std::min(theTaken, DSStepCost(theCurrent, theNew, mState->mFee));
  theAmount = theNew;
  theTaken -= theBack;
  mState->mHeader[mColumn] += theBack;
  DSShowHeader(inForm, *mState, mColumn);
  DSSendResources(theBack, theKind, true, false);
  return kuieDone;
}

// Sends the stance and chat choices that differ from the world, then the tributes, then closes the
// form. A local player who is no longer playing sends none of this; the form still closes, and its
// close event returns the reserve.
int32_t KDUIEDSOKButton::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (mState == nullptr) return kuieDone;
  const KDPlayer* const theLocal = DSLocalPlayer();
  if (DSLocalPlaying()) {
    std::vector<uint32_t> theTributeRows;
    for (uint32_t theRow = 0; theRow < mState->mPlayers.size() && theRow < kkddsRows; ++theRow) {
      const uint32_t theOther = mState->mPlayers[theRow];
      const auto& theAmounts = mState->mAmounts[theRow];
      if (std::any_of(theAmounts.begin(), theAmounts.end(), [](int32_t inAmount) { return inAmount != 0; })) {
        // Rows are gathered first and sent later, because GiveBack works on whole columns and has
        // to run once ahead of the first tribute.
        theTributeRows.push_back(theRow);
      }
      if (!gWorld.mDiplomacyLocked) {
        const bool theAllied = DSIsChecked(inForm, DSRowControl(theRow, 5));
        // A message goes out just for a box that differs from the present stance, so an untouched
        // row sends nothing.
        if (theAllied != (theLocal->GetStance(theOther) == 0)) {
          KDSendToAllPlayers(new KDMSetDiplomaticStance(static_cast<int32_t>(theOther), theAllied ? 0 : 1));
        }
      }
      const bool theChat = DSIsChecked(inForm, DSRowControl(theRow, 1));
      if (theChat != (theLocal->mChatRecipients[theOther] == 1)) {
        KDSendToAllPlayers(new KDMSelectCustomPlayerForChat(theOther, theChat));
      }
    }
    // The tributes are paid from the stock when they run, tax included: the
    // reserve goes back to the stock just ahead of them, in the same order
    // on every machine, so that a tribute is paid once, not twice.
    if (!theTributeRows.empty()) mState->GiveBack(inForm);
    for (size_t i = 0; i < theTributeRows.size(); ++i) {
      const uint32_t theRow = theTributeRows[i];
      std::array<int32_t, kkddsColumns> theWire{};
      for (size_t k = 0; k < kkddsColumns; ++k) {
        // Turns column order into message order: with a first kind of 2, message place 1 holds
        // kind 5 and so reads column 3.
        theWire[k] = mState->mAmounts[theRow][static_cast<size_t>(kDSWireKinds[k] - kDSFirstKind)];
      }
      // The message's last byte empties the payer's treasury when it runs:
      // never set by the screen.
      KDSendToAllPlayers(new KDMPayTribute(theWire, static_cast<uint8_t>(mState->mPlayers[theRow]), false));
    }
  }
  if (theLocal != nullptr) DSPopForm();
  return kuieDone;
}

// Takes the tributes back but keeps the form open, so amounts, takings and button texts must all
// return to zero together. Stance and chat boxes are left as they are.
int32_t KDUIEDSClearTribute::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (mState == nullptr) return kuieDone;
  mState->GiveBack(inForm);
  mState->mAmounts = {};
  for (uint32_t theRow = 0; theRow < kkddsRows; ++theRow) {
    for (uint32_t theColumn = 0; theColumn < kkddsColumns; ++theColumn) DSSetButton(inForm, DSRowControl(theRow, 6 + theColumn), "0");
  }
  return kuieDone;
}

int32_t KDUIEDSCancel::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (mState == nullptr || DSLocalPlayer() == nullptr) return kuieDone;
  // The reserve goes back before the pop; the close event that follows then finds nothing left.
  mState->GiveBack(inForm);
  DSPopForm();
  return kuieDone;
}

int32_t KDUIEDSClose::ProcessEvent(UIForm* inForm, uintptr_t) {
  // Any close but a sending OK (a pop by the game, the game's end) would
  // otherwise lose what the buttons hold.
  if (mState != nullptr) mState->GiveBack(inForm);
  if (inForm != nullptr) inForm->RemoveAllHotKeys();
  // The hook holds a bare pointer to this form, so it must go when the form closes, or a later
  // refresh would use it.
  KDGetScreenHooks().mDiplomacy = nullptr;
  return kuieDone;
}

// Creates the state, hands it to the events and then lets go of it. The header, the player list
// and the fee are taken from the world once, here; afterwards the header follows the clicks alone.
int32_t KDUIEDSOpen::ProcessEvent(UIForm* inForm, uintptr_t) {
  const KDPlayer* const theLocal = DSLocalPlayer();
  if (inForm == nullptr || theLocal == nullptr) return kuieDone;
  auto* const theState = new KDDiplomacyState();
  theState->mFee = theLocal->mTributeFee;
  for (uint32_t theColumn = 0; theColumn < kkddsColumns; ++theColumn) {
    theState->mHeader[theColumn] = theLocal->GetResourceAmount(kDSFirstKind + static_cast<int32_t>(theColumn));
  }
  theState->mPlayers = KDBuildDiplomacyPlayerList(theLocal->GetNumber());
  auto* const theChat = new KDUIEDSCheckBox("KDUIEDSCustomChatCheckBox", theState);
  auto* const theAllied = new KDUIEDSCheckBox("KDUIEDSAlliedCheckBox", theState);
  auto* const theClose = new KDUIEDSClose(theState);
  inForm->SetFormCloseEvent(theClose);
  // Drops the reference that came with creation, once the form has been given the event. The check
  // box events below are treated the same way after the rows are built.
  theClose->Dereference();

  DSApplySwatch(inForm, kkddsHeaderSwatch, *theLocal, true);
  DSSetLabel(inForm, kkddsHeaderName, DSNameText(*theLocal, true));
  DSColourLabel(inForm, kkddsHeaderName, *theLocal);
  DSSetLabel(inForm, kkddsHeaderCivilization, theLocal->mCivilization.mName.ToUTF8());
  for (uint32_t theColumn = 0; theColumn < kkddsColumns; ++theColumn) DSShowHeader(inForm, *theState, theColumn);
  DSShow(inForm, kkddsHeaderFirstAmount + kkddsColumns - 1, false);

  DSBuildRows(inForm, *theState, theChat, theAllied);
  theChat->Dereference();
  theAllied->Dereference();

  SetControlTriggerEvent(inForm->GetControlByID(kkddsOKButton), kuitrReleased, new KDUIEDSOKButton(theState));
  SetControlTriggerEvent(inForm->GetControlByID(kkddsClearButton), kuitrReleased, new KDUIEDSClearTribute(theState));
  SetControlTriggerEvent(inForm->GetControlByID(kkddsCancelButton), kuitrReleased, new KDUIEDSCancel(theState));
  // Old keys go first, so that opening the form again does not bind Enter twice.
  inForm->RemoveAllHotKeys();
  for (const uint32_t theKey : {static_cast<uint32_t>(kgeKeyEnter), kDSKeypadEnter}) {
    auto* const theOK = new KDUIEDSOKButton(theState);
    inForm->AddHotKey(theKey, kuiNoKey, kuiNoKey, kuiNoKey, theOK, nullptr, nullptr, nullptr, 0);
    theOK->Dereference();
  }
  KDGetScreenHooks().mDiplomacy = [inForm](uint32_t inID, uintptr_t, uintptr_t) {
    if (inID == kkduiRefreshDiplomacy) KDRefreshDiplomacyForm(inForm);
  };
  // Releases the creation reference last, after the events above have taken theirs; released
  // earlier, the state could vanish while it is still being handed out.
  theState->Dereference();
  return kuieDone;
}

// Updates swatches, names, civilizations and stance texts. Row order, check boxes and tribute
// amounts are left alone, so what the player has chosen but not confirmed survives a refresh.
void KDRefreshDiplomacyForm(UIForm* inForm) {
  const auto* const theOK = inForm != nullptr ? DSControl<UIButton>(inForm, kkddsOKButton) : nullptr;
  // The state is reached through the event on the OK button. A form that was not opened by
  // KDUIEDSOpen has no such event, and nothing happens.
  const auto* const theEvent = theOK != nullptr ? dynamic_cast<KDUIEDSOKButton*>(theOK->GetTriggerEvent(kuitrReleased)) : nullptr;
  const KDPlayer* const theLocal = DSLocalPlayer();
  if (theEvent == nullptr || theEvent->GetState() == nullptr || theLocal == nullptr) return;
  const std::vector<uint32_t>& thePlayers = theEvent->GetState()->mPlayers;
  for (uint32_t theRow = 0; theRow < thePlayers.size() && theRow < kkddsRows; ++theRow) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(thePlayers[theRow]);
    if (thePlayer == nullptr) continue;
    DSApplySwatch(inForm, DSRowControl(theRow, 0), *thePlayer, false);
    DSSetLabel(inForm, DSRowControl(theRow, 2), DSNameText(*thePlayer, false));
    DSSetLabel(inForm, DSRowControl(theRow, 3), thePlayer->mCivilization.mName.ToUTF8());
    DSSetLabel(inForm, DSRowControl(theRow, 4), DSStanceText(*thePlayer, theLocal->GetNumber()));
  }
}

UIEvent* KDCreateDiplomacyFormEvent(uint32_t inID) { return inID == 15 ? new KDUIEDSOpen() : nullptr; }
