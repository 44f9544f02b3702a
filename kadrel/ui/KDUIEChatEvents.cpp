// The chat form's and the chat log form's events.
#include "kadrel/ui/KDUIEChatEvents.h"

#include <algorithm>
#include <array>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/core/KDCheatCodes.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDChatLog.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"

namespace {
// The radio buttons in their Tab order (types 0, 2, 3, 1).
constexpr std::array<uint32_t, 4> kCECycle{3, 4, 5, 2};
constexpr uint32_t kCEKeyEscape = 1, kCEKeyTab = 15, kCEKeyUp = 200;
constexpr uint32_t kCEReplyTime = 12000;  ///< ms

// Only a line sent as plain chat is stored; replies and the private-message switch leave the send
// event before that point.
std::string sLastSentLine;  ///< interface thread only

UICheckBox* CERadio(UIForm* inForm, uint32_t inID) {
  return inForm != nullptr ? inForm->GetControl<UICheckBox>(inID) : nullptr;
}

void CEPopToGameForm() {
  KDUIManager* const theManager = KDGetUIManager();
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostPopForm(theManager != nullptr ? theManager->GetMainGameForm() : nullptr, true);
  }
}

/// Whether the pointer is outside every background of inForm (a form
/// without backgrounds has no outside).
bool CEPointerOutside(const UIForm* inForm) {
  // Without the test of background 0 the loop below would make no turn and the answer would be
  // true, so every press on a form without backgrounds would count as outside.
  if (inForm == nullptr || gUIManager == nullptr || inForm->GetBackgroundAt(0) == nullptr) return false;
  const UIPoint thePoint = gUIManager->GetMousePoint();
  // The walk ends at the first index without a background, so one that follows a gap would not be
  // looked at.
  for (uint32_t i = 0; const UIBackground* theBack = inForm->GetBackgroundAt(i); ++i) {
    if (theBack->GetRectangle().Contains(thePoint)) return false;
  }
  return true;
}

void CEShowWhite(const UWideString& inText) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostWhiteGameMessage(inText, 0);
}

/// Checks the radio button inID alone.
void CECheckOnly(UIForm* inForm, uint32_t inID) {
  // Clears all the buttons when inID matches none of them, as with the 0 that KDChatTypeButton
  // gives for type 4 and above.
  for (const uint32_t theButton : kCECycle) {
    if (UICheckBox* const theBox = CERadio(inForm, theButton)) theBox->SetChecked(theButton == inID);
  }
}
}  // namespace

// The table must agree with kCECycle, whose buttons 3, 4, 5, 2 are those of types 0, 2, 3, 1.
uint32_t KDChatTypeButton(uint32_t inType) {
  constexpr std::array<uint32_t, 4> kButtons{3, 2, 4, 5};
  return inType < kButtons.size() ? kButtons[inType] : 0;
}

KDChatLineKind KDClassifyChatLine(const std::string& inLine, bool inServiceActive, bool inHasPartner) {
  if (!inServiceActive) return KDChatLineKind::kChat;
  // The length test covers the three characters read here and cut off later by the send event. A
  // bare "/r " is a reply with empty text, "/rally" stays chat for want of the space, and "/r hi"
  // without a partner goes out as chat.
  if (inHasPartner && inLine.size() >= 3 && inLine[0] == '/' && (inLine[1] == 'r' || inLine[1] == 'R') &&
      inLine[2] == ' ') {
    return KDChatLineKind::kReply;
  }
  // The whole line must match, so "/i" followed by a space or more text is chat.
  if (inLine == "/i" || inLine == "/I") return KDChatLineKind::kPrivateSwitch;
  return KDChatLineKind::kChat;
}

KDPrivateChat& KDGetPrivateChat() {
  static KDPrivateChat sChat;
  return sChat;
}

const std::string& KDGetLastSentChatLine() { return sLastSentLine; }

