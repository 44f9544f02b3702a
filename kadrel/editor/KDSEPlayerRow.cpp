// A row of the Players tab: its controls, refresh from the world and commit
// into it, and the template row's copy.
#include "kadrel/editor/KDSEPlayerRow.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UIForm.h"
#include "engine/ui/UISlider.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEPlayerScreenControls.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Builds one grid row of controls and moves values between those controls, the world's player and
// the player's slot in the game options. Refresh reads the world into the controls; CommitEpochs
// and Commit write them back, and CopyFrom takes over what the template row shows. Controls of
// different pages lie on the same spots, so Show hides everything before it reveals one page.
// Civilization and epoch combos hold only line numbers, which have a meaning only together with
// the epoch their list was filled for.
constexpr uint32_t kRowPlayerOneString = 20552, kRowPlayerString = 20523;
constexpr uint32_t kRowNameLabelID = 317;
constexpr float kRowHeight = 22.0f;
constexpr UIColour kRowText{0.996f, 0.969f, 0.125f, 1.0f};
constexpr UIColour kRowBack{0.0f, 0.0f, 0.0f, 0.4f};

std::string RowText(uint32_t inString) { return KDGetString(inString).ToUTF8(); }

KDPlayer* WorldPlayer(int32_t inPlayer) {
  // Player 0 stands for the template row and has no world player. The cast also gives null for a
  // world player of another class.
  return inPlayer > 0 ? dynamic_cast<KDPlayer*>(gWorld.GetPlayer(static_cast<uint32_t>(inPlayer))) : nullptr;
}

KDPlayerSlotOptions* SlotOf(int32_t inPlayer) {
  // Players count from 1 and slots from 0, so player 1 uses mPlayerSlots[0]. The template row's 0
  // and numbers past the last slot give null.
  if (gWorld.mGameOptions == nullptr || inPlayer < 1 || inPlayer > static_cast<int32_t>(KDGameOptions::kkdgoNumberOfSlots)) {
    return nullptr;
  }
  return &gWorld.mGameOptions->mPlayerSlots[static_cast<size_t>(inPlayer - 1)];
}

bool Checked(const UIControl* inControl) {
  const auto* theBox = dynamic_cast<const UICheckBox*>(inControl);
  // A missing control, or one that is no check box, counts as unchecked.
  return theBox != nullptr && theBox->GetChecked();
}

void SetChecked(UIControl* inControl, bool inChecked) {
  if (auto* theBox = dynamic_cast<UICheckBox*>(inControl)) theBox->SetChecked(inChecked);
}

/// Whether colour-table entry inIndex is the player's colour.
bool IsPlayerColor(const KDPlayer& inPlayer, int32_t inIndex) {
  // An index outside the table matches no player, which also protects the lookup below from a
  // stale slot value.
  if (inIndex < 0 || static_cast<uint32_t>(inIndex) >= KDColorTable::GetCount()) return false;
  const KDColor theColor = KDColorTable::GetColor(inIndex);
  return theColor.mRed == inPlayer.mColor.mRed && theColor.mGreen == inPlayer.mColor.mGreen && theColor.mBlue == inPlayer.mColor.mBlue;
}

int32_t Selection(const UIControl* inControl) {
  const auto* theCombo = dynamic_cast<const UIListBoxBase*>(inControl);
  int32_t theLine = -1;
  // GetCurrentSelection returns 0 on success. A missing control, one that is not a list, or a list
  // without a selection gives -1, which callers test before using the line.
  return theCombo != nullptr && theCombo->GetCurrentSelection(theLine) == 0 ? theLine : -1;
}


