// The Players tab's diplomacy matrix and game settings.
#include "kadrel/editor/KDSEPlayerSettingsPage.h"

#include <algorithm>

#include "engine/ui/UIForm.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDSettingSlider.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kSettingsPageGroup = 8;
// The ids, kRuleBoxStrings and mRuleBoxes share one index, so an entry must be inserted or moved
// in both tables together. The order is also the order of the boxes from top to bottom, which is
// why the ids aren't sorted.
constexpr std::array<uint32_t, 9> kRuleBoxIDs{358, 359, 360, 361, 389, 392, 386, 393, 394};
constexpr std::array<uint32_t, 9> kRuleBoxStrings{30451, 30452, 30453, 30454, 31716, 30527, 30493, 31292, 31306};
// The position in this table is the line in the speed combo box, and Commit passes that line to
// GetGameSpeed. Reordering the strings would therefore attach the names to other speeds.
constexpr std::array<uint32_t, 4> kSpeedStrings{30656, 31254, 30657, 31713};
// Entries of the world table. The first value of entry 26 is the least unit limit and its second
// value sizes the slider. Entry 90 is a base to which Commit adds the difficulty's setting index.
constexpr int32_t kUnitLimitRange = 26, kUnitLimitStart = 27, kDamageScales = 90;
constexpr float kCellSize = 24.0f, kMatrixLeft = 30.0f, kMatrixTop = 60.0f;

std::string PageString(uint32_t inID) { return KDGetString(inID).ToUTF8(); }

UIControlRecord SettingsRecord(uint32_t inType, uint32_t inID, const std::string& inText) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = inText;
  theRecord.mColour = UIColour{0.996f, 0.969f, 0.125f, 1.0f};
  theRecord.mBackColour = UIColour{0.0f, 0.0f, 0.0f, 0.4f};
  theRecord.mPixelHeight = 12;
  return theRecord;
}

// Yields null when the player found isn't a KDPlayer, so callers test the result before using it.
KDPlayer* SettingsPlayer(int32_t inIndex) {
  return dynamic_cast<KDPlayer*>(gWorld.GetPlayer(static_cast<uint32_t>(inIndex)));
}

/// The difficulty label's text: string 32910, then the band's name.
std::string DifficultyText(uint32_t inValue) { return PageString(32910) + PageString(32749 + inValue); }

// Keeps the difficulty label in step with the slider. The label is a plain pointer that the event
// doesn't own, so it must stay alive as long as the event can fire.
class KDSEEDifficultyChange : public UIEvent {
 public:
  explicit KDSEEDifficultyChange(UITextLabel* inLabel) : mLabel(inLabel) {}
  int32_t ProcessEvent(UIForm*, uintptr_t inArgument) override {
    // Position 0 is raised to 1, the lowest difficulty Commit accepts. Arguments 0 and 1 thus both
    // show string 32750 after the prefix.
    mLabel->SetText(DifficultyText(static_cast<uint32_t>(std::max<uintptr_t>(inArgument, 1))));
    return kuieDone;
  }

 private:
  UITextLabel* mLabel;
};
}  // namespace

// ---- The pair buttons ------------------------------------------------------

void KDSEUIBDiplomacy::SetDiplomacyState(int32_t inState) {
  // Any nonzero stance becomes 1. MouseUp depends on this, since its 1 - mDiplomacyState flips
  // correctly only between 0 and 1.
  mDiplomacyState = inState != 0 ? 1 : 0;
  Invalidate();
}

bool KDSEUIBDiplomacy::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // Only a release of button 0, inside the cell and after a press on it, toggles the pair.
  // Dragging off before letting go leaves the state alone. The press is tested before the base
  // class handles the release.
  const bool theToggle = inButton == 0 && inInside && GetPressed();
  if (theToggle) {
    SetDiplomacyState(1 - mDiplomacyState);
    // The help line under the pointer names the new state.
    if (mForm != nullptr) mForm->UpdateHelpString();
  }
  return UIButton::MouseUp(inPoint, inButton, inInside);
}

bool KDSEUIBDiplomacy::SetHelpString(std::string& outText) const { return KDSEHelpText(GetHelpString(), outText); }

