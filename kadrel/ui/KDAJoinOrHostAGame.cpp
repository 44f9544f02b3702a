// Hosting and joining network games.
#include "kadrel/ui/KDAJoinOrHostAGame.h"

#include <algorithm>
#include <cstdlib>

#include "engine/es/ESDebugOut.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDUIELEWaitForServer.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

namespace {
void ShowRefusal(const std::string& inText) {
  if (auto* theManager = dynamic_cast<KDUIManager*>(gUIManager)) {
    theManager->CreateMessageBox(inText, 0, nullptr, nullptr, true, nullptr);
  }
}

/// Tells the lobby which side this machine opens it as (its open event).
void OpenLobby(uint32_t inAsHost) {
  const KDScreenHooks& theHooks = KDGetScreenHooks();
  if (theHooks.mLobby) theHooks.mLobby(kkduiLobbyForm, inAsHost, 0);
}

std::string StartupDirectory() {
  return gCommunications != nullptr ? gCommunications->mStartupDirectory : std::string(".");
}
}  // namespace

namespace {
/// A port number written in plain decimal digits, 1 to 65535.
bool ReadGamePort(const std::string& inText, uint16_t& outPort) {
  if (inText.empty() || inText.size() > 5 || !std::all_of(inText.begin(), inText.end(), ::isdigit)) return false;
  const long theValue = std::strtol(inText.c_str(), nullptr, 10);
  if (theValue < 1 || theValue > 65535) return false;
  outPort = static_cast<uint16_t>(theValue);
  return true;
}
}  // namespace

uint16_t KDNetworkGamePort() {
  uint16_t thePort = kkdNetworkGamePort;
  const char* const theSetting = std::getenv("ORVANE_GAME_PORT");
  if (theSetting == nullptr || !ReadGamePort(theSetting, thePort)) return kkdNetworkGamePort;
  return thePort;
}

bool KDSplitGameAddress(const std::string& inAddress, std::string& outHost, uint16_t& outPort) {
  const size_t theColon = inAddress.rfind(':');
  outHost = inAddress.substr(0, theColon);
  outPort = KDNetworkGamePort();
  if (outHost.empty()) return false;
  if (theColon == std::string::npos) return true;
  return ReadGamePort(inAddress.substr(theColon + 1), outPort);
}

KDAJoinOrHostAGame::KDAJoinOrHostAGame(int32_t inMode, UWideString inGameName, UWideString inAddress,
                                       UWideString inPlayerName, bool inCreateFirst, std::string inPassword)
    : KDAction(false),
      mMode(inMode),
      mGameName(std::move(inGameName)),
      mAddress(std::move(inAddress)),
      mPlayerName(std::move(inPlayerName)),
      mCreateFirst(inCreateFirst),
      mPassword(std::move(inPassword)) {}

KDAJoinOrHostAGame::~KDAJoinOrHostAGame() {
  // The password leaves no copy in freed memory.
  std::fill(mPassword.begin(), mPassword.end(), '\0');
  volatile char* theBytes = mPassword.data();
  for (size_t i = 0; i < mPassword.size(); ++i) theBytes[i] = 0;
  mPassword.clear();
}

bool KDAJoinOrHostAGame::PrepareCommunications() {
  std::string theMessage;
  if (!KDValidateName(mPlayerName.ToUTF8(), true, theMessage)) return false;
  if (mMode != kHost) return true;  // joining makes its own client when it connects
  if (!KDValidateName(mGameName.ToUTF8(), false, theMessage)) {
    ShowRefusal(theMessage);
    return false;
  }
  // A host may be given the address it listens on ("host:port"), as an
  // online room names the port its players meet the host at.
  std::string theHost = "0.0.0.0";
  uint16_t thePort = KDNetworkGamePort();
  if (!mAddress.ToUTF8().empty() && !KDSplitGameAddress(mAddress.ToUTF8(), theHost, thePort)) {
    ShowRefusal(KDGetString(kkdsNoNetworkConnection).ToUTF8());
    return false;
  }
  KDServer* const theServer = KDHostNetworkGame(mPlayerName, mPassword, thePort, StartupDirectory(), true, theHost);
  if (theServer == nullptr) {
    ShowRefusal(KDGetString(kkdsNoNetworkConnection).ToUTF8());
    return false;
  }
  // Machines searching the local network find the game at the same port
  // number; without it the game can still be joined by address.
  if (theServer->AnswerSearches(thePort, kkdGameService, mGameName.ToUTF8()) != keseOK) {
    ESDebugOut("KDAJoinOrHostAGame: searches for games are not answered on port %u\n", unsigned{thePort});
  }
  ESDebugOut("KDAJoinOrHostAGame: hosting on port %u\n", unsigned{thePort});
  return true;
}

void KDAJoinOrHostAGame::Perform() {
  std::string theMessage;
  if (!KDValidateName(mPlayerName.ToUTF8(), true, theMessage)) {
    ShowRefusal(theMessage);
    return;
  }
  if (mCreateFirst && !PrepareCommunications()) return;
  switch (mMode) {
    case kHost:
      if (dynamic_cast<KDServer*>(gCommunications) != nullptr) OpenLobby(1);
      return;
    case kJoinByAddress: {
      std::string theHost;
      uint16_t thePort = 0;
      // A failed connection ends the join quietly: the lobby shows nothing new.
      if (!KDSplitGameAddress(mAddress.ToUTF8(), theHost, thePort)) return;
      gPreferences.GetData().mPlayerName = mPlayerName;
      // The lobby opens once the host is reached (KDAJoinOutcome); the
      // waiting form shows meanwhile.
      KDBeginJoiningNetworkGame(theHost, thePort, mPlayerName, mPassword, StartupDirectory());
      return;
    }
    case kJoinFound: {
      std::string theAddress;
      std::string theHost;
      uint16_t thePort = 0;
      // The host may have begun its game or gone since the list was filled.
      if (!KDFindDetectedGame(mGameName.ToUTF8(), theAddress) || !KDSplitGameAddress(theAddress, theHost, thePort)) {
        ShowRefusal(KDGetString(kkdsFoundGameGone).ToUTF8());
        return;
      }
      KDStopSearchingForNetworkGames(false);
      gPreferences.GetData().mPlayerName = mPlayerName;
      ESDebugOut("KDAJoinOrHostAGame: joining the game found at %s\n", theAddress.c_str());
      KDBeginJoiningNetworkGame(theHost, thePort, mPlayerName, mPassword, StartupDirectory());
      return;
    }
    default: return;
  }
}

void KDAJoinOutcome::Perform() {
  switch (mOutcome) {
    case kWaiting: KDUIEWaitForServerShow(); return;
    case kConnected:
      KDUIEWaitForServerClose();
      if (dynamic_cast<KDClient*>(gCommunications) != nullptr) OpenLobby(0);
      return;
    case kFailed: {
      KDUIEWaitForServerClose();
      // A refused machine leaves the lobby it opened on connecting.
      UIForm* const theTop = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
      if (theTop != nullptr && theTop->GetID() == kkduiLobbyForm) gUIManager->Pop(true);
      // Back to a machine of its own, ready for the next try.
      if (dynamic_cast<KDClient*>(gCommunications) != nullptr) KDEndNetworkGame();
      if (mStringID == 0) return;
      std::string theText = KDGetString(mStringID).ToUTF8();
      for (const UWideString* theArgument : {&mFirst, &mSecond}) {
        const size_t theAt = theText.find("%s");
        if (theAt != std::string::npos) theText.replace(theAt, 2, theArgument->ToUTF8());
      }
      ShowRefusal(theText);
      return;
    }
  }
}