/// The computer player's eight switches, in the row's order.
uint8_t* Flag(KDComputerPlayer& ioPlayer, uint32_t inIndex) {
  switch (inIndex) {
    case 0: return &ioPlayer.mActiveComputerPlayer;
    case 1: return &ioPlayer.mDropoffBonusApplies;
    case 2: return &ioPlayer.mTimedAttacksEnabled;
    case 3: return &ioPlayer.mDefenseEnabled;
    case 4: return &ioPlayer.mBuildRepairEnabled;
    case 5: return &ioPlayer.mExplorationEnabled;
    case 6: return &ioPlayer.mIgnoreHumanPlayers;
    // Index 7 lands here, as would any larger one; callers stay within 0 to 7.
    default: return &ioPlayer.mGatheringEnabled;
  }
}
}  // namespace

std::string KDSECivilizationName(int32_t inCivilization) {
  for (uint32_t i = 0; i < KDDuvozerCivilizationTable::GetCount(); ++i) {
    const KDDuvozerCivilizationTable* theEntry = KDDuvozerCivilizationTable::Get(i);
    // Table positions are not civilization ids, so the entry is searched by its id.
    if (theEntry != nullptr && theEntry->GetID() == inCivilization) {
      return KDGetString(static_cast<uint32_t>(theEntry->GetNameStringID())).ToUTF8();
    }
  }
  return std::string();
}

std::vector<int32_t> KDSECivilizationsOfEpoch(int32_t inEpoch) {
  std::vector<int32_t> theIDs;
  KDCollectCivilizationsForEpoch(inEpoch, false, theIDs);
  // Civilizations 1 and 2 are never given to a player (the commit puts 3 in
  // their place), and the technology reader lists no technology for them.
  std::erase_if(theIDs, [](int32_t inID) { return inID < 3; });
  return theIDs;
}

void KDSEFillCivilizationCombo(UIComboBox* inCombo, int32_t inEpoch, int32_t inCivilization, bool inKeep) {
  if (inCombo == nullptr) return;
  int32_t theIndex = 0;
  if (inKeep && inCombo->GetCurrentSelection(theIndex) != 0) theIndex = 0;
  inCombo->DeleteAllEntries();
  const std::vector<int32_t> theCivs = KDSECivilizationsOfEpoch(inEpoch);
  for (size_t i = 0; i < theCivs.size(); ++i) {
    inCombo->AppendLine(KDSECivilizationName(theCivs[i]));
    // A match for inCivilization overrides the kept line; without a match theIndex stays as it
    // was.
    if (inCivilization > 0 && theCivs[i] == inCivilization) theIndex = static_cast<int32_t>(i);
  }
  // Setting the selection fires no event here.
  inCombo->SetCurrentSelection(theIndex < static_cast<int32_t>(inCombo->GetLineCount()) ? theIndex : 0);
}

void KDSEFillEpochCombo(UIComboBox* inCombo, int32_t inFirst) {
  if (inCombo == nullptr) return;
  inCombo->DeleteAllEntries();
  // A negative first epoch is raised to 0, and one past the last choice leaves the combo empty.
  // Line n therefore stands for epoch inFirst + n, which the readers of the selection rely on.
  for (int32_t theEpoch = std::max(inFirst, 0); theEpoch <= kSELastEpochChoice; ++theEpoch) {
    inCombo->AppendLine(RowText(static_cast<uint32_t>(KDTechTree::kEpochNameStringBase + theEpoch)));
  }
}

int32_t KDSEPlayerRow::ParseAmount(const std::string& inText) {
  // Only spaces are skipped, before and after the number. An empty or blank text is 0.
  size_t theStart = inText.find_first_not_of(' ');
  if (theStart == std::string::npos) return 0;
  int64_t theValue = 0;
  size_t i = theStart;
  for (; i < inText.size() && inText[i] >= '0' && inText[i] <= '9'; ++i) {
    // Capping at every digit keeps the 64-bit product small however long the text is:
    // "99999999999" ends as 2147483647, and the next step could reach no more than 21474836479.
    theValue = std::min<int64_t>(theValue * 10 + (inText[i] - '0'), INT32_MAX);
  }
  // No digits, a sign or anything after the number: not an amount.
  if (i == theStart || inText.find_first_not_of(' ', i) != std::string::npos) return 0;
  return static_cast<int32_t>(theValue);
}

