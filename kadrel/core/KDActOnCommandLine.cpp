// Acting on the command line: the decision, the host, join and load starts,
// and the main menu. The conversion is in KDConvertSavedGames.cpp.
#include "kadrel/core/KDActOnCommandLine.h"

#include "kadrel/communications/KDGameSpy.h"

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/core/KDCommandLine.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/graphics/KDCameraControl.h"

bool gStartedFromCommandLine = false;

namespace {
constexpr uint32_t kFormEditor = 9;
constexpr uint32_t kFormMainMenu = 12;
constexpr uint32_t kJoinTimeOut = 60;  // seconds
constexpr uint32_t kSoundNode = 48;
constexpr int32_t kSavedGameKind = 2;  ///< the set-up options' game kind of a saved game

KDCommandLineServices sLoggingServices;
KDCommandLineServices* sServices = &sLoggingServices;

/// The "pid" and "pass" of an online game, until the start hands them over.
struct KDOnlineLogin {
  UWideString mProfileID;
  UWideString mPassword;
};
KDOnlineLogin sOnlineLogin;

// The machine keeps its single-play communications object here: the
// network objects are made when the interface's join-or-host action opens
// the network game (KDHostNetworkGame, KDJoinNetworkGame).
void OpenMainMenu(bool inEditor) {
  gStartupManager.ExecuteNode(kSoundNode);
  KDCommandLineServices& theServices = KDGetCommandLineServices();
  theServices.PushForm(kFormMainMenu);
  if (!inEditor) return;
  theServices.PushForm(kFormEditor);
  theServices.ProcessFormEvent(kFormMainMenu, "KDUIEEEEScenarioEditor", 1);
}

/// Host and join differ only in the client's time-out and the queued mode.
bool StartNetworkGame(const UWideString& inPlayerName, const UWideString& inArgument, int32_t inMode) {
  KDCommandLineServices& theServices = KDGetCommandLineServices();
  theServices.SetQuickStartFlags();
  theServices.PushForm(kFormMainMenu);
  theServices.ProcessFormEvent(kFormMainMenu, "KDUIEMSEMultiPlayer", 1);
  // The multiplayer screen deletes any online object as it opens: the
  // online game's object is made after it, or its "pid" and "pass" would
  // be lost and the game's report never sent.
  if (!sOnlineLogin.mProfileID.IsEmpty()) {
    theServices.LogInToOnlineService(sOnlineLogin.mProfileID, sOnlineLogin.mPassword);
    sOnlineLogin = KDOnlineLogin();
  }
  gPreferences.GetData().mPlayerName = inPlayerName;
  gPreferences.SaveToRegistry();
  theServices.SetLobbyPlayerName(inPlayerName);
  gStartedFromCommandLine = true;
  theServices.QueueJoinOrHost(inMode, inArgument, inPlayerName);
  return true;
}
}  // namespace

KDCommandLineAction KDDecideCommandLineAction(const UWideString& inCommandLine) {
  KDCommandLineAction theAction;
  if (inCommandLine.IsEmpty()) return theAction;
  for (const UWideString& theWord : KDSplitCommandLine(inCommandLine)) {
    UWideString theArgument;
    const bool theHasArgument = KDGetCommandLineArgument(theWord, theArgument);
    const auto Is = [&theWord](const char* inKeyword) { return KDCommandLineWordBeginsWith(theWord, inKeyword); };
    // An action word counts when it has what it needs.
    const auto Take = [&](int32_t inAction, bool inNeedsArgument) {
      if (inNeedsArgument && !theHasArgument) return;
      ++theAction.mCount;
      theAction.mAction = inAction;
      if (inNeedsArgument) theAction.mArgument = theArgument;
    };
    const auto Keep = [&](UWideString& outValue) {
      if (theHasArgument) outValue = theArgument;
    };
    // The first keyword the word begins with decides, in this order.
    if (Is("scenarioeditor")) {
      theAction.mEditor = true;
    } else if (Is("hostgame")) {
      Take(kkdclHost, true);
    } else if (Is("playername")) {
      Keep(theAction.mPlayerName);
    } else if (Is("pid")) {
      Keep(theAction.mProfileID);
    } else if (Is("pass")) {
      Keep(theAction.mPassword);
    } else if (Is("joinbyip")) {
      Take(kkdclJoin, true);
    } else if (Is("update_saved_games")) {
      Take(kkdclConvert, false);
    } else if (Is("loadgame")) {
      Take(kkdclLoad, true);
    }
  }
  return theAction;
}

