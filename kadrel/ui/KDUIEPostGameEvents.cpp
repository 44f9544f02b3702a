// The post-game summary's events and the cells they make.
#include "kadrel/ui/KDUIEPostGameEvents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "engine/ge/GETypes.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/fs/FSPath.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDPGSFormManager.h"
#include "kadrel/ui/KDUIBMapBackground.h"
#include "kadrel/ui/KDPGSResultReport.h"
#include "kadrel/ui/KDUIECampaignPickerEvents.h"
#include "kadrel/ui/KDUIECampaignScreenEvents.h"
#include "kadrel/ui/KDUIPGSLineGraph.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Fills, switches and empties the post-game summary form by event id. Opening resets the form
// manager, builds the graphs, makes one row of cells per player under each column's template,
// sends the result report and then shows a tab; the rows need the graphs and records first, and
// the report needs the rows. Switching a tab makes no cells: it enables another entity group.
// Every control made on the way is noted in the form manager, which is how closing knows what to
// delete. Exit reloads a campaign game's campaign and posts the form changes to the interface
// thread.
enum : uint32_t {
  kPGSOpen = 13,
  kPGSClose = 14,
  kPGSFirstTab = 144,
  kPGSLastTab = 150,
  kPGSExit = 151,
  kPGSFirstChecked = 152,
  kPGSFirstUnChecked = 168,
  kPGSLastUnChecked = 183,
  kPGSNextGraph = 184,
};

// Control ids are computed from these bases, so they must match the form's own numbering. Row r,
// counted from 1, has its name label at id r, its check box at 16 + r and its second name at 1515
// + r. A star sits 709 above its cell, so the cell at 50 has its star at 759, just past the star
// template.
enum : uint32_t {
  kPGSGraphControl = 0,
  kPGSCheckBoxBase = 16,
  kPGSFirstTabButton = 34,
  kPGSLastTabButton = 40,
  kPGSEconomyTabButton = 37,
  kPGSTitleLabel = 43,
  kPGSFirstTemplate = 50,
  kPGSLastTemplate = 757,
  kPGSEpochHeaderBase = 520,
  kPGSEpochTemplateBase = 534,
  kPGSStarTemplate = 758,
  kPGSLastStar = 1465,
  kPGSStarOffset = 709,
  kPGSSecondNameBase = 1515,
  kPGSTimeLineHotKey = 20,
  kPGSVictoryBackground = 135,
  kPGSDefeatBackground = 142,
  kPGSScreenshotBackground = 0xFFFFFFFEu,  // -2
};

// Tab numbers double as entity group numbers and start at 1, which leaves 0 free to mean that no
// tab is enabled. A tab's button id is its number plus 33, and its event id its number plus 143.
enum : uint32_t { kPGSTabSummary = 1, kPGSTabTimeLine, kPGSTabMilitary, kPGSTabEconomy, kPGSTabEpoch, kPGSTabSociety, kPGSTabMisc };

constexpr uint32_t kPGSTitleFirstString = 31232;
constexpr uint32_t kPGSTitleSecondString = 31281;
constexpr uint32_t kPGSNoEpochTimeString = 31280;
// Indexed by tab number minus 1. The ids skip 31243, so they can't be computed from the tab
// number.
constexpr std::array<uint32_t, 7> kPGSTabStrings = {31237, 31238, 31239, 31240, 31241, 31242, 31244};
// Must stay in the order of the tab numbers and event ids: id 147 picks index 3, the economy tab.
constexpr std::array<const char*, 7> kPGSTabClasses = {"KDUIEPGSETabSummary", "KDUIEPGSETabTimeLine",
                                                       "KDUIEPGSETabMilitary", "KDUIEPGSETabEconomy",
                                                       "KDUIEPGSETabEpoch",   "KDUIEPGSETabSociety",
                                                       "KDUIEPGSETabMisc"};
/// The time line's area in design pixels, shared equally by its columns.
constexpr float kPGSEpochAreaLeft = 257.0f;
constexpr float kPGSEpochAreaRight = 784.5f;

