// Message ids of the user-interface thread and the records posted with them.
// A posted record belongs to the handler, which frees it.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"
#include "kadrel/core/KDScenarioServices.h"

enum KDUserInterfaceMessage : uint32_t {
  kkduiQuitRequest = 18,
  kkduiSetInputEnabled = 1026,
  kkduiForwardPreload = 1027,
  kkduiShowCivilizationName = 1028,
  kkduiOpenLoadingScreen = 1031,
  kkduiLoadGameFile = 1032,
  kkduiSetLoadPercent = 1034,
  kkduiSetLoadText = 1035,
  kkduiQueueLoadedAction = 1036,
  kkduiSwapForm = 1037,
  kkduiProcessEvent = 1038,
  kkduiTestScenarioFromCopy = 1039,
  kkduiLeaveEditor = 1040,
  kkduiRestartOrReturnToEditor = 1041,
  kkduiEndSessionToForm = 1042,
  kkduiOpenLoadingScreenInGame = 1043,
  kkduiPushForm = 1044,
  kkduiTestScenarioInPlace = 1045,
  kkduiRefreshGameStatus = 1046,
  kkduiDestroyClosedForm = 1047,
  kkduiAddGameMessage = 1048,
  kkduiPopForm = 1049,
  // 1050 is kkduiScenarioFinished (kadrel/core/KDScenarioServices.h).
  kkduiGraphicsRequestAndWait = 1051,
  kkduiChangeRasterizer = 1054,
  kkduiEditorEnableGroup = 1057,
  kkduiAddChatMessage = 1058,
  kkduiRefreshGameStatusLocked = 1060,
  kkduiGameFormCurrentTick = 1062,
  kkduiPauseGameScreenMedia = 1063,
  kkduiHostNewSession = 1064,
  kkduiPopFormSynchronized = 1065,
  kkduiCancelJoin = 1072,
  kkduiRequestFinish = 1073,
  kkduiStopGameScreenText = 1074,
  kkduiLobbyRefreshSlot = 1078,
  kkduiLobbyRefreshOptions = 1079,
  kkduiLobbyRefreshAll = 1080,
  kkduiLobbySlotState = 1081,
  kkduiDiplomacyUpdate = 1088,
  kkduiLagStatus = 1090,
  kkduiSetPlayerLoadProgress = 1091,
  kkduiSetForm42Progress = 1093,
  kkduiUpdatePlayerEventButton = 1094,
  kkduiRefreshPlayerEventButtons = 1095,
  kkduiToggleCommandPage = 1096,
  kkduiCloseCommandPage = 1097,
  kkduiUpdateHelpString = 1104,
  kkduiQuit = 1105,
  kkduiSetCommandGroupPage = 1106,
  kkduiRebindGameHotKeys = 1107,
  kkduiRefreshScores = 1108,
  kkduiRefreshObjectives = 1109,
  kkduiBeginCinematic = 1110,
  kkduiEndCinematic = 1111,
  kkduiShowLoadedMainScreen = 1112,
  kkduiWaitForKeyBeforeMainScreen = 1113,
  kkduiRefreshDiplomacy = 1114,
  kkduiCloseOnlineService = 1115,
  kkduiOnlineServiceError = 1116,
  kkduiLobbyCountdownChanged = 1117,
  kkduiLobbyCountdownTick = 1118,
  kkduiApplyCameraRecord = 1119,
  kkduiBlinkBriefingButtons = 1120,
};

/// Forms the handlers look for.
inline constexpr uint32_t kkduiGameForm = 11;
inline constexpr uint32_t kkduiMainScreenForm = 12;
inline constexpr uint32_t kkduiLoadingForm = 23;
/// The post-game summary.
inline constexpr uint32_t kkduiPostGameForm = 25;
inline constexpr uint32_t kkduiLobbyForm = 26;
inline constexpr uint32_t kkduiDiplomacyForm = 27;
inline constexpr uint32_t kkduiDiplomacyListForm = 30;
inline constexpr uint32_t kkduiProgressForm = 42;
/// Technology id that stands for "none" in forward pre-loading.
inline constexpr int32_t kkduiNoTechnology = 100000;
/// Capture kinds of a screenshot request.
inline constexpr int32_t kkduiCaptureShot = -1;
inline constexpr int32_t kkduiCaptureWithoutInterface2 = 1024;
inline constexpr int32_t kkduiCaptureWithoutInterface4 = 4096;
/// A game message with this display mode is shown but not kept in the chat history.
inline constexpr int32_t kkduiDisplayNotLogged = 2;
/// Entries the chat history keeps.
inline constexpr uint32_t kkduiChatHistorySize = 40;

/// Posted with 1048; also what the chat history keeps.
struct KDGameMessageRecord {
  float mRed = 1.0f, mGreen = 1.0f, mBlue = 1.0f;  ///< 0..1
  UWideString mText;
  UWideString mSender;
  UWideString mExtraText;
  int32_t mDisplayMode = 0;      ///< kkduiDisplayNotLogged: not in the history
  uint32_t mDisplayTime = 0;     ///< ms
  uint32_t mRepeatInterval = 0;  ///< ms; 0: always shown
};

/// Posted with 1047: what to call once the closed form is off the stack.
struct KDFormDestroyRecord {
  void (*mFunction)(void* inData) = nullptr;
  void* mData = nullptr;
};

/// Posted with 1058: a scenario's dialog line.
struct KDDialogMessageRecord {
  UWideString mText;
  UWideString mSpeaker;
  uint32_t mDisplayTime = 0;  ///< ms
  uint32_t mSpeakerUnit = 0;  ///< unit id; 0 none
  int32_t mSpeakerClass = -1; ///< unit class named when the speaker is gone
  std::string mSound;         ///< narration file; empty: none
};
