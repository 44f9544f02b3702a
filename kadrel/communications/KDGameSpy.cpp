// The online service object's life, threads, notices, message of the day,
// disconnection and lobby lock.
#include "kadrel/communications/KDGameSpy.h"

#include <chrono>
#include <clocale>
#include <cstdlib>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/ol/OLCrypto.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/win/WINOpenWebPage.h"
#include "kadrel/communications/KDGameSpyEvents.h"

// Builds and tears down the online service object and runs its three threads. The service thread
// steps the login and the peer thread does rooms, chat, buddies and ratings; each of their turns
// takes the interface lock first and mGameSpyLock second. The browser thread sleeps until
// OpenBrowser stores an address and sets the spawn event. The destructor stops the threads before
// it frees the client and the lock they use. The remaining code reacts to a lost connection, locks
// the lobby controls and picks the message of the day for the player's locale.
KDGameSpy* gGameSpy = nullptr;

namespace {

struct KDGSSettings {
  std::string mAddress = "127.0.0.1:29900";
  std::string mServiceKey;
  KDGameSpyScreens* mScreens = nullptr;
};

// Built on first use, so the static setters work before a KDGameSpy exists.
KDGSSettings& KDGSGetSettings() {
  static KDGSSettings sSettings;
  return sSettings;
}

// Milliseconds on the steady clock: a change of the system time does not disturb the intervals.
// Only differences between two values mean anything.
uint64_t KDGSNow() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Compares byte by byte, ignoring case as the C locale defines it. The casts to unsigned char are
// needed because std::tolower is undefined for negative values.
bool KDGSSameText(const std::string& inA, const std::string& inB) {
  if (inA.size() != inB.size()) return false;
  for (size_t i = 0; i < inA.size(); ++i) {
    const auto theA = static_cast<unsigned char>(inA[i]);
    const auto theB = static_cast<unsigned char>(inB[i]);
    if (std::tolower(theA) != std::tolower(theB)) return false;
  }
  return true;
}

// The engine's verification with the text that names what failed.
void KDGSVerify(bool inOK, const char* inText) {
  if (!inOK) ESVerifyFailed(__FILE__, __LINE__, inText);
}

constexpr uint64_t kKDGSRoomInterval = 11000;   ///< ms between host upkeeps and listing refreshes
constexpr uint32_t kKDGSWaitTurn = 10;          ///< ms between the polling threads' turns
constexpr uint32_t kKDGSChatInterval = 200;     ///< ms between fetches of the chat events
constexpr uint64_t kKDGSLobbyLockTime = 5001;   ///< ms the lobby stays locked
constexpr uint64_t kKDGSRatingsInterval = 180000;
constexpr uint64_t kKDGSBuddyInterval = 5000;  ///< ms between fetches of the buddy list

}  // namespace

// The key is read only when an object is constructed, the address each time EnsureConnected opens
// a connection.
void KDGameSpy::SetServiceAddress(const std::string& inAddress, const std::string& inKeyHex) {
  KDGSGetSettings().mAddress = inAddress;
  KDGSGetSettings().mServiceKey = inKeyHex;
}

void KDGameSpy::SetScreens(KDGameSpyScreens* inScreens) { KDGSGetSettings().mScreens = inScreens; }

KDGameSpyScreens& KDGameSpy::GetScreens() {
  static KDGameSpyRecordingScreens sRecording;
  KDGameSpyScreens* theScreens = KDGSGetSettings().mScreens;
  return theScreens != nullptr ? *theScreens : sRecording;
}

KDGameSpy::KDGameSpy() : mClient(std::make_unique<OLClient>()) {
  // The service's address and key are settings of the machine the game
  // runs on; the environment names them when the program did not.
  if (const char* theAddress = std::getenv("ORVANE_ONLINE_SERVICE"); theAddress != nullptr && *theAddress != '\0') {
    const char* theKeyText = std::getenv("ORVANE_ONLINE_SERVICE_KEY");
    // Address and key are replaced together: without a key variable the key becomes empty, so a
    // key set earlier is not paired with the new address.
    SetServiceAddress(theAddress, theKeyText != nullptr ? theKeyText : "");
  }
  KDGSVerify(TSScheduler::CreateCriticalSection(mGameSpyLock) == keseOK,
           "TSScheduler::CreateCriticalSection(this->mGameSpyLock) == keseOK");
  KDGSVerify(TSScheduler::CreateEvent(mBrowserExit) == keseOK,
           "TSScheduler::CreateEvent(this->mSpawnWebBrowserThreadExitEvent) == keseOK");
  KDGSVerify(TSScheduler::CreateEvent(mBrowserSpawn) == keseOK,
           "TSScheduler::CreateEvent(this->mSpawnWebBrowserThreadSpawnEvent) == keseOK");
  std::string theKey;
  if (OLFromHex(KDGSGetSettings().mServiceKey, theKey) && theKey.size() == kOLPublicKeySize) {
    mClient->SetServiceKey(theKey);
  }
  mLastMark = KDGSNow();
}