/// A column: its template, the graph it shows (a summary graph or a
/// statistic graph) and whether the lowest value wins the star.
struct PGSColumn {
  // Also the id of row 1's cell, with row r at mTemplate + r - 1. Columns therefore lie at least
  // 16 ids apart, which leaves room for 16 rows; a closer column would collide with its
  // neighbour's cells.
  uint32_t mTemplate;
  bool mSummaryGraph;
  // An index into the form manager's graphs when mSummaryGraph is set, otherwise into those of the
  // line graph control. The two numberings are separate.
  uint32_t mGraph;
  bool mLowerWins = false;
};
using PGSGraph = KDPGSFormManager::Graph;
constexpr std::array<PGSColumn, 4> kPGSSummaryColumns = {
    {{440, true, PGSGraph::kS4}, {456, true, PGSGraph::kS0}, {472, true, PGSGraph::kS3}, {488, true, PGSGraph::kS7}}};
constexpr std::array<PGSColumn, 6> kPGSMilitaryColumns = {
    {{50, false, 3}, {66, false, 4, true}, {82, false, 2}, {98, false, 1, true}, {114, false, 5}, {130, false, 13}}};
constexpr std::array<PGSColumn, 6> kPGSEconomyColumns = {
    {{153, false, 7}, {169, false, 8}, {185, false, 9}, {201, false, 10}, {233, true, PGSGraph::kS1}, {249, true, PGSGraph::kS2}}};
constexpr std::array<PGSColumn, 5> kPGSSocietyColumns = {
    {{271, false, 16}, {303, false, 14}, {319, false, 17}, {335, false, 18}, {351, false, 19}}};
constexpr std::array<PGSColumn, 4> kPGSMiscColumns = {
    {{371, false, 24}, {387, false, 20}, {403, false, 21}, {419, true, PGSGraph::kS6}}};

// Player colours carry over with full opacity, as bars and labels are drawn solid.
UIColour PGSToUIColour(const GEColor& inColour) { return {inColour.mRed, inColour.mGreen, inColour.mBlue, 1.0f}; }

std::string PGSStringText(uint32_t inID) { return KDGetString(inID).ToUTF8(); }

// Summary graphs come from the form manager and exist without a graph control. Statistic graphs
// live in the control, so without one the result is null and PGSMakeCell leaves that column out.
const UGraph* PGSColumnGraph(const PGSColumn& inColumn, const KDPGSFormManager& inManager, const KDUIPGSLineGraph* inGraph) {
  if (inColumn.mSummaryGraph) return &inManager.GetGraph(inColumn.mGraph);
  return inGraph != nullptr ? inGraph->GetGraph(inColumn.mGraph) : nullptr;
}

// The two lists are parallel: entry i of both describes the same control. Note only controls that
// were newly added, because closing removes every position listed here and the form's own controls
// must survive it.
void PGSNote(KDPGSFormManager& ioManager, uint32_t inPosition, uint32_t inGroup) {
  ioManager.mCreatedPositions.push_back(inPosition);
  ioManager.mCreatedGroups.push_back(inGroup);
}

/// The row's rectangle: row label r's top and height, or the template's
/// own rows below it when the form has no label r.
UIRectangle PGSRowRectangle(const UIForm& inForm, const UIControl& inTemplate, uint32_t inRow) {
  // Left and width stay those of the template, so a column that is to be moved must have its
  // template moved before its cells are made.
  UIRectangle theRectangle = inTemplate.GetRectangle();
  if (const UIControl* const theLabel = inForm.GetControlByID(inRow)) {
    theRectangle.mTop = theLabel->GetRectangle().mTop;
    theRectangle.mHeight = theLabel->GetRectangle().mHeight;
  }
  return theRectangle;
}

// Shows or hides the star of one cell and creates it on first need. Hiding a star that doesn't
// exist does nothing, so cells that never win cost no control.
void PGSSetStar(UIForm& ioForm, KDPGSFormManager& ioManager, uint32_t inCellPosition, const UIRectangle& inCell,
             uint32_t inTab, bool inShown) {
  const uint32_t thePosition = inCellPosition + kPGSStarOffset;
  auto* theStar = ioForm.GetControl<UIPicture>(thePosition);
  if (theStar == nullptr) {
    // The upper bound keeps new stars inside the id range that opening hides; an id beyond it
    // could belong to another control of the form.
    if (!inShown || thePosition > kPGSLastStar) return;
    const UIControl* const theTemplate = ioForm.GetControlByID(kPGSStarTemplate);
    UIControlRecord theRecord;
    theRecord.mID = thePosition;
    theRecord.mType = kuictPicture;
    theRecord.mPicture = "gold star";
    theRecord.mBackColour.mAlpha = 0.0f;
    // Putting the star in the tab's group makes it come and go with the cells of that tab.
    theRecord.mEntityGroup = inTab;
    // Without a star template the cell's height serves as the size, so the star stays square. A
    // cell at left 100 with width 80 and a star of 16 gives a star at left 164.
    const float theSize = theTemplate != nullptr ? theTemplate->GetRectangle().mHeight : inCell.mHeight;
    // The star sits at the right end of its cell, as large as the template.
    const UIRectangle theRectangle{inCell.mLeft + inCell.mWidth - theSize, inCell.mTop, theSize, theSize};
    theStar = new UIPicture(&ioForm, theRecord, theRectangle);
    ioForm.AddControl(theStar);
    PGSNote(ioManager, thePosition, inTab);
  }
  theStar->SetDisplayMode(inShown ? 1 : 0);
}

