// The service's buddies: a request waits until the asked player answers;
// authorising lists the asked player on the requester's list (kept in the
// store). Requests, answers and buddy lines reach their players through
// the chat inbox. A connection acts only for the profile it logged on as.
#include <algorithm>

#include "engine/ol/OLClient.h"
#include "lobby/core/LBService.h"

namespace {
/// Requests waiting for an answer, service-wide: a flood of them cannot grow
/// the service's memory.
constexpr size_t kLBMaxBuddyRequests = 4096;
}  // namespace

void LBService::PostToProfile(uint32_t inProfile, const LBChatEvent& inEvent) {
  for (auto& [theId, theOther] : mSessions) {
    if (theOther.mProfile == inProfile && !theOther.mEmail.empty()) PostTo(theOther, inEvent);
  }
}

uint32_t LBService::PresenceOf(uint32_t inProfile) const {
  uint32_t thePresence = 0;
  for (const auto& [theId, theOther] : mSessions) {
    if (theOther.mProfile != inProfile || theOther.mEmail.empty()) continue;
    thePresence = std::max(thePresence, mRooms.IsInRoom(theId) ? 2u : 1u);
  }
  return thePresence;
}

uint32_t LBService::BuddyRequest(LBSession& ioSession, const OLMessage& inRequest) {
  const uint32_t theAsked = inRequest.mNumbers[0];
  const LBProfile* const theSelf = mStore.FindProfile(ioSession.mProfile);
  if (theSelf == nullptr || theAsked == ioSession.mProfile || mStore.FindProfile(theAsked) == nullptr) return kolsGeneral;
  if (mStore.IsBuddy(ioSession.mProfile, theAsked)) return kolsOK;
  if (mBuddyRequests.size() >= kLBMaxBuddyRequests && mBuddyRequests.count({ioSession.mProfile, theAsked}) == 0) {
    return kolsGeneral;
  }
  mBuddyRequests.insert({ioSession.mProfile, theAsked});
  PostToProfile(theAsked, LBChatEvent{kolcBuddyRequest, ioSession.mProfile, theSelf->mUniqueNick, inRequest.mTexts[0]});
  return kolsOK;
}

uint32_t LBService::BuddyAnswer(LBSession& ioSession, const OLMessage& inRequest) {
  const uint32_t theRequester = inRequest.mNumbers[0];
  // Only a request made to this very profile can be answered.
  if (mBuddyRequests.erase({theRequester, ioSession.mProfile}) == 0) return kolsGeneral;
  if (inRequest.mNumbers[1] == 0) return kolsOK;
  if (!mStore.AddBuddy(theRequester, ioSession.mProfile)) return kolsGeneral;
  Changed();
  PostToProfile(theRequester, LBChatEvent{kolcBuddiesChanged, ioSession.mProfile, {}, {}});
  PostToProfile(ioSession.mProfile, LBChatEvent{kolcBuddiesChanged, theRequester, {}, {}});
  return kolsOK;
}

uint32_t LBService::BuddyDelete(LBSession& ioSession, const OLMessage& inRequest) {
  const uint32_t theOther = inRequest.mNumbers[0];
  // Side 0 takes theOther off one's own list; side 1 takes one's own name
  // off theOther's list (revoking an authorisation).
  const bool theRevoke = inRequest.mNumbers[1] != 0;
  const bool theRemoved = theRevoke ? mStore.RemoveBuddy(theOther, ioSession.mProfile)
                                    : mStore.RemoveBuddy(ioSession.mProfile, theOther);
  if (!theRemoved) return kolsGeneral;
  Changed();
  PostToProfile(theOther, LBChatEvent{kolcBuddiesChanged, ioSession.mProfile, {}, {}});
  return kolsOK;
}

void LBService::BuddyList(const LBSession& inSession, const OLMessage& inRequest, OLMessage& outReply) {
  outReply.mNumbers = {kolsOK};
  outReply.mTexts.clear();
  const std::vector<uint32_t> theProfiles =
      inRequest.mNumbers[0] != 0 ? mStore.ListersOf(inSession.mProfile) : mStore.BuddiesOf(inSession.mProfile);
  for (uint32_t theId : theProfiles) {
    if (outReply.mTexts.size() >= kLBMaxBuddies) break;
    const LBProfile* const theProfile = mStore.FindProfile(theId);
    if (theProfile == nullptr) continue;
    outReply.mNumbers.insert(outReply.mNumbers.end(), {theId, PresenceOf(theId)});
    outReply.mTexts.push_back(theProfile->mUniqueNick);
  }
}

uint32_t LBService::BuddyMessage(LBSession& ioSession, const OLMessage& inRequest) {
  const uint32_t theTarget = inRequest.mNumbers[0];
  const LBProfile* const theSelf = mStore.FindProfile(ioSession.mProfile);
  // A line goes between buddies (either way round), or back to a player
  // whose request is waiting for this one's answer.
  if (theSelf == nullptr || theTarget == ioSession.mProfile ||
      (!mStore.IsBuddy(ioSession.mProfile, theTarget) && !mStore.IsBuddy(theTarget, ioSession.mProfile) &&
       mBuddyRequests.count({theTarget, ioSession.mProfile}) == 0)) {
    return kolsGeneral;
  }
  PostToProfile(theTarget, LBChatEvent{kolcBuddyMessage, ioSession.mProfile, theSelf->mUniqueNick, inRequest.mTexts[0]});
  return kolsOK;
}