KDGameSpy::~KDGameSpy() {
  {
    // The threads may still be running here, so the shared state is cleared under the lock. The
    // guard must end before the stops below: a polling thread needs this lock to finish its turn,
    // and waiting for it while holding the lock would never end.
    TSCriticalSectionGuard theGuard(*mGameSpyLock);
    mIdentities.clear();
    mLoggedIn = false;
  }
  StopPeerThread();
  StopThread(mServiceThread, mServiceExit, mServiceRunning);
  StopThread(mBrowserThread, mBrowserExit, mBrowserRunning);
  TSScheduler::DestroyEvent(mBrowserSpawn);
  // The client goes only after the threads have ended, since the peer thread's last act is to
  // disconnect it.
  mClient.reset();
  TSScheduler::DestroyCriticalSection(mGameSpyLock);
  // The constructor does not set gGameSpy, so it is cleared only if it points at this object.
  if (gGameSpy == this) gGameSpy = nullptr;
}

// Ends one thread and frees its exit event. It also copes with a thread that never started or was
// stopped before: then there is nothing to wait for and only an existing event is destroyed. The
// caller must hold neither the interface lock nor mGameSpyLock when stopping a polling thread,
// which takes both in its turns.
void KDGameSpy::StopThread(TSThread*& ioThread, TSEvent*& ioExit, bool& ioRunning) {
  if (ioRunning && ioThread != nullptr) {
    ioExit->Set();
    // DestroyThread waits for the body to return.
    TSScheduler::DestroyThread(ioThread);
  }
  ioThread = nullptr;
  ioRunning = false;
  if (ioExit != nullptr) TSScheduler::DestroyEvent(ioExit);
  ioExit = nullptr;
}

void KDGameSpy::StopPeerThread() { StopThread(mPeerThread, mPeerExit, mPeerRunning); }

void KDGameSpy::StartServiceThread() {
  if (mServiceRunning) return;
  // The exit event must exist before the thread does, because the body puts it in its wait list at
  // once.
  KDGSVerify(TSScheduler::CreateEvent(mServiceExit) == keseOK,
           "TSScheduler::CreateEvent(this->mPreAuthThreadExitEvent) == keseOK");
  mServiceRunning = true;
  const ESResult theResult = TSScheduler::CreateThread(mServiceThread, [this]() -> uint32_t {
    TSScheduler::GetCurrentThread()->SetName("CommGameSpy");
    TSEvent* theEvents[] = {mServiceExit};
    while (true) {
      uint32_t theIndex = 0;
      // This wait is also the pause between turns: it runs out after 10 ms when no exit is asked
      // for, and then a turn follows.
      if (TSEvent::WaitForAny(theEvents, 1, kKDGSWaitTurn, theIndex) == keseOK && theIndex == 0) break;
      KDGameSpyScreens& theScreens = GetScreens();
      // Interface lock first, object lock second, and released in reverse. The inner block ends
      // the guard before UnlockInterface.
      theScreens.LockInterface();
      {
        TSCriticalSectionGuard theGuard(*mGameSpyLock);
        RunServiceTurn();
      }
      theScreens.UnlockInterface();
    }
    return 0;
  });
  KDGSVerify(theResult == keseOK, "TSScheduler::CreateThread(this->mPreAuthThread, KDGameSpy::PreAuthThreadFunct, this) == keseOK");
}