/// Makes or moves the cell of row inRow under template inTemplate.
void PGSMakeCell(UIForm& ioForm, KDPGSFormManager& ioManager, uint32_t inTemplate, const UGraph* inGraph,
              const GEColor& inColour, uint32_t inRow, uint32_t inTab, const std::string* inText, bool inLowerWins) {
  const UIControl* const theTemplate = ioForm.GetControlByID(inTemplate);
  // A form without this column, or a column without data, simply gets no cell.
  if (theTemplate == nullptr || inGraph == nullptr) return;
  // Template 66 and row 3 give position 68, whose star is 777. Row 1 falls on the template's own
  // id, so a status bar template becomes the first cell itself and is not noted for deletion.
  const uint32_t thePosition = inTemplate + inRow - 1;
  const UIRectangle theRectangle = PGSRowRectangle(ioForm, *theTemplate, inRow);
  auto* theCell = ioForm.GetControl<UIStatusBar>(thePosition);
  if (theCell == nullptr) {
    if (ioForm.GetControlByID(thePosition) != nullptr) return;  // another control holds the position
    UIControlRecord theRecord;
    theRecord.mID = thePosition;
    theRecord.mType = kuictStatusBar;
    theRecord.mPixelHeight = theTemplate->GetPixelHeight();
    theRecord.mBackColour = theTemplate->GetBackColour();
    theRecord.mEntityGroup = inTab;
    theCell = new UIStatusBar(&ioForm, theRecord, theRectangle);
    ioForm.AddControl(theCell);
    PGSNote(ioManager, thePosition, inTab);
  }
  // A cell that already exists is moved too, so a row always lines up with its label.
  theCell->SetRectangle(theRectangle);
  // Row r reads series r - 1, because series count from 0 and rows from 1.
  const float theValue = inGraph->GetSeriesHighestValue(inRow - 1);
  // The shown number is cut, not rounded, while the star below compares the full value. Cells with
  // 12.2 and 12.9 both read 12, yet only the second can win.
  const auto theWhole = static_cast<int32_t>(theValue);
  if (inText != nullptr) {
    theCell->SetText(*inText);
  } else {
    char theText[16];
    std::snprintf(theText, sizeof theText, "%d", theWhole);
    theCell->SetText(theText);
  }
  // The star is cleared first and set again only for a winner, so a cell that is filled a second
  // time can't keep an outdated star.
  PGSSetStar(ioForm, ioManager, thePosition, theRectangle, inTab, false);
  // Time line cells hold a time and not a score: their bar is full and they never get a star. The
  // test goes by id range, so no other column may be placed at 534 to 757.
  const bool theEpochCell = thePosition >= kPGSEpochTemplateBase && thePosition <= kPGSLastTemplate;
  if (theEpochCell) {
    theCell->SetValue(100);
  } else {
    // Equal best values all get a star. Where the highest wins, zero is excluded so that a
    // statistic nobody scored in has no winners; where the lowest wins, zero is a valid best.
    const bool theBest = inLowerWins ? theValue == inGraph->GetLowestValue()
                                     : theValue == inGraph->GetHighestValue() && theValue != 0.0f;
    if (theBest) PGSSetStar(ioForm, ioManager, thePosition, theRectangle, inTab, true);
    const float theHighest = inGraph->GetHighestValue();
    // The bar is a percentage of the best player's value: 30 against a highest of 120 gives 25.
    // The test for a positive highest also avoids dividing by zero.
    theCell->SetValue(theHighest > 0.0f ? static_cast<int32_t>(theValue * 100.0f / theHighest) : 0);
  }
  theCell->SetBarColour(PGSToUIColour(inColour));
  theCell->SetDisplayMode(1);
}