// ---- Colour button ---------------------------------------------------------

void KDSERowColorButton::SetIndex(int32_t inIndex) {
  // Both indices are set, so GetChanged is false until a click moves mIndex away from the shown
  // entry.
  mIndex = inIndex;
  mShownIndex = inIndex;
  Invalidate();
}

bool KDSERowColorButton::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // The pressed state is read before UIButton::MouseUp runs, since the base handler may clear it.
  const bool theClick = inButton == 0 && inInside && GetPressed();
  const bool theUsed = UIButton::MouseUp(inPoint, inButton, inInside);
  if (theClick) {
    // At least 1, so that an empty table does not cause a division by zero.
    const auto theCount = static_cast<int32_t>(std::max<uint32_t>(KDColorTable::GetCount(), 1));
    // The last entry is followed by entry 0. Clicking once through the whole table returns to the
    // shown entry, and GetChanged is false again.
    mIndex = (mIndex + 1) % theCount;
    Invalidate();
  }
  return theUsed;
}

void KDSERowColorButton::CopyData(UIDrawList& outItems) const {
  // The base class's drawing is not called: the button is just a filled rectangle in the chosen
  // colour.
  UIDrawItem theSwatch;
  theSwatch.mRectangle = mRectangle;
  const KDColor theColor = KDColorTable::GetColor(mIndex);
  theSwatch.mColour = UIColour{theColor.mRed, theColor.mGreen, theColor.mBlue, 1.0f};
  outItems.push_back(theSwatch);
}

// ---- Construction ----------------------------------------------------------

