// Entering and leaving games on the interface thread: the loading screen,
// the optional key wait, the game form, the end of a game towards a form and
// the campaign continuation. Every transition stops drawing first and
// resumes it last; the world write lock is taken after the UI lock.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/es/ESVerify.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GERasterizer.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/core/KDCampaignProgress.h"
#include "kadrel/core/KDDisplayServices.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDScenarioServices.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameSetupBlock.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/core/KDSoundServices.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUIEInGameGraphs.h"
#include "kadrel/ui/KDUIERecordedGameEvents.h"
#include "kadrel/ui/KDUIEReplayControls.h"
#include "kadrel/ui/KDUIPointerMode.h"
#include "kadrel/ui/KDUIScenarioPresentation.h"
#include "kadrel/ui/KDUIScreenEvents.h"
#include "kadrel/ui/KDAJoinOrHostAGame.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDGameFlowServices.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDPostGameState.h"
#include "kadrel/ui/KDRequestServerPause.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDUIESSEvents.h"
#include "kadrel/ui/KDUIECampaignScreenEvents.h"
#include "kadrel/ui/KDUIEGameCommands.h"
#include "kadrel/ui/KDUIEScenarioEvents.h"
#include "kadrel/ui/KDUICommandLineServices.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffectInstanceManager.h"

namespace {
constexpr uint32_t kkduiScenarioInformationForm = 19;
/// Forms the loading screen replaces rather than covers.
constexpr uint32_t kkduiLoadingSwapForms[] = {13, 19, 43, 71, 20};
constexpr uint32_t kkduiLoadingBar = 2, kkduiLoadingText = 3;
constexpr uint32_t kkduiPressAKeyString = 30519;
constexpr uint32_t kkduiUnreadableGameString = 7153;
constexpr uint32_t kkduiTestCopyString = 30682;
/// Shown when the test copy cannot be read back for the editor.
constexpr uint32_t kkduiTestCopyLostString = 38450;
constexpr uint32_t kkduiEditorPlayers = 8;
constexpr int32_t kkduiComputerSlot = 0, kkduiPersonSlot = 1, kkduiFirstPlayerCivilization = 3;
constexpr uint32_t kkduiSecondButtonString = 30225;
constexpr uint32_t kkduiNextScenarioString = 10077, kkduiNextScenarioCaption = 33231;
constexpr uint32_t kkduiPlayAgainString = 10078, kkduiPlayAgainCaption = 33232;
/// The pointer mode the game form starts in.
constexpr int32_t kkduiStartPointerMode = 17;
/// The host's own one-byte id: the main-screen answer goes there.
constexpr uint8_t kkduiHostID = 254;
constexpr uint8_t kkduiAllPlayers = 255;
/// The game view after a game, in reference units of 1600 × 1200.
constexpr KDViewRectangle kkduiAfterGameView{1085, 0, 1600, 0};
/// The unit after a count of seconds in a system chat line.
constexpr uint32_t kkduiSecondsString = 30379;
/// The player whose campaign progress the continuation reads.
constexpr const char* kkduiProgressUser = "default";

TSReadWriteLock* WorldLock() { return gWorld.GetLock(); }

UIForm* GameForm() { return gGameFormOperations != nullptr ? gGameFormOperations->GetForm() : nullptr; }

KDUIManager* FlowUIManager() { return dynamic_cast<KDUIManager*>(gUIManager); }

std::string FlowString(uint32_t inID) { return KDGetString(inID).ToUTF8(); }

/// True while a load is for the scenario editor's world rather than a game:
/// the editor started its session and no game (a test game) is in progress.
bool LoadsEditorWorld() {
  const KDUIManager* const theManager = FlowUIManager();
  return theManager != nullptr && theManager->GetScenarioEditorActive() && !gWorld.mGameInProgress &&
         theManager->GetScenarioEditorForm() != nullptr;
}

/// The stored video mode of the preferences.
void StoredMode(uint32_t& outWidth, uint32_t& outHeight, uint32_t& outDepth) {
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  outWidth = static_cast<uint32_t>(thePreferences.mGameWindowWidth);
  outHeight = static_cast<uint32_t>(thePreferences.mGameWindowHeight);
  outDepth = static_cast<uint32_t>(thePreferences.mGameBitDepth);
}

/// A game message the simulation posts: a player's chat line (the prefix
/// string of its chat type, the sender's number, the line and the sender's
/// name), shown in the sender's colour for the world table's message time,
/// or a notice (its string, no player, the texts its "%s" take, else the
/// text after it), shown in white for 3 s. Both go into the chat log.
void PostSimulationGameMessage(KDUserInterface& ioInterface, const KDInterfacePost& inPost) {
  constexpr int64_t kMessageTimeEntry = 25;
  constexpr uint32_t kNoticeTime = 3000;  // ms
  std::string theLine = inPost.mA != 0 ? FlowString(static_cast<uint32_t>(inPost.mA)) : std::string();
  if (inPost.mB < 0) {
    // A notice: the texts go into the string's places in order; they come
    // from players (names, counts) and are put in literally.
    bool theFilled = false;
    size_t theAt = 0;
    for (const UWideString* theText : {&inPost.mText, &inPost.mText2}) {
      theAt = theLine.find("%s", theAt);
      if (theAt == std::string::npos) break;
      const std::string theValue = theText->ToUTF8();
      theLine.replace(theAt, 2, theValue);
      theAt += theValue.size();
      theFilled = true;
    }
    if (!theFilled && !inPost.mText.IsEmpty()) theLine += (theLine.empty() ? "" : " ") + inPost.mText.ToUTF8();
    ioInterface.PostGameMessage(1.0f, 1.0f, 1.0f, UWideString(), UWideString(theLine), kNoticeTime, 0, 0);
    return;
  }
  float theRed = 1.0f, theGreen = 1.0f, theBlue = 1.0f;
  {
    KDWorldLockGuard theRead(WorldLock(), false);
    if (const KDPlayer* const theSender = gWorld.GetKDPlayer(static_cast<uint32_t>(inPost.mB))) {
      theRed = theSender->mColor.mRed;
      theGreen = theSender->mColor.mGreen;
      theBlue = theSender->mColor.mBlue;
    }
  }
  if (!theLine.empty()) theLine += ' ';
  theLine += inPost.mText.ToUTF8();
  const auto theTime = static_cast<uint32_t>(std::max(0, KDWorldTable::GetIntValue(kMessageTimeEntry)));
  ioInterface.PostGameMessageWithSender(theRed, theGreen, theBlue, UWideString(), inPost.mText2, UWideString(theLine),
                                        theTime, 0, 0);
}

/// The campaign of the game being played: the package chosen on the
/// campaign screen (or restored with a saved game).
KDCampaignFormManager& ChosenCampaign() { return *KDGetCampaignFormManager(); }

/// A scenario's file name without its extension.
UWideString WithoutExtension(const UWideString& inName) {
  const std::string theName = inName.ToUTF8();
  const size_t theDot = theName.find_last_of('.');
  const size_t theSeparator = theName.find_last_of("/\\");
  if (theDot == std::string::npos || (theSeparator != std::string::npos && theDot < theSeparator)) return inName;
  return UWideString(theName.substr(0, theDot));
}

/// A scenario's name in its campaign's list from the name of the file
/// played: the package stores it with the packed prefix and an extension.
UWideString UnpackedScenarioName(const UWideString& inFile) {
  const std::string theName = WithoutExtension(inFile).ToUTF8();
  const std::string thePrefix = kkdCampaignPackedPrefix;
  if (theName.size() > thePrefix.size() && theName.compare(0, thePrefix.size(), thePrefix) == 0) {
    return UWideString(theName.substr(thePrefix.size()));
  }
  return UWideString(theName);
}

void LoadNextScenario(void* inName) {
  auto* theName = static_cast<UWideString*>(inName);
  if (gUserInterfaceThread != nullptr && theName != nullptr) gUserInterfaceThread->LoadCampaignScenario(*theName);
  delete theName;
}
void DropNextScenario(void* inName) { delete static_cast<UWideString*>(inName); }
void PlayAgain(void*) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostHostNewSession();
}