// Makes one row's cells for a whole tab. inFirstText replaces the number in the first column only,
// while that cell's bar and star still follow its graph.
template <size_t kCount>
void PGSMakeColumns(UIForm& ioForm, KDPGSFormManager& ioManager, const KDUIPGSLineGraph* inGraph,
                 const std::array<PGSColumn, kCount>& inColumns, const GEColor& inColour, uint32_t inRow, uint32_t inTab,
                 const std::string* inFirstText = nullptr) {
  for (size_t c = 0; c < kCount; ++c) {
    PGSMakeCell(ioForm, ioManager, inColumns[c].mTemplate, PGSColumnGraph(inColumns[c], ioManager, inGraph), inColour, inRow,
             inTab, c == 0 ? inFirstText : nullptr, inColumns[c].mLowerWins);
  }
}

// Fills the row's name labels and reveals its check box. Opening hides these for all 16 rows, so
// rows without a player stay hidden.
void PGSMakeRowLabel(UIForm& ioForm, const KDPlayerStatisticsEntry& inEntry, uint32_t inRow) {
  if (auto* theLabel = ioForm.GetControl<UITextLabel>(inRow)) {
    theLabel->SetText(inEntry.mPlayerName.ToUTF8());
    theLabel->SetColours(UIColour{}, PGSToUIColour(inEntry.mColor));
    theLabel->SetDisplayMode(1);
  }
  if (auto* theSecond = ioForm.GetControl<UITextLabel>(kPGSSecondNameBase + inRow)) {
    theSecond->SetText(inEntry.mSecondName.ToUTF8());
    // An empty second name hides its label, which also clears one shown earlier for this row.
    theSecond->SetDisplayMode(inEntry.mSecondName.IsEmpty() ? 0 : 1);
  }
  if (UIControl* const theBox = ioForm.GetControlByID(kPGSCheckBoxBase + inRow)) theBox->SetDisplayMode(1);
}

/// The time line's cells of one row: one column per epoch in the range the
/// manager found, limited to the epochs 0..13 the form has columns for.
void PGSMakeEpochRow(UIForm& ioForm, KDPGSFormManager& ioManager, const KDUIPGSLineGraph* inGraph, const GEColor& inColour,
                  uint32_t inRow) {
  // The manager's range is clamped at both ends because the epoch is used to compute control ids;
  // an epoch outside 0 to 13 would address foreign controls.
  const int32_t theFirst = std::max(ioManager.mLowestStartingEpoch, 0);
  const int32_t theLast = std::min(ioManager.mHighestEpoch, static_cast<int32_t>(KDPGSFormManager::kEpochCount) - 1);
  if (theFirst > theLast || inGraph == nullptr) return;
  const UIManager* const theUI = ioForm.GetManager();
  // The area is given in design pixels while control rectangles are in window pixels, so both its
  // left edge and its width are scaled by the window's width.
  const float theScale = theUI != nullptr ? static_cast<float>(theUI->GetWindowWidth()) / kuiDesignWidth : 1.0f;
  // With epochs 3 to 7 and a scale of 1, five columns share 527.5 pixels, 105.5 each, and epoch 5
  // starts at 257 + 211 = 468.
  const float theWidth = (kPGSEpochAreaRight - kPGSEpochAreaLeft) * theScale / static_cast<float>(theLast - theFirst + 1);
  const UGraph* const theEpochs = inGraph->GetGraph(12);
  for (int32_t e = theFirst; e <= theLast; ++e) {
    // This text stays for an epoch that has no point in the player's series.
    std::string theText = PGSStringText(kPGSNoEpochTimeString);
    const auto& theEntries = theEpochs->GetEntries();
    if (inRow - 1 < theEntries.size()) {
      const auto& thePoints = theEntries[inRow - 1].mSeries.GetPoints();
      // Searched from the end, so if several points carry the epoch the last one counts.
      for (auto p = thePoints.rbegin(); p != thePoints.rend(); ++p) {
        if (static_cast<int32_t>(p->mY) != e) continue;
        // The point's x is divided by 1000 to get seconds: 3725000 gives 3725 seconds, shown as
        // 1:02:05.
        const auto theSeconds = static_cast<int64_t>(p->mX / 1000.0f);
        char theTime[48];
        std::snprintf(theTime, sizeof theTime, "%d:%.2d:%.2d", static_cast<int>(theSeconds / 3600),
                      static_cast<int>(theSeconds / 60 % 60), static_cast<int>(theSeconds % 60));
        theText = theTime;
        break;
      }
    }
    const float theLeft = kPGSEpochAreaLeft * theScale + theWidth * static_cast<float>(e - theFirst);
    // Each epoch owns 16 ids: epoch 5 has its template at 614, and row 3 its cell at 616.
    const uint32_t theTemplate = kPGSEpochTemplateBase + 16u * static_cast<uint32_t>(e);
    // The template is moved before the cell is made, because PGSMakeCell copies left and width
    // from it.
    if (UIControl* const theColumn = ioForm.GetControlByID(theTemplate)) {
      UIRectangle theRectangle = theColumn->GetRectangle();
      theRectangle.mLeft = theLeft;
      theRectangle.mWidth = theWidth;
      theColumn->SetRectangle(theRectangle);
    }
    PGSMakeCell(ioForm, ioManager, theTemplate, theEpochs, inColour, inRow, kPGSTabEpoch, &theText, false);
    if (UIControl* const theHeader = ioForm.GetControlByID(kPGSEpochHeaderBase + static_cast<uint32_t>(e))) {
      UIRectangle theRectangle = theHeader->GetRectangle();
      theRectangle.mLeft = theLeft;
      theRectangle.mWidth = theWidth;
      theHeader->SetRectangle(theRectangle);
      theHeader->SetDisplayMode(1);
    }
  }
}