void KDGameSpy::StartPeerThread() {
  if (mPeerRunning) return;
  KDGSVerify(TSScheduler::CreateEvent(mPeerExit) == keseOK, "TSScheduler::CreateEvent(this->mPeerThreadExitEvent) == keseOK");
  mPeerRunning = true;
  const ESResult theResult = TSScheduler::CreateThread(mPeerThread, [this]() -> uint32_t {
    TSScheduler::GetCurrentThread()->SetName("CommGameSpy2");
    TSEvent* theEvents[] = {mPeerExit};
    // Starting marks decide the first run. Ratings and upkeep count from now, so they first run
    // after 180000 and 11000 ms; chat and buddies start at 0, so they are normally due on the
    // first turn that allows them.
    uint64_t theRatingsMark = KDGSNow();
    uint64_t theChatMark = 0;
    uint64_t theBuddyMark = 0;
    uint64_t theUpkeepMark = KDGSNow();
    while (true) {
      uint32_t theIndex = 0;
      if (TSEvent::WaitForAny(theEvents, 1, kKDGSWaitTurn, theIndex) == keseOK && theIndex == 0) break;
      KDGameSpyScreens& theScreens = GetScreens();
      theScreens.LockInterface();
      // Host upkeep reads the set-up slots: they are copied under the
      // set-up lock before the object's lock is taken, in the lock order.
      std::vector<KDGSSetupSlot> theSlots;
      const bool theUpkeep = KDGSNow() - theUpkeepMark >= kKDGSRoomInterval;
      if (theUpkeep) {
        theUpkeepMark = KDGSNow();
        // The list stays empty when the set-up lobby is not visible.
        if (theScreens.IsFormVisible(kkdgsSetupLobbyForm)) theSlots = theScreens.CopySetupSlots();
      }
      {
        TSCriticalSectionGuard theGuard(*mGameSpyLock);
        // Called on every turn, not only when upkeep is due, because the rendezvous is polled here
        // too.
        RunRoomTurn(theUpkeep, theSlots);
        const uint64_t theNow = KDGSNow();
        // Unlocks a locked lobby once 5001 ms have passed since mLastMark, and only while one of
        // the two lobby forms is visible. With a mark of 100000, the first turn at 105001 or later
        // unlocks it.
        if ((theScreens.IsFormVisible(kkdgsChatLobbyForm) || theScreens.IsFormVisible(kkdgsSetupLobbyForm)) &&
            mLobbyLocked && theNow - mLastMark >= kKDGSLobbyLockTime) {
          SetLobbyLocked(false);
          mLastMark = theNow;
        }
        if (theNow - theChatMark >= kKDGSChatInterval) {
          theChatMark = theNow;
          FetchChatEvents();
        }
        FetchIgnoredProfilesInfo();
        // Needs both the login and a chat nick; until then the mark stays put, so the first fetch
        // comes as soon as both are there.
        if (mLoggedIn && !mChatNick.empty() && theNow - theBuddyMark >= kKDGSBuddyInterval) {
          theBuddyMark = theNow;
          RefreshBuddies();
        }
        if (mLoggedIn && theNow - theRatingsMark >= kKDGSRatingsInterval) {
          theRatingsMark = theNow;
          FetchOwnRatings();
        }
      }
      theScreens.UnlockInterface();
    }
    // Stopping this thread therefore also ends the connection, the login and the room state.
    // StopPeerThread returns only after this has run.
    TSCriticalSectionGuard theGuard(*mGameSpyLock);
    Disconnect();
    return 0;
  });
  KDGSVerify(theResult == keseOK, "TSScheduler::CreateThread(this->mPeerThread, KDGameSpy::PeerThreadFunct, this) == keseOK");
}

// Creates no events: the constructor made both, so OpenBrowser can set the spawn event whether or
// not the thread has reached its wait.
void KDGameSpy::StartBrowserThread() {
  if (mBrowserRunning) return;
  mBrowserRunning = true;
  const ESResult theResult = TSScheduler::CreateThread(mBrowserThread, [this]() -> uint32_t {
    TSScheduler::GetCurrentThread()->SetName("CommGameSpySpawn");
    TSEvent* theEvents[] = {mBrowserExit, mBrowserSpawn};
    while (true) {
      uint32_t theIndex = 0;
      if (TSEvent::WaitForAny(theEvents, 2, kTSInfinite, theIndex) != keseOK) continue;
      if (theIndex == 0) break;
      // Cleared before the address is read. An address stored after the read sets the event again
      // and gets its own turn; clearing later could lose that request. Two requests made before
      // the thread wakes open only the last address.
      mBrowserSpawn->Clear();
      std::string theAddress;
      {
        // The address is copied so that the page opens without the lock held, and a slow browser
        // start does not hold up the other threads.
        TSCriticalSectionGuard theGuard(*mGameSpyLock);
        theAddress = mBrowserAddress;
      }
      if (!theAddress.empty()) WINOpenWebPage(theAddress.c_str());
    }
    return 0;
  });
  KDGSVerify(theResult == keseOK,
           "TSScheduler::CreateThread(this->mSpawnWebBrowserThread, KDGameSpy::SpawnWebBrowserThreadFunct, this) == keseOK");
}