void DefaultStopSimulation() {
  if (gPhysicsThread != nullptr) gPhysicsThread->PostAndWait(kRTSPhysicsStop);
}
void DefaultWaitForPreloading() {
  if (gDataPreLoadingThread != nullptr) gDataPreLoadingThread->WaitUntilQueueDone();
}
void DefaultClearGame() {
  gWorld.Clear();
  gGameState.Reset();
  if (gPhysicsThread != nullptr) gPhysicsThread->PostAndWait(kKDPhysicsReset);
}
bool DefaultLoadSetUpGame(uint32_t inSeed, UWideString& outError) {
  const KDGameOptions* const theSetup = KDSetupOptions();
  if (theSetup == nullptr) return false;
  KDGameOptions theOptions;
  {
    TSReadLockGuard theGuard(*theSetup->GetLock());
    theOptions = *theSetup;
  }
  if (theOptions.mGameKind == kkdgoRecordedGame) {
    // A playback opens the game the recording was made of, with its seed:
    // the recorded turns then act on the same world.
    const UWideString theFile = theOptions.mMapType;
    if (!KDReadRecordingSetUp(theFile, theOptions, inSeed, outError)) {
      ESDebugOut("KDUserInterface: the recording \"%s\" cannot be played back\n", theFile.ToUTF8().c_str());
      return false;
    }
    if (gCommunications != nullptr) gCommunications->mSeed = inSeed;
  }
  // A saved game brings its own clock, ticks and generator state: the
  // simulation is cleared before it opens, and no new seed goes in after.
  const bool theSaved = theOptions.mGameKind == kkdgkSavedGame;
  if (theSaved && gPhysicsThread != nullptr) gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gGameState.mSessionSeed = inSeed;
  if (!gGameState.StartGame(theOptions, outError)) return false;
  if (!theSaved && gPhysicsThread != nullptr) {
    // The reset clears the generator: the synchronized seed goes in after it.
    gPhysicsThread->PostAndWait(kKDPhysicsReset);
    gPhysicsThread->SeedRandom(inSeed == 0 ? 1 : inSeed);
  }
  return true;
}
/// inText with its first two "%s" places filled by inFirst and inSecond.
std::string FillNotice(std::string inText, const std::string& inFirst, const std::string& inSecond) {
  size_t theFrom = 0;
  for (const std::string* theValue : {&inFirst, &inSecond}) {
    const size_t theAt = inText.find("%s", theFrom);
    if (theAt == std::string::npos) break;
    inText.replace(theAt, 2, *theValue);
    theFrom = theAt + theValue->size();
  }
  return inText;
}

/// The answers of a computer player's resignation offer: sent to every
/// player, so that the player resigns (or plays on) on every machine.
uint32_t OfferedPlayer(void* inData) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(inData)); }
void AcceptResignation(void* inData) { KDSendToAllPlayers(new KDMCPResignation(OfferedPlayer(inData), true)); }
void DeclineResignation(void* inData) { KDSendToAllPlayers(new KDMCPResignation(OfferedPlayer(inData), false)); }

void AskAboutResignation(const KDInterfacePost& inPost) {
  KDUIManager* const theManager = KDGetUIManager();
  if (theManager == nullptr || inPost.mA <= 0 || inPost.mB < 0) return;
  const std::string theText =
      FillNotice(KDGetString(static_cast<uint32_t>(inPost.mA)).ToUTF8(), inPost.mText.ToUTF8(), std::string());
  void* const thePlayer = reinterpret_cast<void*>(static_cast<uintptr_t>(inPost.mB));
  theManager->CreateQuestionBox(theText, 2, thePlayer, AcceptResignation, DeclineResignation, nullptr, nullptr);
}

/// The editor's own world when it opens with none: a new scenario-like
/// game on a blank map of the smallest size, with every player the Players
/// tab can offer (the scenario starts with two of them), so that the editor
/// has players to edit and the world can be saved. Player 1 is the
/// designer's, a seat open to persons; the others are computer players, so
/// that the tab's computer-player page has someone to set. All start with
/// civilization 3, the first a player may take. Nothing runs it: no
/// simulation starts until a test game.
void StartEditorWorld() {
  if (gWorld.mMap != nullptr && gWorld.mNumberOfPlayers > 1) return;
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mMapSize = 0;
  for (uint32_t i = 0; i < kkduiEditorPlayers; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = i == 0 ? kkduiPersonSlot : kkduiComputerSlot;
    theSlot.mFlag3 = i == 0 ? 0 : 1;
    theSlot.mCivilization = kkduiFirstPlayerCivilization;
    theSlot.mName = UWideString("Player " + std::to_string(i + 1));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  UWideString theError;
  if (!gGameState.Open(theOptions, theError)) {
    gGameState.Reset();
    ESDebugOut("KDUserInterface: the editor's world could not be made: %s\n", theError.ToUTF8().c_str());
    return;
  }
  // Every slot gets its player now, as a load in the editor gives it one:
  // a quick save of this world then loads back to the very same world, and
  // its saved checksum matches. The end of the editor's session resets the
  // mark with the game state.
  gGameState.mAllSlots = true;
  gGameState.MoveIntoWorld();
  // The editor opens looking at the middle of the new map, as a game on a
  // new map does.
  gWorld.PlaceCameraAtStart(GE3DPoint{}, true, false);
  if (gPhysicsThread != nullptr) gPhysicsThread->PostAndWait(kKDPhysicsReset);
  ESDebugOut("KDUserInterface: the editor opens on a new world of %u players\n", gWorld.mNumberOfPlayers);
}
void DefaultStartSimulation() {
  if (gPhysicsThread != nullptr) gPhysicsThread->Post(kRTSPhysicsStart);
}
void DefaultReplaceCommunications() {
  // An idle single-play object: the next game's set-up makes the host or
  // the joining machine it needs.
  KDEndNetworkGame();
}

/// A scenario, alone or a campaign's, shows its information as its game
/// begins; a saved game goes on where it stopped, a cinematic tells its
/// story without it, and the editor's test play starts straight away (its
/// author has the texts in the editor; the game screen's buttons and the
/// menu still show them). Asked before the simulation starts: the opening
/// cinematic is read from the script, as its start effect may run on the
/// first tick or some ticks later.
bool ShowsScenarioInformationAtBegin() {
  if (const KDUIManager* const theManager = FlowUIManager(); theManager != nullptr && theManager->GetScenarioEditorActive()) {
    return false;
  }
  const KDGameOptions& theOptions = KDGetWorldSetupOptions();
  TSReadLockGuard theGuard(*theOptions.GetLock());
  if (theOptions.mGameKind != kkdgkScenario && theOptions.mGameKind != kkdgkCampaignScenario) return false;
  const KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
  return gWorld.mCinematic == 0 && (theScenario == nullptr || !theScenario->OpensWithCinematic());
}

/// The briefing at a game's begin, opened as the game form's own briefing
/// command opens it. A game held for a briefing that has nothing to show
/// after all goes on at once.
class KDUIEBriefingAtBegin : public UIEvent {
 public:
  explicit KDUIEBriefingAtBegin(bool inHeld) : mHeld(inHeld) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    if (!KDShowScenarioInformation() && mHeld) KDRequestServerUnpause();
    return kuieDone;
  }

 private:
  bool mHeld;
};

KDGameFlowServices MakeDefaultServices() {
  return KDGameFlowServices{DefaultStopSimulation,        DefaultWaitForPreloading, DefaultClearGame,
                            DefaultReplaceCommunications, DefaultLoadSetUpGame,     DefaultStartSimulation};
}
}  // namespace

KDGameFlowServices& KDGetGameFlowServices() {
  static KDGameFlowServices sServices = MakeDefaultServices();
  return sServices;
}

KDPostGameState& KDGetPostGameState() {
  static KDPostGameState sState;
  return sState;
}

void KDResetGameFlowServices() { KDGetGameFlowServices() = MakeDefaultServices(); }

bool KDIsBareFileName(const UWideString& inName) {
  const std::string theName = inName.ToUTF8();
  if (theName.empty() || theName == "." || theName.find("..") != std::string::npos) return false;
  // No separator, drive or root: the name stays in the folder it is joined to.
  return theName.find_first_of("/\\:") == std::string::npos;
}