// Makes the cells of one player for all tabs at once. Row inRow belongs to mEntries[inRow] but to
// series and record inRow - 1; entry 0 gets no row.
void PGSMakeRow(UIForm& ioForm, KDPGSFormManager& ioManager, const KDGameSummary& inSummary, KDUIPGSLineGraph* inGraph,
             uint32_t inRow) {
  const KDPlayerStatisticsEntry& theEntry = inSummary.mEntries[inRow];
  const GEColor& theColour = theEntry.mColor;
  PGSMakeRowLabel(ioForm, theEntry, inRow);
  PGSMakeColumns(ioForm, ioManager, inGraph, kPGSMilitaryColumns, theColour, inRow, kPGSTabMilitary);
  // These two values are completed here and not in BuildRecords, so the rows must be made after
  // the records are built and before the report is sent.
  if (inGraph != nullptr && inRow - 1 < ioManager.mRecords.size()) {
    ioManager.mRecords[inRow - 1].mMilitaryGraph3 = static_cast<int32_t>(inGraph->GetGraph(3)->GetSeriesHighestValue(inRow - 1));
    ioManager.mRecords[inRow - 1].mMilitaryGraph4 = static_cast<int32_t>(inGraph->GetGraph(4)->GetSeriesHighestValue(inRow - 1));
  }
  PGSMakeColumns(ioForm, ioManager, inGraph, kPGSEconomyColumns, theColour, inRow, kPGSTabEconomy);
  PGSMakeColumns(ioForm, ioManager, inGraph, kPGSSocietyColumns, theColour, inRow, kPGSTabSociety);
  // The first column of the last tab shows the player's share of the map value as a percentage in
  // place of the raw number.
  const std::string thePercent =
      std::to_string(KDPGSFormManager::ComputePercentage(theEntry.GetStat(24), inSummary.mMapValue)) + "%";
  PGSMakeColumns(ioForm, ioManager, inGraph, kPGSMiscColumns, theColour, inRow, kPGSTabMisc, &thePercent);
  PGSMakeEpochRow(ioForm, ioManager, inGraph, theColour, inRow);
  PGSMakeColumns(ioForm, ioManager, inGraph, kPGSSummaryColumns, theColour, inRow, kPGSTabSummary);
}

// Walks the controls the form really has and compares ids, so gaps in the range need no handling.
void PGSHideRange(UIForm& ioForm, uint32_t inFirst, uint32_t inLast) {
  for (uint32_t i = 0; i < ioForm.GetControlCount(); ++i) {
    UIControl* const theControl = ioForm.GetControlAt(i);
    if (theControl->GetID() >= inFirst && theControl->GetID() <= inLast) theControl->SetDisplayMode(0);
  }
}

// Enables exactly one tab's group and disables the others; 0 matches none and turns all of them
// off. In a scenario or campaign game the economy tab's button is hidden as well.
void PGSSetGroups(UIForm& ioForm, const KDGameSummary& inSummary, uint32_t inEnabled) {
  for (uint32_t theGroup = kPGSTabSummary; theGroup <= kPGSTabMisc; ++theGroup) {
    ioForm.SetEntityGroupEnabled(theGroup, theGroup == inEnabled);
  }
  if (inSummary.mScenarioOrCampaign != 0) {
    if (UIControl* const theButton = ioForm.GetControlByID(kPGSEconomyTabButton)) theButton->SetDisplayMode(0);
  }
}

