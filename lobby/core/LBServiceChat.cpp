// The service's chat: channel lines, private lines, players entering and
// leaving channels. Every event waits in its receiver's bounded inbox until
// the receiver fetches it.
#include "engine/ol/OLClient.h"
#include "lobby/core/LBService.h"

void LBService::PostTo(LBSession& ioSession, const LBChatEvent& inEvent) {
  // A receiver that never fetches loses its oldest lines, not the service's memory.
  if (ioSession.mInbox.size() >= kLBMaxChatInbox) ioSession.mInbox.pop_front();
  ioSession.mInbox.push_back(inEvent);
}

void LBService::PostToChannel(uint32_t inGroup, uint32_t inExcept, const LBChatEvent& inEvent) {
  if (inGroup == 0) return;
  for (auto& [theId, theOther] : mSessions) {
    if (theId != inExcept && theOther.mChannel == inGroup) PostTo(theOther, inEvent);
  }
}

void LBService::ChangeChannel(LBSession& ioSession, uint32_t inGroup) {
  if (ioSession.mChannel == inGroup) return;
  PostToChannel(ioSession.mChannel, ioSession.mId, LBChatEvent{kolcPlayerLeft, ioSession.mProfile, ioSession.mChatNick, ""});
  ioSession.mChannel = inGroup;
  PostToChannel(inGroup, ioSession.mId, LBChatEvent{kolcPlayerJoined, ioSession.mProfile, ioSession.mChatNick, ""});
}

uint32_t LBService::RoomMessage(LBSession& ioSession, const OLMessage& inRequest) {
  // Only a player in that very channel speaks in it. Group 0 is the
  // welcome room: the players on chat who are in no channel.
  if (ioSession.mChatNick.empty() || ioSession.mChannel != inRequest.mNumbers[0]) return kolsGeneral;
  if (ioSession.mChannel == 0) {
    const LBChatEvent theEvent{kolcRoomMessage, ioSession.mProfile, ioSession.mChatNick, inRequest.mTexts[0]};
    for (auto& [theId, theOther] : mSessions) {
      if (!theOther.mChatNick.empty() && theOther.mChannel == 0) PostTo(theOther, theEvent);
    }
    return kolsOK;
  }
  PostToChannel(ioSession.mChannel, 0,
                LBChatEvent{kolcRoomMessage, ioSession.mProfile, ioSession.mChatNick, inRequest.mTexts[0]});
  return kolsOK;
}

uint32_t LBService::PrivateMessage(LBSession& ioSession, const OLMessage& inRequest) {
  if (ioSession.mChatNick.empty()) return kolsGeneral;
  const std::string& theTarget = inRequest.mTexts[0];
  for (auto& [theId, theOther] : mSessions) {
    if (theOther.mChatNick.empty() || theOther.mChatNick != theTarget) continue;
    PostTo(theOther, LBChatEvent{kolcPrivateMessage, ioSession.mProfile, ioSession.mChatNick, inRequest.mTexts[1]});
    return kolsOK;
  }
  return kolsGeneral;
}

void LBService::ChatEvents(LBSession& ioSession, OLMessage& outReply) {
  outReply.mNumbers = {kolsOK};
  outReply.mTexts.clear();
  for (uint32_t i = 0; i < kOLMaxChatEvents && !ioSession.mInbox.empty(); ++i) {
    const LBChatEvent& theEvent = ioSession.mInbox.front();
    outReply.mNumbers.insert(outReply.mNumbers.end(), {theEvent.mKind, theEvent.mProfile});
    outReply.mTexts.push_back(theEvent.mSender);
    outReply.mTexts.push_back(theEvent.mText);
    ioSession.mInbox.pop_front();
  }
}
