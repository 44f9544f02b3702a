// The Players tab: header, pages, rows, refresh, commit and resets.
#include "kadrel/editor/KDSEPlayerScreen.h"

#include <algorithm>

#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEPlayerRow.h"
#include "kadrel/editor/KDSEPlayerScreenControls.h"
#include "kadrel/editor/KDSEPlayerSettingsPage.h"
#include "kadrel/editor/KDSEScenarioFileEvents.h"
#include "kadrel/editor/KDSEUITechListBox.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Builds the Players tab's controls and carries data between them and gWorld. The constructor
// creates the header, the rows, the technology page and the settings page; ShowPage then shows or
// hides these instead of rebuilding them. Refresh fills the controls from the world by way of
// Reset, and Commit writes rows and settings back, then works off the pending reset marks. The
// player count takes its own path: SetPlayerCount updates the controls at once but queues the
// change to the world. Row 0 is the template, so row p stands for player p, and the count combo's
// line i means i + 2 players.
constexpr uint32_t kPlayersGroup = 4, kTechnologyGroup = 5, kSettingsGroup = 8;
constexpr uint32_t kCountLineString = 20518, kPlayerOneString = 20552, kPlayerString = 20523;
constexpr UIColour kTabText{0.996f, 0.969f, 0.125f, 1.0f};
constexpr UIColour kTabBack{0.0f, 0.0f, 0.0f, 0.4f};
/// Page of a header label: -1 pages 0-2, 3 never shown.
constexpr int32_t kAllRowPages = -1, kNeverShown = 3;

std::string PlayersText(uint32_t inString) { return KDGetString(inString).ToUTF8(); }

UIControlRecord TabRecord(uint32_t inType, uint32_t inID, const std::string& inText) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = inText;
  theRecord.mColour = kTabText;
  theRecord.mBackColour = kTabBack;
  theRecord.mPixelHeight = 12;
  return theRecord;
}

/// inText broken at the space nearest its middle (unchanged without one).
std::string TwoLines(std::string inText) {
  // The space nearest the middle wins, and of two equally near the first, since the comparison is
  // strict. "Sea War AI" has 10 characters and its middle at 5; the spaces at 3 and 7 are both 2
  // away, so it breaks after "Sea".
  const size_t theMiddle = inText.size() / 2;
  size_t theBest = std::string::npos;
  for (size_t i = 0; i < inText.size(); ++i) {
    if (inText[i] != ' ') continue;
    // The smaller index is subtracted from the larger because size_t is unsigned: a plain
    // difference would wrap to a huge distance for spaces left of the middle.
    const auto Distance = [theMiddle](size_t inAt) { return inAt > theMiddle ? inAt - theMiddle : theMiddle - inAt; };
    if (theBest == std::string::npos || Distance(i) < Distance(theBest)) theBest = i;
  }
  if (theBest != std::string::npos) inText[theBest] = '\n';
  return inText;
}

std::string PlayerLine(int32_t inPlayer) {
  return inPlayer == 1 ? PlayersText(kPlayerOneString) : PlayersText(kPlayerString) + " " + std::to_string(inPlayer);
}

/// Takes every unit of the player out of the world.
void RemovePlayerUnits(KDPlayer& ioPlayer) {
  gWorld.FlushQueuedUnits();
  // The walk only schedules the units; the call after it takes them out, so nothing is removed
  // while the player's units are being gone through.
  ioPlayer.ForEachOwnUnit([&ioPlayer](KDUnit& ioUnit) { ioPlayer.ScheduleUnitRemoval(&ioUnit, true); });
  ioPlayer.RemoveScheduledUnits();
}
}  // namespace

// ---- Construction ----------------------------------------------------------

