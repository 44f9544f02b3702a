// The client's game-room requests.
#include "engine/ol/OLClient.h"

// Splits the text after its leading backslash at every further backslash, then takes the parts two
// by two as key and value. "\hostname\Foo\password\0" gives four parts and so two pairs. Order and
// repeated keys are kept. An empty text, one that does not start with a backslash, or an odd
// number of parts gives an empty list, so a caller cannot tell a malformed text from one without
// keys.
std::vector<std::pair<std::string, std::string>> OLReadRoomKeys(const std::string& inText) {
  std::vector<std::pair<std::string, std::string>> theKeys;
  if (inText.empty()) return theKeys;
  if (inText[0] != '\\') return {};
  std::vector<std::string> theParts;
  size_t theStart = 1;
  while (true) {
    const size_t theSlash = inText.find('\\', theStart);
    // After a trailing backslash theStart equals the text's length, where substr still returns an
    // empty part. So "\a\" reads as the key "a" with an empty value.
    theParts.push_back(inText.substr(theStart, theSlash == std::string::npos ? std::string::npos : theSlash - theStart));
    if (theSlash == std::string::npos) break;
    theStart = theSlash + 1;
  }
  // A text whose parts do not pair up gives no keys at all.
  if (theParts.size() % 2 != 0) return {};
  for (size_t i = 0; i < theParts.size(); i += 2) theKeys.emplace_back(theParts[i], theParts[i + 1]);
  return theKeys;
}

// The password is stretched with a fresh salt into a key pair, of which only the public half is
// sent. Salt and both cost limits go with it because JoinRoom has to derive the same pair from
// them. outRoomId is written only on success.
OLStatus OLClient::CreateRoom(const std::string& inName, const std::string& inPassword, uint32_t inMaxPlayers,
                              uint16_t inPort, bool inDirect, const std::string& inPrivateAddress, uint32_t& outRoomId,
                              uint32_t inOpsLimit, uint32_t inMemLimit) {
  std::string theSalt, theVerifier;
  // With no password, salt and verifier stay empty; JoinRoom takes an empty salt as the sign of an
  // open room.
  if (!inPassword.empty()) {
    OLKeyPair thePair;
    theSalt = OLRandomBytes(kOLSaltSize);
    if (!OLDeriveKeyPair(inPassword, theSalt, inOpsLimit, inMemLimit, thePair)) return kolsRoom;
    theVerifier = thePair.mPublic;
  }
  OLMessage theReply;
  const OLStatus theStatus =
      Request(OLMessage{kolmRoomCreate, 0, {inMaxPlayers, inPort, inDirect ? 1u : 0u, inOpsLimit, inMemLimit},
                        {inName, theSalt, theVerifier, inPrivateAddress}},
              theReply);
  if (theStatus == kolsOK) outRoomId = theReply.mNumbers[1];
  return theStatus;
}

// Pages through the listing, with the number of rooms collected so far as the next request's
// start. Rooms gather in a local list, so a failure on a later page leaves outRooms as it was. A
// limit of 0 sends nothing and empties outRooms.
OLStatus OLClient::ListRooms(uint32_t inLimit, std::vector<OLRoom>& outRooms, const std::string& inFilter) {
  std::vector<OLRoom> theRooms;
  while (theRooms.size() < inLimit) {
    OLMessage theReply;
    const OLStatus theStatus =
        Request(OLMessage{kolmRoomList, 0, {static_cast<uint32_t>(theRooms.size())}, {inFilter}}, theReply);
    if (theStatus != kolsOK) return theStatus;
    // Two leading numbers, the second being the total, come before four numbers and three texts a
    // room. Two rooms thus make 10 numbers and 6 texts, the second room starting at number 6 and
    // text 3.
    const size_t theRows = (theReply.mNumbers.size() - 2) / 4;
    if ((theReply.mNumbers.size() - 2) % 4 != 0 || theReply.mTexts.size() != theRows * 3) return kolsParse;
    for (size_t i = 0; i < theRows && theRooms.size() < inLimit; ++i) {
      OLRoom theRoom;
      theRoom.mId = theReply.mNumbers[2 + i * 4];
      theRoom.mFlags = theReply.mNumbers[3 + i * 4];
      theRoom.mPlayers = theReply.mNumbers[4 + i * 4];
      theRoom.mMaxPlayers = theReply.mNumbers[5 + i * 4];
      theRoom.mName = theReply.mTexts[i * 3];
      theRoom.mHostNick = theReply.mTexts[i * 3 + 1];
      theRoom.mKeys = OLReadRoomKeys(theReply.mTexts[i * 3 + 2]);
      theRooms.push_back(std::move(theRoom));
    }
    // A short page or the total reached ends the listing.
    if (theRows == 0 || theRooms.size() >= theReply.mNumbers[1]) break;
  }
  outRooms = std::move(theRooms);
  return kolsOK;
}