// The coloured cell is added first and the sign after it, so that the sign is drawn over the cell.
void KDSEUIBDiplomacy::CopyData(UIDrawList& outItems) const {
  UIDrawItem theCell;
  theCell.mRectangle = mRectangle;
  theCell.mColour = mDiplomacyState == 0 ? UIColour{0.1f, 0.6f, 0.1f, 1.0f} : UIColour{0.5f, 0.1f, 0.1f, 1.0f};
  outItems.push_back(theCell);
  AppendText(outItems, mDiplomacyState == 0 ? "+" : "-", mRectangle);
}

// ---- The unit limit --------------------------------------------------------

uint32_t KDSEEGameUnitLimit::PerPlayer(uint32_t inLimit) {
  // Player 0 alone (or no count yet): nothing to share the limit with.
  const int32_t thePlayers = gWorld.mScenarioPlayerCount - 1;
  // The count includes player 0, hence the subtraction above. A count of 7 and a limit of 1200
  // give 1200 / 6 = 200; a remainder is dropped. The test also keeps a count of 0 or 1 from
  // dividing by zero or by a negative number turned unsigned.
  return thePlayers > 0 ? inLimit / static_cast<uint32_t>(thePlayers) : inLimit;
}

int32_t KDSEEGameUnitLimit::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  // The slider's range starts at the least limit: a click left of it shows
  // the least, which is what the commit writes.
  const auto theLeast = static_cast<uintptr_t>(std::max(KDSEPlayerSettingsPage::LeastUnitLimit(), 0));
  // With a least limit of 100, an argument of 40 becomes 100. The raised value goes to the
  // per-player label and on to the base class, so the two labels agree.
  const uintptr_t theValue = std::max(inArgument, theLeast);
  if (mPerPlayer != nullptr) mPerPlayer->SetText(std::to_string(PerPlayer(static_cast<uint32_t>(theValue))));
  return UIESliderChange::ProcessEvent(inForm, theValue);
}

// ---- Construction ----------------------------------------------------------