void KDUserInterface::InstallGameFlow() {
  mOwnsScenarioPresentation = KDInstallScenarioPresentation(*this);
  KDScreenHooks& theHooks = KDGetScreenHooks();
  if (!theHooks.mGameFlow) {
    theHooks.mGameFlow = [this](uint32_t inID, uintptr_t inA, uintptr_t inB) { HandleGameFlow(inID, inA, inB); };
    mOwnsGameFlow = true;
  }
  KDLobbyInstall();
  KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  if (!theLink.mSendToAll) {
    // Read at each call: the object is replaced between games.
    theLink.mSendToAll = [](KDMessage* inMessage) {
      if (gCommunications != nullptr) gCommunications->SendLocalInput(inMessage, kkduiAllPlayers);
      inMessage->Dereference();
    };
    theLink.mGetPlayerCount = [] {
      return gCommunications != nullptr && gCommunications->mPlayerCount > 1 ? uint32_t{gCommunications->mPlayerCount}
                                                                             : uint32_t{1};
    };
    theLink.mIsServer = [] { return gCommunications == nullptr || gCommunications->IsServer(); };
    theLink.mRequestServerPause = [](bool inPause) {
      return (inPause ? KDRequestServerPause() : KDRequestServerUnpause()) == 0;
    };
    theLink.mGameAlreadyPaused = [] { return KDGetPauseTally().mPaused; };
    mOwnsCommunicationsLink = true;
  }
  if (KDDataPreLoading::GetGameLoader() == nullptr) {
    KDDataPreLoading::SetGameLoader([] { return gUserInterfaceThread != nullptr && gUserInterfaceThread->OpenSetUpGame(); });
    mOwnsGameLoader = true;
  }
  auto* theServices = new KDUICommandLineServices(KDGetCommandLineServices(), *this);
  KDSetCommandLineServices(theServices);
  mCommandLineServices = theServices;
}

void KDUserInterface::ReleaseGameFlow() {
  if (mOwnsScenarioPresentation) KDReleaseScenarioPresentation();
  mOwnsScenarioPresentation = false;
  if (mOwnsGameFlow) KDGetScreenHooks().mGameFlow = nullptr;
  KDLobbyRelease();
  if (mOwnsCommunicationsLink) KDGetCommunicationsLink() = KDCommunicationsLink{};
  if (mOwnsGameLoader) KDDataPreLoading::SetGameLoader(nullptr);
  mOwnsGameFlow = mOwnsCommunicationsLink = mOwnsGameLoader = false;
  if (auto* theServices = static_cast<KDUICommandLineServices*>(mCommandLineServices)) {
    // Put back what was there, unless someone installed services since.
    if (&KDGetCommandLineServices() == theServices) KDSetCommandLineServices(&theServices->GetNext());
    delete theServices;
    mCommandLineServices = nullptr;
  }
}

void KDUserInterface::HandleCommunicationsPosts() {
  if (gCommunications == nullptr) return;
  for (const KDInterfacePost& thePost : gCommunications->TakeInterfacePosts()) {
    switch (thePost.mID) {
      case kkdipLoad:
        mRandomSeed = static_cast<uint32_t>(thePost.mB);
        PostOpenLoadingScreen();
        break;
      case kkdipShowMainScreen: PostShowLoadedMainScreen(); break;
      // A peer's percent, on the bar its sender shows itself on.
      case kkdipLoadPercent:
        PostSetPlayerLoadProgress(static_cast<uint32_t>(thePost.mA), thePost.mB);
        break;
      case kkdipBegin: {
        // The editor's world is not played: its host stays held and no
        // simulation starts.
        if (LoadsEditorWorld()) {
          ESDebugOut("KDUserInterface: the scenario editor's world is open\n");
          break;
        }
        if (gGameSpy != nullptr && dynamic_cast<const KDServer*>(gCommunications) != nullptr) {
          // A game hosted in an online room has begun: the room lists as
          // playing, and outlives its host for the machines that carry the
          // game on.
          KDGameSpyLockGuard theGuard;
          gGameSpy->OnHostedGameStarted();
        }
        // A pause a player left in the last game is not this game's. The
        // game screen's status, drawn under the interface manager's lock,
        // reads the tally; the pause actions change it under that lock too.
        {
          KDUILockGuard theUI(gUIManager);
          KDGetPauseTally().Reset();
        }
        const bool theBriefing = ShowsScenarioInformationAtBegin();
        // The briefing opens over a game that has not moved: the host holds
        // it before the simulation starts, not once the interface comes to
        // the briefing, which on a busy machine can be a second later.
        const bool theHeldForBriefing = theBriefing && KDRequestServerPause() == 0;
        // A hold the host took at the begin for a briefing that, as things
        // stand now, will not open, ends here.
        if (const auto* theHost = dynamic_cast<const KDServer*>(gCommunications);
            !theBriefing && theHost != nullptr && theHost->IsPaused()) {
          KDRequestServerUnpause();
        }
        if (KDGameFlowServices& theServices = KDGetGameFlowServices(); theServices.mStartSimulation) {
          ESDebugOut("KDUserInterface: the game begins\n");
          if (gWorld.mMap != nullptr) {
            ESDebugOut("KDUserInterface: its map is %d x %d tiles\n", gWorld.mMap->GetWidth(), gWorld.mMap->GetHeight());
          }
          theServices.mStartSimulation();
        }
        LeaveStartPointerMode();
        if (theBriefing) {
          // Opened as the game form's own briefing command opens it, among
          // the interface's events.
          auto* theIntro = new KDUIEBriefingAtBegin(theHeldForBriefing);
          PostEvent(theIntro, 0);
          theIntro->Dereference();
        }
        break;
      }
      case kkdipPreGameScreen: Post(kkduiWaitForKeyBeforeMainScreen, 0, 0); break;
      // The local player researched a graph technology: its graph opens.
      case kkdipShowStatisticGraph: {
        UIEvent* const theGraph = thePost.mA == 1 ? static_cast<UIEvent*>(new KDUIEIGShowInGameEconomyGraph())
                                                  : static_cast<UIEvent*>(new KDUIEIGShowInGameArmyGraph());
        PostEvent(theGraph, 0);
        theGraph->Dereference();
        break;
      }
      case kkdipPlaybackEnded: KDHandlePlaybackEnded(); break;
      case kkdipChat: QueueOwnAction(new KDAAddChatMessage(thePost.mText, thePost.mText2, 0, thePost.mA != 0)); break;
      case kkdipPause: QueueOwnAction(new KDAUserPauseGame(thePost.mA)); break;
      case kkdipBootFromCanceledGame:
        QueueOwnAction(new KDABootClientFromCanceledGame(static_cast<uint32_t>(thePost.mA), false));
        break;
      case kkdipWaitForHost: QueueOwnAction(new KDAJoinOutcome(KDAJoinOutcome::kWaiting)); break;
      case kkdipJoinConnected: QueueOwnAction(new KDAJoinOutcome(KDAJoinOutcome::kConnected)); break;
      case kkdipJoinFailed:
        QueueOwnAction(new KDAJoinOutcome(KDAJoinOutcome::kFailed, static_cast<uint32_t>(thePost.mA), thePost.mText,
                                          thePost.mText2));
        break;
      // The end of this machine's part in a game (booted, out of step, or
      // its own leaving); why it ends comes just before the end itself.
      case kkdipMessageBox:
        if (thePost.mA == kkdsBooted || thePost.mA == kkdsOutOfStep) mEndOfGameNotice = static_cast<uint32_t>(thePost.mA);
        // A save or a load every machine took together failed here: what
        // it was, the file, and why.
        if (thePost.mA == static_cast<int32_t>(kkdsSavingTheGame) ||
            thePost.mA == static_cast<int32_t>(kkdsLoadingTheGame)) {
          std::string theText = KDGetString(static_cast<uint32_t>(thePost.mA)).ToUTF8() + " \"" + thePost.mText.ToUTF8() + "\"";
          if (!thePost.mText2.IsEmpty()) theText += "\n" + thePost.mText2.ToUTF8();
          KDShowMessageBox(theText);
        } else if (thePost.mA > 0 && thePost.mA != kkdsBooted && thePost.mA != kkdsOutOfStep) {
          // Any other notice of the communications: its string, its "%s"
          // places filled in order by the two texts (never a format).
          KDShowMessageBox(FillNotice(KDGetString(static_cast<uint32_t>(thePost.mA)).ToUTF8(), thePost.mText.ToUTF8(),
                                      thePost.mText2.ToUTF8()));
        }
        break;
      case kkdipEndOfGame:
        if (mEndOfGameNotice != 0) {
          KDShowNoticeThenEndGame(mEndOfGameNotice);
          mEndOfGameNotice = 0;
        } else {
          PostEndSessionToForm(kkduiPostGameForm);
        }
        break;
      case kkdipRemovePlayer:
        QueueOwnAction(new KDARemovePlayer(static_cast<uint8_t>(thePost.mA), 0, static_cast<uint8_t>(thePost.mB)));
        break;
      case kkdipServerMigration: QueueOwnAction(new KDAServerMigration(thePost.mA != 0)); break;
      case kkdipGameMessage: PostSimulationGameMessage(*this, thePost); break;
      case kkdipResignationOffer: AskAboutResignation(thePost); break;
      // The communications' warnings (out of synchronisation, resending,
      // booted): one-shot, in the warnings' sound category.
      case kkdipSound: {
        constexpr uint32_t kWarningSoundCategory = 49;
        int32_t theSound = -1, thePlay = -1;
        KDPlaySoundFile(thePost.mText.ToUTF8(), kWarningSoundCategory, theSound, thePlay, true, 1.0f, false);
        break;
      }
      // No host to go on with (a new host that could not be reached).
      case kkdipConnectionLost: KDShowNoticeThenEndGame(static_cast<uint32_t>(thePost.mA)); break;
      case kkdipChatLine: {
        // A system line naming a player: the name goes in literally.
        std::string theLine = KDGetString(static_cast<uint32_t>(thePost.mA)).ToUTF8();
        if (const size_t theAt = theLine.find("%s"); theAt != std::string::npos) {
          theLine.replace(theAt, 2, thePost.mText.ToUTF8());
        }
        if (thePost.mB > 0) theLine += "  (" + std::to_string(thePost.mB) + " " + FlowString(kkduiSecondsString) + ")";
        PostWhiteGameMessage(UWideString(theLine), 0);
        break;
      }
      // The set-up messages' redraws of the lobby.
      case kkdipSlotChanged: PostLobbyRefreshSlot(static_cast<uint32_t>(thePost.mA), static_cast<uintptr_t>(thePost.mB)); break;
      case kkdipOptionsChanged: PostLobbyRefreshOptions(); break;
      // A file sent to a joining machine arrived whole (2) or failed (3):
      // the row's bar goes, and an arrival lets the host start.
      case kkdipTransferStatus:
        if (thePost.mA == 2 || thePost.mA == 3) {
          PostLobbySlotState(static_cast<uint8_t>(thePost.mB), thePost.mA == 2 ? 100 : 0);
        }
        break;
      // A joining machine knows its own slot once the host's set-up is all
      // there: the lobby then gives that row its events.
      case kkdipInitialDataComplete: PostLobbyRefreshAll(); break;
      case kkdipCancelCountdownTimer: Post(kkduiLobbyCountdownChanged, 0, 0); break;
      case kkdipUpdateCountdownTimer:
        // Before a game the countdown message is the lobby's (seconds, first flag).
        if (!gWorld.mGameInProgress) PostLobbyCountdownTick(static_cast<uint32_t>(thePost.mA), thePost.mB != 0);
        break;
      default:
        // The transfer and migration posts belong to screens not built yet.
        break;
    }
  }
}

