// The credits (form 44): the lines of the string table under one
// rolling label, left with Escape or Space or when the roll ends.
// Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/ui/KDUIScreenEvents.h"

/// The label, the string that holds the scrolling time and the lines.
inline constexpr uint32_t kkdcrLabel = 0, kkdcrTimeString = 14012, kkdcrFirstLine = 14013, kkdcrLastLine = 14393;
/// The scrolling time taken when string 14012 is not a positive number, ms.
inline constexpr uint32_t kkdcrDefaultTime = 60000;

/// The scrolling time the text of string 14012 gives: its decimal value,
/// or the default when it is not a positive number.
uint32_t KDCreditsScrollTime(const std::string& inText);

/// Form 44's open event: fills the label, rolls it for the scrolling time
/// and binds the keys that leave; the roll's end leaves too.
class KDUIEOpenInGameCredits : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEOpenInGameCredits"; }
  uint32_t GetScrollTime() const { return mScrollTime; }

 private:
  uint32_t mScrollTime = 0;
};

/// Leaves the credits: pops the top form.
class KDUIEExitInGameCredits : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEExitInGameCredits"; }
};
