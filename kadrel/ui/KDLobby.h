// The game set-up lobby (form 26) as one machine shows it: single player,
// host or joining machine. Opening the form, the refreshes that the set-up
// messages post (1078-1081, 1117, 1118), the rows' and options' events that
// change the set-up and send the change to every machine, chat, Start with
// its countdown, and Cancel. Interface thread, under the UI manager's lock;
// the set-up is read and written under its own lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/ui/UIEPolledEvent.h"
#include "kadrel/ui/KDLobbyRows.h"
#include "kadrel/ui/KDLobbyStart.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class KDGameOptions;
class UIForm;

/// Control ids of form 26 (+ s: plus the slot number).
enum KDLobbyControl : uint32_t {
  kkdlcHelp = 1,
  kkdlcChatLines = 8,
  kkdlcChatBox = 9,
  kkdlcStart = 10,
  kkdlcCancel = 11,
  kkdlcTransferBar = 12,
  kkdlcType = 30,
  kkdlcName = 46,
  kkdlcTeam = 62,
  kkdlcColour = 78,
  kkdlcTeamLabel = 94,
  kkdlcColourLabel = 110,
  kkdlcCivilization = 126,
  kkdlcCivilizationLabel = 142,
  kkdlcPing = 158,
  kkdlcGameType = 175,
  kkdlcMapSize = 177,
  kkdlcStartingEpoch = 183,
  kkdlcEndingEpoch = 185,
  kkdlcUnitLimit = 187,
  kkdlcWonders = 189,
  kkdlcDeathMatch = 190,
  kkdlcGameTypeLabel = 194,
  kkdlcMapSizeLabel = 195,
  kkdlcStartingEpochLabel = 198,
  kkdlcEndingEpochLabel = 199,
  kkdlcUnitLimitLabel = 200,
  kkdlcVariantText = 203,
  kkdlcVariantOne = 204,
  kkdlcVariantTwo = 205,
  kkdlcDifficultyCaption = 206,
  kkdlcDifficulty = 207,
  kkdlcSpeed = 209,
  kkdlcRecordGames = 214,
  kkdlcRevealMap = 215,
  kkdlcVictory = 220,
  kkdlcDifficultyLabel = 222,
  kkdlcSpeedLabel = 223,
  kkdlcLockTeams = 228,
  kkdlcMapType = 28,
  kkdlcMapPreview = 179,
  kkdlcMapPreviewBitmap = 196,
  kkdlcLowMemory = 275,
  kkdlcRating = 233,
};

/// The countdown runs (set by Start on the host, by the first countdown
/// message on a joining machine); the host refuses new players meanwhile.
bool KDLobbyIsCountdownActive();
void KDLobbyClearCountdown();

/// The clock the countdown reads (TMGetTime unless replaced; null restores
/// it), so that a countdown can be stepped.
void KDLobbySetClock(uint32_t (*inClock)());

/// This machine's role in the lobby, from the communications object.
KDLobbyRole KDLobbyCurrentRole();

/// Makes the lobby the screen hooks' handler of the lobby messages and of
/// the join-or-host action's opening, unless another handler is there.
void KDLobbyInstall();
void KDLobbyRelease();
/// What the lobby does with a user-interface message (1078-1081, 1117,
/// 1118) or with the opening (id 26, host flag).
void KDLobbyHandleMessage(uint32_t inID, uintptr_t inA, uintptr_t inB);

/// Fills the combo boxes every role shows and resets the lobby's state.
void KDLobbyInitializeForm(UIForm* inForm);
/// Every row (change kind 11) and the options; with inAll also the events.
void KDLobbyRefreshEverything(bool inAll);
void KDLobbyRefreshAll();
void KDLobbyRefreshSlot(uint32_t inSlot, int32_t inChangeKind);
void KDLobbyRefreshOptions();
/// The host's choice of random-map type (an index of KDRandomMap's types)
/// from the random-map form: set in the set-up and sent to every machine as
/// option 2 with the type's index and name, unless it is set already.
void KDLobbyChooseMapType(uint32_t inType);
void KDLobbyShowTransferState(uint32_t inSlot, uint32_t inPercent);
void KDLobbyCountdownTick(uint32_t inSeconds, bool inFirst);
void KDLobbyCountdownChanged();

/// Shows every failure of the start checks and answers whether the game
/// may start.
bool KDLobbyValidateStart();
/// Closes the session to new players and sends the start of loading with
/// the seed to every machine; false (and the countdown cancelled
/// everywhere) when the checks fail.
bool KDLobbyBeginLoading(UIForm* inForm);

