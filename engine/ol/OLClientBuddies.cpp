// The buddy requests of the online service's client: asking, answering,
// deleting and revoking, the two buddy lists with presence, and lines to a
// buddy.
#include "engine/ol/OLClient.h"

OLStatus OLClient::SendBuddyRequest(uint32_t inProfileId, const std::string& inReason) {
  OLMessage theReply;
  return Request(OLMessage{kolmBuddyRequest, 0, {inProfileId}, {inReason}}, theReply);
}

OLStatus OLClient::AnswerBuddyRequest(uint32_t inRequester, bool inAuthorise) {
  OLMessage theReply;
  return Request(OLMessage{kolmBuddyAnswer, 0, {inRequester, inAuthorise ? 1u : 0u}, {}}, theReply);
}

OLStatus OLClient::DeleteBuddy(uint32_t inProfileId) {
  OLMessage theReply;
  return Request(OLMessage{kolmBuddyDelete, 0, {inProfileId, 0}, {}}, theReply);
}

OLStatus OLClient::RevokeBuddyAuthorization(uint32_t inProfileId) {
  OLMessage theReply;
  return Request(OLMessage{kolmBuddyDelete, 0, {inProfileId, 1}, {}}, theReply);
}

OLStatus OLClient::ListBuddies(bool inReverse, std::vector<OLBuddy>& outBuddies) {
  outBuddies.clear();
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmBuddyList, 0, {inReverse ? 1u : 0u}, {}}, theReply);
  if (theStatus != kolsOK) return theStatus;
  return OLReadBuddyList(theReply, outBuddies);
}

OLStatus OLReadBuddyList(const OLMessage& inReply, std::vector<OLBuddy>& outBuddies) {
  outBuddies.clear();
  // Each buddy is a (profile, presence) pair of numbers and one text; an
  // answer whose counts do not pair up is refused whole.
  const size_t theCount = inReply.mTexts.size();
  if (inReply.mNumbers.empty() || inReply.mNumbers.size() != 1 + theCount * 2) return kolsParse;
  for (size_t i = 0; i < theCount; ++i) {
    outBuddies.push_back(OLBuddy{inReply.mNumbers[1 + i * 2], inReply.mNumbers[2 + i * 2], inReply.mTexts[i]});
  }
  return kolsOK;
}

OLStatus OLClient::SendBuddyMessage(uint32_t inProfileId, const std::string& inText) {
  OLMessage theReply;
  return Request(OLMessage{kolmBuddyMessage, 0, {inProfileId}, {inText}}, theReply);
}