void KDUserInterface::QueueOwnAction(KDAction* inAction) {
  QueueAction(inAction);
  inAction->Dereference();
}

void KDUserInterface::HandleGameFlow(uint32_t inID, uintptr_t inA, uintptr_t inB) {
  switch (inID) {
    case kkduiOpenLoadingScreen: OpenLoadingScreen(); return;
    case kkduiWaitForKeyBeforeMainScreen: WaitForKeyBeforeMainScreen(); return;
    case kkduiShowLoadedMainScreen: ShowLoadedMainScreen(); return;
    case kkduiEndSessionToForm: EndSessionToForm(static_cast<uint32_t>(inA)); return;
    // Leaving the editor ends its game and returns to the menus with the
    // game's view rectangle.
    case kkduiLeaveEditor: EndSessionToForm(kkduiMainScreenForm); return;
    case kkduiChangeRasterizer:
      ChangeRasterizer(static_cast<uint32_t>(inA), static_cast<uint32_t>(inB));
      return;
    case kkduiPopFormSynchronized: {
      // A form closed after a new display mode was chosen: the stored mode
      // comes in before the pop.
      uint32_t theWidth = 0, theHeight = 0, theDepth = 0;
      StoredMode(theWidth, theHeight, theDepth);
      SetVideoMode(theWidth, theHeight, theDepth);
      return;
    }
    case kkduiLoadGameFile:
      // The dispatch frees the posted copy after this returns.
      if (inA != 0) LoadGameFile(*reinterpret_cast<FSFileSpec*>(inA));
      return;
    case kkduiScenarioFinished:
      ScenarioFinished(static_cast<int32_t>(static_cast<intptr_t>(inA)), inB != 0);
      return;
    case kkduiTestScenarioFromCopy:
    case kkduiTestScenarioInPlace:
      // Both roads test the world the editor holds: the copy is written from
      // it as it stands, and the test game opens that copy.
      ESDebugOut("KDUserInterface: test the edited scenario (message %u)\n", inID);
      TestScenarioFromCopy();
      return;
    case kkduiHostNewSession:
      ESDebugOut("KDUserInterface: the game starts again (message %u)\n", inID);
      HostNewSession(true);
      return;
    case kkduiOpenLoadingScreenInGame: OpenLoadingScreenInGame(); return;
    case kkduiQuit:
      // The program ends: the host takes its own machine out of the game at
      // once, a joining machine leaves its host.
      if (dynamic_cast<KDServer*>(gCommunications) != nullptr) {
        auto* theRemoval = new KDARemovePlayer(kNEAddressServer, 0, 1);
        theRemoval->Perform();
        theRemoval->Dereference();
      } else {
        KDHandleLostConnection();
      }
      return;
    case kkduiRestartOrReturnToEditor:
      ESDebugOut("KDUserInterface: back from the test game (message %u, flag %u)\n", inID, inA > 0 ? 1u : 0u);
      RestartOrReturnToEditor(inA > 0);
      return;
    default:
      ESDebugOut("KDUserInterface: game-flow message %u is not in this build yet\n", inID);
      return;
  }
}

void KDHandleLostConnection() {
  KDCommunications* const theCommunications = gCommunications;
  if (theCommunications == nullptr) return;
  if (auto* theClient = dynamic_cast<KDClient*>(theCommunications)) {
    if (!theClient->IsConnected()) return;
    if (theClient->mGameStarted) {
      // This machine leaves its game as a silent drop of its own player.
      theClient->ReportPlayerDropped(theClient->GetLocalPlayerID(), 0, 0, 1);
    } else {
      auto* theNotice = new NEMValueMessage(kNEMRemovePlayer, 1);
      theClient->ProcessLocalUserInput(theNotice, kNEAddressAll);
      theNotice->Dereference();
    }
    return;
  }
  auto* const theHost = dynamic_cast<KDServer*>(theCommunications);
  const bool theRunning = theHost != nullptr ? theHost->IsGameRunning() : gWorld.mGameInProgress;
  if (theRunning) {
    if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostEndSessionToForm(kkduiPostGameForm);
    return;
  }
  if (theHost == nullptr || gUserInterfaceThread == nullptr) return;
  const uint8_t theState = theHost->GetGameState();
  if (theState == 0 || theState == 3 || theState == 4) {
    auto* theRemoval = new KDARemovePlayer(kNEAddressServer, 0, 1);
    gUserInterfaceThread->QueueAction(theRemoval);
    theRemoval->Dereference();
  }
}

void KDUserInterface::SetVideoMode(uint32_t inWidth, uint32_t inHeight, uint32_t inDepth) {
  if (gRasterizer == nullptr || gRasterizer->GetSelectedScreen() == nullptr) return;
  const GEDisplayMode& theCurrent = gRasterizer->GetSelectedScreen()->GetCurrentMode();
  if (theCurrent.mWidth == inWidth && theCurrent.mHeight == inHeight && theCurrent.mBitsPerPixel == inDepth) return;
  if (KDSetVideoMode(inWidth, inHeight, inDepth) != keseOK) return;
  if (gUIManager != nullptr) {
    gUIManager->SetWindowSize(inWidth, inHeight);
    gUIManager->RedrawAll();
  }
}

