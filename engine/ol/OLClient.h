// The online service's client: one TCP connection to the service (the
// address is a setting), blocking requests that time out, and the log-on
// by signed nonces. Used by the online service object's threads, which
// serialise their calls under the object's lock; one thread at a time.
// Times in ms. No password, key or token reaches a log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ol/OLCrypto.h"
#include "engine/ol/OLMessage.h"

/// Results: 0 success; the presence codes of the service (OLStatus) or
/// the client's own failures below.
enum OLStatus : uint32_t {
  kolsOK = 0,
  kolsGeneral = 1,           ///< general error
  kolsParse = 2,             ///< a malformed message
  kolsNotLoggedIn = 3,
  kolsBadSession = 4,
  kolsDatabase = 5,          ///< the service could not keep the change
  kolsNetwork = 6,           ///< connection lost, refused or timed out
  kolsForcedDisconnect = 7,
  kolsLogin = 256,
  kolsLoginTimeout = 257,
  kolsLoginBadNick = 258,
  kolsLoginBadEmail = 259,
  kolsLoginBadPassword = 260,
  kolsLoginBadProfile = 261,
  kolsLoginProfileDeleted = 262,
  kolsLoginConnectionFailed = 263,
  kolsLoginServerAuthFailed = 264,
  kolsNewUser = 512,
  kolsNewUserBadNick = 513,
  kolsNewUserBadPassword = 514,
  kolsUpdateEmail = 768,
  kolsNewProfile = 1024,
  kolsNewProfileBadNick = 1025,
  kolsNewProfileBadOldNick = 1026,
  kolsUpdateProfile = 1280,
  kolsUpdateProfileBadNick = 1281,
  kolsGetProfile = 2304,
  kolsGetProfileBadProfile = 2305,
  kolsSearch = 3328,
  kolsSearchConnectionFailed = 3329,
  kolsRegisterNick = 3840,     ///< unique nick refused (used or invalid)
  kolsRegisterNickTaken = 3841,
  kolsRoom = 4096,             ///< game room refused (bad name, limit or key)
  kolsRoomNotFound = 4097,
  kolsRoomFull = 4098,
  kolsRoomClosed = 4099,       ///< its game has started
  kolsRoomBadPassword = 4100,
  kolsRoomNotHost = 4101,      ///< only the room's host may do this
  kolsRoomPending = 4102,      ///< the rendezvous waits for its other side
  kolsRoomNoDirect = 4103,     ///< the service refuses the rendezvous
};

/// A game room's flags in listings and joins.
inline constexpr uint32_t kolrfPassword = 1, kolrfStarted = 2, kolrfDirect = 4;
/// The cost of a room password's key: rooms are made and joined while the
/// player waits.
inline constexpr uint32_t kOLRoomOpsLimit = 1;
inline constexpr uint32_t kOLRoomMemLimit = 8u << 20;

/// A listed game room; the service's own keys "hostname", "password" ("1"
/// or "0"), "maxplayers", "numplayers" and, once started, "gamemode" are
/// among its keys.
struct OLRoom {
  uint32_t mId = 0;
  uint32_t mFlags = 0;
  uint32_t mPlayers = 0, mMaxPlayers = 0;
  std::string mName, mHostNick;
  std::vector<std::pair<std::string, std::string>> mKeys;
};

/// The keys of a listing's keys text (pairs of a backslash, the key, a
/// backslash, the value); none when the parts do not pair up.
std::vector<std::pair<std::string, std::string>> OLReadRoomKeys(const std::string& inText);

/// Where a joined room's game is.
struct OLRoomEntry {
  uint32_t mPort = 0;
  uint32_t mFlags = 0;
  std::string mHostNick, mPublicAddress, mPrivateAddress, mOwnPublicAddress;
};

/// Why a chat connect refused a nick.
enum OLNickError : uint32_t {
  kolnInUse = 0,
  kolnInvalid = 1,
  kolnUniqueExpired = 2,
  kolnNoUnique = 3,
  kolnInvalidUnique = 4,
  kolnNone = 0xFFFFFFFF
};

struct OLProfile {
  uint32_t mId = 0;
  std::string mNick;
  std::string mUniqueNick;
};

/// A player of a chat channel: flags bits 1, 2, 4 in a game room or game,
/// 8 away.
struct OLChannelPlayer {
  uint32_t mProfileId = 0;
  uint32_t mFlags = 0;
  std::string mChatNick;
};

/// A chat channel as the service lists it.
struct OLChannel {
  uint32_t mGroupId = 0;
  uint32_t mWaiting = 0, mPlaying = 0, mGames = 0;
  std::string mName;
};