// Takes no lock itself, while the browser thread reads mBrowserAddress under mGameSpyLock, so the
// caller should hold it. The address must be stored before the event is set.
void KDGameSpy::OpenBrowser(const std::string& inAddress) {
  mBrowserAddress = inAddress;
  StartBrowserThread();
  mBrowserSpawn->Set();
}

void KDGameSpy::Disconnect() {
  mClient->Disconnect();
  mLoggedIn = false;
  // The service ends a connection's rooms with it.
  mJoinedRoom = 0;
  mHosting = false;
  mAutomatchRunning = false;
  mRendezvousStart = 0;
  WipeRoomPassword();
}

// Opens the connection only when there is none. It does not log on, so mLoggedIn may still be
// false after a true answer.
bool KDGameSpy::EnsureConnected() {
  if (mClient->IsConnected()) return true;
  return mClient->Connect(KDGSGetSettings().mAddress) == kolsOK;
}

void KDGameSpy::OnDisconnected() {
  KDGameSpyScreens& theScreens = GetScreens();
  const uint32_t theForm = theScreens.GetCurrentForm();
  // While loading or playing, the login is dropped silently so that no error form interrupts the
  // game.
  if (theForm == kkdgsLoadingForm || theScreens.IsGameRunning()) {
    mLoggedIn = false;
    return;
  }
  if (!mLoggedIn || theForm == kkdgsWelcomeForm || theForm == kkdgsSetupLobbyForm) return;
  // Clearing mLoggedIn afterwards makes a repeated call return above, so one loss posts one error.
  theScreens.PostOnlineServiceError(kkdgsLoginForm, 34530);
  mLoggedIn = false;
}

// A notice that comes while the notice form is current is dropped, not queued.
void KDGameSpyShowNoticeForm(const std::string& inText) {
  KDGameSpyScreens& theScreens = KDGameSpy::GetScreens();
  if (theScreens.GetCurrentForm() == kkdgsNoticeForm) return;
  auto* theEvent = new KDUIEGSGIPSEOpen(inText);
  theScreens.PostPushForm(kkdgsNoticeForm, theEvent);
  // Gives up this function's own reference to the event, once it has been posted.
  theEvent->Dereference();
}

// Records the state and applies it to whichever of the two forms is visible; a form that is not
// visible keeps its controls as they were. Locking also removes the form's hot keys, so the cancel
// key cannot get round the disabled controls, and unlocking adds the cancel key back.
void KDGameSpy::SetLobbyLocked(bool inLocked) {
  mLobbyLocked = inLocked;
  KDGameSpyScreens& theScreens = GetScreens();
  constexpr uint32_t kCancelKey = 1;
  if (theScreens.IsFormVisible(kkdgsChatLobbyForm)) {
    theScreens.SetControlEnabled(kkdgsChatLobbyForm, 6, !inLocked);
    theScreens.SetControlEnabled(kkdgsChatLobbyForm, 50, !inLocked);
    if (inLocked) {
      theScreens.RemoveHotKeys(kkdgsChatLobbyForm);
    } else {
      auto* theEvent = new KDUIEGSCLSECancel();
      theScreens.AddHotKey(kkdgsChatLobbyForm, kCancelKey, theEvent);
      theEvent->Dereference();
    }
  }
  if (theScreens.IsFormVisible(kkdgsAutomatchForm)) {
    theScreens.SetControlEnabled(kkdgsAutomatchForm, 11, !inLocked);
    if (inLocked) {
      theScreens.RemoveHotKeys(kkdgsAutomatchForm);
    } else {
      auto* theEvent = new KDUIEGSGALECancel();
      theScreens.AddHotKey(kkdgsAutomatchForm, kCancelKey, theEvent);
      theEvent->Dereference();
    }
  }
}