KDSEPlayerRow::KDSEPlayerRow(KDSEPlayerScreen* inTab, int32_t inPlayer, float inY) : mTab(inTab), mPlayer(inPlayer) {
  UIForm* theForm = inTab->GetForm();
  const auto Record = [&](uint32_t inType, uint32_t inID, const std::string& inText) {
    UIControlRecord theRecord;
    theRecord.mID = inID;
    theRecord.mType = inType;
    theRecord.mText = inText;
    theRecord.mColour = kRowText;
    theRecord.mBackColour = kRowBack;
    theRecord.mPixelHeight = 12;
    return theRecord;
  };
  const auto Add = [&](uint32_t inSlot, UIControl* inControl) {
    mControls[inSlot] = inTab->AddTabControl(inControl, 4, false);
  };
  // The slots skipped for the template row stay null in mControls. Code that walks over slots must
  // allow for that, as SetShown and Get do.
  const bool theTemplate = inPlayer == 0;
  if (!theTemplate) {
    const std::string theName = inPlayer == 1 ? RowText(kRowPlayerOneString)
                                              : RowText(kRowPlayerString) + " " + std::to_string(inPlayer);
    // The name label has a fixed id shared by the player rows; the other controls take the tab's
    // next free id, so their ids follow the order of creation.
    Add(kNameLabel, new UITextLabel(theForm, Record(kuictTextLabel, kRowNameLabelID, theName), UIRectangle{5, inY, 90, kRowHeight - 2}));
    UIControlRecord theEdit = Record(kuictEditBox, inTab->NextControlID(), std::string());
    theEdit.mMaxLength = 50;
    Add(kNameEdit, new UIEditBox(theForm, theEdit, UIRectangle{100, inY, 150, kRowHeight - 2}));
  }
  // The boxes start at 260, 330, 400, 470 and 540. The fifth is made like the others but never
  // shown by Show; it still carries its amount from Refresh to Commit.
  for (uint32_t k = 0; k < 5; ++k) {
    UIControlRecord theEdit = Record(kuictEditBox, inTab->NextControlID(), "1000");
    theEdit.mMaxLength = 6;
    auto* theBox = new UIEditBox(theForm, theEdit, UIRectangle{260.0f + 70.0f * static_cast<float>(k), inY, 60, kRowHeight - 2});
    theBox->SetText("1000");
    Add(kFirstResource + k, theBox);
  }
  if (!theTemplate) {
    auto* theColor = new KDSERowColorButton(theForm, Record(kuictButton, inTab->NextControlID(), std::string()),
                                            UIRectangle{745, inY, 40, kRowHeight - 2});
    // A provisional colour, the entry with the player's own number, until Refresh sets the real
    // one.
    theColor->SetIndex(inPlayer);
    Add(kColor, theColor);
  }
  // These combos cover the places of the name and resource boxes, which belong to another page.
  auto* theCiv = new UIComboBox(theForm, Record(kuictComboBox, inTab->NextControlID(), std::string()), UIRectangle{100, inY, 150, kRowHeight - 2});
  auto* theStart = new UIComboBox(theForm, Record(kuictComboBox, inTab->NextControlID(), std::string()), UIRectangle{260, inY, 110, kRowHeight - 2});
  auto* theLast = new UIComboBox(theForm, Record(kuictComboBox, inTab->NextControlID(), std::string()), UIRectangle{380, inY, 110, kRowHeight - 2});
  Add(kCivilization, theCiv);
  Add(kStartEpoch, theStart);
  Add(kLastEpoch, theLast);
  KDSEFillEpochCombo(theStart, kSEFirstEpochChoice);
  theStart->SetCurrentSelection(0);
  KDSEFillEpochCombo(theLast, kSEFirstEpochChoice);
  // The template row's last epoch starts on the last line: "up to the end".
  theLast->SetCurrentSelection(theTemplate ? kSELastEpochChoice - kSEFirstEpochChoice : 0);
  // The lists are filled and selected before the events are attached, so setting up the row cannot
  // trigger them. The civilization event is given the start epoch combo, and the start epoch event
  // the last epoch and civilization combos, so these must exist first.
  auto* theCivEvent = new KDSEPSPChangeCiv(theStart, inPlayer);
  theCiv->SetTriggerEvent(kuitrChanged, theCivEvent);
  // Gives up the reference held here since creation and relies on the control to hold its own. The
  // event must not be used after this.
  theCivEvent->Dereference();
  auto* theEpochEvent = new KDSEEChangeStartEpoch(theLast, theCiv);
  theStart->SetTriggerEvent(kuitrChanged, theEpochEvent);
  theEpochEvent->Dereference();
  if (!theTemplate) {
    Add(kComputerOption, new UICheckBox(theForm, Record(kuictCheckBox, inTab->NextControlID(), std::string()), UIRectangle{510, inY, 20, kRowHeight - 2}));
    Add(kSharedVision, new UICheckBox(theForm, Record(kuictCheckBox, inTab->NextControlID(), std::string()), UIRectangle{570, inY, 20, kRowHeight - 2}));
  }
  // The template row has these too, so that CopyFrom can hand them on.
  for (uint32_t k = 0; k < 8; ++k) {
    Add(kFirstFlag + k, new UICheckBox(theForm, Record(kuictCheckBox, inTab->NextControlID(), std::string()),
                                       UIRectangle{260.0f + 35.0f * static_cast<float>(k), inY, 20, kRowHeight - 2}));
  }
  UIControlRecord theSliderRecord = Record(kuictSlider, inTab->NextControlID(), std::string());
  // Positions are whole percents: Commit multiplies them by 0.01, so 35 becomes 0.35.
  theSliderRecord.mMaxLength = 100;
  auto* theSlider = new UISlider(theForm, theSliderRecord, UIRectangle{545, inY, 150, kRowHeight - 2});
  auto* theValue = new UITextLabel(theForm, Record(kuictTextLabel, inTab->NextControlID(), "0"), UIRectangle{700, inY, 40, kRowHeight - 2});
  Add(kPercentage, theSlider);
  Add(kPercentageValue, theValue);
  auto* theSliderEvent = new UIESliderChange(theValue, std::string(), "0");
  theSlider->SetTriggerEvent(kuitrChanged, theSliderEvent);
  theSliderEvent->Dereference();
}