bool KDActOnCommandLine(const UWideString& inCommandLine, bool& outFailed) {
  outFailed = false;
  const KDCommandLineAction theAction = KDDecideCommandLineAction(inCommandLine);
  if (theAction.mCount == 1) {
    // Every table is loaded before the action runs.
    gStartupManager.SetExecuteWhenQueued(true);
    gStartupManager.ExecuteQueuedNodes();
    switch (theAction.mAction) {
      case kkdclHost:
      case kkdclJoin:
        if (theAction.mPlayerName.IsEmpty() || theAction.mProfileID.IsEmpty() || theAction.mPassword.IsEmpty() ||
            theAction.mArgument.IsEmpty()) {
          break;
        }
        sOnlineLogin = KDOnlineLogin{theAction.mProfileID, theAction.mPassword};
        if (theAction.mAction == kkdclHost) {
          KDHostGameFromCommandLine(theAction.mPlayerName, theAction.mArgument);
        } else {
          KDJoinGameFromCommandLine(theAction.mPlayerName, theAction.mArgument, kJoinTimeOut);
        }
        return true;
      case kkdclConvert:
        outFailed = !KDConvertSavedGames(gStartupDirectory + "data/", gStartupDirectory + "saved game conversion.log");
        return false;
      case kkdclLoad:
        KDLoadGameFromCommandLine(theAction.mArgument);
        return true;
      default: break;
    }
  }
  OpenMainMenu(theAction.mEditor);
  return true;
}

bool KDHostGameFromCommandLine(const UWideString& inPlayerName, const UWideString& inGameName) {
  return StartNetworkGame(inPlayerName, inGameName, 0);
}

bool KDJoinGameFromCommandLine(const UWideString& inPlayerName, const UWideString& inAddress, uint32_t inTimeOut) {
  ESDebugOut("Joining from the command line with a time-out of %u s\n", inTimeOut);
  return StartNetworkGame(inPlayerName, inAddress, 2);
}

int32_t KDLoadGameFromCommandLine(const UWideString& inName) {
  KDCommandLineServices& theServices = KDGetCommandLineServices();
  // The name comes from outside: it may not leave the saved-games folder.
  const std::string theName = inName.ToUTF8();
  const bool theStaysInFolder = theName.find_first_of("/\\") == std::string::npos && theName.find("..") == std::string::npos;
  FSFileSpec theFile;
  if (theStaysInFolder && gDataPath != nullptr && gDataPath->FindFile("Saved Games\\" + theName, theFile) == keseOK) {
    // The file's own name, without the folder the search went through.
    const std::string& theFound = theFile.GetFileName();
    const std::string theFileName = theFound.substr(theFound.find_last_of("/\\") + 1);
    KDGameOptions& theOptions = KDGetWorldSetupOptions();
    {
      TSWriteLockGuard theGuard(*theOptions.GetLock());
      theOptions.ResetToDefaults();
      theOptions.mGameKind = kSavedGameKind;
      theOptions.SetMapType(UWideString(theFileName));
    }
    ESDebugOut("KDLoadGameFromCommandLine: hosting \"%s\" on this machine\n", theFileName.c_str());
    if (theServices.HostSavedGame(theFileName)) theServices.SetQuickStartFlags();
  }
  theServices.PushForm(kFormMainMenu);
  return 0;
}

KDCommandLineServices& KDGetCommandLineServices() { return *sServices; }
void KDSetCommandLineServices(KDCommandLineServices* inServices) {
  sServices = inServices != nullptr ? inServices : &sLoggingServices;
}

void KDCommandLineServices::LogInToOnlineService(const UWideString& inProfileID, const UWideString& inPassword) {
  // A game started for the online service gets a fresh object; "pass" is the
  // one-time token the service issued for this game's report.
  delete gGameSpy;
  gGameSpy = new KDGameSpy();
  KDGameSpyLockGuard theGuard;
  // The host keeps them for its own slot as its machine is admitted; a
  // joining machine sends them to the host once admitted (KDMOnlinePid).
  gGameSpy->SetStatisticsCredentials(inProfileID.ToUTF8(), inPassword.ToUTF8());
  ESDebugOut("Command line: the online service object is made for this game\n");
}
void KDCommandLineServices::PushForm(uint32_t inForm) {
  ESDebugOut("Command line: no interface: form %u is not pushed\n", inForm);
}
void KDCommandLineServices::SetQuickStartFlags() {
  ESDebugOut("Command line: no interface: no quick start of form 12\n");
}
void KDCommandLineServices::ProcessFormEvent(uint32_t inForm, const char* inEvent, int32_t inArgument) {
  ESDebugOut("Command line: no interface: event %s (%d) on form %u is not processed\n", inEvent, inArgument, inForm);
}
void KDCommandLineServices::SetLobbyPlayerName(const UWideString& inName) {
  ESDebugOut("Command line: no interface: player name \"%s\" is not shown\n", inName.ToUTF8().c_str());
}
void KDCommandLineServices::QueueJoinOrHost(int32_t inMode, const UWideString& inArgument, const UWideString&) {
  ESDebugOut("Command line: no interface: join or host (mode %d) \"%s\" is not queued\n", inMode,
             inArgument.ToUTF8().c_str());
}
void KDCommandLineServices::SettleCamera() {
  // A converted game is written with the camera where its move ends.
  gCameraControl.FinishMove();
  gCameraControl.Update(1.0f);
}
bool KDCommandLineServices::HostSavedGame(const std::string& inFileName) {
  ESDebugOut("Command line: no interface: the saved game \"%s\" is not hosted\n", inFileName.c_str());
  return false;
}