KDSEPlayerScreen::KDSEPlayerScreen(KDUIFScenarioEditor* inForm) : KDUIFSEMainGroup(inForm) {
  mPlayerComboBox = inForm->GetPlayerComboBox();
  BuildHeader();
  // The template row above the player rows.
  mRows[0] = std::make_unique<KDSEPlayerRow>(this, 0, 110.0f);
  for (int32_t p = 1; p < kSEPlayerRows; ++p) {
    // Player rows are 23 apart: row 1 stands at 140, row 2 at 163 and row 16 at 485.
    mRows[static_cast<size_t>(p)] = std::make_unique<KDSEPlayerRow>(this, p, 140.0f + 23.0f * static_cast<float>(p - 1));
  }
  mSetPlayersButton = AddTabControl(new KDSEPSSetPlayers(inForm, TabRecord(kuictButton, 324, PlayersText(20522)),
                                                         UIRectangle{660, 80, 130, 22}, this),
                                    kPlayersGroup, true);
  BuildTechnologyPage();
  // Reset and SetPlayerCount use the rows, the count combo, the set-players button and this page
  // without null checks, so neither may run before the constructor has made them all.
  mSettingsPage = std::make_unique<KDSEPlayerSettingsPage>(this);
}

// Defaulted here and not in the header, where the row and settings page classes are only forward
// declared: destroying the unique_ptr members needs the complete types.
KDSEPlayerScreen::~KDSEPlayerScreen() = default;

UIControl* KDSEPlayerScreen::AddTabControl(UIControl* inControl, uint32_t inGroup, bool inShown) {
  mForm->AddDesignControl(inControl);
  mForm->AddToEntityGroup(inControl, inGroup, inShown);
  return inControl;
}

UITextLabel* KDSEPlayerScreen::AddLabel(uint32_t inID, float inX, float inY, float inWidth, uint32_t inString,
                                        uint32_t inGroup) {
  auto* theLabel = new UITextLabel(mForm, TabRecord(kuictTextLabel, inID, PlayersText(inString)), UIRectangle{inX, inY, inWidth, 20});
  // Labels start hidden; ShowHeaderLabels brings up those of the current page.
  AddTabControl(theLabel, inGroup, false);
  return theLabel;
}

void KDSEPlayerScreen::BuildHeader() {
  // The pairs are control id and caption string, in page order. An entry's position must agree
  // with the page KDSETab::PageOf gives its id, because mPageTabs is indexed by it.
  static constexpr std::array<std::pair<uint32_t, uint32_t>, 5> kTabs{
      {{300, 20519}, {349, 20520}, {368, 20565}, {301, 20521}, {346, 20546}}};
  for (size_t i = 0; i < kTabs.size(); ++i) {
    auto* theTab = new KDSETab(mForm, TabRecord(kuictCheckBox, kTabs[i].first, PlayersText(kTabs[i].second)),
                               UIRectangle{5.0f + 130.0f * static_cast<float>(i), 5, 125, 24}, this);
    AddTabControl(theTab, kPlayersGroup, true);
    mPageTabs[i] = theTab;
  }
  mPageTabs[0]->SetChecked(true);
  const auto Label = [this](uint32_t inID, float inX, float inY, float inWidth, uint32_t inString, int32_t inPage) {
    mHeaderLabels.emplace_back(AddLabel(inID, inX, inY, inWidth, inString, kPlayersGroup), inPage);
  };
  Label(302, 5, 35, 300, 30252, 0);
  for (uint32_t k = 0; k < 5; ++k) {
    // The fifth label (id 307) gets a page no row page equals, so it exists in the form but
    // ShowHeaderLabels keeps it hidden.
    Label(303 + k, 260.0f + 70.0f * static_cast<float>(k), 85, 60, 30116 + k, k < 4 ? 0 : kNeverShown);
  }
  Label(319, 100, 85, 150, 20523, 0);
  Label(318, 100, 85, 150, 20524, 1);
  Label(315, 260, 85, 110, 20515, 1);
  Label(363, 380, 85, 110, 20548, 1);
  Label(364, 500, 65, 60, 30455, 1);
  Label(365, 500, 85, 60, 30456, 1);
  Label(366, 560, 65, 60, 30457, 1);
  Label(367, 560, 85, 60, 30458, 1);
  // The computer switches' columns stand 35 apart, too close for their
  // names on one line: the names take two lines each, in two staggered
  // rows, so that each has the width of two columns.
  for (uint32_t k = 0; k < 9; ++k) {
    UIControlRecord theRecord = TabRecord(kuictTextLabel, 369 + k, TwoLines(PlayersText(20556 + k)));
    theRecord.mPixelHeight = 11;
    // Labels k and k + 2 share a line and stand 70 apart, so a width of 68 leaves 2 between them.
    // The upper line runs from 56 to 82, just where the lower one begins.
    auto* theLabel = new UITextLabel(mForm, theRecord, UIRectangle{260.0f + 35.0f * static_cast<float>(k), k % 2 == 0 ? 56.0f : 82.0f, 68, 26});
    AddTabControl(theLabel, kPlayersGroup, false);
    mHeaderLabels.emplace_back(theLabel, 2);
  }
  Label(323, 5, 110, 90, 20517, kAllRowPages);
  Label(347, 400, 35, 120, 20512, kAllRowPages);
  mMaxPlayerCombo = new KDSECBMaxPlayer(mForm, TabRecord(kuictComboBox, 348, std::string()), UIRectangle{525, 35, 120, 22}, this);
  AddTabControl(mMaxPlayerCombo, kPlayersGroup, true);
}

