// One row of the Players tab's grid: the template row (0) or the row of
// player 1..16. Its 23 controls cover pages 0-2 (names and resources;
// civilization, epochs and two options; the computer player's switches and
// citizen percentage); the template row lacks the name, colour and option
// controls. Interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"

class KDPlayer;
class KDSEPlayerScreen;
class UISlider;

/// The row's colour choice: a button showing colour-table entry mIndex;
/// a click steps to the next entry.
class KDSERowColorButton : public UIButton {
 public:
  KDSERowColorButton(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
      : UIButton(inForm, inRecord, inRectangle) {}
  /// Shows entry inIndex as the player's present colour.
  void SetIndex(int32_t inIndex);
  int32_t GetIndex() const { return mIndex; }
  /// Whether the designer chose another entry since SetIndex.
  bool GetChanged() const { return mIndex != mShownIndex; }
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  void CopyData(UIDrawList& outItems) const override;

 private:
  int32_t mIndex = 0;
  int32_t mShownIndex = 0;  ///< the entry SetIndex showed
};

class KDSEPlayerRow {
 public:
  /// Control slots, in the row's order.
  enum Slot : uint32_t {
    kNameLabel = 0,
    kNameEdit = 1,
    kFirstResource = 2,  ///< 2..6: resource kinds 2..6
    kColor = 7,
    kCivilization = 8,
    kStartEpoch = 9,
    kLastEpoch = 10,
    kComputerOption = 11,
    kSharedVision = 12,
    kFirstFlag = 13,  ///< 13..20: the computer player's eight switches
    kPercentage = 21,
    kPercentageValue = 22,
    kSlotCount = 23
  };

  /// Makes the row's controls for player inPlayer (0: the template row) at
  /// design height inY.
  KDSEPlayerRow(KDSEPlayerScreen* inTab, int32_t inPlayer, float inY);

  /// Hides every control, then shows page inPage's for player inPlayer.
  void Show(int32_t inPage, int32_t inPlayer);
  void Hide();
  /// Fills the controls from player inPlayer, its tree, slot record and
  /// computer player (the template row only refills its civilizations).
  void Refresh(int32_t inPlayer);
  /// Start and last epoch: a changed start epoch marks the player for a reset.
  void CommitEpochs(int32_t inPlayer);
  void Commit(int32_t inPlayer);
  /// Copies the template row's shown controls into this row's.
  void CopyFrom(const KDSEPlayerRow& inTemplate);
  /// Selects the player's tree civilization without firing the change event.
  void RefreshCivilization(int32_t inPlayer);

  UIControl* Get(uint32_t inSlot) const { return inSlot < kSlotCount ? mControls[inSlot] : nullptr; }
  template <class T>
  T* Get(uint32_t inSlot) const {
    return dynamic_cast<T*>(Get(inSlot));
  }
  int32_t GetPlayer() const { return mPlayer; }
  /// The start epoch chosen (5 without a selection).
  int32_t GetStartEpoch() const;

  /// A resource edit's text as an amount: a decimal number from 0 up; any
  /// other text is 0.
  static int32_t ParseAmount(const std::string& inText);

 private:
  void SetShown(uint32_t inSlot, bool inShown);

  KDSEPlayerScreen* mTab;
  int32_t mPlayer;
  std::array<UIControl*, kSlotCount> mControls{};  ///< owned by the form; null where the row has none
};

/// Fills a civilization combo with the civilizations of inEpoch; selects
/// inCivilization (when given and found), or keeps the selection (inKeep),
/// without firing the change event.
/// The shown name of civilization inCivilization; empty without a table entry.
std::string KDSECivilizationName(int32_t inCivilization);

void KDSEFillCivilizationCombo(UIComboBox* inCombo, int32_t inEpoch, int32_t inCivilization, bool inKeep);
/// Fills an epoch combo with the epochs inFirst..9.
void KDSEFillEpochCombo(UIComboBox* inCombo, int32_t inFirst);
/// The civilizations that may start in inEpoch and a player may take (ids 3..11).
std::vector<int32_t> KDSECivilizationsOfEpoch(int32_t inEpoch);
