// The slider event of the trigger screen's editors.
#include "kadrel/editor/KDSEESliderChange.h"

#include <cstdio>

#include "engine/ui/UIControl.h"

std::string KDSEESliderChange::Format(const std::string& inFormat, double inValue) {
  // The formats are the editors' own constants, never typed text; one
  // floating conversion is all they hold.
  char theText[64];
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
  const int theLength = std::snprintf(theText, sizeof theText, inFormat.c_str(), inValue);
#pragma clang diagnostic pop
  return theLength < 0 ? std::string() : std::string(theText);
}

std::string KDSEESliderChange::TextFor(uint32_t inPosition) const {
  return Format(mFormat, static_cast<double>(inPosition) * mFactor + mOffset);
}

int32_t KDSEESliderChange::ProcessEvent(UIForm* /*inForm*/, uintptr_t inArgument) {
  if (mLabel != nullptr) mLabel->SetText(TextFor(static_cast<uint32_t>(inArgument)));
  return kuieDone;
}
