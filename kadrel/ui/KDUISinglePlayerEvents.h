// The single-player screen (form 6) and the saved-game list (form 13): the
// player's name, the ways on to campaigns, scenarios, saved and recorded
// games, and the saved-game start on a one-machine host. Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class FSFileSpec;
class NEMessage;
class UIFileListBox;

inline constexpr uint32_t kkdspSinglePlayerForm = 6;
inline constexpr uint32_t kkdspNameControl = 8;
inline constexpr uint32_t kkdspShownControl = 15;
/// Controls 12, 13 and 14: the three built-in campaigns.
inline constexpr uint32_t kkdspFirstCampaignControl = 12;
inline constexpr uint32_t kkdspSavedGameForm = 13;
inline constexpr uint32_t kkdspScenarioListForm = 20;
inline constexpr uint32_t kkdspRecordedGameForm = 43;
inline constexpr uint32_t kkdspLobbyForm = 26;
inline constexpr uint32_t kkdspInformationControl = 8;

/// The one-machine host every single-player game runs on: Start replaces
/// the communications object by a fresh host that seats this machine's
/// player, ready to load at once (inLoading) or for the lobby; Send hands it
/// a message for every player. Tests record instead.
class KDLocalHost {
 public:
  virtual ~KDLocalHost() = default;
  virtual bool Start(const UWideString& inPlayerName, bool inLoading);
  /// Replaces the communications object by a host that plays the recording
  /// at inPath back to this machine alone, ready to load the recorded game.
  virtual bool StartPlayback(const std::string& inPath, const UWideString& inPlayerName);
  /// One reference of inMessage is the caller's.
  virtual void Send(NEMessage* inMessage);
};
/// Replaces the host (not owned); null restores the default.
void KDSetLocalHost(KDLocalHost* inHost);
KDLocalHost& KDGetLocalHost();

/// The open event form 6 gets from the main screen.
UIEvent* KDCreateSinglePlayerOpenEvent();
/// The single-player screen's event of control id inID (35 to 40, 252), or null.
UIEvent* KDCreateSinglePlayerEvent(uint32_t inID);
/// The saved-game list's event of control id inID (41 to 44, 258), or null.
UIEvent* KDCreateSavedGameListEvent(UIForm* inForm, uint32_t inID);
/// The saved-game list's open event (form event 11).
UIEvent* KDCreateSavedGameListOpenEvent();

/// The random-map set-up of form inForm: the typed name (string 20552 when
/// none; a typed one becomes the stored name) is checked, the set-up gets the
/// preferred options, this player and one computer player, and a
/// one-machine host seats the player for the lobby. False with a message
/// for a refused name.
bool KDStartRandomMapSetUp(UIForm* inForm);

/// Starts the saved game inName (without extension) of "Saved Games\": its
/// header is checked first (a refusal shows the checker's text); a missing
/// file does nothing. True when the start was handed to the host.
bool KDStartSavedGame(const std::string& inName);
/// The same for the file inFileName of "Saved Games\\" (with its extension).
bool KDStartSavedGameFile(const std::string& inFileName);

/// How a game's information is shown: marked up for a text control (else
/// plain for a message box); a scenario save shown as such instead of its
/// map (the saved-game lists); in the editor without epochs, cheats and
/// players.
struct KDGameInformationStyle {
  bool mControl = false;
  bool mMarkScenario = false;
  bool mEditor = false;
};
/// The information text of the saved game or scenario ioFile from its
/// header: label lines and the players. False when the header cannot be read.
bool KDBuildGameInformation(FSFileSpec& ioFile, const KDGameInformationStyle& inStyle, std::string& outText);

/// One event of the single-player screen or the saved-game list.
class KDUISinglePlayerEvent : public KDUIECodedEvent {
 public:
  using KDUIECodedEvent::KDUIECodedEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};
