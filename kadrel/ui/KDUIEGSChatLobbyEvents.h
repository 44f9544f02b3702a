// The online chat lobby (form 50): one chat channel's text and chat line
// with its commands ("/r ", "/w name text") and reply prefix, the channel
// combo, the player list, the lower panel's modes and the game-room sort
// headers. Interface thread; the online object's lock is held around its
// calls (and throughout the chat line's parsing and sending).
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/ui/KDUIScreenEvents.h"

class UIButton;
class UIEditBox;
class UIForm;
struct UIPoint;

/// What one chat line asks: a line to the channel, a reply to the reply
/// target, a whisper to a name, or nothing.
struct KDGSChatCommand {
  enum Kind : uint8_t { kRoom, kReply, kWhisper, kNothing };
  Kind mKind = kNothing;
  std::string mName, mText;
  /// The reply prefix was used (the caller clears it).
  bool mPrefixUsed = false;
};

/// Reads the chat line inLine: "/r " or "/R " replies with the rest; "/w "
/// or "/W " whispers the text after the first blank from the fourth
/// character on to the name before it (a name of at least one character,
/// else nothing); a line that starts with the reply prefix inPrefix (set,
/// inPrefixLength bytes long) and is longer replies with what follows it;
/// anything else goes to the channel.
KDGSChatCommand KDGSParseChatLine(const std::string& inLine, bool inPrefixSet, int32_t inPrefixLength,
                                  const std::string& inPrefix);

/// One panel mode of form 50's lower panel: its enabled entity group, the
/// channel combo (1 shown, 0 hidden, -1 unchanged), background 229 and the
/// tab button shown selected.
struct KDGSLobbyPanel {
  int32_t mMode;
  uint32_t mGroup;
  int32_t mChannelCombo;
  bool mBackground;
  uint32_t mTab;
};
/// The row of panel mode inMode, null for an unknown mode.
const KDGSLobbyPanel* KDGSLobbyPanelOf(int32_t inMode);

/// Applies panel mode inMode to inForm (nothing when group 1, 2 or 3 is
/// missing); every mode but 3 stops a running automatch first.
void SetLobbyTabMode(int32_t inMode, UIForm* inForm, bool inTakeLock);
/// Control inButton of inForm as KDShowTabButtonSelected draws it.
void SetLobbyTabButtonLook(UIForm* inForm, uint32_t inButton, bool inSelected);
/// A tab button drawn selected (white text over the selected part of the
/// tab picture) or not (grey text over the unselected part); null does
/// nothing.
void KDShowTabButtonSelected(UIButton* inButton, bool inSelected);
/// The tab picture, and a tab's caption inText with the picture's part for
/// inSelected put before it (in place of one put there before).
inline constexpr const char* kKDGSTabPicture = "textures\\gsgtab";
std::string KDGSTabButtonText(const std::string& inText, bool inSelected);
/// The six game-room sort headers with their plain strings.
void ResetRoomSortHeaders(UIForm* inForm);
/// The header text of column inColumn with the arrow of its direction.
std::string KDGSSortHeaderText(int32_t inColumn, bool inAscending);

/// Control 66's entry for the stored maximum number of players: entries
/// are "8" down to "2", so 8 − n; a value outside 2 to 8 gives entry 0.
int32_t KDGSMaxPlayersEntry(int32_t inStored);
/// The maximum number of players of entry inEntry; 8 for no valid entry.
int32_t KDGSMaxPlayersOfEntry(int32_t inEntry);
/// Whether a hosted room's password may be used: not empty and not
/// starting with a blank.
bool KDGSIsUsableRoomPassword(const std::string& inPassword);

/// The statistics web page the chat lobby's ladder button opens.
inline constexpr const char* kKDGSStatisticsPage = "http://www.orvane.example/stats/";

/// The set-up lobby's (form 26) online player list and channel chat.
inline constexpr uint32_t kKDGSSetupOnlineList = 281, kKDGSSetupOnlineChat = 282;

/// Sends one chat line as form 50's chat line does (the online object's
/// lock is taken here): "/r " answers the reply target (a buddy through the
/// buddy channel, a channel player by name), "/w name text" whispers, and
/// anything else goes to the channel. inLineBox (null: none) is the box
/// whose reply prefix a reply clears; with inReplyToLast a line typed
/// without the prefix answers the last whisper.
void KDGSSendChatLine(const std::string& inText, UIEditBox* inLineBox, bool inReplyToLast);

/// Form 50's open body (the object's KDUIEGSCLSEOpen).
void KDGSOpenChatLobby(UIForm* inForm);
/// Appends a chat line to the visible chat label (49: 7, 50: 8).
void KDGSAppendLobbyChat(const std::string& inLine);
/// Redraws form 50's player list from the object's rows (lock held).
void KDGSDrawLobbyPlayers();
/// Redraws form 50's game-room list from the object's rows, keeping the
/// selected room selected (lock held).
void KDGSDrawLobbyRooms();

/// The room line whose tool tip was built last; kKDGSNoToolTipLine: none.
inline constexpr int32_t kKDGSNoToolTipLine = 9999;
int32_t KDGSLastToolTipLine();
/// The mouse-move body over form 50 at inPoint: over another room line the
/// object builds that room's tool tip, over the list but no line it clears
/// it, and the tool-tip label follows (nothing when the pointer did not move).
void KDGSLobbyMouseMove(UIForm* inForm, const UIPoint& inPoint);

class KDUIEGSChatLobbyEvent : public KDUINamedEvent {
 public:
  enum Kind : uint32_t {
    kCLSEActivate, kCLSEClose, kCLSECancel, kCLSEJoinTabClickEvent, kCLSEHostTabClickEvent, kCLSEToggleAutomatch,
    kCLSESendChat, kCLSECheckForChatShortcut, kCLSEJumpToChannelEvent, kCLSESortByName, kCLSESortByPlayers,
    kCLSESortByPing, kCLSESortByGameType, kCLSESortByGameEpoch, kCLSESortByGameMap, kCLSEPasswordChecked,
    kCLSEPasswordUnchecked, kCLSEChatKeyboardFocus, kCLSECreateGame, kCLSEJoinGame, kCLSEStartAutomatch,
    kCLSEStopAutomatch, kCLSESelectGame, kCLSEMouseMove, kCLSEShowLadder
  };
  explicit KDUIEGSChatLobbyEvent(Kind inKind) : mKind(inKind) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;

 private:
  Kind mKind;
};
