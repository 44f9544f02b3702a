// The online service's game rooms.
#include "lobby/core/LBRooms.h"

#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "lobby/core/LBFilter.h"
#include "lobby/core/LBService.h"

namespace {

// Keeps the game rooms and answers requests about them. Handle passes each request to a method
// that returns a status and, on success, fills in its data; for any other status Handle builds a
// reply of zeros and empty texts. mRooms owns the rooms and mMemberOf maps a session to its one
// room; the two must change together, as they do in Create, Join and Leave. A locked room is
// entered by Challenge and then Join, and a joiner and the host can exchange addresses through
// repeated Rendezvous calls. Most request fields are read by position, so their presence is a
// precondition.
constexpr size_t kLBRMaxRooms = 4096;
constexpr uint32_t kLBRMaxPlayers = 16;  ///< the set-up lobby's slots
constexpr size_t kLBRMaxKeys = 32;
constexpr size_t kLBRMaxValue = 1024;
constexpr size_t kLBRKeysText = 4096;
constexpr size_t kLBRPage = 12;
constexpr size_t kLBRMaxMeetings = 1024;
constexpr size_t kLBRMaxRoomMeetings = 16;

// The keys the service itself reports for every room.
bool LBRIsServiceKey(const std::string& inKey) {
  // SetKeys refuses these names, so a host's key cannot repeat or contradict one that KeysOf makes
  // up.
  return inKey == "hostname" || inKey == "password" || inKey == "maxplayers" || inKey == "numplayers" ||
         inKey == "gamemode";
}

// Tests length and characters only, for IPv4 and IPv6 forms alike; an empty text passes.
bool LBRIsAddress(const std::string& inText) {
  if (inText.size() > 64) return false;
  for (char theChar : inText) {
    const bool theOK = (theChar >= '0' && theChar <= '9') || (theChar >= 'a' && theChar <= 'f') ||
                       (theChar >= 'A' && theChar <= 'F') || theChar == '.' || theChar == ':';
    if (!theOK) return false;
  }
  return true;
}

}  // namespace

bool LBRooms::IsValidKey(const std::string& inKey) {
  // The allowed characters leave out "*", which GetKeys takes as its wildcard, and the backslash
  // that separates keys in a listing.
  if (inKey.empty() || inKey.size() > 32) return false;
  for (char theChar : inKey) {
    if (!((theChar >= 'a' && theChar <= 'z') || (theChar >= '0' && theChar <= '9') || theChar == '_')) return false;
  }
  return true;
}

bool LBRooms::IsHost(uint32_t inSession) const {
  const auto theFound = mMemberOf.find(inSession);
  if (theFound == mMemberOf.end()) return false;
  const auto theRoom = mRooms.find(theFound->second);
  return theRoom != mRooms.end() && theRoom->second.mHost == inSession;
}

// The pointer stays good while the room exists, since a std::map does not move its entries, but
// Leave can erase the room.
LBRooms::Room* LBRooms::RoomOf(uint32_t inSession) {
  const auto theFound = mMemberOf.find(inSession);
  if (theFound == mMemberOf.end()) return nullptr;
  const auto theRoom = mRooms.find(theFound->second);
  return theRoom == mRooms.end() ? nullptr : &theRoom->second;
}

// The direct flag needs both the room's own setting and the service's switch. The switch is read
// on each call, so turning it also affects rooms that already exist.
uint32_t LBRooms::Flags(const Room& inRoom) const {
  return (inRoom.mVerifier.empty() ? 0 : kolrfPassword) | (inRoom.mStarted ? kolrfStarted : 0) |
         (inRoom.mDirect && !mRefuseDirect ? kolrfDirect : 0);
}

std::vector<std::pair<std::string, std::string>> LBRooms::KeysOf(const Room& inRoom) const {
  // The service's keys first, so that a listing cut to its size keeps them.
  std::vector<std::pair<std::string, std::string>> theKeys = {
      {"hostname", inRoom.mHostNick},
      // Whether the room has a password, never anything of it.
      {"password", inRoom.mVerifier.empty() ? "0" : "1"},
      {"maxplayers", std::to_string(inRoom.mMaxPlayers)},
      {"numplayers", std::to_string(inRoom.mMembers.size())}};
  if (inRoom.mStarted) theKeys.emplace_back("gamemode", "closedplaying");
  theKeys.insert(theKeys.end(), inRoom.mKeys.begin(), inRoom.mKeys.end());
  return theKeys;
}

