// The choosers of the trigger screen: KDSETSTriggerUIComboBox (the trigger
// editor's condition and effect choosers: line i is scenario entry i),
// KDSETSEScenarioComboBox (scenario entries in the editors' control sets;
// a choice rebuilds the owner's automatic name) and KDSETSUICBPlayer (a
// player selector value). A right click on the first two jumps to the
// chosen entry's component tab. Names are kept as given and shown as plain
// text. Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/u/UWideString.h"
#include "engine/ui/UIControl.h"

class KDSETriggerScreen;

/// A combo box of names: the lines show the names literally.
class KDSETSNameComboBox : public UIComboBox {
 public:
  using UIComboBox::UIComboBox;
  void SetNames(const std::vector<UWideString>& inNames);
  void ClearNames();
  /// The name of line inLine, empty past the end.
  std::string GetName(int32_t inLine) const;
  /// -1 when nothing is selected.
  int32_t GetSelectedLine() const;
  /// Selects line inLine; a line past the end (or -1) selects none.
  void SelectLine(int32_t inLine) { SetCurrentSelection(inLine); }
  /// The text shown while no line is selected.
  void SetShownText(const std::string& inText) {
    mShownText = inText;
    Invalidate();
  }
  /// What the box shows: the selected line's name, else the shown text.
  std::string GetShownText() const;
  void CopyData(UIDrawList& outItems) const override;

 private:
  std::vector<std::string> mNames;
  std::string mShownText;
};

class KDSETSTriggerUIComboBox : public KDSETSNameComboBox {
 public:
  /// inListKind 1 conditions, 2 effects.
  KDSETSTriggerUIComboBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                          int32_t inListKind, KDSETriggerScreen* inScreen)
      : KDSETSNameComboBox(inForm, inRecord, inRectangle), mListKind(inListKind), mScreen(inScreen) {}
  bool MouseDown(const UIPoint&, uint32_t inButton) override { return inButton == 0 || inButton == 1; }
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

  int32_t mListKind;

 private:
  KDSETriggerScreen* mScreen;  ///< not owned
};

class KDSETSEScenarioComboBox : public KDSETSNameComboBox {
 public:
  KDSETSEScenarioComboBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                          int32_t inListKind, int32_t inOwnerTab, KDSETriggerScreen* inScreen)
      : KDSETSNameComboBox(inForm, inRecord, inRectangle), mListKind(inListKind), mOwnerTab(inOwnerTab), mScreen(inScreen) {}
  /// Left: the base change, then the owner's ComposeName; right: the jump.
  bool MouseDown(const UIPoint&, uint32_t inButton) override { return inButton == 0 || inButton == 1; }
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// The jump of a right click on entry inEntry.
  void JumpTo(int32_t inEntry) const;

  int32_t mListKind;  ///< 0 triggers … 5 camera paths, as the tabs
  int32_t mOwnerTab;  ///< the component tab whose editor owns the box

 private:
  KDSETriggerScreen* mScreen;  ///< not owned
};

class KDSETSUICBPlayer : public UIComboBox {
 public:
  KDSETSUICBPlayer(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSETriggerScreen* inScreen)
      : UIComboBox(inForm, inRecord, inRectangle), mScreen(inScreen) {}
  /// The special selectors 0..6 whose mask bit is set, then with bit 7 one
  /// line per player 1 .. mPlayerCount - 1.
  void Fill();
  /// 0 with no line; k for special selector k; 7 + j for the j-th player line.
  int32_t GetValue() const;
  /// Selects the line of inValue: the number of listed entries below it.
  void SelectValue(int32_t inValue);
  /// The base change, then the screen's ComposeSelectedName.
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// The text of selector value inValue (29050 + v up to 6, else 29057 with v - 6).
  static std::string ValueName(int32_t inValue);

  uint32_t mEntryMask = 0;
  int32_t mPlayerCount = 0;  ///< players of the scenario, player 0 included

 private:
  KDSETriggerScreen* mScreen;  ///< not owned; null: no name follows
};
