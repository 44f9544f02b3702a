// Fuzzes what the online object makes of the buddy and player events a peer
// controls: buddy statuses with their nicks, requests with their reasons,
// buddy lines and player lines into the lobby's label and the private
// windows (bounded: six windows, their newest lines), then deletions. The
// object is not logged on, so nothing goes out; the screens are the
// recording stand-in on the chat lobby.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ui/UIEvent.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDGameSpyScreens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static KDGameSpyRecordingScreens sScreens;
  static KDGameSpy* sObject = [] {
    KDGameSpy::SetScreens(&sScreens);
    auto* theObject = new KDGameSpy();
    theObject->SetUniqueNick("alpha");
    return theObject;
  }();
  // The input is split at NUL bytes into the texts a peer controls; the
  // first byte of each text also picks a profile and a presence.
  std::vector<std::string> theTexts(1);
  for (size_t i = 0; i < inSize && theTexts.size() < 24; ++i) {
    if (inData[i] == 0) {
      theTexts.emplace_back();
    } else {
      theTexts.back() += static_cast<char>(inData[i]);
    }
  }
  sScreens.SetForms({inSize % 3 == 0 ? kkdgsWelcomeForm : kkdgsChatLobbyForm});
  for (size_t i = 0; i + 1 < theTexts.size(); i += 2) {
    const std::string& theNick = theTexts[i];
    const std::string& theText = theTexts[i + 1];
    const uint8_t thePick = theNick.empty() ? 0 : static_cast<uint8_t>(theNick[0]);
    const uint32_t theProfile = thePick % 9;
    switch (thePick % 5) {
      case 0: sObject->OnBuddyStatus(static_cast<int32_t>(i / 2), theProfile, theNick, thePick % 4); break;
      case 1: sObject->OnBuddyRequest(theProfile, theNick, theText); break;
      case 2: sObject->OnBuddyMessage(theProfile, theNick, theText); break;
      case 3: sObject->OnPlayerMessage(theNick, theProfile, theText); break;
      default: sObject->OpenChatWindow(theNick, (thePick & 8) != 0); break;
    }
  }
  if (sObject->GetChatWindowCount() > 6) std::abort();
  for (int32_t i = 0; i < sObject->GetChatWindowCount(); ++i) sObject->GetChatWindowButtonText(i);
  for (int32_t i = 0; i < sObject->GetBuddyCount(); ++i) sObject->GetBuddyRowText(i);
  while (sObject->GetBuddyCount() > 0) {
    if (!sObject->DeleteBuddy(0)) std::abort();
  }
  sObject->ClearChatWindows();
  sScreens.TakeLines();
  for (UIEvent* theEvent : sScreens.TakePostedEvents()) theEvent->Dereference();
  return 0;
}