KDUIPGSLineGraph* PGSLineGraph(const UIForm& inForm) { return inForm.GetControl<KDUIPGSLineGraph>(kPGSGraphControl); }

/// The last picture taken at the end of a game today, in the start-up
/// folder, shown behind the summary; none leaves the form as it is.
void PGSShowScreenshot(UIForm& ioForm) {
  TMTimeOfDay theDate;
  TMGetTimeOfDay(theDate);
  char thePattern[64];
  // The month counts from 0 and is raised by one, and no part is padded, so 7 March gives "3-7".
  // The three question marks stand for the part that differs between pictures of one day.
  std::snprintf(thePattern, sizeof thePattern, "KDPostGame-%u-%u-%u-???.jpg", static_cast<unsigned>(theDate.mMonth + 1),
                static_cast<unsigned>(theDate.mDay), static_cast<unsigned>(theDate.mYear));
  std::set<std::string> theNames;
  FSPath("", gStartupDirectory).ListFiles(thePattern, theNames);
  if (theNames.empty()) return;
  // The set is sorted by name, so its last element has the highest ending.
  KDUIBMapBackground::AddToForm(ioForm, kPGSScreenshotBackground, *theNames.rbegin());
}

/// Exit: hands a campaign game's campaign back to the campaign screen, then
/// leaves the summary.
void PGSExitSummary() {
  const KDGameSummary& theSummary = gWorld.mGameSummary;
  // Stays null unless the campaign was read and its form is still on the stack; only then is the
  // form opened again below.
  UIForm* theCampaignForm = nullptr;
  if (theSummary.mCampaign != 0) {
    KDCampaignFormManager* const theManager = KDGetCampaignFormManager();
    UWideString theError;
    const UWideString thePackage =
        UWideString(kkdCampaignsFolder) + theSummary.mCampaignName + UWideString(kkdCampaignArchiveExtension);
    if (theManager->mCampaign.ReadFromArchive(thePackage, theError, false)) {
      theManager->mPackageName = theSummary.mCampaignName;
      theManager->mDescription = theManager->mCampaign.GetCampaignDescription();
      theManager->mRequiredCivName = theManager->mCampaign.GetRequiredCivName();
      if (gUIManager != nullptr) {
        if (UIForm* const theForm = gUIManager->GetFormByID(kkdcpCampaignForm)) {
          KDInstallCampaignScenarioSelectEvents(*theForm);
          if (gUIManager->IsFormOnStack(theForm)) theCampaignForm = theForm;
        }
      }
    } else {
      // When the archive can't be read the three fields are emptied, so the campaign screen
      // doesn't show them from an earlier campaign.
      theManager->mPackageName = UWideString();
      theManager->mDescription = UWideString();
      theManager->mRequiredCivName = UWideString();
    }
  }
  if (gUserInterfaceThread == nullptr) return;
  // A program started to host or join one game ends with that game.
  if (gStartedFromCommandLine) {
    gUserInterfaceThread->PostQuit();
    return;
  }
  // The campaign screen the game was started from is still under the
  // summary: it is opened anew, so that it lists the progress just made.
  gUserInterfaceThread->PostPopForm(theCampaignForm, true);
  if (theCampaignForm != nullptr) gUserInterfaceThread->PostPushForm(theCampaignForm, true);
}
}  // namespace

