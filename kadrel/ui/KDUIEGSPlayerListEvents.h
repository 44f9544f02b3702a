// Form 50's list of players or buddies: its tabs and sort buttons, the
// pop-up menu of a row (right click), the double click that opens the
// send-message form (54), and form 54 itself with the kept message.
// Interface thread; the online object's lock is held around its calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kadrel/communications/KDGameSpyPeople.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class UIForm;

/// The row a list line stands for: chat nick (players) or unique nick
/// (buddies) as the row name, display nick or unique nick as the message
/// name, profile id and ratings. A line beyond the rows is no row.
struct KDGSListRow {
  bool mFound = false;
  std::string mRowName, mMessageName;
  int32_t mProfileId = 0;
  KDGSRatings mRatings;
};
/// The row of list line inLine (object's lock held).
KDGSListRow KDGSListRowAt(int32_t inLine, bool inBuddies);

/// The pop-up menu's lines and which of them may act (lines 0 to 4).
struct KDGSListMenu {
  std::vector<std::string> mLines;
  uint8_t mFlags[8] = {1, 1, 1, 1, 1, 1, 1, 1};
};
/// The menu of row inRow: inSelected when the pointer was on a row (and not
/// the player's own); inIgnored its ignore state. Texts by inGetString.
KDGSListMenu KDGSBuildListMenu(bool inBuddies, const KDGSListRow& inRow, bool inSelected, bool inIgnored,
                               const std::function<std::string(uint32_t)>& inGetString);

/// The text form 54's edit box held while another form covered it.
std::string& KDGSKeptMessage();

/// Attaches the list's events to form 50 (its open), with the private
/// window buttons 22 to 27 hidden until a window is made.
void KDGSAttachPlayerListEvents(UIForm* inForm);
/// Form 50's private-window buttons: text i on button 22 + i, shown, or
/// hidden where the text is empty.
void KDGSShowChatWindowButtons(const std::vector<std::string>& inTexts);
/// A line of the current private window, appended to form 54's
/// conversation when form 54 is on top.
void KDGSAppendConversationLine(const std::string& inLine);
/// The first private-window button of form 50.
inline constexpr uint32_t kKDGSFirstChatWindowButton = 22;
/// The players or buddies tab of the chat lobby or the set-up lobby: the
/// tab buttons' look, the object's list flag and both lists drawn again.
void KDGSShowListTab(UIForm* inForm, bool inBuddies);
/// Attaches them to the set-up lobby's online list (281) and its pop-up
/// menu (283).
void KDGSAttachSetupLobbyListEvents(UIForm* inForm);

/// The pop-up menu's event: the row it was opened on and which lines act.
class KDUIEGSCLSEBuddyListEvent : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEGSCLSEBuddyListEvent"; }
  uint8_t mFlags[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  std::string mRowName, mMessageName;
  int32_t mProfileId = 0;
};

class KDUIEGSPlayerListEvent : public KDUINamedEvent {
 public:
  enum Kind : uint32_t {
    kCLSEShowBuddyList, kCLSEShowChannelList, kCLSESortByName, kCLSESortByRank, kCLSEBuddyListOpenEvent,
    kCLSESendMessageOnDoubleClick, kSMPSEOpen, kSMPSESend, kSMPSEType, kSMPSECancel, kSMPSEActivate, kSMPSEDeactivate,
    kSMPSEChatKeyboardFocus, kSMPSECloseWindow, kSMPSEMousePressed, kCLSEChatWindow
  };
  explicit KDUIEGSPlayerListEvent(Kind inKind, std::string inName = {}, int32_t inValue = 0)
      : mKind(inKind), mName(std::move(inName)), mMode(inValue) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;

 private:
  Kind mKind;
  std::string mName;  ///< form 54's name (open and send)
  /// A sort event's own mode; the private window of the window events
  /// (their button's index 0 to 5); a send's buddy-conversation flag.
  int32_t mMode;
};
