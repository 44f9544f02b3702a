// A button for one random-map type (control type 1025): it shows the
// type's name, can draw a preview picture that its screen chooses, and
// reports a double click. Interface thread, except CopyData.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"

class KDUIRandomMapButton : public UIButton {
 public:
  static constexpr uint32_t kControlType = 1025;
  /// The trigger a double click fires (the game's 1004), which a form's
  /// data names "doubleclicked".
  static constexpr uint32_t kDoubleClickTrigger = kuitrDoubleClicked;

  using UIButton::UIButton;
  /// Takes type inIndex of the random-map list and its name as the text;
  /// an index outside the list leaves the button without a type (-1).
  void SetRandomMap(int32_t inIndex);
  int32_t GetRandomMap() const { return mRandomMap; }
  /// The preview picture the screen offers (empty: none); drawn while the
  /// button rests.
  void SetPreview(const std::string& inPicture);
  /// Set by a double click; the screen reads it.
  bool GetFlag() const { return mFlag; }
  void ClearFlag() { mFlag = false; }
  bool DoubleClick(const UIPoint& inPoint, uint32_t inButton) override;
  void CopyData(UIDrawList& outItems) const override;

 private:
  // Presentation state of the interface thread; never saved.
  int32_t mRandomMap = -1;
  std::string mPreview;
  bool mFlag = false;
};
