// The network game actions.
#include "kadrel/ui/KDNetworkActions.h"

#include <algorithm>

#include "engine/es/ESDebugOut.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kkduiFoundGamesForm = 30;
constexpr uint32_t kkduiLobbyChatForm = 62;
constexpr uint32_t kkduiLobbyChatLabel = 8;
/// The chat kind of a system notice to all players.
constexpr uint32_t kkduiNoticeChatKind = 4;

/// A chat line's sender as the label shows it. A lobby sender opens with its
/// colour ("/r255/g255/b0#"); that one code is kept, its channels bounded,
/// and everything after it is shown literally, so a peer cannot bring
/// markup of its own.
std::string ChatSenderMarkup(const std::string& inSender) {
  size_t theAt = 0;
  std::string theColour;
  for (const char theChannel : {'r', 'g', 'b'}) {
    if (theAt + 1 >= inSender.size() || inSender[theAt] != '/' || inSender[theAt + 1] != theChannel) {
      return UIMarkup::Escape(inSender);
    }
    theAt += 2;
    const size_t theDigits = theAt;
    int32_t theValue = 0;
    while (theAt < inSender.size() && theAt - theDigits < 4 && inSender[theAt] >= '0' && inSender[theAt] <= '9') {
      theValue = theValue * 10 + (inSender[theAt++] - '0');
    }
    if (theAt == theDigits) return UIMarkup::Escape(inSender);
    theColour += '/';
    theColour += theChannel;
    theColour += std::to_string(std::min(theValue, 255));
  }
  if (theAt >= inSender.size() || inSender[theAt] != '#') return UIMarkup::Escape(inSender);
  return theColour + "#" + UIMarkup::Escape(inSender.substr(theAt + 1)) + "/fd";
}

/// One multibyte character of a name: its bytes.
struct NameCharacter {
  size_t mAt;
  size_t mLength;
};

/// The name's characters: a lead byte takes its trail bytes with it, as far
/// as the text goes (a lead byte at the end is a character of its own).
std::vector<NameCharacter> SplitCharacters(const std::string& inText) {
  std::vector<NameCharacter> theCharacters;
  for (size_t i = 0; i < inText.size();) {
    const auto theLead = static_cast<unsigned char>(inText[i]);
    size_t theLength = 1;
    if (theLead >= 0xF0) {
      theLength = 4;
    } else if (theLead >= 0xE0) {
      theLength = 3;
    } else if (theLead >= 0xC0) {
      theLength = 2;
    }
    size_t theEnd = i + 1;
    while (theEnd < inText.size() && theEnd < i + theLength &&
           (static_cast<unsigned char>(inText[theEnd]) & 0xC0) == 0x80) {
      ++theEnd;
    }
    theCharacters.push_back({i, theEnd - i});
    i = theEnd;
  }
  return theCharacters;
}

/// White space as the multibyte classification has it: the single-byte
/// spaces and the ideographic space.
bool IsSpace(const std::string& inText, const NameCharacter& inCharacter) {
  if (inCharacter.mLength == 1) {
    const char theByte = inText[inCharacter.mAt];
    return theByte == ' ' || (theByte >= '\t' && theByte <= '\r');
  }
  return inText.compare(inCharacter.mAt, inCharacter.mLength, "\xE3\x80\x80") == 0;
}

bool IsRefused(const std::string& inText, const NameCharacter& inCharacter) {
  if (inCharacter.mLength != 1) return false;
  const auto theByte = static_cast<unsigned char>(inText[inCharacter.mAt]);
  return theByte < 32 || theByte == 127 || theByte == '\\' || theByte == '@';
}

/// Replaces the first "%s" of inFormat by inValue (the string tables' form).
std::string FormatName(const std::string& inFormat, const std::string& inValue) {
  std::string theResult = inFormat;
  const size_t theAt = theResult.find("%s");
  if (theAt != std::string::npos) theResult.replace(theAt, 2, inValue);
  return theResult;
}

std::string ActionString(uint32_t inID) { return KDGetString(inID).ToUTF8(); }

KDUIManager* ActionUIManager() { return dynamic_cast<KDUIManager*>(gUIManager); }

void ShowMessage(const std::string& inText) {
  if (KDUIManager* theManager = ActionUIManager()) theManager->CreateMessageBox(inText, 0, nullptr, nullptr, true, nullptr);
}

/// The notice of why the game ends is closed: the game ends.
void EndSessionAfterNotice(void*) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostEndSessionToForm(kkduiPostGameForm);
}
}  // namespace