void KDOpenPostGameSummary(UIForm& ioForm, const KDGameSummary& inSummary, const std::string& inAddressFile,
                           bool inHaveCommunications) {
  // Must come first: the graphs, records and notes of created controls all go into this manager.
  KDPGSFormManager& theManager = KDResetPGSFormManager();
  PGSSetGroups(ioForm, inSummary, 0);
  // Everything that depends on the player count is hidden first, and PGSMakeRow then shows what
  // this game needs: labels and check boxes at 1 to 32, second names, and all cells with their
  // stars.
  PGSHideRange(ioForm, 1, 32);
  PGSHideRange(ioForm, kPGSSecondNameBase + 1, kPGSSecondNameBase + 16);
  PGSHideRange(ioForm, kPGSFirstTemplate, kPGSLastStar);
  KDUIPGSLineGraph* const theGraph = PGSLineGraph(ioForm);
  if (theGraph != nullptr) {
    // Clears graph 0 as well, whereas closing starts at 1, so nothing of the previous game is left
    // when the new graphs are built.
    for (uint32_t u = 0; u < KDUIPGSLineGraph::kGraphCount; ++u) theGraph->SetGraph(UGraph(), u);
  }
  theManager.BuildGraphs(inSummary, theGraph);

  UIEvent* const theTimeLine = new KDUIEPGSEvent(kPGSTabClasses[kPGSTabTimeLine - 1], kPGSFirstTab + kPGSTabTimeLine - 1);
  // The form's one hot key is bound anew at each opening.
  ioForm.RemoveAllHotKeys();
  ioForm.AddHotKey(kPGSTimeLineHotKey, 0x7fff, 0x7fff, 0x7fff, theTimeLine, nullptr, nullptr, nullptr, 0);
  // Drops the reference held since creation, now that the hot key has been given the event.
  theTimeLine->Dereference();

  theManager.BuildRecords(inSummary);
  const uint32_t theRows = KDPGSFormManager::CountRows(inSummary);
  for (uint32_t r = 1; r <= theRows; ++r) PGSMakeRow(ioForm, theManager, inSummary, theGraph, r);

  KDPGSSendResultReport(inSummary, theManager.mRecords, inHaveCommunications, inAddressFile);

  // An index outside the entries counts as state 0. State 1 shows the victory background and every
  // other state, 0 included, the defeat one; a screenshot is looked for only in states 1 and 2.
  const int32_t theState = inSummary.mLocalEntryIndex < inSummary.mEntries.size()
                               ? inSummary.mEntries[inSummary.mLocalEntryIndex].mGameOverState
                               : 0;
  if (UIBackground* const theVictory = ioForm.GetBackgroundByID(kPGSVictoryBackground)) theVictory->SetShown(theState == 1);
  if (UIBackground* const theDefeat = ioForm.GetBackgroundByID(kPGSDefeatBackground)) theDefeat->SetShown(theState != 1);
  {
    KDUILockGuard theGuard(ioForm.GetManager());
    // The old picture goes even when no new one follows, so a reopened form can't show the last
    // game's screenshot.
    ioForm.RemoveBackground(kPGSScreenshotBackground);
  }
  // Pictures are taken only where screenshots are allowed.
  if (gPreferences.GetData().mAllowScreenshots != 0 && (theState == 1 || theState == 2)) PGSShowScreenshot(ioForm);

  // The remembered page is clamped to a real tab button: a stored 0 gives 33 and is raised to 34,
  // the first tab, and a stored 99 ends at 40, the last.
  int32_t theButton = std::clamp(gPreferences.GetData().mLastPostGamePage + 33, static_cast<int32_t>(kPGSFirstTabButton),
                                 static_cast<int32_t>(kPGSLastTabButton));
  // The economy button is hidden in these games, so a remembered economy page falls back to the
  // first tab.
  if (inSummary.mScenarioOrCampaign != 0 && theButton == static_cast<int32_t>(kPGSEconomyTabButton)) {
    theButton = kPGSFirstTabButton;
  }
  KDShowPostGameTab(ioForm, static_cast<uint32_t>(theButton) - 33);
  if (KDUISCIFormManager* const theInformation = KDUISCIFormManager::Get()) theInformation->Reset();
}

void KDShowPostGameTab(UIForm& ioForm, uint32_t inTab) {
  if (inTab < kPGSTabSummary || inTab > kPGSTabMisc) return;
  const KDGameSummary& theSummary = gWorld.mGameSummary;
  // Remembered in memory only; closing the summary writes it to the registry.
  gPreferences.GetData().mLastPostGamePage = static_cast<int32_t>(inTab);
  if (auto* theTitle = ioForm.GetControl<UITextLabel>(kPGSTitleLabel)) {
    theTitle->SetText(PGSStringText(kPGSTitleFirstString) + " " + PGSStringText(kPGSTitleSecondString) + " " +
                      PGSStringText(kPGSTabStrings[inTab - 1]));
  }
  PGSSetGroups(ioForm, theSummary, inTab);
  for (uint32_t b = kPGSFirstTabButton; b <= kPGSLastTabButton; ++b) {
    if (auto* theBox = ioForm.GetControl<UICheckBox>(b)) theBox->SetChecked(b == inTab + 33);
  }
  const uint32_t theRows = KDPGSFormManager::CountRows(theSummary);
  for (uint32_t r = 1; r <= theRows; ++r) PGSMakeRowLabel(ioForm, theSummary.mEntries[r], r);
}