KDSEPlayerSettingsPage::KDSEPlayerSettingsPage(KDSEPlayerScreen* inTab) : mTab(inTab) {
  UIForm* theForm = inTab->GetForm();
  // Puts each control in the page's group on the tab and returns it, so that the calls below can
  // keep a typed pointer. The page stores these as plain pointers and never deletes them.
  const auto Add = [inTab](UIControl* inControl, bool inShown = true) {
    return inTab->AddTabControl(inControl, kSettingsPageGroup, inShown);
  };
  const auto Label = [&](uint32_t inID, float inX, float inY, float inWidth, const std::string& inText, bool inShown = true) {
    return static_cast<UITextLabel*>(
        Add(new UITextLabel(theForm, SettingsRecord(kuictTextLabel, inID, inText), UIRectangle{inX, inY, inWidth, 20}), inShown));
  };
  Label(378, kMatrixLeft, 35, 380, PageString(30480));
  Label(379, 500, 35, 290, PageString(30237));
  // Columns stand for players 2 to 16 and rows for players 1 to 15, because each pair appears once
  // with the lower number as its row. For i = 0 the column reads 2 and the row reads 1. They are
  // created hidden; ShowPlayerCount reveals those in use.
  for (int32_t i = 0; i < 15; ++i) {
    const float theOffset = kCellSize * static_cast<float>(i);
    mColumnNumbers[static_cast<size_t>(i)] =
        Label(inTab->NextControlID(), kMatrixLeft + 90 + theOffset, kMatrixTop, kCellSize - 2, std::to_string(i + 2), false);
    mRowNumbers[static_cast<size_t>(i)] =
        Label(inTab->NextControlID(), kMatrixLeft, kMatrixTop + kCellSize * (i + 1), 20, std::to_string(i + 1), false);
    mRowNames[static_cast<size_t>(i)] =
        Label(inTab->NextControlID(), kMatrixLeft + 22, kMatrixTop + kCellSize * (i + 1), 66, std::string(), false);
  }
  // Builds the upper triangle, 15 + 14 + ... + 1 = 120 buttons, which is kButtonCount. The pair 1
  // and 2 sits at x = 120, y = 84, directly below the column number 2 and beside the row number 1.
  for (int32_t a = 1; a <= 15; ++a) {
    for (int32_t j = a + 1; j <= 16; ++j) {
      auto* theButton = new KDSEUIBDiplomacy(theForm, SettingsRecord(kuictButton, inTab->NextControlID(), std::string()),
                                             UIRectangle{kMatrixLeft + 90 + kCellSize * static_cast<float>(j - 2),
                                                         kMatrixTop + kCellSize * static_cast<float>(a), 22, 22});
      Add(theButton, false);
      // ButtonIndex packs the rows without gaps: the pair (1, 2) gets 0, (2, 3) gets 15 and (15,
      // 16) gets 119, the last slot.
      mDiplomacyButtons[static_cast<size_t>(ButtonIndex(a, j))] = theButton;
    }
  }
  // The settings column.
  constexpr float theX = 500, theW = 180;
  mDifficultyLabel = Label(380, theX, 60, 320, PageString(31714));
  UIControlRecord theDifficulty = SettingsRecord(kuictSlider, 381, std::string());
  // For a slider the record's maximum length sets its range, here up to the ten difficulties that
  // Commit accepts.
  theDifficulty.mMaxLength = 10;
  mDifficulty = static_cast<UISlider*>(Add(new UISlider(theForm, theDifficulty, UIRectangle{theX, 82, theW, 18})));
  auto* theDifficultyEvent = new KDSEEDifficultyChange(mDifficultyLabel);
  mDifficulty->SetTriggerEvent(kuitrChanged, theDifficultyEvent);
  theDifficultyEvent->Dereference();
  Label(382, theX, 106, theW, PageString(31700));
  mSpeed = static_cast<UIComboBox*>(Add(new UIComboBox(theForm, SettingsRecord(kuictComboBox, 383, std::string()), UIRectangle{theX + 150, 106, 150, 20})));
  for (uint32_t theString : kSpeedStrings) mSpeed->AppendLine(PageString(theString));
  Label(384, theX, 130, theW, PageString(31715));
  mVariant = static_cast<UIComboBox*>(Add(new UIComboBox(theForm, SettingsRecord(kuictComboBox, 385, std::string()), UIRectangle{theX + 150, 130, 150, 20})));
  // The variant records carry no name of their own here: lines are numbered.
  for (uint32_t i = 0; i < KDGameVariant::GetCount(); ++i) mVariant->AppendLine(PageString(31715) + " " + std::to_string(i + 1));
  Label(351, theX, 156, theW, PageString(30448));
  UIControlRecord theLimit = SettingsRecord(kuictSlider, 352, std::string());
  // At least 1, so that a missing or zero table value can't give the slider an empty range or a
  // huge unsigned one.
  theLimit.mMaxLength = static_cast<uint32_t>(std::max(KDWorldTable::GetSecondIntValue(kUnitLimitRange), 1));
  mUnitLimit = static_cast<UISlider*>(Add(new UISlider(theForm, theLimit, UIRectangle{theX, 178, theW, 18})));
  const auto theStartLimit = static_cast<uint32_t>(std::max(KDWorldTable::GetIntValue(kUnitLimitStart), 0));
  // The position is set before the change event is attached further down, so the two labels get
  // their first texts by hand.
  mUnitLimit->SetPosition(theStartLimit);
  mUnitLimitValue = Label(362, theX + theW + 10, 178, 60, std::to_string(theStartLimit));
  Label(353, theX, 200, theW, PageString(30449));
  // Half the limit is just a first text. ShowPlayerCount and Refresh replace it with a share
  // worked out from the player count.
  mPerPlayer = Label(354, theX + theW + 10, 200, 60, std::to_string(theStartLimit / 2));
  auto* theLimitEvent = new KDSEEGameUnitLimit(mUnitLimitValue, mPerPlayer);
  mUnitLimit->SetTriggerEvent(kuitrChanged, theLimitEvent);
  theLimitEvent->Dereference();
  Label(355, theX, 224, theW, PageString(30450));
  UIControlRecord theWonders = SettingsRecord(kuictSlider, 356, std::string());
  theWonders.mMaxLength = 6;
  mWonders = static_cast<UISlider*>(Add(new UISlider(theForm, theWonders, UIRectangle{theX, 246, theW, 18})));
  mWonders->SetPosition(3);
  mWondersValue = Label(357, theX + theW + 10, 246, 60, "3");
  auto* theWondersEvent = new UIESliderChange(mWondersValue, std::string());
  mWonders->SetTriggerEvent(kuitrChanged, theWondersEvent);
  theWondersEvent->Dereference();
  for (size_t i = 0; i < kRuleBoxIDs.size(); ++i) {
    // A check box draws its box only: a small square, its caption a label
    // beside it, so that the nine read as nine boxes.
    const float theY = 272.0f + 24.0f * static_cast<float>(i);
    UIControlRecord theBox = SettingsRecord(kuictCheckBox, kRuleBoxIDs[i], PageString(kRuleBoxStrings[i]));
    theBox.mBackColour = UIColour{0.3f, 0.3f, 0.36f, 1.0f};
    mRuleBoxes[i] = static_cast<UICheckBox*>(Add(new UICheckBox(theForm, theBox, UIRectangle{theX, theY + 1, 20, 20})));
    Label(inTab->NextControlID(), theX + 28, theY, 290, PageString(kRuleBoxStrings[i]));
  }
}

