// The editor's Players tab (tab group 5, full-screen): five pages chosen by
// a row of tab buttons. Pages 0-2 share one grid of player rows under a
// template row (names and resources; civilizations and epochs; computer
// players); page 3 lists the current player's allowed and disabled
// technologies; page 4 holds the diplomacy matrix and the game settings.
// Edits stay in the controls until the form commits the tab; a refresh
// rebuilds the controls from the world. Interface thread; Commit runs under
// the world write lock its callers (the form's actions, SwitchTab) hold.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kadrel/editor/KDUIFSEMainGroup.h"

class KDPlayer;
class KDSECBMaxPlayer;
class KDSEPlayerRow;
class KDSEPlayerSettingsPage;
class KDSEUITechListBox;
class UICheckBox;
class UIComboBox;
class UIControl;
class UIRadioButton;
class UITextLabel;

inline constexpr int32_t kSEPlayerRows = 17;  ///< the template row and players 1..16
inline constexpr int32_t kSEFirstEpochChoice = 5, kSELastEpochChoice = 9;

/// The technology category lists, shared by every player; rebuilt by the
/// tab's Reset.
extern std::vector<int32_t> gUnitTechnologies, gBuildingTechnologies, gKind27Technologies, gOtherTechnologies;

class KDSEPlayerScreen : public KDUIFSEMainGroup {
 public:
  explicit KDSEPlayerScreen(KDUIFScenarioEditor* inForm);
  ~KDSEPlayerScreen() override;

  void Update() override;
  void Deactivate() override;
  void Refresh() override;
  void Activate() override;
  void Commit() override;

  /// Shows rows for inCount playing players (2..16) and queues the world's
  /// player count (inCount + 1, nature included).
  void SetPlayerCount(int32_t inCount);
  /// The form's player box lists players 1..inCount, keeping its line
  /// where it can (the Units tab shows the box too).
  void FillPlayerComboBox(int32_t inCount);
  int32_t GetPlayerCount() const { return mPlayerCount; }
  /// The form's Open.
  void ResetControls() { Reset(); }
  /// Refills the count list from the world, shows page 0's rows and
  /// classifies the technologies.
  void Reset();
  void ShowPage(int32_t inPage);
  int32_t GetCurrentPage() const { return mCurrentPage; }
  /// "Set players": the template row's shown controls go to every row.
  void ApplyTemplateRow();
  /// A pending reset of player inPlayer (0..16) at the next commit; a value
  /// of 1 wins over 0.
  void MarkPlayerForReset(int32_t inPlayer, uint8_t inValue);
  std::pair<uint8_t, uint8_t> GetResetMark(int32_t inPlayer) const;
  void RefreshRowCivilization(int32_t inPlayer);
  void SetMinimapDirty() { mMinimapDirty = 1; }

  /// The editor's current player (combo 329 selection + 1), or null.
  KDPlayer* GetCurrentPlayer() const;
  int32_t GetCurrentPlayerIndex() const;
  /// The start epoch chosen in the current player's row (5 without one).
  int32_t GetCurrentStartEpoch() const;

  // The technology page.
  void ClassifyTechnologies();
  void FillTechLists();
  void FillCivilizationCombo();
  void RedrawTechLists();
  const std::vector<int32_t>& CurrentCategory() const;

  KDSEPlayerRow* GetRow(int32_t inRow) const { return inRow >= 0 && inRow < kSEPlayerRows ? mRows[static_cast<size_t>(inRow)].get() : nullptr; }
  KDSEPlayerSettingsPage* GetSettingsPage() const { return mSettingsPage.get(); }
  KDSECBMaxPlayer* GetMaxPlayerCombo() const { return mMaxPlayerCombo; }
  KDSEUITechListBox* GetTechList(bool inAllowed) const { return inAllowed ? mAllowedList : mDisabledList; }
  UIComboBox* GetPlayerComboBox() const { return mPlayerComboBox; }
  UIComboBox* GetCivilizationCombo() const { return mCivilizationCombo; }
  UICheckBox* GetCivilizationFilter() const { return mCivilizationFilter; }
  /// Adds a control made for the tab to the form, in entity group inGroup.
  UIControl* AddTabControl(UIControl* inControl, uint32_t inGroup, bool inShown);
  /// The next free control id of the form's range for made rows.
  uint32_t NextControlID() { return mNextControlID++; }
  KDUIFScenarioEditor* GetForm() const { return mForm; }

 private:
  void BuildHeader();
  void BuildTechnologyPage();
  void ShowHeaderLabels(int32_t inPage);
  void ShowRows(int32_t inPage, int32_t inCount);
  UITextLabel* AddLabel(uint32_t inID, float inX, float inY, float inWidth, uint32_t inString, uint32_t inGroup);

  std::array<UIRadioButton*, 5> mPageTabs{};  ///< ids 300, 349, 368, 301, 346
  std::vector<std::pair<UITextLabel*, int32_t>> mHeaderLabels;  ///< label, page (-1 pages 0-2, 3 never)
  KDSECBMaxPlayer* mMaxPlayerCombo = nullptr;
  std::array<std::unique_ptr<KDSEPlayerRow>, kSEPlayerRows> mRows;
  UIControl* mSetPlayersButton = nullptr;
  // The technology page (entity group 5).
  KDSEUITechListBox* mAllowedList = nullptr;
  KDSEUITechListBox* mDisabledList = nullptr;
  std::array<UIRadioButton*, 4> mCategoryRadios{};  ///< ids 330..333
  UICheckBox* mGroupByEpoch = nullptr;
  UIComboBox* mCivilizationCombo = nullptr;  ///< 387
  UICheckBox* mCivilizationFilter = nullptr; ///< 388, checked and hidden
  UIComboBox* mPlayerComboBox = nullptr;     ///< the form's 329, not owned
  std::unique_ptr<KDSEPlayerSettingsPage> mSettingsPage;
  int32_t mCurrentPage = 0;
  int32_t mPlayerCount = 0;  ///< presentation: the last count the rows were shown for
  std::array<std::pair<uint8_t, uint8_t>, kSEPlayerRows> mResetMarks{};  ///< (pending, value) per player 0..16
  uint8_t mMinimapDirty = 0;
  uint32_t mNextControlID = 4000;
};
