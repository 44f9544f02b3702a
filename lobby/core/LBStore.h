// The online service's store: accounts (salt, cost and public key, never a
// password), profiles, persistent values and the report count, kept in one
// text file that is replaced by writing a temporary file and renaming it.
// One line per record, tab-separated fields, texts percent-escaped; the
// format is in lobby/README.md. Service thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct LBAccount {
  std::string mEmail;
  std::string mSalt;       ///< bytes
  uint32_t mOpsLimit = 0;
  uint32_t mMemLimit = 0;
  std::string mPublicKey;  ///< bytes
};

struct LBProfile {
  uint32_t mId = 0;
  std::string mEmail;
  std::string mNick;
  std::string mUniqueNick;
  std::string mFirstName, mLastName, mZipCode;
  uint32_t mSex = 0, mDay = 0, mMonth = 0, mYear = 0;
};

inline constexpr uint32_t kLBValueCount = 16;     ///< persistent values per profile
inline constexpr uint32_t kLBMaxProfilesPerAccount = 32;
inline constexpr size_t kLBMaxStoreSize = 64u << 20;
/// Buddies one profile lists (one buddy-list answer holds them all).
inline constexpr uint32_t kLBMaxBuddies = 30;

class LBStore {
 public:
  /// Reads inText whole; false (and this store unchanged) on any malformed
  /// line, duplicate, dangling reference or a count past its bound.
  bool Parse(const std::string& inText);
  std::string Write() const;
  /// Loads inPath; a missing file is an empty store.
  bool Load(const std::string& inPath);
  /// Writes inPath.tmp, then renames it over inPath.
  bool Save(const std::string& inPath) const;

  LBAccount* FindAccount(const std::string& inEmail);
  LBProfile* FindProfile(uint32_t inId);
  LBProfile* FindUniqueNick(const std::string& inUniqueNick);
  std::vector<LBProfile*> ProfilesOf(const std::string& inEmail);
  bool AddAccount(const LBAccount& inAccount);
  /// A new profile id for inEmail's account; 0 when the account is full.
  uint32_t AddProfile(const std::string& inEmail, const std::string& inNick, const std::string& inUniqueNick);
  const std::map<uint32_t, LBProfile>& Profiles() const { return mProfiles; }

  /// Empty when never set.
  std::string GetValue(uint32_t inProfile, uint32_t inIndex) const;
  void SetValue(uint32_t inProfile, uint32_t inIndex, const std::string& inData);
  /// inOwner's buddies, in the order they were authorised.
  const std::vector<uint32_t>& BuddiesOf(uint32_t inOwner) const;
  /// Profiles whose buddy lists hold inBuddy.
  std::vector<uint32_t> ListersOf(uint32_t inBuddy) const;
  bool IsBuddy(uint32_t inOwner, uint32_t inBuddy) const;
  /// False when either profile is unknown, they are the same or the list
  /// is full; true when inBuddy is (now) listed.
  bool AddBuddy(uint32_t inOwner, uint32_t inBuddy);
  bool RemoveBuddy(uint32_t inOwner, uint32_t inBuddy);
  uint32_t GetReportCount() const { return mReports; }
  void CountReport() { ++mReports; }

 private:
  std::map<std::string, LBAccount> mAccounts;  ///< by e-mail, lower case
  std::map<uint32_t, LBProfile> mProfiles;
  std::map<std::pair<uint32_t, uint32_t>, std::string> mValues;
  std::map<uint32_t, std::vector<uint32_t>> mBuddies;  ///< owner → buddies
  uint32_t mNextProfile = 1;
  uint32_t mReports = 0;
};

/// E-mail addresses compare without case.
std::string LBFoldEmail(const std::string& inEmail);