// Create and Join also call this before a session enters another room, so having no room is a
// normal case. The pending challenge is dropped even then.
void LBRooms::Leave(uint32_t inSession) {
  mChallenges.erase(inSession);
  const auto theFound = mMemberOf.find(inSession);
  if (theFound == mMemberOf.end()) return;
  const uint32_t theRoomId = theFound->second;
  mMemberOf.erase(theFound);
  const auto theRoom = mRooms.find(theRoomId);
  if (theRoom == mRooms.end()) return;
  Room& theLeft = theRoom->second;
  theLeft.mMembers.erase(inSession);
  // Meetings this session waited at go with it.
  std::erase_if(mMeetings, [inSession](const auto& inEntry) {
    return inEntry.second.mSessions[0] == inSession || inEntry.second.mSessions[1] == inSession;
  });
  if (theLeft.mHost != inSession) {
    // The last member of a game whose host left closes the room.
    if (theLeft.mHost == 0 && theLeft.mMembers.empty()) mRooms.erase(theRoom);
    return;
  }
  if (theLeft.mStarted && !theLeft.mMembers.empty()) {
    // A game under way goes on without its host: the room waits for the
    // member that carries it on.
    theLeft.mHost = 0;
    theLeft.mHostNick.clear();
    return;
  }
  // The host's leaving ends the room for everyone in it.
  for (const auto& [theMember, theEntry] : theLeft.mMembers) mMemberOf.erase(theMember);
  // Meetings refer to their room by id; any left behind would still count towards kLBRMaxMeetings.
  std::erase_if(mMeetings, [theRoomId](const auto& inEntry) { return inEntry.second.mRoom == theRoomId; });
  // Must come last, because theLeft refers into this entry.
  mRooms.erase(theRoom);
}

uint32_t LBRooms::TakeOver(LBSession& ioSession, const OLMessage& inRequest) {
  Room* theRoom = RoomOf(ioSession.mId);
  if (theRoom == nullptr) return kolsRoomNotFound;
  // Only a member of a started game whose host is gone; the first one wins.
  if (!theRoom->mStarted || theRoom->mHost != 0) return kolsRoomNotHost;
  const uint32_t thePort = inRequest.mNumbers[0];
  if (thePort == 0 || thePort > 65535 || !LBRIsAddress(inRequest.mTexts[0])) return kolsRoom;
  // Setting mHost ends the vacancy, so the next claimant is refused. Members can learn the new
  // address by joining again, which Join allows them in a started room. The lock, keys and limit
  // stay as they were.
  theRoom->mHost = ioSession.mId;
  theRoom->mHostNick = ioSession.mChatNick;
  theRoom->mHostAddress = ioSession.mAddress;
  theRoom->mPrivateAddress = inRequest.mTexts[0];
  theRoom->mPort = thePort;
  return kolsOK;
}

