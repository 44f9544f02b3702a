// The online service object: the program's one connection to our online
// service (engine/ol), the login road, the notice form, the message of the
// day, the statistics report and ratings, the version check and patch, and
// the lobby lock. One exists at a time (gGameSpy). Its lock mGameSpyLock
// comes after the interface lock, the world lock and the set-up lock. Three
// threads of its own poll the service and open the browser; they reach the
// screens only through KDGameSpyScreens. Times in ms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ol/OLClient.h"
#include "kadrel/communications/KDGameSpyScreens.h"

class TSCriticalSection;
class TSEvent;
class TSThread;

/// Forms and texts of the online service.
inline constexpr uint32_t kkdgsLoginForm = 48;
inline constexpr uint32_t kkdgsWelcomeForm = 49;
inline constexpr uint32_t kkdgsChatLobbyForm = 50;
inline constexpr uint32_t kkdgsReturnForm = 52;
inline constexpr uint32_t kkdgsNoticeForm = 61;
inline constexpr uint32_t kkdgsAutomatchForm = 71;
inline constexpr uint32_t kkdgsDownloadForm = 77;
inline constexpr uint32_t kkdgsLoadingForm = 23;
inline constexpr uint32_t kkdgsSetupLobbyForm = 26;
inline constexpr uint32_t kkdgsProductId = 772;
inline constexpr uint32_t kkdgsVersionProduct = 10255;
inline constexpr const char* kkdgsProfileNick = "Orvane";

/// One player of a finished game, as the report reads it.
struct KDGameSpyReportPlayer {
  std::string mName;
  int32_t mUnitsKilled = 0, mUnitsLost = 0;              ///< statistics 3 and 4
  int32_t mProduced[5] = {};                             ///< statistics 7 to 11
  int32_t mSpeedA = 0, mSpeedB = 0;                      ///< statistics 20 and 21
  int32_t mCivilization = 0;
  bool mDropped = false;
  int32_t mOutcome = 0;                                  ///< 0, 1 won, 2 lost
  bool mHuman = true;
  int32_t mDifficulty = 0, mBehaviour = 0;               ///< computer players
  int32_t mTeam = 0;
  uint64_t mPowers = 0;                                  ///< bit (id − 38) for powers 38 to 97
  uint32_t mTimeInGame = 0;                              ///< ms
  bool mHasIdentity = false;
  std::string mProfileId, mAuth;                          ///< the statistics identity
};

struct KDGameSpyReportGame {
  bool mAutomatch = false;
  int32_t mMapType = 0, mMapSize = 0, mGameType = 0, mGameVariant = 0;
  int32_t mStartingResources = 0, mStartingEpoch = 0;
  uint32_t mGameTime = 0;  ///< ms
  bool mTeams = false;
  std::vector<KDGameSpyReportPlayer> mPlayers;  ///< from the second player of the world on
};

class KDGameSpy {
 public:
  KDGameSpy();
  ~KDGameSpy();
  KDGameSpy(const KDGameSpy&) = delete;
  KDGameSpy& operator=(const KDGameSpy&) = delete;

  /// Where the service is ("host:port") and its public key (hexadecimal,
  /// empty: not checked); read by the constructor.
  static void SetServiceAddress(const std::string& inAddress, const std::string& inKeyHex);
  /// The key that signs patches (hexadecimal public key).
  static void SetReleaseKey(const std::string& inKeyHex);
  /// The screens the object reaches; null: the recording stand-in.
  static void SetScreens(KDGameSpyScreens* inScreens);
  static KDGameSpyScreens& GetScreens();
  /// The folder a downloaded patch is written to.
  static void SetPatchFolder(const std::string& inFolder);
  /// The patch kept for running at exit, empty when none.
  static std::string GetRegisteredPatch();

  TSCriticalSection& GetLock() { return *mGameSpyLock; }

  // Login and accounts (interface thread, lock held)
  void Login(const std::string& inEmail, const std::string& inPassword);
  void LoginAgain() { Login(mEmail, mPassword); }
  /// Whether inPassword is the logged-on account's password (it is never
  /// handed out).
  bool MatchesPassword(const std::string& inPassword) const { return inPassword == mPassword; }
  void CreateAccount(const std::string& inEmail, const std::string& inPassword, bool inRemember);
  void ChangePassword(const std::string& inNewPassword);
  /// The e-mail kept by account creation under "remember" (the screens
  /// store it in the preferences); never a password.
  const std::string& GetRememberedEmail() const { return mRememberedEmail; }
  /// A copy of the chat nick without a retry suffix "{N}".
  std::string GetDisplayNick() const;
  /// inNick without its retry suffix: cut before the last "{" (unless it
  /// comes first) when it was retried, ends with "}" and no automatch runs.
  static std::string DisplayNickOf(const std::string& inNick, int32_t inRetries, bool inAutomatch);
  /// One turn of the service thread's work: runs the login road's next step.
  void RunServiceTurn();
  /// The next nick after a nick error of kind inKind, or empty when the
  /// login gives up (having shown the notice).
  std::string OnNickError(uint32_t inKind);

  // Object life and events
  void OnDisconnected();
  void SetLobbyLocked(bool inLocked);
  bool IsLobbyLocked() const { return mLobbyLocked; }
  bool IsLoggedIn() const { return mLoggedIn; }
  void StopPeerThread();
  void Disconnect();
  void OpenBrowser(const std::string& inAddress);

  // Message of the day
  void FetchMessageOfTheDay();
  /// The section of inPage for inLocale (or "English"); empty when none.
  static std::string ScanMessageOfTheDay(const std::string& inPage, const std::string& inLocale);
  const std::string& GetMessageOfTheDay() const { return mMessageOfTheDay; }