void KDUserInterface::ChangeRasterizer(uint32_t inIndex, uint32_t inScreen) {
  // The index and the screen come from the preferences or a settings form:
  // one the engine does not list changes nothing.
  GERasterizer* theNew = GEGetRasterizer(inIndex);
  if (theNew == nullptr || inScreen >= theNew->GetScreenCount()) return;
  RTSEffectInstanceManager::ReleaseVertexBuffers();
  if (gRasterizer != nullptr && gRasterizer != theNew) gRasterizer->Shutdown();
  KDPreferenceData& thePreferences = gPreferences.GetData();
  thePreferences.mRasterizerName = UWideString(theNew->GetName());
  thePreferences.mScreenID = static_cast<int32_t>(inScreen);
  gRasterizer = theNew;
  ESVerify(theNew->SelectScreen(inScreen) == keseOK);
  if (gGraphicsThread != nullptr) gGraphicsThread->PostSetRasterizer(theNew, inScreen);
  if (gUIManager != nullptr) gUIManager->SetRasterizer(theNew);
  RTSEffectInstanceManager::CreateVertexBuffers(theNew, 0);
  uint32_t theWidth = 0, theHeight = 0, theDepth = 0;
  StoredMode(theWidth, theHeight, theDepth);
  SetVideoMode(theWidth, theHeight, theDepth);
  gPreferences.SaveToRegistry();
}

void KDUserInterface::OpenLoadingScreen() {
  WaitForGraphicsIdle();
  uint32_t theWidth = 0, theHeight = 0, theDepth = 0;
  StoredMode(theWidth, theHeight, theDepth);
  SetVideoMode(theWidth, theHeight, theDepth);
  {
    KDWorldLockGuard theWrite(WorldLock(), true);
    gWorld.mGameInProgress = true;
  }
  if (gUIManager != nullptr) {
    KDUILockGuard theGuard(gUIManager);
    UIForm* theLoading = gUIManager->GetFormByID(kkduiLoadingForm);
    if (theLoading != nullptr) {
      auto* theOpen = new KDUIESSEOpen(mLoadList, false);
      theLoading->SetFormOpenEvent(theOpen);
      UIForm* theCurrent = gUIManager->GetCurrentForm();
      const uint32_t theCurrentID = theCurrent != nullptr ? theCurrent->GetID() : 0;
      bool theSwap = false;
      for (uint32_t theID : kkduiLoadingSwapForms) theSwap = theSwap || theCurrentID == theID;
      if (gUIManager->IsFormVisible(kkduiLobbyForm)) {
        gUIManager->PopTo(gUIManager->GetFormByID(kkduiLobbyForm), true);
        gUIManager->SwapForm(theLoading, true);
      } else if (theSwap) {
        gUIManager->SwapForm(theLoading, true);
      } else if (theCurrent == theLoading) {
        theOpen->ProcessEvent(theLoading, 0);
      } else {
        gUIManager->Push(theLoading, true);
      }
      theOpen->Dereference();
    }
  }
  mLoadList.clear();
  ResumeGraphics();
  LoadSetUpGame();
}

void KDUserInterface::OpenLoadingScreenInGame() {
  WaitForGraphicsIdle();
  {
    KDWorldLockGuard theWrite(WorldLock(), true);
    gWorld.mGameInProgress = false;
  }
  if (gUIManager != nullptr) {
    KDUILockGuard theGuard(gUIManager);
    UIForm* const theLoading = gUIManager->GetFormByID(kkduiLoadingForm);
    if (theLoading != nullptr && !gUIManager->IsFormOnStack(theLoading)) {
      auto* const theOpen = new KDUIESSEOpen(mLoadList, false);
      theLoading->SetFormOpenEvent(theOpen);
      theOpen->Dereference();
      // The menu that started the editor's session gives its place to the
      // loading screen, which the editor then takes.
      const KDUIManager* const theManager = FlowUIManager();
      UIForm* const theCurrent = gUIManager->GetCurrentForm();
      if (LoadsEditorWorld() && theCurrent != nullptr && theCurrent != theManager->GetScenarioEditorForm()) {
        gUIManager->SwapForm(theLoading, true);
      } else {
        gUIManager->Push(theLoading, true);
      }
    }
  }
  mLoadList.clear();
  ResumeGraphics();
  LoadSetUpGame();
}

namespace {
/// A game that could not start again: the menus come back rather than a
/// loading screen that never ends.
void ShowMainScreenAfterFailedStart() {
  if (gUIManager == nullptr) return;
  KDUILockGuard theGuard(gUIManager);
  UIForm* const theMain = gUIManager->GetFormByID(kkduiMainScreenForm);
  if (theMain != nullptr && gUIManager->IsFormOnStack(theMain)) {
    gUIManager->PopTo(theMain, true);
  } else if (theMain != nullptr) {
    gUIManager->SwapForm(theMain, true);
  }
}
}  // namespace

void KDUserInterface::HostNewSession(bool inInGame) {
  KDGameFlowServices& theServices = KDGetGameFlowServices();
  mLoadList.clear();
  WaitForGraphicsIdle();
  if (theServices.mStopSimulation) theServices.mStopSimulation();
  // The game that ends was set up from these options; the new host's seat
  // resets the slots, so they go back in after it (computer players, teams
  // and colours of the game played again).
  auto theKept = std::make_shared<KDGameOptions>();
  bool theHasOptions = false;
  if (const KDGameOptions* const theSetup = KDSetupOptions()) {
    TSReadLockGuard theGuard(*theSetup->GetLock());
    *theKept = *theSetup;
    theHasOptions = true;
  }
  if (gCommunications != nullptr && theServices.mReplaceCommunications) theServices.mReplaceCommunications();
  UIForm* const theLoading = gUIManager != nullptr ? gUIManager->GetFormByID(kkduiLoadingForm) : nullptr;
  if (theLoading != nullptr) {
    KDUILockGuard theGuard(gUIManager);
    auto* const theOpen = new KDUIESSEOpen(mLoadList, true);
    theLoading->SetFormOpenEvent(theOpen);
    theOpen->Dereference();
  }
  EndGame(theLoading, false);
  mLoadList.clear();
  if (theHasOptions && theKept->mGameKind == kkdgoRecordedGame) {
    // A recording played again starts over on a new playback host, with
    // the settings its controls left.
    {
      KDWorldLockGuard theWrite(WorldLock(), true);
      gWorld.mGameInProgress = inInGame;
    }
    ResumeGraphics();
    if (!KDStartRecordedGame(theKept->mMapType.ToUTF8(), true)) ShowMainScreenAfterFailedStart();
    return;
  }
  KDLocalHost& theHost = KDGetLocalHost();
  if (!theHost.Start(gPreferences.GetData().mPlayerName, true)) {
    // Nothing to play on: the menus come back rather than a loading screen
    // that never ends.
    ESDebugOut("KDUserInterface: no local host for the new game\n");
    ShowMainScreenAfterFailedStart();
    ResumeGraphics();
    return;
  }
  if (auto* const theServer = dynamic_cast<KDServer*>(gCommunications); theServer != nullptr && theHasOptions) {
    // The host's own seat runs on its network thread: the options go back
    // after it and before the start-loading message, in that thread's order.
    theServer->RunOnNetworkThread([theKept] {
      if (KDGameOptions* const theSetup = KDSetupOptions()) {
        TSWriteLockGuard theGuard(*theSetup->GetLock());
        theSetup->Copy(*theKept);
      }
    });
  }
  {
    KDWorldLockGuard theWrite(WorldLock(), true);
    gWorld.mGameInProgress = inInGame;
  }
  ResumeGraphics();
  // The same seed: the game played again is the game that was played.
  auto* const theStart = new KDMStartLoading(1, mRandomSeed, nullptr);
  ESDebugOut("KDMStartLoading: the game starts again on this machine\n");
  theHost.Send(theStart);
  theStart->Dereference();
}

void KDUserInterface::LoadSetUpGame() {
  // The pre-loading thread opens the game while the graphics thread draws
  // the loading screen. This thread waits for it: no interface pass may act
  // on a half-made game, and the passes after the load stay where they were.
  // The editor's world is built with the editor's forms: it opens here.
  if (gDataPreLoadingThread != nullptr && gUserInterfaceThread == this && KDDataPreLoading::GetGameLoader() != nullptr &&
      !LoadsEditorWorld()) {
    gDataPreLoadingThread->PostLoadGame(nullptr, 0);
    gDataPreLoadingThread->WaitUntilQueueDone();
    return;
  }
  OpenSetUpGame();
}