// ---- Showing ---------------------------------------------------------------

void KDSEPlayerRow::SetShown(uint32_t inSlot, bool inShown) {
  // Slots that are null in this row are passed over, so callers may name any slot.
  if (mControls[inSlot] != nullptr) mTab->GetForm()->SetControlShown(mControls[inSlot], inShown);
}

void KDSEPlayerRow::Hide() {
  for (uint32_t i = 0; i < kSlotCount; ++i) SetShown(i, false);
}

void KDSEPlayerRow::Show(int32_t inPage, int32_t inPlayer) {
  Hide();
  // Null for the template row, which the page branches below treat in different ways.
  const KDPlayer* thePlayer = WorldPlayer(inPlayer);
  SetShown(kNameLabel, true);
  SetShown(kColor, true);
  if (inPage == 0) {
    SetShown(kNameEdit, true);
    // Four of the five resource boxes; the fifth stays hidden.
    for (uint32_t k = 0; k < 4; ++k) SetShown(kFirstResource + k, true);
  } else if (inPage == 1) {
    SetShown(kCivilization, true);
    SetShown(kStartEpoch, true);
    SetShown(kLastEpoch, true);
    // Both options need a world player, and the computer option needs one run by the computer as
    // well.
    if (thePlayer != nullptr) {
      SetShown(kSharedVision, true);
      if (thePlayer->mComputerPlayer != nullptr) SetShown(kComputerOption, true);
    }
  } else if (inPage == 2) {
    // Human players have no computer-player settings.
    if (thePlayer == nullptr || thePlayer->mComputerPlayer != nullptr) {
      // Relies on the slot order: the eight switches are directly followed by the slider and its
      // value label.
      for (uint32_t k = kFirstFlag; k <= kPercentageValue; ++k) SetShown(k, true);
    }
  }
}

int32_t KDSEPlayerRow::GetStartEpoch() const {
  const int32_t theLine = Selection(mControls[kStartEpoch]);
  return theLine >= 0 ? theLine + kSEFirstEpochChoice : kSEFirstEpochChoice;
}

// ---- Refresh ---------------------------------------------------------------