// Splits the page into lines, then reads sections that start with "#name:" and run to the next
// line starting with "#". Continuation lines are joined with nothing between them. For "#English:
// Hi", "#French: Salut", "Bob", the locale "French_France" gives "SalutBob" and "German_Germany"
// falls back to "Hi".
std::string KDGameSpy::ScanMessageOfTheDay(const std::string& inPage, const std::string& inLocale) {
  // Lines end at a carriage return; a line feed right after it belongs to
  // the same line end. The last line may end at the page's end.
  std::vector<std::string> theLines;
  size_t theAt = 0;
  while (theAt < inPage.size()) {
    // Only a carriage return ends a line. A lone line feed stays inside the text, and a "#" after
    // it starts no section.
    const size_t theEnd = inPage.find('\r', theAt);
    if (theEnd == std::string::npos) {
      theLines.push_back(inPage.substr(theAt));
      break;
    }
    theLines.push_back(inPage.substr(theAt, theEnd - theAt));
    theAt = theEnd + 1;
    if (theAt < inPage.size() && inPage[theAt] == '\n') ++theAt;
  }
  std::string theResult;
  for (size_t i = 0; i < theLines.size(); ++i) {
    const std::string& theLine = theLines[i];
    const size_t theColon = theLine.find(':');
    if (theLine.empty() || theLine[0] != '#' || theColon == std::string::npos) continue;
    // The line starts with "#", so the colon is at index 1 or later and the length cannot wrap
    // below zero.
    const std::string theName = theLine.substr(1, theColon - 1);
    // The name needs to match only the start of the locale, so "French" fits "French_France". An
    // empty name is ruled out because it would be a prefix of every locale.
    const bool theLocale = !theName.empty() && theName.size() <= inLocale.size() &&
                           KDGSSameText(inLocale.substr(0, theName.size()), theName);
    if (!theLocale && !KDGSSameText(theName, "English")) continue;
    std::string theText = theLine.substr(theColon + 1);
    // For a text of blanks only, the search gives npos and the erase empties the text.
    theText.erase(0, theText.find_first_not_of(" \t\n"));
    size_t j = i + 1;
    for (; j < theLines.size() && (theLines[j].empty() || theLines[j][0] != '#'); ++j) theText += theLines[j];
    theResult = theText;
    // The locale's own section is final, while an English one is only kept in case no such section
    // follows.
    if (theLocale) break;
    // The loop's increment then lands on line j, the "#" line that ended this section.
    i = j - 1;
  }
  return theResult;
}

void KDGameSpy::FetchMessageOfTheDay() {
  std::string thePage;
  // On a failed fetch or an empty page the earlier message stays. A page without a fitting section
  // does replace it, with an empty text.
  if (!EnsureConnected() || mClient->GetPage("motd", thePage) != kolsOK || thePage.empty()) return;
  // A null second argument only asks for the current locale and changes nothing.
  const char* theLocale = std::setlocale(LC_COLLATE, nullptr);
  mMessageOfTheDay = ScanMessageOfTheDay(thePage, theLocale != nullptr ? theLocale : "");
  RebuildWelcomeText();
}

void KDGameSpy::RebuildWelcomeText() {
  KDGameSpyScreens& theScreens = GetScreens();
  if (!theScreens.IsFormVisible(kkdgsWelcomeForm)) return;
  std::string theFormat = theScreens.GetString(11020);
  const size_t theField = theFormat.find("%s");
  // The nick goes in as plain text in place of the first "%s", so a percent sign in it is not
  // taken for a field.
  if (theField != std::string::npos) theFormat.replace(theField, 2, mUniqueNick);
  theScreens.SetWelcomeText(theFormat + "/fd\n" + mMessageOfTheDay);
}

// The lock is looked up once and kept, so the destructor leaves the same lock even if gGameSpy has
// changed meanwhile. The object itself must outlive the guard.
KDGameSpyLockGuard::KDGameSpyLockGuard() : mLock(gGameSpy != nullptr ? &gGameSpy->GetLock() : nullptr) {
  if (mLock != nullptr) mLock->Enter();
}

KDGameSpyLockGuard::~KDGameSpyLockGuard() {
  if (mLock != nullptr) mLock->Leave();
}