void LBRooms::Handle(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply) {
  outReply = OLMessage{static_cast<uint8_t>(inRequest.mType | kOLReplyBit), inRequest.mRequest, {}, {}};
  uint32_t theStatus = kolsOK;
  if (ioSession.mChatNick.empty()) {
    theStatus = kolsNotLoggedIn;
  } else {
    switch (inRequest.mType) {
      case kolmRoomCreate: theStatus = Create(ioSession, inRequest, outReply); break;
      case kolmRoomList: theStatus = List(inRequest, outReply); break;
      case kolmRoomChallenge: theStatus = Challenge(ioSession, inRequest, outReply); break;
      case kolmRoomJoin: theStatus = Join(ioSession, inRequest, outReply); break;
      case kolmRoomLeave: Leave(ioSession.mId); break;
      case kolmRoomSetKeys: theStatus = SetKeys(ioSession, inRequest); break;
      case kolmRoomGetKeys: theStatus = GetKeys(inRequest, outReply); break;
      case kolmRoomSetLimit: {
        Room* theRoom = RoomOf(ioSession.mId);
        if (theRoom == nullptr || theRoom->mHost != ioSession.mId) {
          theStatus = kolsRoomNotHost;
        } else if (inRequest.mNumbers[0] > kLBRMaxPlayers) {
          theStatus = kolsRoom;
        } else {
          // A limit below the present number removes nobody; Join just refuses newcomers. 0 is
          // accepted and makes Join use kLBRMaxPlayers.
          theRoom->mMaxPlayers = inRequest.mNumbers[0];
        }
        break;
      }
      case kolmRoomStart: {
        Room* theRoom = RoomOf(ioSession.mId);
        if (theRoom == nullptr || theRoom->mHost != ioSession.mId) {
          theStatus = kolsRoomNotHost;
        } else {
          theRoom->mStarted = true;
        }
        break;
      }
      case kolmRoomRendezvous: theStatus = Rendezvous(ioSession, inRequest, outReply); break;
      case kolmRoomTakeOver: theStatus = TakeOver(ioSession, inRequest); break;
      case kolmRoomStatus: {
        const Room* theRoom = RoomOf(ioSession.mId);
        if (theRoom == nullptr) {
          theStatus = kolsRoomNotFound;
          break;
        }
        // A room is ready when it has filled up to its limit.
        const auto thePlayers = static_cast<uint32_t>(theRoom->mMembers.size());
        // A room with limit 0 never counts as full here, though Join still stops at
        // kLBRMaxPlayers.
        const uint32_t theState = theRoom->mMaxPlayers != 0 && thePlayers >= theRoom->mMaxPlayers ? 4 : 1;
        outReply.mNumbers = {kolsOK, theState, thePlayers, theRoom->mMaxPlayers, Flags(*theRoom)};
        outReply.mTexts = {theRoom->mHostNick};
        break;
      }
      default: theStatus = kolsGeneral; break;
    }
  }
  if (theStatus == kolsOK) {
    // Methods that return data have put the status in already; the others get the bare status.
    if (outReply.mNumbers.empty()) outReply.mNumbers.push_back(kolsOK);
    return;
  }
  // A refusal carries the status and zeros in the places its schema needs.
  outReply.mNumbers.assign(1, theStatus);
  outReply.mTexts.clear();
  // resize keeps the status and adds zeros, so a refused join becomes {status, 0, 0} with four
  // empty texts. These counts must match what the methods fill in on success.
  switch (inRequest.mType) {
    case kolmRoomCreate: case kolmRoomList: outReply.mNumbers.resize(2); break;
    case kolmRoomChallenge: outReply.mNumbers.resize(3); outReply.mTexts.assign(2, ""); break;
    case kolmRoomJoin: outReply.mNumbers.resize(3); outReply.mTexts.assign(4, ""); break;
    case kolmRoomRendezvous: outReply.mNumbers.resize(2); outReply.mTexts.assign(1, ""); break;
    case kolmRoomStatus: outReply.mNumbers.resize(5); outReply.mTexts.assign(1, ""); break;
    default: break;
  }
}

uint32_t LBRooms::Create(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply) {
  const std::string& theName = inRequest.mTexts[0];
  const std::string& theSalt = inRequest.mTexts[1];
  const std::string& theVerifier = inRequest.mTexts[2];
  const uint32_t theMax = inRequest.mNumbers[0];
  const uint32_t thePort = inRequest.mNumbers[1];
  const uint32_t theOps = inRequest.mNumbers[3];
  const uint32_t theMem = inRequest.mNumbers[4];
  // Either text alone asks for a lock, so half a lock is refused below instead of making an open
  // room.
  const bool theLocked = !theSalt.empty() || !theVerifier.empty();
  if (theName.empty() || theName.size() > 64 || theName[0] == ' ' || theMax > kLBRMaxPlayers || thePort == 0 ||
      thePort > 65535 || !LBRIsAddress(inRequest.mTexts[3])) {
    return kolsRoom;
  }
  if (theLocked && (theSalt.size() != kOLSaltSize || theVerifier.size() != kOLPublicKeySize || theOps < 1 ||
                    theOps > kOLMaxOpsLimit || theMem < 8192 || theMem > kOLMaxMemLimit)) {
    return kolsRoom;
  }
  // Comes after the checks, so a malformed request does not cost the session its present room, and
  // before the count, so a room closed by this leave frees its place.
  Leave(ioSession.mId);
  if (mRooms.size() >= kLBRMaxRooms) return kolsRoom;
  Room& theRoom = mRooms[mNextRoom];
  theRoom.mId = mNextRoom++;
  theRoom.mHost = ioSession.mId;
  theRoom.mName = theName;
  theRoom.mHostNick = ioSession.mChatNick;
  theRoom.mHostAddress = ioSession.mAddress;
  theRoom.mPrivateAddress = inRequest.mTexts[3];
  theRoom.mMaxPlayers = theMax;
  theRoom.mPort = thePort;
  theRoom.mDirect = inRequest.mNumbers[2] != 0;
  if (theLocked) {
    theRoom.mSalt = theSalt;
    theRoom.mVerifier = theVerifier;
    theRoom.mOpsLimit = theOps;
    theRoom.mMemLimit = theMem;
  }
  // The host is a member too, so it counts in numplayers and towards the limit.
  theRoom.mMembers[ioSession.mId] = Member{ioSession.mProfile, ioSession.mChatNick, {}};
  mMemberOf[ioSession.mId] = theRoom.mId;
  outReply.mNumbers = {kolsOK, theRoom.mId};
  return kolsOK;
}

