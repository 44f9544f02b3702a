// Fuzzes a typed chat line on its way out, as the chat form sends it: the
// private reply "/r " and the switch "/i" (with the online service on or
// off, with or without a partner), the cheat words it is looked up in, and
// the chat and cheat messages that carry it to every machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "fuzz/FuzzCheats.h"
#include "fuzz/FuzzMessages.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/ui/KDUIEChatEvents.h"

namespace {
/// Sent and received: the copy must export to the same bytes.
template <typename Message>
Message* Carried(const Message& inSent) {
  std::vector<uint8_t> theBytes;
  inSent.ExportMessage(theBytes);
  NEMessage* const theCopy = NEMessage::CreateMessage(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  auto* const theReceived = dynamic_cast<Message*>(theCopy);
  if (theReceived == nullptr) std::abort();
  std::vector<uint8_t> theAgain;
  theReceived->ExportMessage(theAgain);
  if (theAgain != theBytes) std::abort();
  return theReceived;
}

bool StartsWithReply(const std::string& inLine) {
  return inLine.size() >= 3 && inLine[0] == '/' && (inLine[1] == 'r' || inLine[1] == 'R') && inLine[2] == ' ';
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  fuzz::RegisterMessages();
  if (inSize < 1 || inSize > 4096) return 0;
  const std::string theLine(reinterpret_cast<const char*>(inData + 1), inSize - 1);
  for (int theCase = 0; theCase < 4; ++theCase) {
    const bool theActive = (theCase & 1) != 0;
    const bool thePartner = (theCase & 2) != 0;
    const KDChatLineKind theKind = KDClassifyChatLine(theLine, theActive, thePartner);
    const KDChatLineKind theExpected = !theActive                         ? KDChatLineKind::kChat
                                       : thePartner && StartsWithReply(theLine) ? KDChatLineKind::kReply
                                       : theLine == "/i" || theLine == "/I"     ? KDChatLineKind::kPrivateSwitch
                                                                                : KDChatLineKind::kChat;
    if (theKind != theExpected) std::abort();
  }

  const UWideString theText(theLine);
  int32_t theCode = 0, theArgument = 0;
  fuzz::SampleCheats().ParseChatLine(theText, theCode, theArgument);
  if (theCode != kkdctNone) {
    KDMCheatCode* const theCheat = Carried(KDMCheatCode(theCode, theArgument));
    if (theCheat->mCheatID != theCode || theCheat->mValue != theArgument) std::abort();
    theCheat->Dereference();
  }

  KDMInGameChat theChat(0, kkdceSendersType, -1, false);
  theChat.mText = theText;
  theChat.mChatType = inData[0] % 5;
  KDMInGameChat* const theReceived = Carried(theChat);
  if (theReceived->mChatType != theChat.mChatType || theReceived->mEcho) std::abort();
  theReceived->Dereference();
  return 0;
}