void KDSEPlayerRow::Refresh(int32_t inPlayer) {
  auto* theCiv = Get<UIComboBox>(kCivilization);
  if (inPlayer == 0) {
    // The template row has no player to read. Its list is rebuilt for the epoch chosen in the row
    // itself, and the selected line is kept.
    KDSEFillCivilizationCombo(theCiv, GetStartEpoch(), 0, true);
    return;
  }
  KDPlayer* thePlayer = WorldPlayer(inPlayer);
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return;
  const KDTechTree& theTree = *thePlayer->mTechTree;
  // The list is filled for the tree's start epoch and not for the combo's, because the start epoch
  // combo is only brought up to date further down.
  KDSEFillCivilizationCombo(theCiv, theTree.mStartEpoch, theTree.mCivilization, false);
  for (uint32_t k = 0; k < 5; ++k) {
    // Box k shows resource kind k + 2, so the five boxes cover kinds 2 to 6.
    const auto theAmount = static_cast<uint32_t>(thePlayer->GetResourceAmount(static_cast<int32_t>(k) + KDPlayer::kFirstResource));
    if (auto* theEdit = Get<UIEditBox>(kFirstResource + k)) theEdit->SetText(std::to_string(theAmount));
  }
  const KDPlayerSlotOptions* theSlot = SlotOf(inPlayer);
  if (auto* theColor = Get<KDSERowColorButton>(kColor)) {
    // The slot's index, while it still names the player's colour; a colour
    // set elsewhere (a trigger, an older file) is looked up in the table.
    const bool theSlotShows = theSlot != nullptr && IsPlayerColor(*thePlayer, theSlot->mValueD);
    // SetIndex also marks the entry as unchanged, so a Commit without a click leaves the player's
    // colour alone.
    theColor->SetIndex(theSlotShows ? theSlot->mValueD
                                    : static_cast<int32_t>(KDColorTable::FindColor(thePlayer->mColor.mRed, thePlayer->mColor.mGreen,
                                                                                   thePlayer->mColor.mBlue)));
  }
  // Without a slot record the option shows as checked.
  SetChecked(mControls[kComputerOption], theSlot == nullptr || theSlot->mFlag3 != 0);
  SetChecked(mControls[kSharedVision], thePlayer->mSharesAlliedVision == 1);
  if (auto* theStart = Get<UIComboBox>(kStartEpoch)) theStart->SetCurrentSelection(theTree.mStartEpoch - kSEFirstEpochChoice);
  if (auto* theLast = Get<UIComboBox>(kLastEpoch)) {
    KDSEFillEpochCombo(theLast, theTree.mCurrentEpoch);
    theLast->SetCurrentSelection(theTree.mLastEpoch >= theTree.mCurrentEpoch ? theTree.mLastEpoch - theTree.mCurrentEpoch : 0);
  }
  if (auto* theName = Get<UIEditBox>(kNameEdit)) theName->SetText(thePlayer->mName.ToUTF8());
  // For a human player the switches and the slider keep their old contents; page 2 does not show
  // them for such a player.
  if (KDComputerPlayer* theComputer = thePlayer->mComputerPlayer) {
    for (uint32_t k = 0; k < 8; ++k) SetChecked(mControls[kFirstFlag + k], *Flag(*theComputer, k) != 0);
    // The small addition keeps 0.29 from showing as 28.
    const auto thePercent = static_cast<uint32_t>(
        std::max(0.0, std::trunc(static_cast<double>(theComputer->mCitizenTargetCountPopLimitPercentage) * 100.0 + 0.0001)));
    // The percentage was raised to at least 0 before its conversion, as a negative value has no
    // defined result as an unsigned number. The slider gets it without an upper limit, while the
    // label stops at 100.
    if (auto* theSlider = Get<UISlider>(kPercentage)) theSlider->SetPosition(thePercent);
    if (auto* theValue = Get<UITextLabel>(kPercentageValue)) theValue->SetText(std::to_string(std::min(thePercent, 100u)));
  }
}

void KDSEPlayerRow::RefreshCivilization(int32_t inPlayer) {
  const KDPlayer* thePlayer = WorldPlayer(inPlayer);
  auto* theCombo = Get<UIComboBox>(kCivilization);
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr || theCombo == nullptr) return;
  const std::vector<int32_t> theCivs = KDSECivilizationsOfEpoch(GetStartEpoch());
  const auto theFound = std::find(theCivs.begin(), theCivs.end(), thePlayer->mTechTree->mCivilization);
  theCombo->SetCurrentSelection(theFound == theCivs.end() ? 0 : static_cast<int32_t>(theFound - theCivs.begin()));
}

// ---- Commit ----------------------------------------------------------------

void KDSEPlayerRow::CommitEpochs(int32_t inPlayer) {
  KDPlayer* thePlayer = WorldPlayer(inPlayer);
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return;
  const int32_t theStart = GetStartEpoch();
  const int32_t theLast = std::max(Selection(mControls[kLastEpoch]), 0);
  // The comparison has to come before SetEpochs, which may change the tree's current epoch.
  if (theStart != thePlayer->mTechTree->mCurrentEpoch) mTab->MarkPlayerForReset(inPlayer, 1);
  thePlayer->mTechTree->SetEpochs(theStart, std::min(theStart + theLast, kSELastEpochChoice));
}