/// What a chat event tells: a line to the channel, a line to this player
/// alone, a player entering or leaving the channel.
enum OLChatEventKind : uint32_t {
  kolcRoomMessage = 1,
  kolcPrivateMessage = 2,
  kolcPlayerJoined = 3,
  kolcPlayerLeft = 4,
  kolcBuddyRequest = 5,     ///< the sender asks to list this player as a buddy; the text is its reason
  kolcBuddyMessage = 6,     ///< a buddy's line (the sender is its unique nick)
  kolcBuddiesChanged = 7,   ///< a buddy list of this player changed: fetch it again
};

/// A buddy (or a player who lists this one) with its presence: 0 offline,
/// 1 online, 2 in a game room.
struct OLBuddy {
  uint32_t mProfileId = 0;
  uint32_t mPresence = 0;
  std::string mUniqueNick;
};
/// The buddies of a buddy-list answer (status first, then a profile and a
/// presence per unique nick); kolsParse, with none, when they do not pair up.
OLStatus OLReadBuddyList(const OLMessage& inReply, std::vector<OLBuddy>& outBuddies);

/// One chat event: the sender's profile id, chat nick and text (empty for
/// joins and leaves).
struct OLChatEvent {
  uint32_t mKind = 0;
  uint32_t mProfileId = 0;
  std::string mSender, mText;
};

struct OLProfileInfo {
  std::string mFirstName, mLastName, mZipCode;
  uint32_t mSex = 0, mDay = 0, mMonth = 0, mYear = 0;
  /// The profile's unique nick, public to everyone (empty from a service
  /// that does not send it); never written by SetInfo.
  std::string mUniqueNick;
};

struct OLVersionAnswer {
  bool mNewer = false;
  std::string mName;
  uint32_t mSize = 0;
  std::string mSha256;     ///< 32 bytes
  std::string mSignature;  ///< the release key's signature of OLPatchProof
};

class OLClient {
 public:
  OLClient();
  ~OLClient();
  OLClient(const OLClient&) = delete;
  OLClient& operator=(const OLClient&) = delete;

  /// "host:port"; false when it does not parse.
  static bool ParseAddress(const std::string& inAddress, std::string& outHost, uint16_t& outPort);
  /// The service's public key (32 bytes): when set, a log-on whose answer
  /// it did not sign fails with kolsLoginServerAuthFailed.
  void SetServiceKey(const std::string& inKey) { mServiceKey = inKey; }
  void SetTimeout(uint32_t inMilliseconds) { mTimeout = inMilliseconds; }

  OLStatus Connect(const std::string& inAddress);
  bool IsConnected() const;
  /// This machine's address on the connection to the service (its private
  /// address for game rooms); empty when not connected.
  std::string GetLocalAddress() const;
  void Disconnect();

  OLStatus CreateAccount(const std::string& inEmail, const std::string& inNick, const std::string& inUniqueNick,
                         const std::string& inPassword, uint32_t& outProfileId,
                         uint32_t inOpsLimit = kOLDefaultOpsLimit, uint32_t inMemLimit = kOLDefaultMemLimit);
  OLStatus Logon(const std::string& inEmail, const std::string& inPassword, uint32_t& outProfileId);
  /// Signed with the old key; the new salt keeps the cost the account has.
  OLStatus ChangePassword(const std::string& inOldPassword, const std::string& inNewPassword);
  OLStatus GetProfiles(std::vector<OLProfile>& outProfiles);
  OLStatus NewProfile(const std::string& inNick, uint32_t& outProfileId);
  OLStatus RegisterUniqueNick(const std::string& inUniqueNick, uint32_t inNamespace);
  OLStatus SearchProfiles(const std::string& inNick, const std::string& inEmail, std::vector<OLProfile>& outMatches);
  OLStatus GetInfo(uint32_t inProfileId, OLProfileInfo& outInfo);
  OLStatus SetInfo(const OLProfileInfo& inInfo);
  OLStatus SetStatus(uint32_t inStatus, const std::string& inText, const std::string& inLocation);
  /// kolsOK with outError kolnNone when the nick is now this connection's.
  OLStatus ChatConnect(const std::string& inNick, OLNickError& outError);
  OLStatus GetValue(uint32_t inProfileId, uint32_t inIndex, std::string& outData);
  /// The service's chat channels (at most 15).
  OLStatus ListChannels(std::vector<OLChannel>& outChannels);
  /// The players of channel inGroupId, at most inLimit of them.
  OLStatus ListChannelPlayers(uint32_t inGroupId, uint32_t inLimit, std::vector<OLChannelPlayer>& outPlayers);
  /// Enters channel inGroupId (after ChatConnect), leaving any other.
  OLStatus JoinChannel(uint32_t inGroupId);
  OLStatus SetValue(uint32_t inIndex, const std::string& inData);
  // Chat (OLClientChat.cpp)
  /// A line to every player of channel inGroupId (the sender included).
  OLStatus SendRoomMessage(uint32_t inGroupId, const std::string& inText);
  /// A line to the player whose chat nick is inChatNick; kolsGeneral when
  /// no such player is connected.
  OLStatus SendPrivateMessage(const std::string& inChatNick, const std::string& inText);
  /// The chat events waiting for this connection, oldest first, up to
  /// kOLMaxChatEvents a call.
  OLStatus FetchChatEvents(std::vector<OLChatEvent>& outEvents);
  // Buddies (OLClientBuddies.cpp). Requests and buddy lines arrive as chat
  // events (kolcBuddyRequest, kolcBuddyMessage, kolcBuddiesChanged).
  /// Asks inProfileId to be listed as this player's buddy.
  OLStatus SendBuddyRequest(uint32_t inProfileId, const std::string& inReason);
  /// Answers the request inRequester made to this player.
  OLStatus AnswerBuddyRequest(uint32_t inRequester, bool inAuthorise);
  /// Takes inProfileId off this player's list.
  OLStatus DeleteBuddy(uint32_t inProfileId);
  /// Takes this player off inProfileId's list.
  OLStatus RevokeBuddyAuthorization(uint32_t inProfileId);
  /// This player's buddies, or (inReverse) the players who list this one.
  OLStatus ListBuddies(bool inReverse, std::vector<OLBuddy>& outBuddies);
  OLStatus SendBuddyMessage(uint32_t inProfileId, const std::string& inText);
  /// A one-time token for the next game's report (hexadecimal text).
  OLStatus IssueToken(std::string& outToken);
  OLStatus SendReport(const std::string& inReport);
  OLStatus GetPage(const std::string& inName, std::string& outPage);
  OLStatus CheckVersion(uint32_t inProduct, const std::string& inVersion, OLVersionAnswer& outAnswer);
  /// Reads the patch in chunks; inProgress (received, total) after each.
  OLStatus DownloadPatch(std::string& outBytes, const std::function<void(uint32_t, uint32_t)>& inProgress);

