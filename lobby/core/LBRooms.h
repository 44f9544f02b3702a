// The online service's game rooms: made by a host, listed with their keys,
// joined by others (a locked room by a signature of the service's
// challenge, made with the key the host derived from the password; the
// service never sees the password), left, started; each player's own keys;
// and the rendezvous two sides of a join meet at on a cookie. Only a room's
// host sets its keys, limit and start. Two switches make the service refuse
// direct connections (every room then needs the rendezvous) and fail every
// rendezvous. Runs on the service's one network thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/ol/OLMessage.h"

struct LBSession;

class LBRooms {
 public:
  static bool IsRoomRequest(uint8_t inType) { return inType >= kolmRoomFirst && inType < kolmRoomTypeEnd; }
  /// Answers one game-room request of ioSession (logged on); fills the
  /// whole reply, refusals included.
  void Handle(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply);
  /// The session leaves its room; a leaving host closes it, unless its game
  /// has started and others are still in it: they carry the game on, and
  /// one of them takes the room over (kolmRoomTakeOver).
  void Leave(uint32_t inSession);
  void SetRefuseDirect(bool inRefuse) { mRefuseDirect = inRefuse; }
  void SetFailRendezvous(bool inFail) { mFailRendezvous = inFail; }
  size_t GetRoomCount() const { return mRooms.size(); }
  bool IsInRoom(uint32_t inSession) const { return mMemberOf.count(inSession) != 0; }
  bool IsHost(uint32_t inSession) const;

  /// What a key's name may be: 1 to 32 of "a-z", "0-9", "_".
  static bool IsValidKey(const std::string& inKey);

 private:
  struct Member {
    uint32_t mProfile = 0;
    std::string mNick;
    std::map<std::string, std::string> mKeys;
  };
  struct Room {
    uint32_t mId = 0;
    uint32_t mHost = 0;  ///< session; 0 when the host left a started game
    std::string mName, mHostNick, mHostAddress, mPrivateAddress;
    uint32_t mMaxPlayers = 0, mPort = 0;
    bool mDirect = true, mStarted = false;
    std::string mSalt, mVerifier;
    uint32_t mOpsLimit = 0, mMemLimit = 0;
    std::map<std::string, std::string> mKeys;  ///< the host's keys
    std::map<uint32_t, Member> mMembers;       ///< by session, host included
  };
  struct Meeting {
    uint32_t mRoom = 0;
    uint32_t mSessions[2] = {0, 0};  ///< joining side, host side
    std::string mAddresses[2];
    uint32_t mPorts[2] = {0, 0};
    bool mAnswered[2] = {false, false};
  };

  uint32_t Create(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply);
  uint32_t List(const OLMessage& inRequest, OLMessage& outReply) const;
  uint32_t Challenge(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply);
  uint32_t Join(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply);
  uint32_t SetKeys(LBSession& ioSession, const OLMessage& inRequest);
  uint32_t GetKeys(const OLMessage& inRequest, OLMessage& outReply) const;
  uint32_t Rendezvous(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply);
  uint32_t TakeOver(LBSession& ioSession, const OLMessage& inRequest);
  Room* RoomOf(uint32_t inSession);
  /// The service's keys and the host's, in name order.
  std::vector<std::pair<std::string, std::string>> KeysOf(const Room& inRoom) const;
  uint32_t Flags(const Room& inRoom) const;

  std::map<uint32_t, Room> mRooms;
  std::map<uint32_t, uint32_t> mMemberOf;  ///< session → room
  /// Session → (room, nonce) of its last challenge; one join each.
  std::map<uint32_t, std::pair<uint32_t, std::string>> mChallenges;
  std::map<uint32_t, Meeting> mMeetings;  ///< by cookie
  uint32_t mNextRoom = 1;
  // Switches set from outside the network thread.
  std::atomic<bool> mRefuseDirect{false};
  std::atomic<bool> mFailRendezvous{false};
};