KDSEUIBDiplomacy* KDSEPlayerSettingsPage::GetButton(int32_t inA, int32_t inJ) const {
  // Accepts only ordered pairs within 1 to 16: (3, 2), (0, 1) and (5, 17) all give null. The loops
  // in this class keep to a < j <= 16 and so use the result without a test.
  if (inA < 1 || inJ <= inA || inJ > 16) return nullptr;
  return mDiplomacyButtons[static_cast<size_t>(ButtonIndex(inA, inJ))];
}

UICheckBox* KDSEPlayerSettingsPage::GetRuleBox(uint32_t inID) const {
  // The control ids have gaps and aren't in order, so the box is found by search. Refresh and
  // Commit pass ids from kRuleBoxIDs and therefore don't check for null.
  for (size_t i = 0; i < kRuleBoxIDs.size(); ++i) {
    if (kRuleBoxIDs[i] == inID) return mRuleBoxes[i];
  }
  return nullptr;
}

int32_t KDSEPlayerSettingsPage::StartUnitLimit() {
  // A starting limit of 50 with a least limit of 100 gives 100, so a new scenario never starts
  // below what the page would commit.
  return std::max(std::max(KDWorldTable::GetIntValue(kUnitLimitStart), 0), KDWorldTable::GetIntValue(kUnitLimitRange));
}

int32_t KDSEPlayerSettingsPage::LeastUnitLimit() { return KDWorldTable::GetIntValue(kUnitLimitRange); }

int32_t KDSEPlayerSettingsPage::UnitLimitValue() const {
  // Applies the same lower bound as KDSEEGameUnitLimit::ProcessEvent, so the number shown while
  // dragging is the number Commit writes.
  return std::max(static_cast<int32_t>(mUnitLimit->GetPosition()), LeastUnitLimit());
}

// ---- Showing ---------------------------------------------------------------

void KDSEPlayerSettingsPage::ShowPlayerCount(int32_t inCount) {
  KDUIFScenarioEditor* theForm = mTab->GetForm();
  // With a count of 4 this shows columns 2 to 4, rows 1 to 3 and the six buttons between them. The
  // last player has no row, since their pairs already stand in the rows of the lower numbers.
  for (int32_t i = 0; i < 15; ++i) {
    theForm->SetControlShown(mColumnNumbers[static_cast<size_t>(i)], i + 2 <= inCount);
    theForm->SetControlShown(mRowNumbers[static_cast<size_t>(i)], i + 1 <= inCount - 1);
    theForm->SetControlShown(mRowNames[static_cast<size_t>(i)], i + 1 <= inCount - 1);
  }
  for (int32_t a = 1; a <= 15; ++a) {
    for (int32_t j = a + 1; j <= 16; ++j) theForm->SetControlShown(GetButton(a, j), j <= inCount);
  }
  // Here inCount is divided as it stands, while PerPlayer first subtracts player 0 from the
  // world's count. Pass the count without player 0. A count of 0 shows the whole limit.
  mPerPlayer->SetText(std::to_string(inCount > 0 ? mUnitLimit->GetPosition() / static_cast<uint32_t>(inCount) : mUnitLimit->GetPosition()));
}

// ---- Speeds ----------------------------------------------------------------

// ---- Refresh and commit ----------------------------------------------------

