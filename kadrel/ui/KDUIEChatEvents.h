// The in-game chat form (form 18) and the chat log form (form 29): typing
// and sending a line to everyone, allies, enemies or the chosen players,
// cheat words and the online service's private-message commands; and the
// log of the last 40 messages. Interface thread; the events run under the
// UI manager's lock and the world read lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/u/UWideString.h"
#include "kadrel/ui/KDUIScreenEvents.h"

/// Forms and controls.
inline constexpr uint32_t kkdceChatForm = 18, kkdceEditBox = 1;
inline constexpr uint32_t kkdceChatLogForm = 29, kkdceChatLogLabel = 1;
inline constexpr uint32_t kkdceEmptyLogString = 31707;
inline constexpr uint32_t kkdcePartnerString = 34549, kkdcePrivateOffString = 34550, kkdcePrivateOnString = 34551;
/// The chat type that means "the sender's own chat type when it executes".
inline constexpr uint32_t kkdceSendersType = 4;

/// The radio button of chat type inType (0 → 3, 1 → 2, 2 → 4, 3 → 5), 0 for none.
uint32_t KDChatTypeButton(uint32_t inType);

/// What a typed line is.
enum class KDChatLineKind : uint8_t { kChat, kReply, kPrivateSwitch };
/// "/r " or "/R " with a partner is a reply, "/i" or "/I" alone is the
/// private-message switch, both only while the online service is active;
/// everything else is chat.
KDChatLineKind KDClassifyChatLine(const std::string& inLine, bool inServiceActive, bool inHasPartner);

/// The online service's private messages, as the chat line needs them. The
/// service installs the functions; without them the service is not active.
struct KDPrivateChat {
  std::function<bool()> mActive;
  /// The last player who sent this one a private message; empty for none.
  std::function<UWideString()> mPartner;
  std::function<void(const UWideString& inPartner, const UWideString& inText)> mSend;
  /// Flips the accept-private-messages preference; answers the new state.
  std::function<bool()> mToggleAccept;
};
KDPrivateChat& KDGetPrivateChat();

/// The last line sent, for the Up arrow (the program's run).
const std::string& KDGetLastSentChatLine();

class KDUIECEEvent : public KDUINamedEvent {
 public:
  explicit KDUIECEEvent(const char* inClassName) : mClassName(inClassName) {}
  const char* GetClassName() const override { return mClassName; }

 private:
  const char* mClassName;
};

/// Sends the edit box's line of inForm with mode inMode.
class KDUIECESendMessage : public KDUIECEEvent {
 public:
  KDUIECESendMessage(UIForm* inForm, uint32_t inMode)
      : KDUIECEEvent("KDUIECESendMessage"), mForm(inForm), mMode(inMode) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  UIForm* mForm;
  uint32_t mMode;
};

/// Enter: posts its send event and a pop back to the game form.
class KDUIECEProcessSendMessage : public KDUIECEEvent {
 public:
  explicit KDUIECEProcessSendMessage(KDUIECESendMessage* inSend);
  ~KDUIECEProcessSendMessage() override;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDUIECESendMessage* mSend;  ///< one reference
};

/// Escape, and a press outside the form (inOutsideOnly): back to the game form.
class KDUIECEEscape : public KDUIECEEvent {
 public:
  explicit KDUIECEEscape(bool inOutsideOnly = false)
      : KDUIECEEvent(inOutsideOnly ? "KDUIECECancel" : "KDUIECEEscape"), mOutsideOnly(inOutsideOnly) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  bool mOutsideOnly;
};

/// The chat form's close event: its hot keys go.
class KDUIECECloseChat : public KDUIECEEvent {
 public:
  KDUIECECloseChat() : KDUIECEEvent("KDUIECECloseChat") {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Tab and Shift+Tab: the check moves along 3 → 4 → 5 → 2 (or back).
class KDUIECEChangeUserChatType : public KDUIECEEvent {
 public:
  explicit KDUIECEChangeUserChatType(bool inForward) : KDUIECEEvent("KDUIECEChangeUserChatType"), mForward(inForward) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  bool mForward;
};

/// A radio button chosen: it alone is checked and the type is sent.
class KDUIECEChangeSendMessageType : public KDUIECEEvent {
 public:
  explicit KDUIECEChangeSendMessageType(uint32_t inType) : KDUIECEEvent("KDUIECEChangeSendMessageType"), mType(inType) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  uint32_t mType;
};

/// Up arrow: the last sent line back into the edit box.
class KDUIECEChatHistoryReplaceText : public KDUIECEEvent {
 public:
  KDUIECEChatHistoryReplaceText() : KDUIECEEvent("KDUIECEChatHistoryReplaceText") {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The chat form's open event with mode inMode (4: the player's own type).
class KDUIECEOpenChat : public KDUIECEEvent {
 public:
  explicit KDUIECEOpenChat(uint32_t inMode) : KDUIECEEvent("KDUIECEOpenChat"), mMode(inMode) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  uint32_t mMode;
};

/// The chat log form's open event: pauses a one-machine hosted game and
/// shows the log.
class KDUIECLEOpenChatLog : public KDUIECEEvent {
 public:
  KDUIECLEOpenChatLog() : KDUIECEEvent("KDUIECLEOpenChatLog") {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// A press on the chat log form: outside it, the log closes.
class KDUIECLEMousePressed : public KDUIECEEvent {
 public:
  KDUIECLEMousePressed() : KDUIECEEvent("KDUIECLEMousePressed") {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Pops the top form (the chat log).
class KDUIECLECloseChatLog : public KDUIECEEvent {
 public:
  KDUIECLECloseChatLog() : KDUIECEEvent("KDUIECLECloseChatLog") {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The chat and chat-log form events (4, 5, 6, 18, 19, 20), or null.
UIEvent* KDCreateChatFormEvent(uint32_t inID);
/// The chat log's control events (213), or null.
UIEvent* KDCreateChatLogControlEvent(uint32_t inID);
