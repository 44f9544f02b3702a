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
#include <set>
#include <string>
#include <vector>

#include "engine/ol/OLClient.h"
#include "kadrel/communications/KDGameSpyPeople.h"
#include "kadrel/communications/KDGameSpyRooms.h"
#include "kadrel/communications/KDGameSpyScreens.h"

class TSCriticalSection;
class TSEvent;
class TSThread;

/// Forms and texts of the online service.
inline constexpr uint32_t kkdgsLoginForm = 48;
inline constexpr uint32_t kkdgsWelcomeForm = 49;
/// The rooms a room line goes to.
inline constexpr uint32_t kkdgsWelcomeRoom = 0, kkdgsChannelRoom = 1;
inline constexpr uint32_t kkdgsChatLobbyForm = 50;
inline constexpr uint32_t kkdgsReturnForm = 52;
inline constexpr uint32_t kkdgsNoticeForm = 61;
inline constexpr uint32_t kkdgsAutomatchForm = 71;
inline constexpr uint32_t kkdgsDownloadForm = 77;
inline constexpr uint32_t kkdgsBuddyRequestForm = 57;
inline constexpr uint32_t kkdgsFindPlayersForm = 56;
inline constexpr uint32_t kkdgsMessageForm = 54;
inline constexpr uint32_t kkdgsPlayerInfoForm = 55;
inline constexpr uint32_t kkdgsReverseBuddiesForm = 73;
/// Unanswered buddy requests the object remembers.
inline constexpr size_t kkdgsMaxBuddyRequesters = 256;
/// Matches one profile search keeps.
inline constexpr size_t kkdgsMaxSearchMatches = 32;
inline constexpr uint32_t kkdgsLoadingForm = 23;
inline constexpr uint32_t kkdgsSetupLobbyForm = 26;
inline constexpr uint32_t kkdgsProductId = 772;
inline constexpr uint32_t kkdgsVersionProduct = 10255;
inline constexpr const char* kkdgsProfileNick = "Orvane";
/// The version text rooms report and automatch matches ("gamever").
inline constexpr const char* kkdgsGameVersion = "2.25";
/// How long a machine that carries a game on tries to take its room over, ms.
inline constexpr uint64_t kkdgsTakeOverTime = 15000;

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
  const std::string& GetBrowserAddress() const { return mBrowserAddress; }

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
  /// Whether inBytes are the patch inAnswer offers: its size, SHA-256 and
  /// the release key inReleaseKey's signature all match.
  static bool IsGenuinePatch(const OLVersionAnswer& inAnswer, const std::string& inBytes,
                             const std::string& inReleaseKey);
  void StartPatchDownload();
  void CancelPatchDownload();
  /// Keeps the patch when size, digest and the release key's signature
  /// match the version answer; writes it by a temporary file and a rename,
  /// registers it and asks to quit. Else notice 34558 and nothing else.
  bool CompletePatchDownload(const std::string& inBytes);
  void OnPatchProgress(uint32_t inReceived, uint32_t inTotal);

  // People: channel players, buddies, ratings, private windows, the send
  // throttle and the ignore list (lock held). An index outside its list
  // does nothing and answers false, null, 0 or -1.
  /// True when a send may go now: at most four in one 5000 ms window
  /// counted from its first send.
  bool PassSendThrottle();
  /// A player joined the channel (a row unless the chat nick is listed).
  void OnPlayerJoinedChannel(const std::string& inChatNick, uint32_t inProfileId, uint32_t inFlags);
  void OnPlayerLeftChannel(const std::string& inChatNick);
  void OnPlayerChangedNick(const std::string& inOldNick, const std::string& inNewNick);
  void OnPlayerFlagsChanged(const std::string& inChatNick, uint32_t inFlags);
  /// A rating learnt for inProfileId (index 0 automatch, 1 casual): the
  /// ratings map, the player rows and the buddy row of that profile.
  void ApplyRating(uint32_t inProfileId, int32_t inIndex, int32_t inValue);
  const std::vector<gsRoomMember>& GetRoomMembers() const { return mRoomMembers; }
  int32_t GetRoomMemberCount() const { return static_cast<int32_t>(mRoomMembers.size()); }
  const gsRoomMember* GetRoomMember(int32_t inIndex) const;
  std::string GetPlayerRowText(int32_t inIndex) const;
  void SortPlayerList(int32_t inKind);
  int32_t GetPlayerSortKind() const { return mPlayerSortKind; }
  /// A buddy's presence status arrived (a new buddy gets a row).
  void OnBuddyStatus(int32_t inBuddyIndex, uint32_t inProfileId, const std::string& inNick, int32_t inPresenceStatus);
  const KDGSBuddy* GetBuddy(int32_t inIndex) const;
  int32_t GetBuddyCount() const { return static_cast<int32_t>(mBuddies.size()); }
  std::string GetBuddyRowText(int32_t inIndex) const;
  /// Closes the buddy's window, removes its row and the channel player's
  /// buddy flag.
  bool DeleteBuddy(int32_t inIndex);
  /// The buddy whose nick is inName, else the buddy of the channel player
  /// whose chat nick is inName.
  bool FindBuddyName(const std::string& inName, std::string& outName) const;
  void AddReverseBuddy(uint32_t inProfileId) { mReverseBuddies.push_back(inProfileId); }
  uint32_t GetReverseBuddy(int32_t inIndex) const;
  bool RemoveReverseBuddy(int32_t inIndex);
  // Private windows (form 50)
  int32_t OpenChatWindow(const std::string& inName, bool inMakeCurrent);
  bool CloseChatWindow(int32_t inIndex);
  const KDGSPersonalChat* GetChatWindow(int32_t inIndex) const;
  int32_t GetChatWindowCount() const { return static_cast<int32_t>(mChatWindows.size()); }
  int32_t GetCurrentChatWindow() const { return mCurrentChatWindow; }
  /// Makes window inIndex the current one (-1: none).
  void SetCurrentChatWindow(int32_t inIndex) { mCurrentChatWindow = GetChatWindow(inIndex) != nullptr ? inIndex : -1; }
  void ClearChatWindows();
  /// A line for inPartner's window (form 50 visible, a buddy partner);
  /// sound 942 when a window turns unread by a player's line. False when
  /// no window took it (the caller shows it as a lobby line).
  bool AddToChatWindow(const std::string& inPartner, const std::string& inSender, const std::string& inText, bool inSystem);
  /// The text of a window button (22 to 27); empty for no window.
  std::string GetChatWindowButtonText(int32_t inIndex) const;
  /// With form 50 visible, its buttons 22 to 27 show the windows' texts
  /// and are hidden where there is no window.
  void RefreshChatWindowButtons();
  // Ignore list (kept in the registry under the unique nick)
  void AddToIgnoreList(uint32_t inProfileId, const std::string& inName);
  bool RemoveFromIgnoreList(int32_t inIndex);
  int32_t GetIgnoreListCount() const { return static_cast<int32_t>(mIgnoreList.size()); }
  const gsIgnoreStruct* GetIgnoree(int32_t inIndex) const;
  bool IsIgnored(uint32_t inProfileId, const std::string& inName) const;
  bool IgnorePlayer(const std::string& inChatNick);
  bool IgnoreBuddy(const std::string& inNick);
  void LoadIgnoreList();
  void SaveIgnoreList() const;
  /// Asks for the names of the ignored profiles: the peer thread fetches
  /// each profile's information and names its entry by the unique nick
  /// (notice 34405 when the service refuses).
  void RequestIgnoredProfilesInfo() { mIgnoredInfoWanted = true; }
  bool IsIgnoredInfoWanted() const { return mIgnoredInfoWanted; }
  /// The peer thread's part of RequestIgnoredProfilesInfo.
  void FetchIgnoredProfilesInfo();
  const std::string& GetUniqueNick() const { return mUniqueNick; }
  void SetUniqueNick(const std::string& inNick) { mUniqueNick = inNick; }

  // Buddies on the wire (KDGameSpyBuddies.cpp; lock held). Requests and
  // buddy lines arrive as chat events; the buddy list is fetched again when
  // the service says it changed and every 5000 ms.
  /// With form 56 current inIndex is a search match, else a channel
  /// player; the request goes with inRequestText (a channel player's with
  /// string 34476). False for no such row or a refused request.
  bool AddBuddy(int32_t inIndex, const std::string& inRequestText);
  /// Authorises the request inProfileId made; with inSendBack asks it back ("Auto").
  bool AuthorizeBuddyRequest(uint32_t inProfileId, bool inSendBack);
  /// Sends string 34345 to the requester (not shown) and denies.
  bool DenyBuddyRequest(uint32_t inProfileId);
  /// Takes this player's name off inProfileId's buddy list.
  bool RevokeBuddyAuthorization(uint32_t inProfileId);
  /// Lists the players who have this one as a buddy into the reverse-buddy list.
  bool RequestReverseBuddies();
  /// The unique nick of reverse buddy inIndex; empty for no row.
  std::string GetReverseBuddyNick(int32_t inIndex) const;
  int32_t GetReverseBuddyCount() const { return static_cast<int32_t>(mReverseBuddies.size()); }
  /// Fetches the buddy list with presence: new buddies get rows, changed
  /// ones their status, vanished ones are removed (peer thread).
  void RefreshBuddies();
  bool SendBuddyMessage(int32_t inIndex, const std::string& inText);
  bool SendBuddyMessageToProfile(uint32_t inProfileId, const std::string& inText);
  /// To the channel player with inProfileId (with inShow, shown as
  /// SendPrivateMessage shows it), else through presence to that profile
  /// (with inShow, a system line): the service carries it to a buddy or
  /// back to a player waiting for an answer to its buddy request.
  bool SendMessageToProfile(uint32_t inProfileId, const std::string& inText, bool inShow);
  /// A request arrived: "Auto" from a player already listed as a buddy is
  /// authorised at once; otherwise form 57 asks (forms 49, 50 or 26 shown).
  void OnBuddyRequest(uint32_t inProfileId, const std::string& inNick, const std::string& inReason);
  void OnBuddyMessage(uint32_t inProfileId, const std::string& inNick, const std::string& inText);
  /// Searches profiles by nick or unique nick and e-mail (names and the
  /// number are not public on our service: they narrow nothing). Nothing
  /// is sent when every field is empty and inNumber is 0.
  bool SearchProfiles(const std::string& inNick, const std::string& inEmail, const std::string& inFirstName,
                      const std::string& inLastName, int32_t inNumber);
  const std::vector<OLProfile>& GetSearchMatches() const { return mSearchMatches; }
  /// Marks both lists (players and buddies) to be drawn again.
  void MarkListsDirty() { mPlayerListDirty = mBuddyListDirty = true; }
  bool IsPlayerListDirty() const { return mPlayerListDirty; }
  bool IsBuddyListDirty() const { return mBuddyListDirty; }

  // Channels and game rooms (lock held)
  /// Lists the service's channels into the rows (after log-on).
  void EnterChannelList();
  /// Enters the channel of row inIndex; false for no row or the channel
  /// the player is in already, or when the service refuses.
  bool JoinChannel(int32_t inIndex);
  uint32_t GetCurrentChannel() const { return mCurrentChannel; }
  /// Lists the current channel's players into the rows with their ratings
  /// and sorts them by the remembered kind.
  void RefreshPlayerList();
  /// One complete channel listing: rows merged and sorted; true when the
  /// lists changed.
  bool OnChannelsListed(const std::vector<gsGroupRoom>& inReported);
  const gsGroupRoom* GetChannel(int32_t inIndex) const;
  int32_t GetChannelCount() const { return static_cast<int32_t>(mChannels.size()); }
  /// A listed game was added or updated (a row replaced by server).
  void OnGameListed(uint64_t inServer, const std::string& inName, const KDGSGameKeys& inKeys);
  void OnGameRemoved(uint64_t inServer);
  void ClearGameRooms();
  const gsGameStruct* GetGameRoom(int32_t inIndex) const;
  int32_t GetGameRoomCount() const { return static_cast<int32_t>(mGameRooms.size()); }
  /// The selected row (-1 none); kept on the same server across sorts.
  void SelectGameRoom(int32_t inIndex);
  int32_t GetSelectedGameRoom() const { return mSelectedGameRoom; }
  /// Column 0 to 5; the same column again flips the direction.
  void SortGameRooms(int32_t inColumn);
  int32_t GetGameSortColumn() const { return mGameSortColumn; }
  bool IsGameSortAscending() const { return mGameSortAscending; }
  /// The tool tip of row inIndex, kept for the lobby; empty for no row.
  const std::string& BuildRoomToolTip(int32_t inIndex);
  void ClearRoomToolTip() { mRoomToolTip.clear(); }
  const std::string& GetRoomToolTip() const { return mRoomToolTip; }
  // The hosted room's keys: each setter marks its key changed.
  void SetRoomGameType(int32_t inValue);
  void SetRoomGameEpoch(int32_t inValue);
  void SetRoomGameMap(int32_t inValue);
  void SetRoomNumPlayers(int32_t inValue);
  void SetRoomMaxPlayers(int32_t inValue);
  void MarkRoomPingChanged() { mRoomKeysChanged |= 8u; }
  KDGSHostedRoom& GetHostedRoom() { return mHostedRoom; }
  /// The changed keys, names and values in reporting order ("kdgameping",
  /// "maxplayers", "kdgametype", "kdgameepoch", "kdgamemap"; the map also
  /// when nothing else changed), and clears the changes.
  std::vector<std::pair<std::string, std::string>> TakeChangedRoomKeys();

  // Chat (KDGameSpyChat.cpp; lock held). Sends pass the throttle first and
  // answer false when it or the service refuses; texts are cut to
  // kkdgsMaxChatCharacters characters.
  /// To the channel (inRoom kkdgsChannelRoom) or to the players on the
  /// welcome screen, who are in no channel (kkdgsWelcomeRoom).
  bool SendRoomChat(const std::string& inText, uint32_t inRoom = kkdgsChannelRoom);
  /// To the channel player of row inIndex; a non-empty text goes into the
  /// private window of the display nick, or else becomes a system line.
  bool SendPrivateMessage(int32_t inIndex, const std::string& inText);
  /// To the channel player whose display nick is inName (ignoring case),
  /// else to the chat nick inName as typed; shown as SendPrivateMessage.
  bool SendPrivateMessageByName(const std::string& inName, const std::string& inText);
  /// Reads the service's waiting chat events and acts on each (peer thread).
  void FetchChatEvents();
  void OnRoomMessage(const std::string& inSender, const std::string& inText);
  void OnPlayerMessage(const std::string& inSender, uint32_t inProfileId, const std::string& inText);
  /// inText in red in every visible chat label, after "/r255/g255/b0#" and
  /// string 34546 on forms other than 49.
  void AppendSystemLine(const std::string& inText);
  /// The last player who whispered to this one (name, profile id 0 for a
  /// channel whisper), and its copy the chat line replies to.
  const std::string& GetLastWhisperSender() const { return mLastWhisperName; }
  void TakeReplyTarget() {
    mReplyTargetName = mLastWhisperName;
    mReplyTargetProfile = mLastWhisperProfile;
  }
  const std::string& GetReplyTargetName() const { return mReplyTargetName; }
  uint32_t GetReplyTargetProfile() const { return mReplyTargetProfile; }
  /// The chat line's reply prefix: set while form 50's line starts with
  /// it; its length in bytes, -1 when none.
  void SetReplyPrefix(bool inSet, int32_t inLength) {
    mReplyPrefixSet = inSet;
    mReplyPrefixLength = inLength;
  }
  bool HasReplyPrefix() const { return mReplyPrefixSet; }
  /// Whether form 50's list shows the buddies (else the channel's players).
  void SetListShowsBuddies(bool inBuddies) { mListShowsBuddies = inBuddies; }
  bool GetListShowsBuddies() const { return mListShowsBuddies; }
  int32_t GetReplyPrefixLength() const { return mReplyPrefixLength; }
  // Hosting and joining game rooms (lock held). Rows' servers are the
  // service's room ids.
  /// The port games are hosted on (set at start-up; 0: hosting fails).
  static void SetGamePort(uint16_t inPort);
  static uint16_t GetGamePort();
  /// Lists the service's game rooms into the rows: new and changed rooms
  /// listed, vanished ones removed; a vanished joined room returns the
  /// player to the channel.
  void StartListingGames();
  void StopListingGames();
  bool IsListingGames() const { return mListingGames; }
  /// Makes a room and hosts its game; ignored while a join or host runs.
  void HostGameRoom(const std::string& inName, int32_t inMaxPlayers, const std::string& inPassword);
  /// Joins row inIndex's room (ignored while joining); a room with a
  /// password asks for it on form 60 first. False when nothing started.
  bool JoinGameRoom(int32_t inIndex);
  void JoinGameRoomWithPassword(const std::string& inPassword);
  /// Form 60 was closed without a password: the chosen room is forgotten.
  void CancelRoomPassword();
  /// Joins the kept room with inPassword and queues the join of its game
  /// (directly, by the private address, or after the rendezvous); with
  /// inReconnect (the running game moved to a new host), meets the room's
  /// new host on the kept cookie after inDelayMs and hands its address to
  /// the screens' reconnection. False when nothing started.
  bool JoinGame(const std::string& inPassword, const std::string& inPlayerName, bool inReconnect,
                uint32_t inDelayMs = 0);
  /// This machine carries the running game on as its host, on inPort: the
  /// rendezvous turns take the room over from the host that left, so that
  /// the rendezvous meets the other players here. Until the service lets
  /// them (the old host's leaving may reach the service later) they try
  /// again, for kkdgsTakeOverTime. False when this machine is in no room
  /// or hosts one already.
  bool TakeOverGameRoom(uint16_t inPort);
  /// Whether a room taken over waits for the service to let it.
  bool IsTakingOverRoom() const { return mTakeOverStart != 0; }
  void SetStagingRoomLimits(int32_t inMaxPlayers);
  /// Sends the changed keys of the hosted room.
  void ReportRoomKeys();
  /// Leaves the game room (a host's leaving ends it) and forgets its password.
  void LeaveStagingRoom();
  void EndHostedGame();
  /// The hosted game started: the room lists as playing.
  void OnHostedGameStarted();
  /// The peer thread's room work: host upkeep and the listing refresh
  /// (inPeriodic, every 11000 ms; inSlots copied before the lock), and the
  /// rendezvous.
  void RunRoomTurn(bool inPeriodic, const std::vector<KDGSSetupSlot>& inSlots);
  /// Host upkeep from a copy of the set-up slots.
  void UpdateHostedRoom(const std::vector<KDGSSetupSlot>& inSlots);
  /// One turn of the rendezvous: the host meets a waiting joiner; a
  /// joining machine waits for its host (failure or 10000 ms: notice 34386,
  /// or the lost connection when it was reconnecting).
  void PollRendezvous();
  bool IsHosting() const { return mHosting; }
  bool IsJoining() const { return mJoining; }
  bool IsInGameRoom() const { return mJoinedRoom != 0; }
  bool IsWaitingForRendezvous() const { return mRendezvousStart != 0; }
  /// A room whose join waits for its password on form 60.
  bool IsAwaitingRoomPassword() const { return mPasswordRoom != 0; }
  uint32_t GetJoinedRoom() const { return mJoinedRoom; }
  /// Set when this machine dropped from its game (the screens read it).
  void SetDroppedFromGame(bool inDropped) { mDroppedFromGame = inDropped; }
  bool IsDroppedFromGame() const { return mDroppedFromGame; }

  // Automatch (lock held)
  /// Opens this machine's server (34212 when it cannot), then joins the
  /// best-rated waiting room the filter lists, or makes one to wait in.
  /// inTeamSize 0: two players, 1: four.
  void StartAutomatch(const KDGSAutomatchSettings& inSettings, int32_t inTeamSize);
  void StopAutomatch();
  bool IsAutomatchRunning() const { return mAutomatchRunning; }
  bool IsAutomatchReady() const { return mAutomatchReady; }
  /// One turn: a full room is ready (4): the lobby locks, sound 1313, and
  /// its host hosts and starts it; the others join once it has started.
  void PollAutomatch();

  /// A one-time token for the next game's report (the "pass" of a game).
  std::string IssueGameToken();
  /// Before a game hosted or joined through the screens: the statistics
  /// credentials become the own profile and a fresh token, the proof this
  /// player's line of the game's report carries. The log-on password never
  /// leaves this machine; a token serves one report.
  void TakeGameToken();
  /// The host keeps its own identity for world player inPlayer, as it keeps
  /// a joining machine's from its KDMOnlinePid; nothing without credentials.
  void KeepOwnStatisticsIdentity(uint8_t inPlayer);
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
  // rooms
  std::vector<gsGroupRoom> mChannels;
  uint32_t mCurrentChannel = 0;
  std::vector<gsGameStruct> mGameRooms;
  std::map<uint64_t, std::string> mGameToolTips;
  int32_t mSelectedGameRoom = -1;
  int32_t mGameSortColumn = 0;
  bool mGameSortAscending = true;
  std::string mRoomToolTip;
  KDGSHostedRoom mHostedRoom;
  uint32_t mRoomKeysChanged = 0;
  // hosting and joining
  void HostGame();
  void QueueJoin(const std::string& inAddress, uint32_t inPort);
  void WipeRoomPassword();
  bool mListingGames = false;
  bool mJoining = false, mHosting = false, mDroppedFromGame = false;
  uint32_t mJoinedRoom = 0;
  /// The room chosen to join while form 60 asks for its password: not
  /// joined yet, so leaving the staging room does not forget it.
  uint32_t mPasswordRoom = 0;
  std::string mRoomPassword;
  uint32_t mRendezvousCookie = 0;
  KDGSAutomatchSettings mAutomatchSettings;
  bool mAutomatchJoined = false;
  uint64_t mAutomatchMark = 0;
  /// When the rendezvous began (a reconnection: when it may begin).
  uint64_t mRendezvousStart = 0, mRendezvousMark = 0;
  /// The rendezvous reconnects to the running game's new host.
  bool mReconnecting = false;
  /// The port this machine's game listens on when it took the room over
  /// (0: the game port); the take-over's start while it waits.
  uint16_t mHostPort = 0;
  uint64_t mTakeOverStart = 0;
  void TryTakeOver(uint64_t inNow);
  // people
  std::vector<gsRoomMember> mRoomMembers;
  std::vector<KDGSBuddy> mBuddies;
  std::vector<KDGSPersonalChat> mChatWindows;
  std::vector<gsIgnoreStruct> mIgnoreList;
  std::vector<uint32_t> mReverseBuddies;
  std::map<uint32_t, std::string> mReverseBuddyNicks;
  std::vector<OLProfile> mSearchMatches;
  bool mPlayerListDirty = false, mBuddyListDirty = false;
  bool mRemovingListedBuddies = false;  ///< DeleteBuddy leaves the service alone
  bool mIgnoredInfoWanted = false;      ///< the peer thread names the ignored profiles
  /// Profiles whose buddy requests arrived and are not answered yet.
  std::set<uint32_t> mBuddyRequesters;
  std::map<uint32_t, KDGSRatings> mRatingsMap;
  int32_t mCurrentChatWindow = -1;
  int32_t mPlayerSortKind = 0;
  int32_t mBuddySortKind = 0;
  uint32_t mThrottleTime = 0, mThrottleCount = 0;
  // chat
  std::string mLastWhisperName, mReplyTargetName;
  uint32_t mLastWhisperProfile = 0, mReplyTargetProfile = 0;
  bool mReplyPrefixSet = false;
  bool mListShowsBuddies = false;
  int32_t mReplyPrefixLength = -1;
  bool mThrottleStarted = false;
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

/// The keys of a listed room as its row reads them.
KDGSGameKeys KDGSGameKeysOf(const OLRoom& inRoom);
/// The address to join a room's game at directly: the host's private
/// address when both share a public one, else its public address when it
/// takes direct connections; empty when only the rendezvous reaches it.
std::string KDGSJoinAddress(const OLRoomEntry& inEntry);
/// What host upkeep makes of the set-up slots: the ping list (the host
/// first, with the highest of the others' pings), the player count, the
/// max players and the taken slots.
struct KDGSUpkeep {
  std::vector<std::pair<std::string, int32_t>> mPings;
  int32_t mPlayerCount = 1, mMaxPlayers = 0, mTakenSlots = 1;
};
KDGSUpkeep KDGSHostUpkeep(const std::string& inChatNick, const std::vector<KDGSSetupSlot>& inSlots);

/// Shows inText on the notice form unless it is current.
void KDGameSpyShowNoticeForm(const std::string& inText);
/// The presence error's string id (34121 for an unknown code).
uint32_t KDGameSpyPresenceErrorString(uint32_t inCode);