bool KDUserInterface::OpenSetUpGame() {
  KDGameFlowServices& theServices = KDGetGameFlowServices();
  if (gCommunications == nullptr) return false;
  const bool theEditor = LoadsEditorWorld();
  if (!theEditor && !theServices.mLoadSetUpGame) return false;
  UWideString theError;
  if (theEditor) {
    // The editor's session loads no game: its world is the editor's own,
    // which nothing plays until a test game.
    StartEditorWorld();
  } else if (!theServices.mLoadSetUpGame(mRandomSeed, theError)) {
    // No answer goes to the host: it never tells the machines to show a
    // game this one does not hold.
    ESDebugOut("KDUserInterface: the game could not be opened: %s\n", theError.ToUTF8().c_str());
    if (KDUIManager* theManager = FlowUIManager(); theManager != nullptr) {
      KDUILockGuard theGuard(gUIManager);
      theManager->CreateMessageBox(theError.IsEmpty() ? FlowString(kkduiUnreadableGameString) : theError.ToUTF8(), 2,
                                   nullptr, nullptr, true, nullptr);
    }
    return false;
  }
  uint8_t theNumber = 255;
  {
    KDWorldLockGuard theRead(WorldLock(), false);
    if (const KDPlayer* thePlayer = gWorld.GetLocalPlayer()) theNumber = static_cast<uint8_t>(thePlayer->mNumber);
  }
  ESDebugOut("KDUserInterface: the game is open (player %u), answering the host\n", theNumber);
  auto* theAnswer = new KDMStartLoadingResponse(gCommunications->GetLocalPlayerID(), theNumber,
                                                gCommunications->mAdmittedSlot, UWideString(), nullptr);
  gCommunications->SendLocalInput(theAnswer, kkduiHostID);
  theAnswer->Dereference();
  return true;
}

void KDUserInterface::WaitForKeyBeforeMainScreen() {
  bool theWaits = false;
  if (gUIManager != nullptr) {
    KDUILockGuard theGuard(gUIManager);
    UIForm* theLoading = gUIManager->GetFormByID(kkduiLoadingForm);
    if (theLoading != nullptr && gUIManager->IsFormVisible(theLoading) && KDUISCIFormManager::Get()->GetWaitForKey()) {
      theWaits = true;
      if (auto* theBar = theLoading->GetControl<UIStatusBar>(kkduiLoadingBar)) theBar->SetValue(100);
      if (auto* theText = theLoading->GetControl<UITextLabel>(kkduiLoadingText)) {
        theText->SetText(FlowString(kkduiPressAKeyString));
      }
      auto* theWait = new KDUIESSEWaitForKeyPress();
      for (uint32_t theButton = 0; theButton < 3; ++theButton) theLoading->SetMouseButtonUnpressedEvent(theButton, theWait);
      theLoading->SetAnyKeyReleasedEvent(theWait);
      theWait->Dereference();
      if (gGameFormOperations != nullptr) gGameFormOperations->SetStatusRefresh();
    }
  }
  if (!theWaits) ShowLoadedMainScreen();
}

void KDUserInterface::LeaveStartPointerMode() {
  // The game form waits in the start mode, where neither keys nor clicks
  // act, until every machine shows its main screen; the game's begin ends
  // the wait. A running cinematic keeps its own mode.
  KDUILockGuard theGuard(gUIManager);
  if (gUIManager != nullptr && gGameFormOperations != nullptr && GameForm() != nullptr) {
    gGameFormOperations->SetPointerMode(static_cast<int32_t>(kkduiPointerModeNormal));
  }
}

void KDUserInterface::ShowLoadedMainScreen() {
  WaitForGraphicsIdle();
  if (KDUIManager* theManager = FlowUIManager(); !gWorld.mGameInProgress && theManager != nullptr &&
                                                  theManager->GetScenarioEditorActive() &&
                                                  theManager->GetScenarioEditorForm() != nullptr) {
    StartEditorWorld();
  }
  const bool theBriefing = gWorld.mGameInProgress && ShowsScenarioInformationAtBegin();
  {
    KDUILockGuard theGuard(gUIManager);
    KDWorldLockGuard theWrite(WorldLock(), true);
    if (gUIManager != nullptr) {
      if (gWorld.mGameInProgress) {
        if (UIForm* theGame = GameForm()) {
          gUIManager->SwapForm(theGame, true);
          gGameFormOperations->ClearLoadingMark();
          gGameFormOperations->SetPointerMode(kkduiStartPointerMode);
        }
      } else if (KDUIManager* theManager = FlowUIManager();
                 theManager != nullptr && theManager->GetScenarioEditorForm() != nullptr) {
        gUIManager->SwapForm(theManager->GetScenarioEditorForm(), true);
      }
    }
    if (gCommunications != nullptr) {
      // The editor's world stands still: its host holds at the begin and
      // runs no turn.
      if (auto* const theHost = dynamic_cast<KDServer*>(gCommunications)) {
        theHost->mHoldAtBegin = theBriefing || LoadsEditorWorld();
      }
      const int32_t theIndex = gWorld.mLocalPlayerIndex;
      auto* theAnswer = new KDMLoadMainScreenResponse(gCommunications->GetLocalPlayerID(),
                                                      static_cast<uint8_t>(theIndex < 0 ? 0 : theIndex));
      gCommunications->SendLocalInput(theAnswer, kkduiHostID);
      theAnswer->Dereference();
    }
  }
  ResumeGraphics();
}

void KDUserInterface::EndGame(UIForm* inForm, bool inRestoreMode) {
  KDGameFlowServices& theServices = KDGetGameFlowServices();
  if (gGraphicsThread != nullptr) {
    gGraphicsThread->PostFadeIn(0);
    gGraphicsThread->PostReleaseGameScene();
    gGraphicsThread->WaitForQueue(false);
  }
  ClearActions();
  // A queued game load takes the world write lock for its teardown and
  // set-up: waiting for it under that lock would never end.
  if (theServices.mWaitForPreloading) theServices.mWaitForPreloading();
  UIForm* theGameForm = nullptr;
  bool theSummary = false;
  {
    KDWorldLockGuard theWrite(WorldLock(), true);
    theGameForm = GameForm();
    theSummary = KDGetPostGameState().mShowSummary;
    // The summary shows the end-of-game block of the game that ends here.
    if (gWorld.mGameInProgress && gWorld.mMap != nullptr) {
      gWorld.BuildGameSummary();
      KDGetPostGameState().mRecordCount = static_cast<uint32_t>(gWorld.mGameSummary.mEntries.size());
    }
    const uint32_t theRecords = KDGetPostGameState().mRecordCount;
    if (theServices.mClearGame) theServices.mClearGame();
    gWorld.mGameInProgress = false;
    // The summary has nothing to add to a game that left one record.
    if (inForm != nullptr && inForm->GetID() == kkduiPostGameForm && (theRecords == 1 || !theSummary)) {
      inForm = nullptr;
    }
  }
  if (inRestoreMode) {
    uint32_t theWidth = 0, theHeight = 0, theDepth = 0;
    StoredMode(theWidth, theHeight, theDepth);
    SetVideoMode(theWidth, theHeight, theDepth);
  }
  if (gUIManager != nullptr) {
    KDUILockGuard theGuard(gUIManager);
    if (theGameForm != nullptr) gUIManager->PopTo(theGameForm, true);
    if (inForm == nullptr) {
      gUIManager->Pop(true);
    } else {
      UIForm* theShown = inForm;
      if (inForm->GetID() == kkduiScenarioInformationForm) {
        // The next scenario's information waits behind a black loading screen.
        if (UIForm* theLoading = gUIManager->GetFormByID(kkduiLoadingForm)) {
          auto* theBlack = new KDUIESSEOpenBlackBackground();
          theLoading->SetFormOpenEvent(theBlack);
          theBlack->Dereference();
          theShown = theLoading;
        }
      }
      gUIManager->SwapForm(theShown, true);
    }
  }
  if (gGameFormOperations != nullptr) gGameFormOperations->ResetAfterGame();
}

void KDUserInterface::EndSessionToForm(uint32_t inFormID) {
  KDGameFlowServices& theServices = KDGetGameFlowServices();
  WaitForGraphicsIdle();
  if (theServices.mStopSimulation) theServices.mStopSimulation();
  if (gGraphicsThread != nullptr) gGraphicsThread->PostFadeOut(0);
  KDSetViewRectangle(kkduiAfterGameView);
  if (gCommunications != nullptr && theServices.mReplaceCommunications) theServices.mReplaceCommunications();
  UIForm* theForm = gUIManager != nullptr ? gUIManager->GetFormByID(inFormID) : nullptr;
  EndGame(theForm, true);
  ResumeGraphics();
}