void KDSEPlayerRow::Commit(int32_t inPlayer) {
  KDPlayer* thePlayer = WorldPlayer(inPlayer);
  if (thePlayer == nullptr) return;
  KDPlayerSlotOptions theSlot;
  // Work is done on a copy of the slot, so fields the row does not edit survive when the whole
  // record is written back at the end. Without a world slot the copy is simply dropped.
  if (const KDPlayerSlotOptions* theWorldSlot = SlotOf(inPlayer)) theSlot = *theWorldSlot;
  // The hidden fifth box is written as well, so it must hold a refreshed amount. A missing box or
  // a text that is no amount sets the resource to 0.
  for (uint32_t k = 0; k < 5; ++k) {
    const auto* theEdit = Get<UIEditBox>(kFirstResource + k);
    thePlayer->SetResourceAmount(static_cast<int32_t>(k) + KDPlayer::kFirstResource,
                                 theEdit != nullptr ? ParseAmount(theEdit->GetText()) : 0);
  }
  // A colour the table does not hold shows as entry 0; it is kept unless
  // the designer chose another entry.
  const auto* theButton = Get<KDSERowColorButton>(kColor);
  if (theButton != nullptr && theButton->GetChanged()) {
    const KDColor theColor = KDColorTable::GetColor(theButton->GetIndex());
    // Compared before SetColor overwrites the old colour, so the minimap is marked only for a real
    // difference.
    if (thePlayer->mColor.mRed != theColor.mRed || thePlayer->mColor.mGreen != theColor.mGreen ||
        thePlayer->mColor.mBlue != theColor.mBlue) {
      mTab->SetMinimapDirty();
    }
    thePlayer->SetColor(theColor.mRed, theColor.mGreen, theColor.mBlue);
  }
  // The slot keeps its index while the player's colour is one the table
  // lacks, so that a later refresh still finds nothing to change.
  if (theButton != nullptr && IsPlayerColor(*thePlayer, theButton->GetIndex())) theSlot.mValueD = theButton->GetIndex();
  // Rows without these check boxes leave both settings as they are instead of clearing them.
  if (mControls[kComputerOption] != nullptr) theSlot.mFlag3 = Checked(mControls[kComputerOption]) ? 1 : 0;
  if (mControls[kSharedVision] != nullptr) thePlayer->SetSharesAlliedVision(Checked(mControls[kSharedVision]) ? 1 : 0);
  if (const auto* theName = Get<UIEditBox>(kNameEdit)) {
    thePlayer->mName = UWideString(theName->GetText());
    theSlot.mName = thePlayer->mName;
  }
  // The line is looked up in the list of the tree's start epoch. A start epoch newly chosen in the
  // row reaches the tree through CommitEpochs, so that has to run first, or the same line could
  // name another civilization.
  const std::vector<int32_t> theCivs =
      KDSECivilizationsOfEpoch(thePlayer->mTechTree != nullptr ? thePlayer->mTechTree->mStartEpoch : GetStartEpoch());
  const int32_t theLine = Selection(mControls[kCivilization]);
  if (theLine >= 0 && theLine < static_cast<int32_t>(theCivs.size())) {
    const int32_t theCiv = theCivs[static_cast<size_t>(theLine)];
    // SetCivilization is called only for a real change. The list already leaves out ids below 3,
    // so the tests here and below hold that rule a second time.
    if (thePlayer->mTechTree != nullptr && theCiv != thePlayer->mTechTree->mCivilization && theCiv > 2) {
      thePlayer->SetCivilization(theCiv, 1, true, true);
    }
    theSlot.mCivilization = theCiv >= 3 ? theCiv : 3;
  }
  if (KDComputerPlayer* theComputer = thePlayer->mComputerPlayer) {
    // The first switch goes through its setter, while the other seven are written straight into
    // their fields, which is why the loop starts at 1.
    theComputer->SetActiveComputerPlayer(Checked(mControls[kFirstFlag]));
    for (uint32_t k = 1; k < 8; ++k) *Flag(*theComputer, k) = Checked(mControls[kFirstFlag + k]) ? 1 : 0;
    const auto* theSlider = Get<UISlider>(kPercentage);
    // Position 29 is stored as roughly 0.29; Refresh allows for the rounding when it turns the
    // fraction back into a percent.
    theComputer->SetCitizenTargetPercentage(theSlider != nullptr ? static_cast<float>(theSlider->GetPosition()) * 0.01f : 0.0f);
  }
  // The slot is looked up again and replaced as a whole, after all edits to the copy are done.
  if (KDPlayerSlotOptions* theWorldSlot = SlotOf(inPlayer)) *theWorldSlot = theSlot;
}

