// The multiplayer screen (form 30): its open, activate, back and online
// button events, and the check of an address typed to join a game by.
// Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/ui/KDUIScreenEvents.h"

/// Shown when a typed join address is empty or malformed.
inline constexpr uint32_t kkdmpBadAddressString = 31898;

/// Whether inText is a dotted IPv4 address in one of the classic forms:
/// a, a.b, a.b.c or a.b.c.d, each part decimal, octal (leading 0) or hex
/// (0x), the last part filling the bytes the others leave, optionally
/// followed by white space. The all-ones address is refused, as the
/// classic reader answers it like a failure.
bool KDIsJoinAddress(const std::string& inText);

/// The multiplayer screen's events. This screen holds only its online
/// button (control 2) and its way back (control 11 and Escape) so far.
class KDUIEMultiplayerScreenEvent : public KDUINamedEvent {
 public:
  enum Kind : uint32_t { kOpen, kActivate, kGameSpy, kMainMenu };
  explicit KDUIEMultiplayerScreenEvent(Kind inKind) : mKind(inKind) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;

 private:
  Kind mKind;
};