void KDUserInterface::LoadGameFile(FSFileSpec& inFile) {
  KDUIManager* theManager = FlowUIManager();
  UWideString theError;
  if (!KDCheckSaveGameFile(inFile, theError)) {
    if (theManager != nullptr) theManager->CreateMessageBox(theError.ToUTF8(), 2, nullptr, nullptr, true, nullptr);
    return;
  }
  KDPSaveGameHeader theHeader;
  if (theHeader.ReadFromFile(inFile) != keseOK) {
    if (theManager != nullptr) {
      theManager->CreateMessageBox(FlowString(kkduiUnreadableGameString), 2, nullptr, nullptr, true, nullptr);
    }
    return;
  }
  if (theManager != nullptr && theManager->GetScenarioEditorActive() && !gWorld.mGameInProgress &&
      theManager->GetScenarioEditorForm() != nullptr) {
    LoadScenarioIntoEditor(inFile);
    return;
  }
  KDGameFlowServices& theServices = KDGetGameFlowServices();
  WaitForGraphicsIdle();
  if (theServices.mStopSimulation) theServices.mStopSimulation();
  if (theServices.mReplaceCommunications) theServices.mReplaceCommunications();
  KDStopAllSounds();
  // The file's own name: the loader finds it in the saved games again.
  const std::string& thePath = inFile.GetFileName();
  const UWideString theName(thePath.substr(thePath.find_last_of("/\\") + 1));
  KDGameOptions& theOptions = KDGetWorldSetupOptions();
  {
    TSWriteLockGuard theGuard(*theOptions.GetLock());
    theOptions.ResetToDefaults();
    theOptions.SetMapType(theName);
    theOptions.mGameKind = KDHasScenarioExtension(theName) ? kkdgkScenario : kkdgkSavedGame;
  }
  if (gUIManager != nullptr) {
    KDUILockGuard theGuard(gUIManager);
    UIForm* theLoading = gUIManager->GetFormByID(kkduiLoadingForm);
    if (theLoading != nullptr && !gUIManager->IsFormVisible(theLoading)) {
      auto* theOpen = new KDUIESSEOpen(mLoadList, true);
      theLoading->SetFormOpenEvent(theOpen);
      theOpen->Dereference();
      gUIManager->SwapForm(theLoading, true);
    }
    mLoadList.clear();
    if (gGameFormOperations != nullptr) gGameFormOperations->ResetAfterGame();
  }
  ResumeGraphics();
  // The running game's communications are gone: a one-machine host seats
  // the player again and starts the file's loading, as the single-player
  // menu starts a saved game (a quick load, a load from the in-game menu).
  KDLocalHost& theHost = KDGetLocalHost();
  if (!theHost.Start(gPreferences.GetData().mPlayerName, true)) {
    ESDebugOut("KDUserInterface: no local host for the loaded game\n");
    return;
  }
  auto* const theStart = new KDMStartLoading(1, TMGetTime(), nullptr);
  ESDebugOut("KDMStartLoading: the file \"%s\" loads on this machine\n", theName.ToUTF8().c_str());
  theHost.Send(theStart);
  theStart->Dereference();
}

void KDUserInterface::ScenarioFinished(int32_t inOutcome, bool inAsk) {
  KDUIManager* theManager = FlowUIManager();
  const std::string theSecond = FlowString(kkduiSecondButtonString);
  KDUILockGuard theGuard(gUIManager);
  KDWorldLockGuard theRead(WorldLock(), false);
  if (inOutcome != 1) {
    if (theManager != nullptr) {
      theManager->CreateQuestionBox(FlowString(kkduiPlayAgainString), 0, nullptr, PlayAgain, nullptr,
                                    FlowString(kkduiPlayAgainCaption).c_str(), theSecond.c_str());
    }
    return;
  }
  // The running game's options name its campaign (the campaign screen's,
  // or a saved campaign game's) and the scenario's title; a scenario started
  // here also left its packed file name as the map type.
  UWideString theCampaignName;
  UWideString theTitle;
  UWideString theMapType;
  {
    const KDGameOptions& theOptions = KDGetWorldGameOptions();
    TSReadLockGuard theOptionsGuard(*theOptions.GetLock());
    if (theOptions.GetText1(theCampaignName)) theTitle = theOptions.mText2;
  }
  {
    const KDGameOptions& theOptions = KDGetWorldSetupOptions();
    TSReadLockGuard theOptionsGuard(*theOptions.GetLock());
    if (theCampaignName.IsEmpty()) theOptions.GetText1(theCampaignName);
    theMapType = theOptions.mMapType;
  }
  KDCampaignFormManager& theChosen = ChosenCampaign();
  if (!theCampaignName.IsEmpty() && !(theCampaignName == theChosen.mPackageName)) {
    // The next scenario and its progress belong to the game's campaign.
    if (!KDIsBareFileName(theCampaignName)) return;
    theChosen.mPackageName = theCampaignName;
    theChosen.UpdateChecksum();
  }
  KDCampaign theCampaign;
  UWideString theError;
  if (theChosen.mPackageName.IsEmpty() || !KDIsBareFileName(theChosen.mPackageName) ||
      !theCampaign.ReadFromArchive(theChosen.GetPackageFileName(), theError, false)) {
    return;
  }
  if (theChosen.mChecksum == 0) theChosen.UpdateChecksum();
  KDCampaignProgress theProgress;
  if (theProgress.Read(UWideString(kkduiProgressUser), theChosen.mPackageName,
                       static_cast<int32_t>(theChosen.mChecksum)) != keseOK) {
    return;
  }
  const UWideString theCurrent = UnpackedScenarioName(theMapType);
  const std::vector<KDCCScenario> theScenarios = theCampaign.GetScenarios();
  for (size_t i = 0; i + 1 < theScenarios.size(); ++i) {
    const bool theByFile = WithoutExtension(theScenarios[i].mFileName) == theCurrent;
    const bool theByTitle = !theTitle.IsEmpty() && KDCSSDisplayName(theScenarios[i]) == theTitle;
    if (!theByFile && !theByTitle) continue;
    const UWideString theNext = WithoutExtension(theScenarios[i + 1].mFileName);
    if (inAsk && theManager != nullptr) {
      theManager->CreateQuestionBox(FlowString(kkduiNextScenarioString), 0, new UWideString(theNext), LoadNextScenario,
                                    DropNextScenario, FlowString(kkduiNextScenarioCaption).c_str(), theSecond.c_str());
    } else if (!inAsk) {
      LoadCampaignScenario(theNext);
    }
    return;
  }
}

void KDUserInterface::LoadCampaignScenario(const UWideString& inName) {
  KDCampaignFormManager& theChosen = *KDGetCampaignFormManager();
  // Both names come from a campaign package: each must stay one name.
  if (!KDIsBareFileName(inName) || !KDIsBareFileName(theChosen.mPackageName) || gDataPath == nullptr) return;
  // The package holds its scenarios under their packed names.
  const std::string thePath =
      std::string(kkdScenariosFolder) + kkdCampaignPackedPrefix + inName.ToUTF8() + kkdScenarioExtension;
  auto theFile = std::make_unique<FSFileSpec>();
  if (gDataPath->FindFile(thePath, *theFile) != keseOK) return;
  KDPSaveGameHeader theHeader;
  const bool theRead = theFile->Open(kfsOpenRead) == keseOK && theHeader.ReadFromFile(*theFile) == keseOK;
  theFile->Close();
  if (!theRead) return;
  KDGiveCampaignScenarioInformation(theHeader.mScenarioDescription, std::move(theFile));
  // The information screen shows the campaign's own title of the scenario:
  // the list comes from the package, whatever the screens read before.
  KDCampaign theCampaign;
  UWideString theError;
  if (theCampaign.ReadFromArchive(theChosen.GetPackageFileName(), theError, false)) {
    theChosen.mCampaign.SetScenarios(theCampaign.GetScenarios());
  }
  theChosen.mScenarioName = inName;
  for (const KDCCScenario& theScenario : theChosen.mCampaign.GetScenarios()) {
    if (WithoutExtension(theScenario.mFileName) == inName && !theScenario.mTitle.IsEmpty()) {
      theChosen.mScenarioName = theScenario.mTitle;
    }
  }
  PostEndSessionToForm(kkduiScenarioInformationForm);
}