uint32_t LBRooms::List(const OLMessage& inRequest, OLMessage& outReply) const {
  LBFilter theFilter;
  if (!inRequest.mTexts.empty() && !theFilter.Parse(inRequest.mTexts[0])) return kolsRoom;
  outReply.mNumbers = {kolsOK, 0};
  uint32_t theIndex = 0;
  for (const auto& [theId, theRoom] : mRooms) {
    const std::vector<std::pair<std::string, std::string>> theKeys = KeysOf(theRoom);
    if (!theFilter.Matches(theKeys)) continue;
    // The index counts each match, listed or not, and so ends as the total. With 30 matches and 12
    // to skip, positions 12 to 23 are listed: 12 rooms with three texts each reach the stop at 36.
    if (theIndex++ < inRequest.mNumbers[0] || outReply.mTexts.size() >= kLBRPage * 3) continue;
    outReply.mNumbers.insert(outReply.mNumbers.end(), {theId, Flags(theRoom),
                                                       static_cast<uint32_t>(theRoom.mMembers.size()), theRoom.mMaxPlayers});
    std::string theText;
    for (const auto& [theKey, theValue] : theKeys) {
      const std::string thePair = "\\" + theKey + "\\" + theValue;
      // Stops at the first pair that does not fit, so the text never ends in half a pair.
      if (theText.size() + thePair.size() > kLBRKeysText) break;
      theText += thePair;
    }
    outReply.mTexts.insert(outReply.mTexts.end(), {theRoom.mName, theRoom.mHostNick, theText});
  }
  outReply.mNumbers[1] = theIndex;
  return kolsOK;
}

// Answers for open rooms too, with an empty salt and zero limits. A new challenge replaces the
// session's earlier one, so only the latest nonce counts.
uint32_t LBRooms::Challenge(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply) {
  const auto theFound = mRooms.find(inRequest.mNumbers[0]);
  if (theFound == mRooms.end()) return kolsRoomNotFound;
  const Room& theRoom = theFound->second;
  // A started room still answers its own members (they join its game).
  if (theRoom.mStarted && theRoom.mMembers.count(ioSession.mId) == 0) return kolsRoomClosed;
  const std::string theNonce = OLRandomBytes(kOLNonceSize);
  mChallenges[ioSession.mId] = {theRoom.mId, theNonce};
  outReply.mNumbers = {kolsOK, theRoom.mOpsLimit, theRoom.mMemLimit};
  outReply.mTexts = {theRoom.mSalt, theNonce};
  return kolsOK;
}