void KDSEPlayerSettingsPage::Refresh() {
  // Player 0 plus 16 others. The cap keeps both loops below within the pairs that GetButton knows,
  // so its result is never null there.
  const int32_t theSlots = std::min<int32_t>(static_cast<int32_t>(gWorld.mNumberOfPlayers), 17);
  for (int32_t a = 1; a < theSlots; ++a) {
    const KDPlayer* thePlayer = SettingsPlayer(a);
    // The last player has no row and so no name label. With five slots, names are set for players
    // 1 to 3, and player 4 appears only as a column.
    if (a < theSlots - 1 && a <= 15) mRowNames[static_cast<size_t>(a - 1)]->SetText(thePlayer != nullptr ? thePlayer->mName.ToUTF8() : std::string());
    for (int32_t j = a + 1; j < theSlots; ++j) {
      const KDPlayer* theOther = SettingsPlayer(j);
      // A missing player counts as not allied, which makes the pair show 1 whatever the other
      // side's stance is.
      const int32_t theMine = thePlayer != nullptr ? thePlayer->GetStance(static_cast<uint32_t>(j)) : 1;
      const int32_t theTheirs = theOther != nullptr ? theOther->GetStance(static_cast<uint32_t>(a)) : 1;
      // A pair shows allied only when both sides are.
      GetButton(a, j)->SetDiplomacyState(std::max(theMine, theTheirs));
    }
  }
  const KDGameOptions* theOptions = gWorld.mGameOptions;
  // A world that never had a limit committed (a new scenario holds the
  // options' default) shows the least limit the slider's range allows, the
  // value a commit would write.
  mUnitLimit->SetPosition(std::max<uint32_t>(gWorld.mUnitLimit, static_cast<uint32_t>(std::max(LeastUnitLimit(), 0))));
  // The labels are written from the position read back from the slider, so they show what the
  // slider holds even if that differs from the world's value.
  mUnitLimitValue->SetText(std::to_string(mUnitLimit->GetPosition()));
  mPerPlayer->SetText(std::to_string(KDSEEGameUnitLimit::PerPlayer(mUnitLimit->GetPosition())));
  // A negative count is raised to 0 first; the cast to unsigned would otherwise turn it into a
  // huge position.
  mWonders->SetPosition(static_cast<uint32_t>(std::max(gWorld.mWondersRequired, 0)));
  mWondersValue->SetText(std::to_string(mWonders->GetPosition()));
  if (theOptions != nullptr) {
    GetRuleBox(358)->SetChecked(theOptions->mVictoryChangeAllowed != 0);
    GetRuleBox(359)->SetChecked(theOptions->mLockTeams != 0);
    GetRuleBox(360)->SetChecked(theOptions->mCheatCodes != 0);
  }
  // The exact comparison works because Commit writes exactly 1.0f when the box is unticked.
  GetRuleBox(392)->SetChecked(gWorld.mDamageFactor != 1.0f);
  const auto* theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  GetRuleBox(386)->SetChecked(theMap != nullptr && (theMap->GetMapFlags() & 1u) != 0);
  mSpeed->SetCurrentSelection(KDWorldTable::GetGameSpeedLine(gWorld.mGameSpeed));
  if (theOptions != nullptr) {
    const int32_t theVariant = theOptions->mGameVariant;
    mVariant->SetCurrentSelection(theVariant >= 0 && theVariant < static_cast<int32_t>(mVariant->GetLineCount()) ? theVariant : 0);
    const int32_t theSlider = theOptions->mDifficultySlider;
    int32_t theValue = theSlider;
    // A stored slider value from 1 to 10 is used as it is, which keeps the exact position. Outside
    // that range the position is derived from the coarser difficulty level.
    if (theSlider < 1 || theSlider > 10) {
      theValue = KDSettingIndexToSliderValue(theOptions->mDifficultyLevel);
    }
    mDifficulty->SetPosition(static_cast<uint32_t>(theValue));
    mDifficultyLabel->SetText(DifficultyText(static_cast<uint32_t>(theValue)));
  }
}

