// The chat requests of the online service's client: channel lines, private
// lines and fetching the events the service kept for this connection.
#include "engine/ol/OLClient.h"

OLStatus OLClient::SendRoomMessage(uint32_t inGroupId, const std::string& inText) {
  OLMessage theReply;
  return Request(OLMessage{kolmRoomMessage, 0, {inGroupId}, {inText}}, theReply);
}

OLStatus OLClient::SendPrivateMessage(const std::string& inChatNick, const std::string& inText) {
  OLMessage theReply;
  return Request(OLMessage{kolmPrivateMessage, 0, {}, {inChatNick, inText}}, theReply);
}

OLStatus OLClient::FetchChatEvents(std::vector<OLChatEvent>& outEvents) {
  outEvents.clear();
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmChatEvents, 0, {}, {}}, theReply);
  if (theStatus != kolsOK) return theStatus;
  // Each event is a (kind, profile) pair of numbers and a (sender, text)
  // pair of texts; an answer whose counts do not pair up is refused whole.
  const size_t theCount = (theReply.mNumbers.size() - 1) / 2;
  if ((theReply.mNumbers.size() - 1) % 2 != 0 || theReply.mTexts.size() != theCount * 2) return kolsParse;
  for (size_t i = 0; i < theCount; ++i) {
    outEvents.push_back(OLChatEvent{theReply.mNumbers[1 + i * 2], theReply.mNumbers[2 + i * 2], theReply.mTexts[i * 2],
                                    theReply.mTexts[i * 2 + 1]});
  }
  return kolsOK;
}