// A member may join again: it skips the limit and the move, and gets the address the room holds
// now. A locked room still asks it for a fresh proof.
uint32_t LBRooms::Join(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply) {
  const uint32_t theRoomId = inRequest.mNumbers[0];
  // A challenge answers one join only.
  std::pair<uint32_t, std::string> theChallenge;
  if (const auto theFound = mChallenges.find(ioSession.mId); theFound != mChallenges.end()) {
    theChallenge = theFound->second;
    // Erased before any check can fail, so a refused join uses up the nonce too and the next try
    // needs a new Challenge.
    mChallenges.erase(theFound);
  }
  const auto theFound = mRooms.find(theRoomId);
  if (theFound == mRooms.end()) return kolsRoomNotFound;
  Room& theRoom = theFound->second;
  const bool theMember = theRoom.mMembers.count(ioSession.mId) != 0;
  if (theRoom.mStarted && !theMember) return kolsRoomClosed;
  const uint32_t theLimit = theRoom.mMaxPlayers == 0 ? kLBRMaxPlayers : theRoom.mMaxPlayers;
  if (!theMember && theRoom.mMembers.size() >= theLimit) return kolsRoomFull;
  // The proof is made from the nonce and the room id, and the challenge must be for this same
  // room. Without a challenge the pair holds room 0, and as room ids count from 1 the first test
  // refuses it.
  if (!theRoom.mVerifier.empty() &&
      (theChallenge.first != theRoomId ||
       !OLVerify(OLRoomJoinProof(theChallenge.second, theRoomId), inRequest.mTexts[0], theRoom.mVerifier))) {
    return kolsRoomBadPassword;
  }
  if (!theMember) {
    // Leave may close the session's old room, yet theRoom stays valid: the session is not a member
    // here, and erasing one std::map entry leaves references to others intact. The refusals all
    // lie above, so a failed join keeps the old room.
    Leave(ioSession.mId);
    theRoom.mMembers[ioSession.mId] = Member{ioSession.mProfile, ioSession.mChatNick, {}};
    mMemberOf[ioSession.mId] = theRoomId;
  }
  outReply.mNumbers = {kolsOK, theRoom.mPort, Flags(theRoom)};
  outReply.mTexts = {theRoom.mHostNick, theRoom.mHostAddress, theRoom.mPrivateAddress, ioSession.mAddress};
  return kolsOK;
}

uint32_t LBRooms::SetKeys(LBSession& ioSession, const OLMessage& inRequest) {
  Room* theRoom = RoomOf(ioSession.mId);
  if (theRoom == nullptr) return kolsRoomNotFound;
  if (inRequest.mTexts.size() % 2 != 0) return kolsRoom;
  // The host's keys are the room's; anyone else's are its own.
  std::map<std::string, std::string>& theKeys =
      theRoom->mHost == ioSession.mId ? theRoom->mKeys : theRoom->mMembers[ioSession.mId].mKeys;
  // Works on a copy, so one bad pair refuses the whole request and the stored keys stay as they
  // were. Keys that are not named are kept.
  std::map<std::string, std::string> theNew = theKeys;
  for (size_t i = 0; i < inRequest.mTexts.size(); i += 2) {
    const std::string& theKey = inRequest.mTexts[i];
    const std::string& theValue = inRequest.mTexts[i + 1];
    // A backslash in a value would break the key text that List builds with it as separator.
    if (!IsValidKey(theKey) || LBRIsServiceKey(theKey) || theValue.size() > kLBRMaxValue ||
        theValue.find('\\') != std::string::npos) {
      return kolsRoom;
    }
    theNew[theKey] = theValue;
  }
  // Counted after the merge: 30 keys with 3 overwritten stay 30, but with 3 added they are 33 and
  // refused.
  if (theNew.size() > kLBRMaxKeys) return kolsRoom;
  theKeys = std::move(theNew);
  return kolsOK;
}

uint32_t LBRooms::GetKeys(const OLMessage& inRequest, OLMessage& outReply) const {
  const auto theFound = mRooms.find(inRequest.mNumbers[0]);
  if (theFound == mRooms.end()) return kolsRoomNotFound;
  const Room& theRoom = theFound->second;
  const std::string& theWanted = inRequest.mTexts[0];
  if (theWanted != "*" && !IsValidKey(theWanted)) return kolsRoom;
  std::vector<std::pair<std::string, std::string>> theKeys;
  // 0 asks for the room's keys. Any other number is a player's profile, not its session, so the
  // members have to be searched.
  if (inRequest.mNumbers[1] == 0) {
    theKeys = KeysOf(theRoom);
  } else {
    const Member* thePlayer = nullptr;
    for (const auto& [theSession, theMember] : theRoom.mMembers) {
      if (theMember.mProfile == inRequest.mNumbers[1]) thePlayer = &theMember;
    }
    if (thePlayer == nullptr) return kolsRoomNotFound;
    theKeys.assign(thePlayer->mKeys.begin(), thePlayer->mKeys.end());
  }
  outReply.mNumbers = {kolsOK};
  for (const auto& [theKey, theValue] : theKeys) {
    if (theWanted != "*" && theKey != theWanted) continue;
    outReply.mTexts.push_back(theKey);
    outReply.mTexts.push_back(theValue);
  }
  // A single key that is not set is answered with an empty value, while "*" may give no pairs.
  if (theWanted != "*" && outReply.mTexts.empty()) outReply.mTexts = {theWanted, ""};
  return kolsOK;
}

