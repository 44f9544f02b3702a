// The online part of the game set-up lobby (form 26) when the game was
// hosted or joined through the online service: the set-up and channel tabs
// (279, 280), the channel's players or buddies (277, 278, list 281 and its
// pop-up menu 283), the channel's chat (282), and the "/r " answer to the
// last private line. Interface thread; the online object's lock is taken
// inside the set-up lock where both are held.
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/ui/KDUIScreenEvents.h"

class KDGameOptions;
class UIForm;
class UWideString;

/// Form 26's online controls.
enum KDLobbyOnlineControl : uint32_t {
  kkdlcOnlinePlayersTab = 277,
  kkdlcOnlineBuddiesTab = 278,
  kkdlcOnlineLobbyTab = 279,
  kkdlcOnlineChannelTab = 280,
  kkdlcOnlineList = 281,
  kkdlcOnlineChat = 282,
  kkdlcOnlineMenu = 283,
  // The captions of our form's check boxes 189 and 228 (a check box draws
  // only itself), which the tabs show and hide with their boxes.
  kkdlcOnlineWondersCaption = 310,
  kkdlcOnlineLockTeamsCaption = 314,
};

/// Whether form 26 shows the channel tab: its chat line goes to the channel.
bool KDLobbyOnlineChatTabShown();
/// The online part of form 26's opening, for a host or a joining machine:
/// the set-up tab shown, the tabs' and the list's events attached, the
/// channel's players sorted and listed. Nothing without the online object
/// (and the online controls hidden).
void KDLobbyActivateOnline(UIForm* inForm, bool inHost);
/// The set-up lobby's chat line with the online object present: on the
/// channel tab it goes to the channel as the chat lobby's line does; "/r "
/// or "/R " with a last private sender answers that sender and shows the
/// answer as inSender (the sender's colour code and name) with string 34549.
/// False when the line is left to the game's own chat.
bool KDLobbyOnlineChat(const std::string& inLine, const std::string& inSender);

/// A countdown line while form 26 shows its channel tab: appended to the
/// channel's chat box 282. False when the line belongs to the chat lines.
bool KDLobbyOnlineCountdownLine(const std::string& inLine);
/// The channel tab button 280, where the form has it: shut while the
/// countdown runs, so that the set-up stays in view until loading.
void KDLobbyEnableChannelTab(UIForm* inForm, bool inEnabled);
/// A lobby left by its host closes the room it hosted; the chat lobby
/// lists it no more.
void KDLobbyLeaveHostedRoom();

/// The hosted room's game type: 1 for the second game variant, plus 2 with
/// death match.
int32_t KDLobbyRoomGameType(int32_t inGameVariant, int32_t inDeathMatch);
/// Which room keys the set-up's options give the hosted room.
enum KDLobbyRoomKey : uint32_t { kkdlrkGameType = 1, kkdlrkEpoch = 2, kkdlrkMap = 4 };
/// When the online object hosts and is logged on: gives its room the keys
/// inKeys (KDLobbyRoomKey bits) from inSetup, under its lock (the caller
/// holds the set-up's lock). The map is the index of a random-map type named
/// inMapType; a name of no type leaves the map key as it was.
void KDLobbyTellRoomKeys(const KDGameOptions& inSetup, uint32_t inKeys, const UWideString& inMapType);
/// When the online object hosts: its room takes as many players as the
/// set-up has open or human slots.
void KDLobbyTellRoomLimits(const KDGameOptions& inSetup);

/// The four tab buttons of form 26's online part.
class KDUIELEGameSpyTabEvent : public KDUINamedEvent {
 public:
  enum Kind : uint32_t { kLobbyTab, kChannelTab, kPlayersTab, kBuddyTab };
  explicit KDUIELEGameSpyTabEvent(Kind inKind) : mKind(inKind) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;

 private:
  Kind mKind;
};