// ---- Pages -----------------------------------------------------------------

void KDSEPlayerScreen::ShowHeaderLabels(int32_t inPage) {
  for (const auto& [theLabel, thePage] : mHeaderLabels) {
    // On page 1 this shows the labels marked 1 and those marked -1; on pages 3 and 4 the first
    // condition hides them all.
    const bool theShown = inPage <= 2 && (thePage == inPage || thePage == kAllRowPages);
    mForm->SetControlShown(theLabel, theShown);
  }
  mForm->SetControlShown(mMaxPlayerCombo, inPage <= 2);
  mForm->SetControlShown(mSetPlayersButton, inPage <= 2);
}

void KDSEPlayerScreen::ShowRows(int32_t inPage, int32_t inCount) {
  for (int32_t p = 0; p < kSEPlayerRows; ++p) {
    // The comparison includes inCount because row 0 is the template: a count of 4 shows rows 0 to
    // 4, the template and four players.
    if (inPage <= 2 && p <= inCount) {
      mRows[static_cast<size_t>(p)]->Show(inPage, p);
    } else {
      mRows[static_cast<size_t>(p)]->Hide();
    }
  }
}

void KDSEPlayerScreen::ShowPage(int32_t inPage) {
  // Asking for the page already shown changes nothing, so its lists are not refilled by a second
  // click on its tab.
  if (inPage == mCurrentPage || inPage < 0 || inPage > 4) return;
  mCurrentPage = inPage;
  int32_t theLine = 0;
  if (mMaxPlayerCombo->GetCurrentSelection(theLine) != 0) theLine = 0;
  const int32_t theCount = theLine + 2;
  // The page tabs stay in the players' group on every page; the rows and
  // their header are hidden on pages 3 and 4 instead.
  mForm->EnableEntityGroup(kPlayersGroup, true);
  mForm->EnableEntityGroup(kTechnologyGroup, inPage == 3);
  mForm->EnableEntityGroup(kSettingsGroup, inPage == 4);
  ShowHeaderLabels(inPage);
  ShowRows(inPage, theCount);
  // The player box belongs to the form and is shared with the Units tab, so it is switched by
  // itself and not through one of this tab's groups.
  mForm->SetControlShown(mPlayerComboBox, inPage == 3);
  if (inPage == 3) {
    // Both fills depend on the current player, whose selection or epochs may have changed while
    // another page was up, so they run on each entry to the page.
    FillCivilizationCombo();
    FillTechLists();
  }
}

// ---- Operations of the tab -------------------------------------------------

void KDSEPlayerScreen::Deactivate() {
  mForm->EnableEntityGroup(kTechnologyGroup, false);
  mForm->EnableEntityGroup(kSettingsGroup, false);
  mForm->SetControlShown(mPlayerComboBox, false);
  // Leaving the tab commits it, so edits still held in the controls reach the world.
  Commit();
}

