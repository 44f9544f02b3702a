// The chat side of the online service object: lines to the channel and to
// one player, the service's chat events (lines, players entering and
// leaving) and the lines they make in the visible chat label. Players'
// names and texts are shown literally.
#include <algorithm>
#include <cctype>

#include "engine/es/ESDebugOut.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDGameSpy.h"

namespace {
constexpr const char* kGSCYellow = "/r255/g255/b0#";
constexpr const char* kGSCWhite = "/r255/g255/b255#";
constexpr const char* kGSCRed = "/r255/g0/b0#";
constexpr uint32_t kGSCWhisperFrom = 34545, kGSCSystem = 34546;

bool GSCSameIgnoringCase(const std::string& inLeft, const std::string& inRight) {
  return inLeft.size() == inRight.size() &&
         std::equal(inLeft.begin(), inLeft.end(), inRight.begin(), [](char inA, char inB) {
           return std::tolower(static_cast<unsigned char>(inA)) == std::tolower(static_cast<unsigned char>(inB));
         });
}
}  // namespace

std::string KDGSCutCharacters(const std::string& inText, size_t inCharacters) {
  size_t theCount = 0;
  for (size_t i = 0; i < inText.size(); ++i) {
    // A character starts at every byte that is not a UTF-8 continuation byte.
    if ((static_cast<unsigned char>(inText[i]) & 0xC0) != 0x80 && theCount++ == inCharacters) return inText.substr(0, i);
  }
  return inText;
}

bool KDGameSpy::SendRoomChat(const std::string& inText, uint32_t inRoom) {
  // The welcome room is the service's group 0: those in no channel.
  const uint32_t theGroup = inRoom == kkdgsWelcomeRoom ? 0 : mCurrentChannel;
  if (!mLoggedIn || (inRoom != kkdgsWelcomeRoom && theGroup == 0) || inText.empty() || !PassSendThrottle()) return false;
  return mClient->SendRoomMessage(theGroup, KDGSCutCharacters(inText, kkdgsMaxChatCharacters)) == kolsOK;
}

bool KDGameSpy::SendPrivateMessage(int32_t inIndex, const std::string& inText) {
  const gsRoomMember* theMember = GetRoomMember(inIndex);
  if (theMember == nullptr || !mLoggedIn || !PassSendThrottle()) return false;
  const std::string theText = KDGSCutCharacters(inText, kkdgsMaxChatCharacters);
  const std::string theChatNick = theMember->mChatNick, theDisplayNick = theMember->mDisplayNick;
  if (mClient->SendPrivateMessage(theChatNick, theText) != kolsOK) return false;
  if (!theText.empty() && !AddToChatWindow(theDisplayNick, mChatNick, theText, false)) {
    AppendSystemLine(UIMarkup::Escape(theDisplayNick) + ": " + UIMarkup::Escape(theText));
  }
  return true;
}

bool KDGameSpy::SendPrivateMessageByName(const std::string& inName, const std::string& inText) {
  for (int32_t i = 0; i < GetRoomMemberCount(); ++i) {
    if (GSCSameIgnoringCase(mRoomMembers[static_cast<size_t>(i)].mDisplayNick, inName)) return SendPrivateMessage(i, inText);
  }
  // A player of another channel is reached by the chat nick as typed.
  if (inName.empty() || !mLoggedIn || !PassSendThrottle()) return false;
  const std::string theText = KDGSCutCharacters(inText, kkdgsMaxChatCharacters);
  if (mClient->SendPrivateMessage(inName, theText) != kolsOK) return false;
  if (!theText.empty()) AppendSystemLine(UIMarkup::Escape(inName) + ": " + UIMarkup::Escape(theText));
  return true;
}

void KDGameSpy::FetchChatEvents() {
  if (!mLoggedIn || mChatNick.empty()) return;
  std::vector<OLChatEvent> theEvents;
  if (mClient->FetchChatEvents(theEvents) != kolsOK) return;
  bool thePlayersChanged = false;
  for (const OLChatEvent& theEvent : theEvents) {
    switch (theEvent.mKind) {
      case kolcRoomMessage: OnRoomMessage(theEvent.mSender, theEvent.mText); break;
      case kolcPrivateMessage: OnPlayerMessage(theEvent.mSender, theEvent.mProfileId, theEvent.mText); break;
      case kolcPlayerJoined:
        OnPlayerJoinedChannel(theEvent.mSender, theEvent.mProfileId, 0);
        thePlayersChanged = true;
        break;
      case kolcPlayerLeft:
        OnPlayerLeftChannel(theEvent.mSender);
        thePlayersChanged = true;
        break;
      // The list is fetched at once, so that an "Auto" request behind this
      // event finds its sender listed.
      case kolcBuddiesChanged: RefreshBuddies(); break;
      case kolcBuddyRequest: OnBuddyRequest(theEvent.mProfileId, theEvent.mSender, theEvent.mText); break;
      case kolcBuddyMessage: OnBuddyMessage(theEvent.mProfileId, theEvent.mSender, theEvent.mText); break;
      default: break;
    }
  }
  if (thePlayersChanged) {
    ESDebugOut("KDGameSpy: players in the channel: %zu\n", mRoomMembers.size());
    SortPlayerList(mPlayerSortKind);
    GetScreens().PlayersChanged();
  }
}

void KDGameSpy::OnRoomMessage(const std::string& inSender, const std::string& inText) {
  const std::string theNick = KDGSDisplayNickOf(inSender);
  if (IsIgnored(0, theNick)) return;
  ESDebugOut("KDGameSpy: a channel line from %s\n", theNick.c_str());
  GetScreens().AppendChatLine(kGSCYellow + UIMarkup::Escape(theNick) + ": " + kGSCWhite + UIMarkup::Escape(inText));
}

void KDGameSpy::OnPlayerMessage(const std::string& inSender, uint32_t inProfileId, const std::string& inText) {
  const std::string theNick = KDGSDisplayNickOf(inSender);
  if (inSender == mChatNick || inSender == "SERVER" || IsIgnored(0, theNick)) return;
  if (inProfileId != 0 && IsIgnored(inProfileId, {})) return;
  ESDebugOut("KDGameSpy: a whisper from %s\n", theNick.c_str());
  if (AddToChatWindow(theNick, theNick, inText, false)) return;
  KDGameSpyScreens& theScreens = GetScreens();
  theScreens.AppendChatLine(kGSCRed + UIMarkup::Escape(theScreens.GetString(kGSCWhisperFrom)) + kGSCYellow +
                            UIMarkup::Escape(theNick) + ": " + kGSCRed + UIMarkup::Escape(inText));
  // A channel whisper is answered by name: its profile stays 0.
  mLastWhisperName = theNick;
  mLastWhisperProfile = 0;
}

void KDGameSpy::AppendSystemLine(const std::string& inText) {
  KDGameSpyScreens& theScreens = GetScreens();
  std::string theLine;
  if (!theScreens.IsFormVisible(kkdgsWelcomeForm)) theLine = kGSCYellow + UIMarkup::Escape(theScreens.GetString(kGSCSystem));
  theScreens.AppendChatLine(theLine + kGSCRed + inText);
}
