// The rows of the people side of the online service object: channel
// players, buddies, their two ratings, private chat windows and the ignore
// list, with the pure rules the object applies to them (ratings selector,
// status from flags, row texts, ordering). Texts are UTF-8; names from the
// service or from players are shown literally.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// Rating keys and the ignore list's place in the registry.
inline constexpr const char* kkdgsAutomatchRatingKey = "b_automatch";
inline constexpr const char* kkdgsCasualRatingKey = "b_casual";
inline constexpr const char* kkdgsIgnoreesKey = "Software\\Corvanta\\Orvane\\GameSpy Ignorees";
inline constexpr uint32_t kkdgsMaxChatWindows = 6;
/// Lines a private window keeps; the oldest goes first.
inline constexpr uint32_t kkdgsMaxChatWindowLines = 200;
/// Entries the ignore list holds (and reads back from the registry).
inline constexpr uint32_t kkdgsMaxIgnorees = 1000;
/// The notice when the names of ignored profiles cannot be had.
inline constexpr uint32_t kkdgsIgnoreeInfoFailed = 34405;
/// Rows a channel's player list holds.
inline constexpr uint32_t kkdgsMaxRoomMembers = 1024;
inline constexpr uint32_t kkdgsThrottleWindow = 5000;  ///< ms
inline constexpr uint32_t kkdgsNewMessageSound = 942;
/// Characters of one chat line as sent.
inline constexpr size_t kkdgsMaxChatCharacters = 255;

/// The automatch rating (index 0), the casual rating (index 1) and the
/// selector: the index of the one shown.
struct KDGSRatings {
  int32_t mValues[2] = {0, 0};
  int32_t mSelector = 0;
  /// Stores inValue at inIndex (above 1: ignored). The shown one moves to
  /// inIndex when the shown value is below it, or equal with inIndex below
  /// the selector; lowering the shown value never moves it.
  void Set(int32_t inIndex, int32_t inValue);
  int32_t GetSelected() const { return mValues[mSelector]; }
};

/// Status of a player or buddy: 0 away/offline, 1 present/online, 2 in a
/// game room or game.
struct gsRoomMember {
  std::string mChatNick;
  std::string mDisplayNick;
  std::string mThirdText;
  uint32_t mProfileId = 0;  ///< 0 while unknown
  KDGSRatings mRatings;
  uint8_t mIsBuddy = 0;
  uint8_t mIsIgnored = 0;
  int32_t mStatus = 1;
};

/// What a profile tells of its owner (the service hides what the owner
/// does not make public: those items stay empty or 0). Public mask bits:
/// 2 zip code, 8 birthday, 0x10 sex, 0x20 e-mail address hidden.
struct KDGSProfileInfo {
  std::string mFirstName, mLastName, mEmail, mZipCode, mAimName;
  int32_t mIcqNumber = 0;
  uint32_t mDay = 0, mMonth = 0, mYear = 0;
  uint32_t mSex = 0;  ///< 1280 male, 1281 female
  uint32_t mPublicMask = 0;
};

struct KDGSBuddy {
  int32_t mIndex = 0;
  uint32_t mProfileId = 0;
  int32_t mStatus = 0;
  std::string mNick;  ///< the buddy's unique nick
  KDGSRatings mRatings;
  KDGSProfileInfo mInfo;
};

/// The ten lines of the player-information form for inBuddy (null: not a
/// buddy, every value "not available"): label string, then the value.
/// Names are shown literally.
std::vector<std::string> KDGSPlayerInfoLines(const KDGSBuddy* inBuddy, const std::function<std::string(uint32_t)>& inGetString);

struct KDGSPersonalChat {
  std::string mPartner;
  std::vector<std::string> mLines;
  uint8_t mUnread = 0;
};

struct gsIgnoreStruct {
  uint32_t mProfileId = 0;
  std::string mName;
};

/// inText cut to its first inCharacters UTF-8 characters.
std::string KDGSCutCharacters(const std::string& inText, size_t inCharacters);
/// inChatNick without a trailing "-gs".
std::string KDGSDisplayNickOf(const std::string& inChatNick);
/// A player's status from the chat flags: any of bits 1, 2, 4 → 2; else
/// bit 8 → 0; else 1.
int32_t KDGSStatusFromFlags(uint32_t inFlags);
/// A buddy's status from a presence status: 0 and 2 stay, others are 1.
int32_t KDGSBuddyStatusOf(int32_t inPresenceStatus);
/// The rating text of a row ("" when nothing is shown); inOwn: the row is
/// the local player's own.
std::string KDGSRatingText(const KDGSRatings& inRatings, bool inOwn);
std::string KDGSPlayerRowText(const gsRoomMember& inMember, bool inOwn);
std::string KDGSBuddyRowText(const KDGSBuddy& inBuddy, bool inOwn);
/// Sorts players: group (not playing 4, buddy 2, not ignored 1; highest
/// first), then by kind (0 name ascending, 1 descending, 2 rating
/// ascending, 3 descending), then by name, so the order is total.
void KDGSSortPlayers(std::vector<gsRoomMember>& ioMembers, int32_t inKind);
/// Sorts buddies: playing, then online, then offline; within each by kind
/// (0 nick ascending, 1 descending, others rating descending).
void KDGSSortBuddies(std::vector<KDGSBuddy>& ioBuddies, int32_t inKind);
/// The registry subkey holding inNick's ignore list: backslashes become
/// "/"; empty when inNick is empty (no list is kept then).
std::string KDGSIgnoreListKeyOf(const std::string& inNick);