namespace {
/// The folder of the test copy, under the start-up directory.
std::string TestCopyFolder() {
  std::string theFolder = std::string(kkdDataFolder) + kkdScenariosFolder;
  for (char& theCharacter : theFolder) {
    if (theCharacter == '\\') theCharacter = '/';
  }
  return theFolder;
}
UWideString TestCopyName() { return UWideString(FlowString(kkduiTestCopyString) + kkdScenarioExtension); }

/// Reads the test copy into the world as the editor's: every slot keeps its
/// player, so that the Players tab can raise the count again.
/// Reads a checked scenario file into the editor's world, every slot kept.
ESResult LoadFileForEditor(FSFileSpec& ioSpec, UWideString& outError) {
  ESResult theResult = keseOK;
  if (!KDCheckSaveGameFile(ioSpec, outError)) theResult = kkdsgInvalidFile;
  if (theResult == keseOK) {
    gGameState.mAllSlots = true;
    theResult = KDLoadGameFromFile(ioSpec, true, true, false);
  }
  ioSpec.Close();
  if (theResult != keseOK && outError.IsEmpty()) outError = gLoadSaveErrorMessage;
  return theResult;
}

ESResult LoadTestCopyForEditor(UWideString& outError) {
  FSFileSpec theSpec;
  const ESResult theResult = KDOpenGameFile(theSpec, true, TestCopyName(), UWideString(TestCopyFolder()));
  if (theResult != keseOK) {
    theSpec.Close();
    outError = gLoadSaveErrorMessage;
    return theResult;
  }
  return LoadFileForEditor(theSpec, outError);
}
}  // namespace

void KDUserInterface::LoadScenarioIntoEditor(FSFileSpec& inFile) {
  KDUIManager* const theManager = FlowUIManager();
  WaitForGraphicsIdle();
  KDStopAllSounds();
  UWideString theError;
  ESResult theLoaded = keseOK;
  {
    KDUILockGuard theGuard(gUIManager);
    KDWorldLockGuard theWrite(WorldLock(), true);
    FSFileSpec theSpec(inFile);
    theLoaded = LoadFileForEditor(theSpec, theError);
  }
  const std::string& thePath = inFile.GetFileName();
  ESDebugOut("KDUserInterface: the editor loads \"%s\" (%s)\n", thePath.substr(thePath.find_last_of("/\\") + 1).c_str(),
             theLoaded == keseOK ? "loaded" : "failed");
  // The editor comes back over the load screen either way: a file that
  // failed late leaves what was read, and the designer is told.
  ReopenScenarioEditor();
  if (theLoaded != keseOK && theManager != nullptr) {
    KDUILockGuard theGuard(gUIManager);
    theManager->CreateMessageBox(theError.IsEmpty() ? FlowString(kkduiUnreadableGameString) : theError.ToUTF8(), 2,
                                 nullptr, nullptr, true, nullptr);
  }
  ResumeGraphics();
}

void KDUserInterface::ReopenScenarioEditor() {
  KDUIManager* const theManager = FlowUIManager();
  if (theManager == nullptr || theManager->GetScenarioEditorForm() == nullptr) return;
  KDUILockGuard theGuard(gUIManager);
  KDWorldLockGuard theWrite(WorldLock(), true);
  UIForm* const theGame = GameForm();
  if (theGame != nullptr && gUIManager->IsFormOnStack(theGame)) gUIManager->PopTo(theGame, true);
  gUIManager->SwapForm(theManager->GetScenarioEditorForm(), true);
}

void KDUserInterface::TestScenarioFromCopy() {
  KDUIManager* const theManager = FlowUIManager();
  WaitForGraphicsIdle();
  ESResult theSaved = keseOK;
  {
    KDUILockGuard theGuard(gUIManager);
    KDWorldLockGuard theWrite(WorldLock(), true);
    // The test starts as a player would find the scenario: nothing explored
    // that is not in view.
    if (auto* const theMap = dynamic_cast<KDMap*>(gWorld.mMap)) theMap->ForgetExploredTiles();
    theSaved = KDSaveGameFile(TestCopyName(), TMGetTime(), true, UWideString(TestCopyFolder()), true);
  }
  if (theSaved != keseOK) {
    // No copy, no test: the designer is told why and edits on.
    const UWideString theError = gLoadSaveErrorMessage;
    ESDebugOut("KDUserInterface: the test copy could not be saved: %s\n", theError.ToUTF8().c_str());
    ReopenScenarioEditor();
    if (theManager != nullptr) {
      KDUILockGuard theGuard(gUIManager);
      theManager->CreateMessageBox(theError.IsEmpty() ? FlowString(kkduiUnreadableGameString) : theError.ToUTF8(), 2,
                                   nullptr, nullptr, true, nullptr);
    }
    ResumeGraphics();
    return;
  }
  {
    KDGameOptions& theOptions = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theOptions.GetLock());
    theOptions.ResetToDefaults();
    theOptions.mGameKind = kkdgkScenario;
    theOptions.SetMapType(TestCopyName());
  }
  {
    KDWorldLockGuard theWrite(WorldLock(), true);
    gWorld.mGameInProgress = true;
  }
  // The editor leaves the stack: the loading screen takes its place and the
  // game form follows it; the return swaps the editor back in.
  if (gUIManager != nullptr) {
    KDUILockGuard theGuard(gUIManager);
    if (UIForm* const theLoading = gUIManager->GetFormByID(kkduiLoadingForm)) {
      auto* const theOpen = new KDUIESSEOpen(mLoadList, false);
      theLoading->SetFormOpenEvent(theOpen);
      theOpen->Dereference();
      gUIManager->SwapForm(theLoading, true);
    }
  }
  ResumeGraphics();
  // The test game is a one-machine game on the copy, opened and started as
  // any scenario is.
  KDLocalHost& theHost = KDGetLocalHost();
  if (!theHost.Start(gPreferences.GetData().mPlayerName, true)) {
    ESDebugOut("KDUserInterface: no local host for the test game\n");
    {
      KDWorldLockGuard theWrite(WorldLock(), true);
      gWorld.mGameInProgress = false;
    }
    WaitForGraphicsIdle();
    ReopenScenarioEditor();
    ResumeGraphics();
    return;
  }
  auto* const theStart = new KDMStartLoading(1, TMGetTime(), nullptr);
  ESDebugOut("KDMStartLoading: the test copy \"%s\" loads on this machine\n", TestCopyName().ToUTF8().c_str());
  theHost.Send(theStart);
  theStart->Dereference();
}

void KDUserInterface::RestartOrReturnToEditor(bool inFromCopy) {
  KDUIManager* const theManager = FlowUIManager();
  if (theManager == nullptr || theManager->GetScenarioEditorForm() == nullptr) return;
  KDGameFlowServices& theServices = KDGetGameFlowServices();
  WaitForGraphicsIdle();
  if (theServices.mStopSimulation) theServices.mStopSimulation();
  ClearActions();
  // A queued game load takes the world write lock: wait for it first.
  if (theServices.mWaitForPreloading) theServices.mWaitForPreloading();
  if (gCommunications != nullptr && theServices.mReplaceCommunications) theServices.mReplaceCommunications();
  KDStopAllSounds();
  UWideString theError;
  ESResult theLoaded = keseOK;
  {
    KDUILockGuard theGuard(gUIManager);
    KDWorldLockGuard theWrite(WorldLock(), true);
    if (inFromCopy) theLoaded = LoadTestCopyForEditor(theError);
    gWorld.mGameInProgress = false;
  }
  if (inFromCopy && theLoaded != keseOK) {
    // The test game's world is still there: the editor goes on with it
    // rather than with nothing, and the designer is told.
    ESDebugOut("KDUserInterface: the test copy could not be read back: %s\n", theError.ToUTF8().c_str());
  }
  ReopenScenarioEditor();
  if (inFromCopy && theLoaded != keseOK) {
    KDUILockGuard theGuard(gUIManager);
    const std::string theText = FlowString(kkduiTestCopyLostString);
    theManager->CreateMessageBox(theError.IsEmpty() ? theText : theText + "\n" + theError.ToUTF8(), 2, nullptr, nullptr,
                                 true, nullptr);
  }
  if (gGameFormOperations != nullptr) gGameFormOperations->ResetAfterGame();
  ResumeGraphics();
}