void KDSEPlayerSettingsPage::Commit() {
  KDGameOptions* theOptions = gWorld.mGameOptions;
  const auto theDifficulty = static_cast<int32_t>(mDifficulty->GetPosition());
  // Outside 1 to 10 the difficulty counts as unset: the options, the damage factor and the
  // computer players all keep their present values, while the rest of the page is still committed.
  const bool theDifficultyValid = theDifficulty >= 1 && theDifficulty <= 10;
  if (theDifficultyValid && theOptions != nullptr) {
    theOptions->mDifficultySlider = theDifficulty;
    theOptions->mDifficultyLevel = KDSliderValueToSettingIndex(theDifficulty);
  }
  if (theDifficultyValid) {
    // The ticked box picks the scale that belongs to the chosen difficulty: a setting index of 2
    // reads entry 92. Changing the difficulty can thus change the factor with the box untouched.
    gWorld.mDamageFactor = GetRuleBox(392)->GetChecked() ? KDWorldTable::GetValue(kDamageScales + KDSliderValueToSettingIndex(theDifficulty)) : 1.0f;
  }
  // Goes by the players that exist in the world, not by which buttons are shown.
  for (int32_t a = 1; a <= 16; ++a) {
    KDPlayer* thePlayer = SettingsPlayer(a);
    if (thePlayer == nullptr) continue;
    for (int32_t j = a + 1; j <= 16; ++j) {
      if (SettingsPlayer(j) == nullptr) continue;
      const int32_t theState = GetButton(a, j)->GetDiplomacyState();
      // The stance is written in both directions. Refresh takes the larger of the two, so setting
      // just one side to allied would show the pair as not allied again.
      gWorld.SetDiplomaticStance(static_cast<uint32_t>(a), static_cast<uint32_t>(j), theState);
      gWorld.SetDiplomaticStance(static_cast<uint32_t>(j), static_cast<uint32_t>(a), theState);
    }
    if (thePlayer->mComputerPlayer != nullptr && theDifficultyValid) thePlayer->mComputerPlayer->SetDifficulty(theDifficulty);
  }
  // Without nature there is no map: only the difficulty and the stances.
  if (gWorld.GetPlayer(0) == nullptr) return;
  // Read once through the lower bound, so that the world and the options receive the same limit.
  const int32_t theLimit = UnitLimitValue();
  gWorld.SetUnitLimit(static_cast<uint32_t>(theLimit));
  gWorld.mWondersRequired = static_cast<int32_t>(mWonders->GetPosition());
  if (theOptions != nullptr) {
    theOptions->mGameUnitLimit = theLimit;
    theOptions->mWondersForVictory = gWorld.mWondersRequired;
    theOptions->mVictoryChangeAllowed = GetRuleBox(358)->GetChecked() ? 1 : 0;
    theOptions->mLockTeams = GetRuleBox(359)->GetChecked() ? 1 : 0;
    theOptions->mCheatCodes = GetRuleBox(360)->GetChecked() ? 1 : 0;
  }
  if (auto* theMap = dynamic_cast<KDMap*>(gWorld.mMap)) {
    // An unticked box clears the bit, so that the box always shows the map.
    const uint32_t theFlags = theMap->GetMapFlags();
    // Touches only the lowest bit: flags of 5 become 4 when the box is unticked, and 4 becomes 5
    // when it is ticked. The map's other flags are kept.
    theMap->SetMapFlags(GetRuleBox(386)->GetChecked() ? theFlags | 1u : theFlags & ~1u);
  }
  int32_t theLine = -1;
  // A result of 0 means that the selection was read. The test for a negative line then leaves the
  // speed as it was when no line is chosen.
  if (mSpeed->GetCurrentSelection(theLine) == 0 && theLine >= 0) {
    gWorld.mGameSpeed = KDWorldTable::GetGameSpeed(theLine);
    gWorld.ApplyGameSpeed();
    // The world holds the speed taken from the table, while the options hold the line number. The
    // two aren't interchangeable.
    if (theOptions != nullptr) theOptions->mGameSpeed = theLine;
  }
  if (mVariant->GetCurrentSelection(theLine) == 0 && theLine >= 0 && theOptions != nullptr) {
    // The old variant must be read before the next line overwrites it, or the comparison below
    // would find no change.
    const int32_t theOld = theOptions->mGameVariant;
    theOptions->mGameVariant = theLine;
    const KDGameVariant* theOldRecord = KDGetGameVariant(theOld);
    const KDGameVariant* theNewRecord = KDGetGameVariant(theLine);
    // The record ids are compared, not the line numbers, so moving between two variants with the
    // same id doesn't reset anyone. A missing record counts as -1.
    const int32_t theOldWord = theOldRecord != nullptr ? theOldRecord->GetID() : -1;
    const int32_t theNewWord = theNewRecord != nullptr ? theNewRecord->GetID() : -1;
    // Another kind of game: every player, nature included, starts over.
    if (theOldWord != theNewWord) {
      // Starts at 0 to take in nature. The players are marked after the new variant has been
      // stored in the options.
      for (int32_t p = 0; p < kSEPlayerRows; ++p) mTab->MarkPlayerForReset(p, 0);
    }
  }
}