  // Statistics, ratings, version and patch
  void SetStatisticsCredentials(const std::string& inProfileId, const std::string& inPassword);
  const std::string& GetStatisticsProfile() const { return mStatisticsProfile; }
  /// The statistics response a joining machine hands the host: the game's
  /// one-time token.
  const std::string& GetStatisticsResponse() const { return mStatisticsPassword; }
  void AddStatisticsIdentity(const std::string& inProfileId, uint8_t inPlayer);
  void SetStatisticsResponse(uint8_t inPlayer, const std::string& inResponse);
  void ClearStatisticsIdentities() { mIdentities.clear(); }
  /// The identity kept for world player inPlayer: profile id text and
  /// statistics response; false when none.
  bool GetStatisticsIdentity(uint8_t inPlayer, std::string& outProfileId, std::string& outResponse) const {
    const auto theFound = mIdentities.find(inPlayer);
    if (theFound == mIdentities.end()) return false;
    outProfileId = theFound->second.first;
    outResponse = theFound->second.second;
    return true;
  }
  /// The report text of inGame; empty when a human has no identity.
  static std::string BuildGameReport(const KDGameSpyReportGame& inGame);
  /// Queues inGame's report for the service thread (lock held); false when
  /// nothing will be sent (a human without identity, above the service's limit).
  bool SendGameReport(KDGameSpyReportGame inGame);
  /// The last report's answer (kolsOK accepted), kolsGeneral before any.
  OLStatus GetReportStatus() const { return mReportStatus; }
  /// The rating after the last backslash of a value's data; 1000 when it
  /// is not a 32-bit decimal.
  static int32_t ParseRating(const std::string& inData);
  void FetchOwnRatings();
  int32_t GetAutomatchRating() const { return mAutomatchRating; }
  int32_t GetCasualRating() const { return mCasualRating; }
  /// The version check's answer (step 6): a newer one opens form 77.
  bool CheckVersion();
  void StartPatchDownload();
  void CancelPatchDownload();
  /// Keeps the patch when size, digest and the release key's signature
  /// match the version answer; writes it by a temporary file and a rename,
  /// registers it and asks to quit. Else notice 34558 and nothing else.
  bool CompletePatchDownload(const std::string& inBytes);
  void OnPatchProgress(uint32_t inReceived, uint32_t inTotal);

  /// A one-time token for the next game's report (the "pass" of a game).
  std::string IssueGameToken();
  uint32_t GetProfileId() const { return mProfileId; }
  OLClient& GetClient() { return *mClient; }

 private:
  enum Step { kStepNone, kStepProfiles, kStepOwnProfile, kStepChat };
  void Fail(uint32_t inForm, uint32_t inStringID);
  void StepProfiles();
  void StepOwnProfile();
  void StepChat();
  void UniqueNickTyped(const std::string& inText);
  void ShowPresenceError(uint32_t inCode);
  bool EnsureConnected();
  void StartServiceThread();
  void SendPendingReport();
  void StartPeerThread();
  void StartBrowserThread();
  void StopThread(TSThread*& ioThread, TSEvent*& ioExit, bool& ioRunning);
  void RebuildWelcomeText();
  static std::string FixNick(const std::string& inNick);

  TSCriticalSection* mGameSpyLock = nullptr;
  std::unique_ptr<OLClient> mClient;
  // identity
  std::string mEmail, mPassword, mProfileNick = kkdgsProfileNick;
  std::string mChatNick, mUniqueNick;
  std::string mRememberedEmail;
  uint32_t mProfileId = 0;
  uint32_t mPresenceProfileId = 0;
  int32_t mNickRetry = 0;
  bool mMadeProfile = false;
  Step mStep = kStepNone;
  // flags
  bool mLoggedIn = false;
  bool mLobbyLocked = false;
  bool mAutomatchRunning = false;
  bool mAutomatchReady = false;
  // ratings and statistics
  int32_t mAutomatchRating = 1000, mCasualRating = 1000;
  std::string mStatisticsProfile, mStatisticsPassword;
  std::map<uint8_t, std::pair<std::string, std::string>> mIdentities;
  std::string mPendingReport;
  OLStatus mReportStatus = kolsGeneral;
  // texts
  std::string mMessageOfTheDay;
  std::string mBrowserAddress;
  // patch
  OLVersionAnswer mVersion;
  bool mPatchRequested = false;
  // threads
  TSThread* mServiceThread = nullptr;
  TSThread* mPeerThread = nullptr;
  TSThread* mBrowserThread = nullptr;
  TSEvent* mServiceExit = nullptr;
  TSEvent* mPeerExit = nullptr;
  TSEvent* mBrowserExit = nullptr;
  TSEvent* mBrowserSpawn = nullptr;
  bool mServiceRunning = false, mPeerRunning = false, mBrowserRunning = false;
  uint64_t mLastMark = 0;
};

extern KDGameSpy* gGameSpy;

/// Holds gGameSpy's lock while it lives (nothing when there is no object).
class KDGameSpyLockGuard {
 public:
  KDGameSpyLockGuard();
  ~KDGameSpyLockGuard();
  KDGameSpyLockGuard(const KDGameSpyLockGuard&) = delete;
  KDGameSpyLockGuard& operator=(const KDGameSpyLockGuard&) = delete;

 private:
  TSCriticalSection* mLock;
};

/// A finished game's report from the world (simulation thread, world lock
/// held, set-up options' read lock held).
KDGameSpyReportGame KDGameSpyReportFromWorld();

/// Shows inText on the notice form unless it is current.
void KDGameSpyShowNoticeForm(const std::string& inText);
/// The presence error's string id (34121 for an unknown code).
uint32_t KDGameSpyPresenceErrorString(uint32_t inCode);