void KDSEPlayerScreen::Activate() {
  // The page is set directly: ShowPage would return early if page 0 were already current.
  mCurrentPage = 0;
  mPageTabs[0]->SetChecked(true);
  for (size_t i = 1; i < mPageTabs.size(); ++i) mPageTabs[i]->SetChecked(false);
  mForm->EnableEntityGroup(kPlayersGroup, true);
  mForm->EnableEntityGroup(kTechnologyGroup, false);
  mForm->EnableEntityGroup(kSettingsGroup, false);
  if (mPlayerComboBox != nullptr) {
    const UIRectangle theDesign{5, 74, 134, 20};
    UIManager* theManager = mForm->GetManager();
    // The rectangle is in design units and goes through the manager's scaling when there is a
    // manager. It is set on each activation because the box is shared with another tab.
    mPlayerComboBox->SetRectangle(theManager != nullptr ? theManager->Scale(theDesign) : theDesign);
    mForm->SetControlShown(mPlayerComboBox, false);
  }
  FillCivilizationCombo();
}

void KDSEPlayerScreen::Refresh() {
  // Reset comes first: it rebuilds the count list and the technology categories before the rows
  // and the settings page read the world.
  Reset();
  // The bound is the smaller of the world's players and the rows, so neither a missing player nor
  // a missing row is indexed. Row 0 is refreshed too.
  for (uint32_t i = 0; i < std::min<uint32_t>(gWorld.mNumberOfPlayers, kSEPlayerRows); ++i) {
    mRows[i]->Refresh(static_cast<int32_t>(i));
  }
  mSettingsPage->Refresh();
}

void KDSEPlayerScreen::Reset() {
  // The headers of the page whose rows show: a refresh while another page
  // is current (a quick load) must not put page 0's headers over its rows.
  ShowHeaderLabels(mCurrentPage);
  mMaxPlayerCombo->DeleteAllEntries();
  for (int32_t i = 2; i <= static_cast<int32_t>(gWorld.mNumberOfPlayers) - 1; ++i) {
    mMaxPlayerCombo->AppendLine(std::to_string(i) + " " + PlayersText(kCountLineString));
  }
  int32_t theLine = 0;
  if (mMaxPlayerCombo->GetCurrentSelection(theLine) != 0) theLine = 0;
  ShowRows(mCurrentPage, theLine + 2);
  // A world of fewer than three players (nature included) still shows two
  // rows; its count line would be negative.
  const int32_t theWorldCount = std::max(gWorld.mScenarioPlayerCount, 3);
  mMaxPlayerCombo->SetCurrentSelection(theWorldCount - 3);
  SetPlayerCount(theWorldCount - 1);
  ClassifyTechnologies();
}

void KDSEPlayerScreen::SetPlayerCount(int32_t inCount) {
  mPlayerCount = inCount;
  // The rows, the player box, the settings page and the queued action all use the clamped count,
  // which keeps row indices within 0 to 16.
  const int32_t theCount = std::clamp(inCount, 0, kSEPlayerRows - 1);
  FillPlayerComboBox(theCount);
  if (mCurrentPage <= 2) ShowRows(mCurrentPage, theCount);
  mSettingsPage->ShowPlayerCount(theCount);
  FillCivilizationCombo();
  // The world's count changes only when the queued action is performed; code that runs right after
  // this call may still read the old one.
  KDSEQueueOwnAction(new KDSEAChangeWorldPlayerCount(theCount + 1));
}

void KDSEPlayerScreen::FillPlayerComboBox(int32_t inCount) {
  if (mPlayerComboBox == nullptr) return;
  const int32_t theCount = std::clamp(inCount, 0, kSEPlayerRows - 1);
  int32_t theSelection = 0;
  if (mPlayerComboBox->GetCurrentSelection(theSelection) != 0) theSelection = 0;
  if (theSelection >= theCount) theSelection = std::max(theCount - 1, 0);
  mPlayerComboBox->DeleteAllEntries();
  for (int32_t i = 1; i <= theCount; ++i) mPlayerComboBox->AppendLine(PlayerLine(i));
  mPlayerComboBox->SetCurrentSelection(theSelection);
}