// Reads the edit box through mForm, set at construction, and ignores the form passed in, so mForm
// must still exist when the posted event runs. A missing edit box counts as an empty line, and
// nothing is sent.
int32_t KDUIECESendMessage::ProcessEvent(UIForm*, uintptr_t) {
  const auto* const theEdit = mForm != nullptr ? mForm->GetControl<UIEditBox>(kkdceEditBox) : nullptr;
  const std::string theLine = theEdit != nullptr ? theEdit->GetText() : std::string();
  if (theLine.empty()) return kuieDone;
  const UWideString theText(theLine);
  // Parsing comes before the line is classified, so it also sees lines that turn out to be replies
  // or the switch.
  if (gWorld.mCheatsAllowed && gCheatCodes != nullptr) {
    int32_t theCode = 0, theArgument = 0;
    gCheatCodes->ParseChatLine(theText, theCode, theArgument);
    // The line still goes out as chat below.
    if (theCode != kkdctNone) KDSendToAllPlayers(new KDMCheatCode(theCode, theArgument));
  }
  const KDPrivateChat& thePrivate = KDGetPrivateChat();
  // Calling an empty std::function throws, so each one is tested first. Without an installed
  // service the partner stays empty and the line is classified as chat.
  const bool theActive = thePrivate.mActive && thePrivate.mActive();
  const UWideString thePartner = theActive && thePrivate.mPartner ? thePrivate.mPartner() : UWideString();
  switch (KDClassifyChatLine(theLine, theActive, !thePartner.IsEmpty())) {
    case KDChatLineKind::kReply: {
      const UWideString theRest(theLine.substr(3));
      if (gUserInterfaceThread != nullptr) {
        gUserInterfaceThread->PostGameMessageWithSender(1.0f, 0.0f, 0.0f, UWideString(), thePartner + KDGetString(kkdcePartnerString),
                                                        theRest, kCEReplyTime, 0, 0);
      }
      if (thePrivate.mSend) thePrivate.mSend(thePartner, theRest);
      return kuieDone;
    }
    case KDChatLineKind::kPrivateSwitch: {
      // A missing mToggleAccept reads as off and shows the off message.
      const bool theOn = thePrivate.mToggleAccept && thePrivate.mToggleAccept();
      CEShowWhite(KDGetString(theOn ? kkdcePrivateOnString : kkdcePrivateOffString));
      return kuieDone;
    }
    case KDChatLineKind::kChat: break;
  }
  // The form's own mode is sent only while its button is still checked. Opened with mode 1, the
  // form checks button 2 and a line goes out as type 1; after Tab has moved the check to button 3,
  // the line goes out as type 4 and follows the sender's chosen type instead.
  uint32_t theType = kkdceSendersType;
  if (mMode < 4) {
    const UICheckBox* const theButton = CERadio(mForm, KDChatTypeButton(mMode));
    if (theButton != nullptr && theButton->GetChecked()) theType = mMode;
  }
  auto* const theChat = new KDMInGameChat(0, theType, -1, false);
  theChat->mText = theText;
  // This machine shows its own line at once, with its player as sender.
  if (const KDPlayer* const theLocal = gWorld.GetLocalPlayer()) {
    // The echo is a separate message executed on the spot, so its source is filled in by hand from
    // the local player.
    KDMInGameChat theEcho(0, theType, -1, false);
    theEcho.mText = theText;
    theEcho.mEcho = true;
    theEcho.mSource = theLocal->mCommID;
    theEcho.Execute();
  }
  KDSendToAllPlayers(theChat);
  sLastSentLine = theLine;
  return kuieDone;
}

KDUIECEProcessSendMessage::KDUIECEProcessSendMessage(KDUIECESendMessage* inSend)
    : KDUIECEEvent("KDUIECEProcessSendMessage"), mSend(inSend) {
  // KDUIECEOpenChat drops its own reference right after this constructor, so the one taken here
  // keeps the send event alive until the destructor.
  if (mSend != nullptr) mSend->Reference();
}

KDUIECEProcessSendMessage::~KDUIECEProcessSendMessage() {
  if (mSend != nullptr) mSend->Dereference();
}

int32_t KDUIECEProcessSendMessage::ProcessEvent(UIForm*, uintptr_t) {
  // The send is posted ahead of the pop because it still has to read the edit box of the form
  // being left.
  if (gUserInterfaceThread != nullptr && mSend != nullptr) gUserInterfaceThread->PostEvent(mSend, 0);
  CEPopToGameForm();
  return kuieDone;
}

int32_t KDUIECEEscape::ProcessEvent(UIForm* inForm, uintptr_t) {
  // With mOutsideOnly false the pointer is not looked at, so the Escape key leaves the form
  // wherever the pointer is.
  if (!mOutsideOnly || CEPointerOutside(inForm)) CEPopToGameForm();
  return kuieDone;
}

int32_t KDUIECECloseChat::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm != nullptr) inForm->RemoveAllHotKeys();
  return kuieDone;
}