/// The lobby's events, one class each, named as the form database names them.
class KDUIELobbyEvent : public KDUINamedEvent {
 public:
  KDUIELobbyEvent(const char* inClassName, uint32_t inSlot = 0) : mClassName(inClassName), mSlot(inSlot) {}
  const char* GetClassName() const override { return mClassName; }
  uint32_t GetSlot() const { return mSlot; }

 protected:
  const char* mClassName;
  uint32_t mSlot;
};

/// The three opening events (form open).
class KDUIELEActivate : public KDUIELobbyEvent {
 public:
  explicit KDUIELEActivate(KDLobbyRole inRole);
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDLobbyRole mRole;
};

/// The host's per-update event: the countdown, polled at every update.
class KDUIELEUpdate : public UIEPolledEvent {
 public:
  KDUIELEUpdate() : UIEPolledEvent(1) {}
  const char* GetClassName() const { return "KDUIELEUpdate"; }
  KDLobbyCountdown& GetCountdown() { return mCountdown; }

 protected:
  int32_t Poll(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDLobbyCountdown mCountdown;
};

/// Form close: the update event (the countdown) is taken off the form.
class KDUIELECloseForm : public KDUIELobbyEvent {
 public:
  KDUIELECloseForm() : KDUIELobbyEvent("KDUIELECloseForm") {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

class KDUIELEStart : public KDUIELobbyEvent {
 public:
  KDUIELEStart() : KDUIELobbyEvent("KDUIELEStart") {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

class KDUIELECancel : public KDUIELobbyEvent {
 public:
  KDUIELECancel() : KDUIELobbyEvent("KDUIELECancel") {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

class KDUIELEChat : public KDUIELobbyEvent {
 public:
  KDUIELEChat() : KDUIELobbyEvent("KDUIELEChat") {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  void SetRow(uint32_t inRow) { mSlot = inRow; }
};

/// A row's rating button: the player's two online ratings in a box.
class KDUIELERatingClick : public KDUIELobbyEvent {
 public:
  explicit KDUIELERatingClick(uint32_t inRow) : KDUIELobbyEvent("KDUIELERatingClick", inRow) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// A row's type, team or civilization combo box (trigger 1003).
class KDUIELERowChoice : public KDUIELobbyEvent {
 public:
  using KDUIELobbyEvent::KDUIELobbyEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The colour button: next colour on a click (1008), previous on a right
/// click (1014).
class KDUIELEChangeColor : public KDUIELobbyEvent {
 public:
  KDUIELEChangeColor(uint32_t inSlot, int32_t inStep)
      : KDUIELobbyEvent(inStep > 0 ? "KDUIELEIncChangeColor" : "KDUIELEDecChangeColor", inSlot), mStep(inStep) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t mCurrent = 0;

 private:
  int32_t mStep;
};

/// An option control of the host (combo boxes 1003, check boxes 1001/1002,
/// the variant buttons 1008, the difficulty slider).
class KDUIELEOption : public KDUIELobbyEvent {
 public:
  KDUIELEOption(const char* inClassName, uint32_t inControl) : KDUIELobbyEvent(inClassName, inControl) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The answers of the question that lowers a human: yes boots the player,
/// no selects the name again.
void KDLobbyRemoveHumanConfirmed(void* inData);
void KDLobbyRemoveHumanDeclined(void* inData);

/// The file road: loads the saved game or scenario inName (without
/// extension) from inFolder into the set-up as game kind inKind (2 or 1),
/// sends the file to every joined human and fits the players into its slots.
/// Any failure shows its message and leaves the set-up, the peers and the
/// transfers as they were. True when the file was taken.
bool KDLobbyLoadGameFile(const std::string& inName, const char* inFolder, const char* inExtension, int32_t inKind);
/// The start check of a loaded saved game or scenario: the file the set-up
/// names is still there and readable and the set-up's players (inSlots) fit
/// it. Empty, or the message of the failure (the fit reasons, one a line).
std::string KDLobbyCheckLoadedFile(int32_t inGameKind, const UWideString& inFileName,
                                   const KDGameOptions::PlayerSlots& inSlots);
/// Copies a file's options into the set-up (under its write lock).
void KDLobbyApplyFileOptions(KDGameOptions& ioSetup, const KDGameOptions& inFile);

/// Form 4 (the saved-game or scenario list) opened from the lobby: its open
/// event, its load button and list (the file road) and its cancel, which
/// puts back the game kind in force before.
class KDUIELEFileList : public KDUIELobbyEvent {
 public:
  enum Action : uint8_t { kOpen, kLoad, kCancel };
  KDUIELEFileList(Action inAction, int32_t inKind, int32_t inPreviousKind = 0);
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  Action mAction;
  int32_t mKind;          ///< 2 saved game, 1 scenario
  int32_t mPreviousKind;  ///< restored by cancel
};