void KDSEPlayerScreen::MarkPlayerForReset(int32_t inPlayer, uint8_t inValue) {
  if (inPlayer < 0 || inPlayer >= kSEPlayerRows) return;
  auto& theMark = mResetMarks[static_cast<size_t>(inPlayer)];
  theMark.first = 1;
  // A nonzero value stays until Commit clears the mark: marking with 1 and then 0 leaves 1.
  if (theMark.second == 0) theMark.second = inValue;
}

std::pair<uint8_t, uint8_t> KDSEPlayerScreen::GetResetMark(int32_t inPlayer) const {
  // An index out of range gives (0, 0), the same answer as a player without a mark.
  return inPlayer >= 0 && inPlayer < kSEPlayerRows ? mResetMarks[static_cast<size_t>(inPlayer)] : std::pair<uint8_t, uint8_t>{};
}

void KDSEPlayerScreen::RefreshRowCivilization(int32_t inPlayer) {
  if (KDSEPlayerRow* theRow = GetRow(inPlayer)) theRow->RefreshCivilization(inPlayer);
}

void KDSEPlayerScreen::ApplyTemplateRow() {
  // The bound is the world's number of players, not the count chosen in the combo. Starting at 1
  // keeps the template from being copied onto itself.
  for (int32_t p = 1; p < std::min<int32_t>(static_cast<int32_t>(gWorld.mNumberOfPlayers), kSEPlayerRows); ++p) {
    mRows[static_cast<size_t>(p)]->CopyFrom(*mRows[0]);
  }
}

int32_t KDSEPlayerScreen::GetCurrentPlayerIndex() const {
  int32_t theLine = 0;
  // Without a box or a selection, player 1 is the current one; the result is therefore at least 1
  // unless the box reports a negative line.
  if (mPlayerComboBox == nullptr || mPlayerComboBox->GetCurrentSelection(theLine) != 0) theLine = 0;
  return theLine + 1;
}

KDPlayer* KDSEPlayerScreen::GetCurrentPlayer() const {
  return dynamic_cast<KDPlayer*>(gWorld.GetPlayer(static_cast<uint32_t>(GetCurrentPlayerIndex())));
}

int32_t KDSEPlayerScreen::GetCurrentStartEpoch() const {
  const KDSEPlayerRow* theRow = GetRow(GetCurrentPlayerIndex());
  return theRow != nullptr ? theRow->GetStartEpoch() : kSEFirstEpochChoice;
}

// ---- Commit ----------------------------------------------------------------

void KDSEPlayerScreen::Commit() {
  int32_t theLine = 0;
  if (mMaxPlayerCombo->GetCurrentSelection(theLine) == 0) {
    for (int32_t p = 1; p <= std::min(theLine + 2, kSEPlayerRows - 1); ++p) mRows[static_cast<size_t>(p)]->CommitEpochs(p);
  }
  // The rows, then the settings page.
  for (uint32_t p = 1; p < std::min<uint32_t>(gWorld.mNumberOfPlayers, kSEPlayerRows); ++p) {
    if (gWorld.GetPlayer(p) != nullptr) mRows[p]->Commit(static_cast<int32_t>(p));
  }
  mSettingsPage->Commit();
  if (gMiniMap != nullptr) gMiniMap->RecolorUnits();
  // Resets wait until rows and settings are committed. Player 0 is included, as marks are kept for
  // 0 to 16.
  for (int32_t p = 0; p < kSEPlayerRows; ++p) {
    auto& theMark = mResetMarks[static_cast<size_t>(p)];
    if (theMark.first == 0) continue;
    // A changed start epoch or game variant starts the player over: its
    // units go, so that the scenario starts it as a new one.
    if (auto* thePlayer = dynamic_cast<KDPlayer*>(gWorld.GetPlayer(static_cast<uint32_t>(p)))) RemovePlayerUnits(*thePlayer);
    // The mark is cleared even when no such player exists, so it cannot act on a later commit.
    theMark = {0, 0};
  }
  if (mMinimapDirty != 0 && gMiniMap != nullptr) {
    // The minimap reads the owners' colours when it draws its dots again.
    gMiniMap->InvalidateAll();
  }
  mMinimapDirty = 0;
}