// ---- "Set players" -------------------------------------------------------

void KDSEPlayerRow::CopyFrom(const KDSEPlayerRow& inTemplate) {
  const auto Shown = [this](uint32_t inSlot) { return mControls[inSlot] != nullptr && mControls[inSlot]->IsShown(); };
  // A control is copied only if it is shown in this row and exists in the template, so one call
  // affects just the page on view. Names and colours, which the template lacks, are left alone.
  const auto Both = [&](uint32_t inSlot) { return Shown(inSlot) && inTemplate.mControls[inSlot] != nullptr; };
  if (Both(kStartEpoch)) {
    // The start epoch comes first because the civilization's change event, fired further down, was
    // given this combo.
    const int32_t theLine = Selection(inTemplate.mControls[kStartEpoch]);
    if (theLine >= 0) Get<UIComboBox>(kStartEpoch)->SetCurrentSelection(theLine);
  }
  if (Both(kLastEpoch)) {
    auto* theMine = Get<UIComboBox>(kLastEpoch);
    const auto* theTheirs = inTemplate.Get<UIComboBox>(kLastEpoch);
    // The template's lines are copied as they stand, because its list may start at another epoch
    // than this row's. Only with equal lists does the same line number mean the same epoch.
    theMine->DeleteAllEntries();
    for (uint32_t i = 0; i < theTheirs->GetLineCount(); ++i) theMine->AppendLine(theTheirs->GetLine(i));
    const int32_t theLine = Selection(theTheirs);
    if (theLine >= 0) theMine->SetCurrentSelection(theLine);
  }
  if (Both(kCivilization)) {
    auto* theMine = Get<UIComboBox>(kCivilization);
    // Refilled for the template's start epoch, so that the template's line number can be used in
    // this row.
    KDSEFillCivilizationCombo(theMine, inTemplate.GetStartEpoch(), 0, false);
    const int32_t theLine = Selection(inTemplate.mControls[kCivilization]);
    if (theLine >= 0) {
      theMine->SetCurrentSelection(theLine);
      // Setting the selection fires nothing, so the change event is raised by hand with the line
      // as its value.
      theMine->FireTrigger(kuitrChanged, static_cast<uintptr_t>(theLine));
    }
  }
  for (uint32_t theSlot : {static_cast<uint32_t>(kComputerOption), static_cast<uint32_t>(kSharedVision)}) {
    if (Both(theSlot)) SetChecked(mControls[theSlot], Checked(inTemplate.mControls[theSlot]));
  }
  for (uint32_t k = 0; k < 5; ++k) {
    // The fifth resource is never shown; it follows the fourth's page.
    const bool theCopy = k < 4 ? Both(kFirstResource + k) : Both(kFirstResource + 3);
    // Get is used unchecked here: the test above covers the first four boxes, and the constructor
    // makes the fifth for every row.
    if (theCopy) Get<UIEditBox>(kFirstResource + k)->SetText(inTemplate.Get<UIEditBox>(kFirstResource + k)->GetText(0));
  }
  for (uint32_t k = 0; k < 8; ++k) {
    if (Both(kFirstFlag + k)) SetChecked(mControls[kFirstFlag + k], Checked(inTemplate.mControls[kFirstFlag + k]));
  }
  if (Both(kPercentage)) {
    const uint32_t theValue = inTemplate.Get<UISlider>(kPercentage)->GetPosition();
    Get<UISlider>(kPercentage)->SetPosition(theValue);
    // The label is written here directly, so it agrees with the slider whether or not SetPosition
    // fires the change event.
    if (auto* theLabel = Get<UITextLabel>(kPercentageValue)) theLabel->SetText(std::to_string(theValue));
  }
}