bool KDValidateName(const std::string& inText, bool inIsPlayerName, std::string& outMessage) {
  const std::vector<NameCharacter> theCharacters = SplitCharacters(inText);
  // Every refusal may name the kind of name it is about.
  const std::string theLabel = ActionString(inIsPlayerName ? kkdsPlayerNameLabel : kkdsGameNameLabel);
  if (theCharacters.empty()) {
    outMessage = FormatName(ActionString(kkdsNameEmpty), theLabel);
    return false;
  }
  for (const NameCharacter& theCharacter : theCharacters) {
    if (!IsRefused(inText, theCharacter)) continue;
    const char theByte = inText[theCharacter.mAt];
    // A control character is named by its code: it would not show.
    const std::string theShown = static_cast<unsigned char>(theByte) < 32 || theByte == 127
                                     ? "#" + std::to_string(static_cast<unsigned char>(theByte))
                                     : std::string(1, theByte);
    outMessage = FormatName(FormatName(ActionString(kkdsNameBadCharacter), theLabel), theShown);
    return false;
  }
  if (IsSpace(inText, theCharacters.front())) {
    outMessage = FormatName(ActionString(kkdsNameLeadingSpace), theLabel);
    return false;
  }
  if (IsSpace(inText, theCharacters.back())) {
    outMessage = FormatName(ActionString(kkdsNameTrailingSpace), theLabel);
    return false;
  }
  for (size_t i = 1; i < theCharacters.size(); ++i) {
    if (IsSpace(inText, theCharacters[i - 1]) && IsSpace(inText, theCharacters[i])) {
      outMessage = FormatName(ActionString(kkdsNameDoubleSpace), theLabel);
      return false;
    }
  }
  return true;
}

void KDSortFoundGameNames(std::deque<std::string>& ioNames) {
  // std::string compares its bytes as unsigned characters.
  std::stable_sort(ioNames.begin(), ioNames.end());
}

void KDFillFoundGameList(UIListBoxBase& ioList, const std::deque<std::string>& inNames) {
  std::string theSelected;
  bool theHadSelection = false;
  int32_t theIndex = -1;
  if (ioList.GetLineCount() > 0 && ioList.GetCurrentSelection(theIndex) == 0 && theIndex >= 0 &&
      static_cast<uint32_t>(theIndex) < ioList.GetLineCount()) {
    theSelected = ioList.GetLine(static_cast<uint32_t>(theIndex));
    theHadSelection = true;
  }
  ioList.DeleteAllEntries();
  int32_t theFound = -1;
  for (size_t i = 0; i < inNames.size(); ++i) {
    ioList.AppendLine(inNames[i]);
    if (theHadSelection && theFound < 0 && inNames[i] == theSelected) theFound = static_cast<int32_t>(i);
  }
  if (theFound >= 0) ioList.SetCurrentSelection(theFound);
}

std::vector<std::string> KDDetectedGameNames() {
  std::vector<std::string> theNames;
  const auto* const theClient = dynamic_cast<const KDClient*>(gCommunications);
  if (theClient == nullptr) return theNames;
  std::string theAddress, theService, theName, theMessage;
  for (uint32_t i = 0; theClient->GetDetectedGame(i, theAddress, theService, theName) == keseOK; ++i) {
    // What a host announces is outside input: only names a host may be
    // given are listed.
    if (theService == kkdGameService && KDValidateName(theName, false, theMessage)) theNames.push_back(theName);
  }
  return theNames;
}

KDAFindGames::KDAFindGames(UIListBoxBase* inList, Source inSource)
    : KDAction(false), mList(inList), mSource(std::move(inSource)) {}

void KDAFindGames::Perform() {
  if (mList == nullptr || gUIManager == nullptr || !gUIManager->IsFormVisible(kkduiFoundGamesForm)) return;
  if (gCommunications == nullptr || !gCommunications->IsClient()) return;
  mNames.clear();
  if (mSource) {
    for (const std::string& theName : mSource()) mNames.push_back(theName);
  }
  KDSortFoundGameNames(mNames);
  if (mNames.size() != mList->GetLineCount()) ESDebugOut("KDAFindGames: games listed: %zu\n", mNames.size());
  KDFillFoundGameList(*mList, mNames);
}

void KDABootClientFromCanceledGame::Perform() {
  if (mKeepForm == 0 && gUIManager != nullptr) gUIManager->Pop(true);
  if (mStringID != 0) ShowMessage(ActionString(mStringID));
}

void KDARemovePlayer::Perform() {
  auto* theHost = dynamic_cast<KDServer*>(gCommunications);
  if (theHost == nullptr) return;
  theHost->RemovePlayer(mPlayer, mKicked != 0, mForced != 0, 0);
}