int32_t KDUIECEChangeUserChatType::ProcessEvent(UIForm* inForm, uintptr_t) {
  // The array's size stands for "none checked", in which case Tab does nothing. If several are
  // checked, the last in Tab order counts.
  size_t theChecked = kCECycle.size();
  for (size_t i = 0; i < kCECycle.size(); ++i) {
    const UICheckBox* const theBox = CERadio(inForm, kCECycle[i]);
    if (theBox != nullptr && theBox->GetChecked()) theChecked = i;
  }
  if (theChecked == kCECycle.size()) return kuieDone;
  // Adding the size before subtracting keeps the unsigned index from going below zero: back from
  // index 0 gives (0 + 4 - 1) % 4 = 3, button 2, and forward from 3 gives 0, button 3.
  const size_t theNext = mForward ? (theChecked + 1) % kCECycle.size() : (theChecked + kCECycle.size() - 1) % kCECycle.size();
  UICheckBox* const theBox = CERadio(inForm, kCECycle[theNext]);
  if (theBox == nullptr) return kuieDone;
  // Checking a radio button fires its choice, which sends the type.
  theBox->SetChecked(true);
  // Runs the KDUIECEChangeSendMessageType bound by KDUIECEOpenChat, whose CECheckOnly also clears
  // the button checked before.
  return theBox->FireTrigger(kuitrChanged, 1);
}

int32_t KDUIECEChangeSendMessageType::ProcessEvent(UIForm* inForm, uintptr_t) {
  CECheckOnly(inForm, KDChatTypeButton(mType));
  KDSendToAllPlayers(new KDMSelectPlayerChatType(mType));
  return kuieDone;
}

int32_t KDUIECEChatHistoryReplaceText::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (auto* const theEdit = inForm != nullptr ? inForm->GetControl<UIEditBox>(kkdceEditBox) : nullptr) {
    // Replaces whatever is typed; before the first sent line this empties the box.
    theEdit->SetText(sLastSentLine);
  }
  return kuieDone;
}

int32_t KDUIECEOpenChat::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieDone;
  // The send event gets the unresolved mMode, not theMode: opened with mode 4 by a player of chat
  // type 2, the form checks button 4 but still sends type 4.
  auto* const theSend = new KDUIECESendMessage(inForm, mMode);
  auto* const theProcess = new KDUIECEProcessSendMessage(theSend);
  theSend->Dereference();
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  uint32_t theMode = mMode;
  if (theMode == kkdceSendersType && theLocal != nullptr) theMode = static_cast<uint32_t>(theLocal->mChatType);

  // Clears earlier bindings first, so opening the form again does not add the same keys twice.
  inForm->RemoveAllHotKeys();
  // Releases the caller's reference after binding, so a new event can be passed straight in.
  auto theBind = [inForm](uint32_t inKey, uint32_t inModifier, UIEvent* inEvent) {
    inForm->AddHotKey(inKey, inModifier, kuiNoKey, kuiNoKey, inEvent, nullptr, nullptr, nullptr, 0);
    inEvent->Dereference();
  };
  // One event serves both the Enter key and the edit box. theBind gives up one reference, and this
  // extra one is left for the second binding.
  theProcess->Reference();
  theBind(kgeKeyEnter, kuiNoKey, theProcess);
  SetControlTriggerEvent(inForm->GetControlByID(kkdceEditBox), kuitrEntered, theProcess);
  theBind(kCEKeyEscape, kuiNoKey, new KDUIECEEscape());
  theBind(kCEKeyTab, kuiNoKey, new KDUIECEChangeUserChatType(true));
  theBind(kCEKeyTab, kgeKeyShift, new KDUIECEChangeUserChatType(false));
  theBind(kCEKeyUp, kuiNoKey, new KDUIECEChatHistoryReplaceText());

  if (theLocal != nullptr) {
    // A player whose mHasLeft is set starts on type 0 whatever the mode, and the four buttons all
    // change display mode.
    if (theLocal->mHasLeft != 0) {
      CECheckOnly(inForm, KDChatTypeButton(0));
      for (const uint32_t theButton : kCECycle) {
        if (UICheckBox* const theBox = CERadio(inForm, theButton)) theBox->SetDisplayMode(0);
      }
    } else {
      CECheckOnly(inForm, KDChatTypeButton(theMode));
    }
  }
  if (UIControl* const theEdit = inForm->GetControlByID(kkdceEditBox)) inForm->SetFocus(theEdit);
  for (uint32_t theType = 0; theType < 4; ++theType) {
    SetControlTriggerEvent(inForm->GetControlByID(KDChatTypeButton(theType)), kuitrChanged,
                           new KDUIECEChangeSendMessageType(theType));
  }
  auto* const theClose = new KDUIECECloseChat();
  inForm->SetFormCloseEvent(theClose);
  theClose->Dereference();
  // A press beside the form goes back to the game.
  for (const uint32_t theButton : {0u, 1u}) {
    auto* const theCancel = new KDUIECEEscape(true);
    inForm->SetMouseButtonUnpressedEvent(theButton, theCancel);
    theCancel->Dereference();
  }
  return kuieDone;
}