// Takes two requests: the challenge brings the salt, the costs and a nonce, and the join sends
// back the proof. For an open room the proof is empty and inPassword is ignored. outEntry is
// filled only once the join succeeds.
OLStatus OLClient::JoinRoom(uint32_t inRoomId, const std::string& inPassword, OLRoomEntry& outEntry) {
  OLMessage theChallenge;
  OLStatus theStatus = Request(OLMessage{kolmRoomChallenge, 0, {inRoomId}, {}}, theChallenge);
  if (theStatus != kolsOK) return theStatus;
  std::string theProof;
  const std::string& theSalt = theChallenge.mTexts[0];
  if (!theSalt.empty()) {
    // An open room needs no proof; a locked one the password's signature
    // of this join's nonce, made at the cost the host chose.
    const uint32_t theOps = theChallenge.mNumbers[1];
    const uint32_t theMem = theChallenge.mNumbers[2];
    OLKeyPair thePair;
    // The costs come from the reply, so they are checked against the client's maximums before the
    // derivation spends that time and memory. A failure here ends the call before any join request
    // is sent.
    if (inPassword.empty() || theOps > kOLMaxOpsLimit || theMem > kOLMaxMemLimit ||
        !OLDeriveKeyPair(inPassword, theSalt, theOps, theMem, thePair)) {
      return kolsRoomBadPassword;
    }
    // The signature covers the room's id as well as the nonce. A mistyped password still derives a
    // pair and signs, so it is not noticed at this point.
    theProof = OLSign(OLRoomJoinProof(theChallenge.mTexts[1], inRoomId), thePair.mSecret);
  }
  OLMessage theReply;
  theStatus = Request(OLMessage{kolmRoomJoin, 0, {inRoomId}, {theProof}}, theReply);
  if (theStatus != kolsOK) return theStatus;
  outEntry.mPort = theReply.mNumbers[1];
  outEntry.mFlags = theReply.mNumbers[2];
  outEntry.mHostNick = theReply.mTexts[0];
  outEntry.mPublicAddress = theReply.mTexts[1];
  outEntry.mPrivateAddress = theReply.mTexts[2];
  outEntry.mOwnPublicAddress = theReply.mTexts[3];
  return kolsOK;
}

OLStatus OLClient::LeaveRoom() {
  OLMessage theReply;
  return Request(OLMessage{kolmRoomLeave, 0, {}, {}}, theReply);
}

OLStatus OLClient::SetRoomKeys(const std::vector<std::pair<std::string, std::string>>& inKeys) {
  // One call carries 1 to 32 pairs; other counts are refused without a request.
  if (inKeys.empty() || inKeys.size() > 32) return kolsRoom;
  OLMessage theRequest{kolmRoomSetKeys, 0, {}, {}};
  for (const auto& [theKey, theValue] : inKeys) {
    theRequest.mTexts.push_back(theKey);
    theRequest.mTexts.push_back(theValue);
  }
  OLMessage theReply;
  return Request(std::move(theRequest), theReply);
}

// The reply's texts alternate key and value. outKeys is cleared only after the status and the
// pairing are checked, so a failed call keeps its old contents.
OLStatus OLClient::GetRoomKeys(uint32_t inRoomId, uint32_t inProfileId, const std::string& inKey,
                               std::vector<std::pair<std::string, std::string>>& outKeys) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmRoomGetKeys, 0, {inRoomId, inProfileId}, {inKey}}, theReply);
  if (theStatus != kolsOK) return theStatus;
  if (theReply.mTexts.size() % 2 != 0) return kolsParse;
  outKeys.clear();
  for (size_t i = 0; i < theReply.mTexts.size(); i += 2) outKeys.emplace_back(theReply.mTexts[i], theReply.mTexts[i + 1]);
  return kolsOK;
}

OLStatus OLClient::SetRoomLimit(uint32_t inMaxPlayers) {
  OLMessage theReply;
  return Request(OLMessage{kolmRoomSetLimit, 0, {inMaxPlayers}, {}}, theReply);
}

OLStatus OLClient::StartRoom() {
  OLMessage theReply;
  return Request(OLMessage{kolmRoomStart, 0, {}, {}}, theReply);
}

// Asks once and does not wait: kolsRoomPending comes back like any other failure status, with both
// outputs untouched, and the caller repeats the call.
OLStatus OLClient::Rendezvous(uint32_t inRoomId, uint32_t inCookie, uint32_t inSide, uint16_t inPort,
                              std::string& outAddress, uint16_t& outPort) {
  OLMessage theReply;
  const OLStatus theStatus =
      Request(OLMessage{kolmRoomRendezvous, 0, {inRoomId, inCookie, inSide, inPort}, {}}, theReply);
  if (theStatus != kolsOK) return theStatus;
  // Checked before the cast to 16 bits, which would turn 65536 into port 0.
  if (theReply.mNumbers[1] > 65535) return kolsParse;
  outAddress = theReply.mTexts[0];
  outPort = static_cast<uint16_t>(theReply.mNumbers[1]);
  return kolsOK;
}

OLStatus OLClient::TakeOverRoom(uint16_t inPort, const std::string& inPrivateAddress) {
  OLMessage theReply;
  return Request(OLMessage{kolmRoomTakeOver, 0, {inPort}, {inPrivateAddress}}, theReply);
}

// The outputs are written together after a successful reply; on failure they keep the caller's
// values.
OLStatus OLClient::GetRoomStatus(uint32_t& outState, uint32_t& outPlayers, uint32_t& outMaxPlayers, uint32_t& outFlags,
                                 std::string& outHostNick) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmRoomStatus, 0, {}, {}}, theReply);
  if (theStatus != kolsOK) return theStatus;
  outState = theReply.mNumbers[1];
  outPlayers = theReply.mNumbers[2];
  outMaxPlayers = theReply.mNumbers[3];
  outFlags = theReply.mNumbers[4];
  outHostNick = theReply.mTexts[0];
  return kolsOK;
}
