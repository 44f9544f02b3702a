// The multiplayer screen (form 30): where a player hosts a game on the
// local network, joins one by its address or found on the network, or goes
// online; the check of an address typed to join a game by. Interface
// thread, under the UI manager's lock.
#pragma once

#include <cstdint>
#include <string>

#include "engine/tm/TMPoll.h"
#include "engine/ui/UIEPolledEvent.h"
#include "kadrel/ui/KDUIScreenEvents.h"

/// The screen's edit box of the player's name.
inline constexpr uint32_t kkdmsPlayerNameBox = 30;
/// Shown when a typed join address is empty or malformed.
inline constexpr uint32_t kkdmpBadAddressString = 31898;

/// Whether inText is a dotted IPv4 address in one of the classic forms:
/// a, a.b, a.b.c or a.b.c.d, each part decimal, octal (leading 0) or hex
/// (0x), the last part filling the bytes the others leave, optionally
/// followed by white space. The all-ones address is refused, as the
/// classic reader answers it like a failure.
bool KDIsJoinAddress(const std::string& inText);
/// As KDIsJoinAddress, giving the address in plain dotted form (a.b.c.d).
bool KDReadJoinAddress(const std::string& inText, std::string& outDotted);

/// The multiplayer screen's events: opening, activation, the online button,
/// the pages of the radio buttons (3 join a game found, 4 join by address,
/// 5 host), the machine's address, closing and the way back (control 11 and
/// Escape).
class KDUIEMultiplayerScreenEvent : public KDUINamedEvent {
 public:
  enum Kind : uint32_t { kOpen, kActivate, kGameSpy, kMainMenu, kJoinGame, kJoinByIP, kHostGame, kShowIP, kClose };
  explicit KDUIEMultiplayerScreenEvent(Kind inKind) : mKind(inKind) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;

 private:
  Kind mKind;
};

/// Start (button 10, a double click in the game list, Enter in the game
/// name or address): hosts with the host page's game name, joins the game
/// selected in the list, or joins the typed address (string 31898 when it is
/// no address). Presses within three seconds of an accepted one are ignored.
class KDUIEMSStartGame : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEMSStartGame"; }

 private:
  TMPoll mPause;
};

/// The screen's update while the list of games found shows: every
/// kInterval updates the list is refilled from the games found, and a
/// machine left on its own (a join that failed, say) looks again.
class KDUIEMSFormUpdate : public UIEPolledEvent {
 public:
  static constexpr uint32_t kInterval = 15;
  KDUIEMSFormUpdate() : UIEPolledEvent(kInterval) {}

 protected:
  int32_t Poll(UIForm* inForm, uintptr_t inArgument) override;
};