// Each side calls until it gets an answer. A joiner calls with cookie 77 and side 0 and is told to
// wait; the host calls with cookie 0 and side 1, picks up 77 and gets the joiner's address; the
// joiner calls again, gets the host's address, and the meeting is erased.
uint32_t LBRooms::Rendezvous(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply) {
  if (mFailRendezvous) return kolsRoomNoDirect;
  const uint32_t theRoomId = inRequest.mNumbers[0];
  uint32_t theCookie = inRequest.mNumbers[1];
  const uint32_t theSide = inRequest.mNumbers[2];
  const uint32_t thePort = inRequest.mNumbers[3];
  const auto theRoom = mRooms.find(theRoomId);
  if (theRoom == mRooms.end()) return kolsRoomNotFound;
  // A joining side may not know its game port yet (0); a host always does.
  if (theSide > 1 || (theSide == 1 && thePort == 0) || thePort > 65535) return kolsRoom;
  // The joining side must be in the room and not its host; the host side
  // must be the host. A host without a cookie takes the oldest waiting one.
  const bool theHost = theRoom->second.mHost == ioSession.mId;
  if (theSide == 1 ? !theHost : (theHost || theRoom->second.mMembers.count(ioSession.mId) == 0)) return kolsRoomNotHost;
  if (theCookie == 0 && theSide == 1) {
    // The walk goes in cookie order, so the host gets the smallest cookie among the room's
    // meetings that lack a host side.
    for (const auto& [theKey, theMeeting] : mMeetings) {
      if (theMeeting.mRoom == theRoomId && theMeeting.mSessions[1] == 0) {
        theCookie = theKey;
        break;
      }
    }
    if (theCookie == 0) return kolsRoomPending;
  }
  if (theCookie == 0) return kolsRoom;
  auto theFound = mMeetings.find(theCookie);
  if (theFound == mMeetings.end()) {
    size_t theInRoom = 0;
    for (const auto& [theKey, theMeeting] : mMeetings) theInRoom += theMeeting.mRoom == theRoomId ? 1 : 0;
    // Limits new meetings only; calls on an existing one still go through.
    if (mMeetings.size() >= kLBRMaxMeetings || theInRoom >= kLBRMaxRoomMeetings) return kolsRoom;
    theFound = mMeetings.emplace(theCookie, Meeting{}).first;
    theFound->second.mRoom = theRoomId;
  }
  Meeting& theMeeting = theFound->second;
  // A side belongs to the first session that takes it, and a cookie in use for one room is refused
  // for another.
  if (theMeeting.mRoom != theRoomId ||
      (theMeeting.mSessions[theSide] != 0 && theMeeting.mSessions[theSide] != ioSession.mId)) {
    return kolsRoom;
  }
  // Written on each call, so a joiner that first came with port 0 can supply its port later.
  theMeeting.mSessions[theSide] = ioSession.mId;
  theMeeting.mAddresses[theSide] = ioSession.mAddress;
  theMeeting.mPorts[theSide] = thePort;
  const uint32_t theOther = 1 - theSide;
  // Pending leaves through Handle's refusal path, but what was stored above stays for the other
  // side to find.
  if (theMeeting.mSessions[theOther] == 0) return kolsRoomPending;
  outReply.mNumbers = {kolsOK, theMeeting.mPorts[theOther]};
  outReply.mTexts = {theMeeting.mAddresses[theOther]};
  theMeeting.mAnswered[theSide] = true;
  // Kept until both sides have been answered; erased any earlier, the side still waiting would
  // find no meeting on its next call.
  if (theMeeting.mAnswered[0] && theMeeting.mAnswered[1]) mMeetings.erase(theFound);
  return kolsOK;
}
