// The trigger screen's slider event: the slider's paired label shows a
// printf format applied to position x factor + offset ("%2.0f" shows the
// hour, "%#2.1f" a speed of 0.1 .. 3.0). Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/ui/UIEvent.h"

class UITextLabel;

class KDSEESliderChange : public UIEvent {
 public:
  KDSEESliderChange(UITextLabel* inLabel, std::string inFormat, double inFactor, double inOffset)
      : mLabel(inLabel), mFormat(std::move(inFormat)), mFactor(inFactor), mOffset(inOffset) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// The text shown for position inPosition.
  std::string TextFor(uint32_t inPosition) const;
  /// inFormat (one floating conversion) applied to inValue.
  static std::string Format(const std::string& inFormat, double inValue);

 private:
  UITextLabel* mLabel;  ///< not owned; a control of the same form
  std::string mFormat;
  double mFactor;
  double mOffset;
};