int32_t KDUIECLEOpenChatLog::ProcessEvent(UIForm* inForm, uintptr_t) {
  const KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  // Functions missing from the link count as host and alone, so only mRequestServerPause itself
  // has to be present for the pause.
  const bool theHost = !theLink.mIsServer || theLink.mIsServer();
  const bool theAlone = !theLink.mGetPlayerCount || theLink.mGetPlayerCount() <= 1;
  if (theHost && theAlone && theLink.mRequestServerPause) theLink.mRequestServerPause(true);
  if (inForm != nullptr) {
    for (const uint32_t theButton : {0u, 1u}) {
      auto* const thePressed = new KDUIECLEMousePressed();
      inForm->SetMouseButtonUnpressedEvent(theButton, thePressed);
      thePressed->Dereference();
    }
  }
  auto* const theLabel = inForm != nullptr ? inForm->GetControl<UITextLabel>(kkdceChatLogLabel) : nullptr;
  if (theLabel == nullptr) return kuieDone;
  theLabel->DeleteArray();
  theLabel->SetAlignment(1);
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  const std::string theLocalName = theLocal != nullptr ? theLocal->mName.ToUTF8() : std::string();
  std::string theText;
  uint32_t theLines = 0;
  // Taken once into a local, so the debug line and the loop work on the same entries.
  const auto theEntries = KDChatLog::Get().GetEntries();
  ESDebugOut("KDUIECLEOpenChatLog: the chat log shows %zu lines%s%s%s\n", theEntries.size(),
             theEntries.empty() ? "" : ", the last \"", theEntries.empty() ? "" : theEntries.back().mExtraText.ToUTF8().c_str(),
             theEntries.empty() ? "" : "\"");
  for (const KDGameMessageRecord& theEntry : theEntries) {
    const std::string theName = theEntry.mSender.ToUTF8();
    std::string thePrefix = "  - ";
    // A line reads "  <name> text" for the local player, "  [name] text" for others and "  - text"
    // without a sender. With no local player theLocalName is empty and matches nobody, as empty
    // senders are sorted out first.
    if (!theName.empty()) thePrefix = theName == theLocalName ? "  <" + theName + "> " : "  [" + theName + "] ";
    // Names and lines come from players: shown as typed, never as markup.
    theText += UIMarkup::Escape(thePrefix + theEntry.mExtraText.ToUTF8()) + "\n";
    ++theLines;
  }
  if (theLines == 0) {
    theLabel->SetAlignment(2);
    theText = KDGetString(kkdceEmptyLogString).ToUTF8() + "\n";
    // Counts the placeholder as a line, since theLines - 1 below would otherwise wrap round to the
    // largest uint32_t.
    theLines = 1;
  }
  theLabel->SetText(theText);
  // Lines count from 0, so 40 entries start the display at 39, the last one.
  theLabel->SetStartingDisplayLine(theLines - 1);
  return kuieDone;
}

int32_t KDUIECLEMousePressed::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (CEPointerOutside(inForm) && gUserInterfaceThread != nullptr) {
    // The close is posted as an event of its own instead of popping the form from inside its mouse
    // handler.
    auto* const theClose = new KDUIECLECloseChatLog();
    gUserInterfaceThread->PostEvent(theClose, 0);
    theClose->Dereference();
  }
  return kuieDone;
}

int32_t KDUIECLECloseChatLog::ProcessEvent(UIForm*, uintptr_t) {
  KDPopTopForm();
  return kuieDone;
}

// Each call makes a new event whose first reference belongs to the caller.
UIEvent* KDCreateChatFormEvent(uint32_t inID) {
  switch (inID) {
    case 4: return new KDUIECECloseChat();
    case 5:
    case 6: return new KDUIECEEscape(true);
    case 18: return new KDUIECLEOpenChatLog();
    case 19:
    case 20: return new KDUIECLEMousePressed();
    default: return nullptr;
  }
}

UIEvent* KDCreateChatLogControlEvent(uint32_t inID) { return inID == 213 ? new KDUIECLECloseChatLog() : nullptr; }