KDMigrationChoice KDChooseNewHost(const KDPlayer* inLocal) {
  KDMigrationChoice theChoice;
  // The connected human players in slot order: the old host goes, the
  // first of the others takes its place, and the machines after it
  // reconnect to it.
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr || !thePlayer->IsHuman() || thePlayer->mCommID == RTSPlayer::kNoCommID) continue;
    if (thePlayer->mCommID == kNEAddressServer) {
      theChoice.mOldHost = thePlayer->mName;
    } else if (theChoice.mNewHost == nullptr) {
      theChoice.mNewHost = thePlayer;
    } else if (thePlayer != inLocal) {
      theChoice.mLater[thePlayer->mCommID] = p;
    }
  }
  return theChoice;
}

namespace {

// The request that brings this machine back to the new host under its id,
// with the turns it received, at inAddress:inPort.
void KDReconnectClient(KDClient& ioClient, const KDPlayer& inLocal, const std::string& inAddress, uint16_t inPort) {
  NEMClientReconnectionRequest theRequest;
  theRequest.mClientID = ioClient.GetOwnPlayerID();
  theRequest.mPlayerIndex = inLocal.mNumber;
  theRequest.mLastTurn = ioClient.GetLastTurn();
  theRequest.mKeptTurns = ioClient.GetKeptTurns();
  ESDebugOut("KDAServerMigration: reconnecting to the new host at turn %u\n", unsigned{theRequest.mLastTurn});
  KDClient* const theClient = &ioClient;
  ioClient.Reconnect(inAddress, inPort, theRequest, kkdReconnectionAttempts, [theClient](ESResult inResult) {
    if (inResult != keseOK) theClient->PostToInterface({kkdipConnectionLost, kkdsConnectionLost});
  });
}

// A game joined through the online service meets its new host at the
// service's rendezvous: false when this game was not joined there.
bool KDMeetNewHostOnline(const KDPlayer& inLocal) {
  if (gGameSpy == nullptr) return false;
  KDGameSpyLockGuard theGuard;
  if (!gGameSpy->IsInGameRoom()) return false;
  return gGameSpy->JoinGame(std::string(), inLocal.mName.ToUTF8(), true, KDOnlineReconnectionDelay(inLocal.mNumber));
}

// This machine carries the game on: its room on the online service, if the
// game was joined there, follows it here.
void KDTakeOverOnlineRoom(uint16_t inPort) {
  if (gGameSpy == nullptr) return;
  KDGameSpyLockGuard theGuard;
  if (gGameSpy->IsInGameRoom()) gGameSpy->TakeOverGameRoom(inPort);
}

}  // namespace

uint32_t KDOnlineReconnectionDelay(uint32_t inNumber) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{inNumber} * kkdOnlineReconnectionStaggerMs,
                                                  kkdOnlineReconnectionDelayMaxMs));
}

void KDAReconnectToNewHost::Perform() {
  auto* const theClient = dynamic_cast<KDClient*>(gCommunications);
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  if (theClient == nullptr || theLocal == nullptr) return;
  {
    // Only a machine still waiting for its new host reconnects.
    TSCriticalSectionGuard theGuard(theClient->mSelection.mFastSelectionLock);
    if (!theClient->mSelection.mMigrating) return;
  }
  if (mAddress.empty() || mPort == 0 || mPort > 65535) {
    KDShowNoticeThenEndGame(kkdsConnectionLost);
    return;
  }
  KDReconnectClient(*theClient, *theLocal, mAddress, static_cast<uint16_t>(mPort));
}

void KDAServerMigration::Perform() {
  auto* const theClient = dynamic_cast<KDClient*>(gCommunications);
  if (theClient == nullptr) return;
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  KDMigrationChoice theChoice = KDChooseNewHost(theLocal);
  if (theLocal == nullptr || theChoice.mNewHost == nullptr) {
    KDShowNoticeThenEndGame(kkdsConnectionLost);
    return;
  }
  const UWideString theOldHostLine(FormatName(ActionString(kkdsHostLeft), theChoice.mOldHost.ToUTF8()));
  if (theChoice.mNewHost == theLocal || mReconnect == 0) {
    // This machine carries the game on; the later machines come back to it.
    if (theChoice.mNewHost != theLocal) theChoice.mLater.clear();
    KDServer* const theServer = KDTakeOverAsHost(theChoice.mLater);
    if (theServer == nullptr) {
      KDShowNoticeThenEndGame(kkdsConnectionLost);
      return;
    }
    if (theChoice.mNewHost == theLocal) KDTakeOverOnlineRoom(theServer->GetPort());
    if (gUserInterfaceThread != nullptr) {
      gUserInterfaceThread->PostWhiteGameMessage(theOldHostLine, 0);
      gUserInterfaceThread->PostWhiteGameMessage(KDGetString(kkdsNowTheHost), 0);
    }
    return;
  }
  // Another machine is the host now: this one reconnects to it. A game of
  // the online service meets it at the service's rendezvous (the new host
  // took the room over); any other where the lost host saw it, on the
  // game's port.
  const std::string theAddress = theClient->GetPlayerAddress(theChoice.mNewHost->mCommID);
  const auto ShowNewHost = [&] {
    if (gUserInterfaceThread == nullptr) return;
    gUserInterfaceThread->PostWhiteGameMessage(theOldHostLine, 0);
    gUserInterfaceThread->PostWhiteGameMessage(
        UWideString(FormatName(ActionString(kkdsNewHost), theChoice.mNewHost->mName.ToUTF8())), 0);
  };
  const auto MarkMigrating = [theClient] {
    {
      TSCriticalSectionGuard theGuard(theClient->mSelection.mFastSelectionLock);
      theClient->mSelection.mMigrating = true;
    }
    theClient->SearchForGame(0);
  };
  if (gGameSpy != nullptr) {
    MarkMigrating();
    if (KDMeetNewHostOnline(*theLocal)) {
      ShowNewHost();
      return;
    }
  }
  if (theAddress.empty()) {
    KDShowNoticeThenEndGame(kkdsConnectionLost);
    return;
  }
  ShowNewHost();
  MarkMigrating();
  KDReconnectClient(*theClient, *theLocal, theAddress, theClient->GetHostPort());
}