void KDClosePostGameSummary(UIForm& ioForm) {
  if (KDUIPGSLineGraph* const theGraph = PGSLineGraph(ioForm)) {
    for (uint32_t u = 1; u < KDUIPGSLineGraph::kGraphCount; ++u) theGraph->SetGraph(UGraph(), u);
  }
  if (KDPGSFormManager* const theManager = KDGetPGSFormManager()) {
    // Only noted controls are removed. Both lists are then emptied together, as they must stay the
    // same length.
    for (uint32_t thePosition : theManager->mCreatedPositions) ioForm.RemoveControl(ioForm.GetControlByID(thePosition));
    theManager->mCreatedPositions.clear();
    theManager->mCreatedGroups.clear();
  }
  gPreferences.SaveToRegistry();
}

int32_t KDUIEPGSEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  UIForm* const theForm = inForm != nullptr ? inForm : (gUIManager != nullptr ? gUIManager->GetFormByID(kkdpgsForm) : nullptr);
  // Exit is handled before the form is checked, because it works without one.
  if (mID == kPGSExit) {
    PGSExitSummary();
    return kuieDone;
  }
  if (theForm == nullptr) return kuieDone;
  if (mID == kPGSOpen) {
    KDOpenPostGameSummary(*theForm, gWorld.mGameSummary, KDPGSAddressFilePath(), gCommunications != nullptr);
  } else if (mID == kPGSClose) {
    KDClosePostGameSummary(*theForm);
  } else if (mID >= kPGSFirstTab && mID <= kPGSLastTab) {
    KDShowPostGameTab(*theForm, mID - kPGSFirstTab + 1);
  } else if (mID >= kPGSFirstChecked && mID <= kPGSLastUnChecked) {
    const bool theOn = mID < kPGSFirstUnChecked;
    // Both id ranges map to a series counted from 0: 152 switches series 0 on and 170 switches
    // series 2 off.
    const uint32_t thePlayer = mID - (theOn ? kPGSFirstChecked : kPGSFirstUnChecked);
    if (KDUIPGSLineGraph* const theGraph = PGSLineGraph(*theForm)) {
      for (uint32_t u = 1; u < KDUIPGSLineGraph::kGraphCount; ++u) {
        // Each graph is copied, changed and put back, and this is done for all statistic graphs so
        // that the choice still holds when another one is shown. ShowGraph then displays the
        // current one again.
        UGraph theCopy = *theGraph->GetGraph(u);
        theCopy.SetIsSeriesEnabled(thePlayer, theOn);
        theGraph->SetGraph(theCopy, u);
      }
      theGraph->ShowGraph(theGraph->GetShownIndex());
    }
  } else if (mID == kPGSNextGraph) {
    KDPGSFormManager* const theManager = KDGetPGSFormManager();
    KDUIPGSLineGraph* const theGraph = PGSLineGraph(*theForm);
    if (theManager != nullptr && theGraph != nullptr) {
      static constexpr std::array<uint32_t, 3> kShown = {13, 14, 23};
      // Shows the graph at the current step and then advances, so repeated events run through 13,
      // 14, 23 and back to 13.
      theGraph->ShowGraph(kShown[theManager->mGraphCycle % 3]);
      theManager->mGraphCycle = (theManager->mGraphCycle + 1) % 3;
    }
  }
  return kuieDone;
}

// The tests follow the ranges ProcessEvent uses, so a new id has to be added in both places. The
// class name only labels the event; the id decides what it does.
UIEvent* KDCreatePostGameEvent(uint32_t inID) {
  if (inID == kPGSOpen) return new KDUIEPGSEvent("KDUIEPGSEOpen", inID);
  if (inID == kPGSClose) return new KDUIEPGSEvent("KDUIEPGSEClose", inID);
  if (inID >= kPGSFirstTab && inID <= kPGSLastTab) return new KDUIEPGSEvent(kPGSTabClasses[inID - kPGSFirstTab], inID);
  if (inID == kPGSExit) return new KDUIEPGSEvent("KDUIEPGSEExit", inID);
  if (inID >= kPGSFirstChecked && inID < kPGSFirstUnChecked) return new KDUIEPGSEvent("KDUIEPGSEPlayerChecked", inID);
  if (inID >= kPGSFirstUnChecked && inID <= kPGSLastUnChecked) return new KDUIEPGSEvent("KDUIEPGSEPlayerUnChecked", inID);
  if (inID == kPGSNextGraph) return new KDUIEPGSEvent("KDUIEPGSENextGraph", inID);
  return nullptr;
}