  // Game rooms (after ChatConnect). A connection is in one room at most.
  /// Makes a room with this connection as its host; an empty password
  /// makes an open room. The password stays here: the service gets a
  /// verifier key made from it.
  OLStatus CreateRoom(const std::string& inName, const std::string& inPassword, uint32_t inMaxPlayers, uint16_t inPort,
                      bool inDirect, const std::string& inPrivateAddress, uint32_t& outRoomId,
                      uint32_t inOpsLimit = kOLRoomOpsLimit, uint32_t inMemLimit = kOLRoomMemLimit);
  /// The listed rooms that pass inFilter (empty: all; see lobby/README.md),
  /// at most inLimit of them.
  OLStatus ListRooms(uint32_t inLimit, std::vector<OLRoom>& outRooms, const std::string& inFilter = std::string());
  /// The state of this connection's room: 1 waiting, 4 ready (full).
  OLStatus GetRoomStatus(uint32_t& outState, uint32_t& outPlayers, uint32_t& outMaxPlayers, uint32_t& outFlags,
                         std::string& outHostNick);
  /// Joins a room, proving the password by the service's challenge.
  OLStatus JoinRoom(uint32_t inRoomId, const std::string& inPassword, OLRoomEntry& outEntry);
  OLStatus LeaveRoom();
  /// The host sets its room's keys; anyone else its own keys in the room.
  OLStatus SetRoomKeys(const std::vector<std::pair<std::string, std::string>>& inKeys);
  /// Keys of a room (inProfileId 0) or of one of its players; "*" for all.
  OLStatus GetRoomKeys(uint32_t inRoomId, uint32_t inProfileId, const std::string& inKey,
                       std::vector<std::pair<std::string, std::string>>& outKeys);
  OLStatus SetRoomLimit(uint32_t inMaxPlayers);
  OLStatus StartRoom();
  /// One side's turn of the rendezvous on inCookie (side 0 joining, 1
  /// host): kolsRoomPending until the other side arrives, then the other
  /// side's address and port.
  OLStatus Rendezvous(uint32_t inRoomId, uint32_t inCookie, uint32_t inSide, uint16_t inPort, std::string& outAddress,
                      uint16_t& outPort);
  /// This member becomes the host of its started room, whose host left:
  /// the game goes on here, on inPort, and the rendezvous meets the other
  /// members at this connection. kolsRoomNotHost while the room has a host.
  OLStatus TakeOverRoom(uint16_t inPort, const std::string& inPrivateAddress);

  /// One request and its reply (same type with the reply bit, same id).
  OLStatus Request(OLMessage inRequest, OLMessage& outReply);

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
  std::string mServiceKey;
  std::string mServiceNonce;
  std::string mEmail;
  std::string mSalt;
  uint32_t mOpsLimit = 0;
  uint32_t mMemLimit = 0;
  uint32_t mTimeout = 10000;
  uint32_t mNextRequest = 1;
};