void KDShowNoticeThenEndGame(uint32_t inStringID) {
  KDUIManager* const theManager = ActionUIManager();
  if (theManager == nullptr) return;
  KDUILockGuard theGuard(theManager);
  theManager->CreateMessageBox(ActionString(inStringID), 0, nullptr, &EndSessionAfterNotice, true, nullptr);
}

KDPauseTally& KDGetPauseTally() {
  static KDPauseTally sTally;
  return sTally;
}

KDPauseDecision KDDecideUserPause(const KDPauseTally& inTally, int32_t inPlayer, bool inPlayerExists,
                                  bool inNoPauseFlag, bool inMultiplayer) {
  // The index comes from a joiner's request: one naming no player is ignored.
  if (!inPlayerExists || inPlayer < 0 || static_cast<size_t>(inPlayer) >= inTally.mPausesTaken.size()) {
    return KDPauseDecision::kNothing;
  }
  if (inTally.mPaused) return KDPauseDecision::kUnpause;
  const bool theWithinLimit =
      !inMultiplayer || inTally.mPausesTaken[static_cast<size_t>(inPlayer)] < KDPauseTally::kMaxPausesInMultiplayer;
  return !inNoPauseFlag && theWithinLimit ? KDPauseDecision::kPause : KDPauseDecision::kRefuse;
}

void KDAUserPauseGame::Perform() {
  auto* theHost = dynamic_cast<KDServer*>(gCommunications);
  if (theHost == nullptr || !gWorld.mGameInProgress) return;
  KDPauseTally& theTally = KDGetPauseTally();
  const bool theExists = mPlayerIndex >= 0 && gWorld.GetKDPlayer(static_cast<uint32_t>(mPlayerIndex)) != nullptr;
  // A game of more than one machine (the start-loading message says so)
  // limits each player's pauses; the game's options may ask it too.
  const KDCommunications& theGame = *theHost;
  const bool theLimited = theGame.mGameRunning || theGame.mPauseLimit;
  switch (KDDecideUserPause(theTally, mPlayerIndex, theExists, false, theLimited)) {
    case KDPauseDecision::kNothing:
      return;
    case KDPauseDecision::kUnpause:
      theHost->ResumeGame();
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPauseGameScreenMedia(false);
      theTally.mPaused = false;
      return;
    case KDPauseDecision::kPause:
      theHost->PauseGame(static_cast<uint8_t>(mPlayerIndex));
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPauseGameScreenMedia(true);
      theTally.mPaused = true;
      ++theTally.mPausesTaken[static_cast<size_t>(mPlayerIndex)];
      return;
    case KDPauseDecision::kRefuse:
      KDSendToAllPlayers(new KDMInGameChat(kkdsPauseRefused, kkduiNoticeChatKind, mPlayerIndex, true));
      return;
  }
}

void KDAAddChatMessage::Perform() {
  if (gUIManager == nullptr) return;
  UIForm* theForm = gUIManager->GetCurrentForm();
  if (theForm == nullptr || (theForm->GetID() != kkduiLobbyForm && theForm->GetID() != kkduiLobbyChatForm)) return;
  auto* theLabel = theForm->GetControl<UITextLabel>(kkduiLobbyChatLabel);
  if (theLabel == nullptr) return;
  // Sender and text come from a peer: shown as they are, never as markup.
  theLabel->AppendText(ChatSenderMarkup(mSender.ToUTF8()), !theLabel->GetText().empty());
  theLabel->AppendText(UIMarkup::Escape(mText.ToUTF8()), true);
}
