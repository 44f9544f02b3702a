// The online service's requests: one LBService holds the store, the
// service's key, the issued game tokens and the chat nicks in use, and
// answers each connection's decoded requests. A connection acts only as
// the account it logged on with. Runs on the service's one network thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/ol/OLCrypto.h"
#include "engine/ol/OLMessage.h"
#include "lobby/core/LBRooms.h"
#include "lobby/core/LBStore.h"

/// A chat event waiting for its connection's next kolmChatEvents: kind
/// (OLChatEventKind), the sender's profile, chat nick and text.
struct LBChatEvent {
  uint32_t mKind = 0;
  uint32_t mProfile = 0;
  std::string mSender, mText;
};

/// Chat events a connection keeps unread; the oldest go first.
inline constexpr size_t kLBMaxChatInbox = 256;

/// One connection's state.
struct LBSession {
  uint32_t mId = 0;
  std::string mNonce;        ///< the service's nonce of this connection
  std::string mEmail;        ///< empty until logged on
  uint32_t mProfile = 0;     ///< the profile it acts as
  std::string mChatNick;     ///< empty until connected to chat
  uint32_t mChannel = 0;     ///< the chat channel's group id, 0 when in none
  uint32_t mStatus = 0;
  std::string mStatusText, mLocation;
  std::deque<LBChatEvent> mInbox;  ///< chat events not yet fetched
  std::string mAddress;      ///< the peer's address as the service sees it
};

/// What "version.txt" offers a client: a newer patch's page, display name
/// and signature (hex), read as "key=value" lines.
struct LBVersionPage {
  bool mNewer = false;
  std::string mPatch;
  std::string mName;
  std::string mSignatureHex;
};
/// The page's offer to a client of inProduct at version inHave (dotted
/// decimals, compared field by field).
LBVersionPage LBReadVersionPage(const std::string& inText, uint32_t inProduct, const std::string& inHave);

class LBService {
 public:
  /// inFolder holds "store.txt", "service.key" and "pages/".
  explicit LBService(std::string inFolder);
  /// Loads the store and the service key (made at the first start); false
  /// when the store is damaged or the key cannot be read or written.
  bool Open();
  /// Saves the store atomically.
  bool Save();
  const std::string& GetPublicKey() const { return mKey.mPublic; }
  LBStore& GetStore() { return mStore; }
  /// The game rooms (and their switches for refusing direct connections).
  LBRooms& GetRooms() { return mRooms; }

  /// A new connection's session and its hello.
  LBSession& Connect(OLMessage& outHello);
  void Disconnect(uint32_t inSession);
  /// Answers one request; false when the connection must close.
  bool Handle(uint32_t inSession, const OLMessage& inRequest, OLMessage& outReply);

  /// What a chat nick may hold: 1 to 30 characters of letters, digits and
  /// "_-[]{}^`|", not starting with a digit or "-".
  static bool IsValidNick(const std::string& inNick);

 private:
  uint32_t AccountParams(const OLMessage& inRequest, OLMessage& outReply);
  uint32_t CreateAccount(const OLMessage& inRequest, OLMessage& outReply);
  uint32_t Logon(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply);
  uint32_t ChangePassword(LBSession& ioSession, const OLMessage& inRequest);
  uint32_t Profiles(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply);
  uint32_t ChatConnect(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply);
  uint32_t Report(LBSession& ioSession, const OLMessage& inRequest);
  uint32_t Page(const OLMessage& inRequest, OLMessage& outReply);
  uint32_t Version(const OLMessage& inRequest, OLMessage& outReply);
  uint32_t PatchChunk(const OLMessage& inRequest, OLMessage& outReply);
  bool ReadPage(const std::string& inName, std::string& outText, size_t inLimit) const;
  void Changed();

  struct Channel {
    uint32_t mGroupId = 0;
    std::string mName;
  };
  /// Reads "channels.txt" (lines "group-id name"); a missing file gives no
  /// channels, a bad line is skipped.
  void LoadChannels();
  void ListChannels(OLMessage& outReply) const;

  // Chat (LBServiceChat.cpp): lines to a channel or one player, kept in the
  // receivers' inboxes until they fetch them.
  uint32_t RoomMessage(LBSession& ioSession, const OLMessage& inRequest);
  uint32_t PrivateMessage(LBSession& ioSession, const OLMessage& inRequest);
  void ChatEvents(LBSession& ioSession, OLMessage& outReply);
  /// Moves ioSession to channel inGroup (0: none), telling both channels.
  void ChangeChannel(LBSession& ioSession, uint32_t inGroup);
  /// inEvent for every session of channel inGroup but inExcept.
  void PostToChannel(uint32_t inGroup, uint32_t inExcept, const LBChatEvent& inEvent);
  static void PostTo(LBSession& ioSession, const LBChatEvent& inEvent);

  // Buddies (LBServiceBuddies.cpp): requests wait here until answered;
  // authorised lists live in the store.
  uint32_t BuddyRequest(LBSession& ioSession, const OLMessage& inRequest);
  uint32_t BuddyAnswer(LBSession& ioSession, const OLMessage& inRequest);
  uint32_t BuddyDelete(LBSession& ioSession, const OLMessage& inRequest);
  void BuddyList(const LBSession& inSession, const OLMessage& inRequest, OLMessage& outReply);
  uint32_t BuddyMessage(LBSession& ioSession, const OLMessage& inRequest);
  /// inEvent for every connection logged on as inProfile.
  void PostToProfile(uint32_t inProfile, const LBChatEvent& inEvent);
  /// 0 offline, 1 online, 2 in a game room.
  uint32_t PresenceOf(uint32_t inProfile) const;

  std::string mFolder;
  /// Buddy requests not yet answered: (requester, asked profile).
  std::set<std::pair<uint32_t, uint32_t>> mBuddyRequests;
  std::vector<Channel> mChannels;
  LBStore mStore;
  LBRooms mRooms;
  OLKeyPair mKey;
  std::map<uint32_t, LBSession> mSessions;
  /// Token → profile; one use each. Kept in memory: a restart ends the
  /// games they were issued for.
  std::map<std::string, uint32_t> mTokens;
  uint32_t mNextSession = 1;
};
