// The second reading of the command line, once the worker threads exist:
// the one requested action (host or join a network game, open a saved game,
// convert every saved game and scenario to the current version) or the main
// menu, with the scenario editor over it when asked. Main thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

/// The actions a command line can ask for.
enum KDCommandLineActionKind : int32_t {
  kkdclNone = 0,
  kkdclHost = 1,
  kkdclJoin = 2,
  kkdclConvert = 3,
  kkdclLoad = 4,
};

/// The action state the words leave.
struct KDCommandLineAction {
  int32_t mAction = kkdclNone;
  int32_t mCount = 0;  ///< action words with what they need
  bool mEditor = false;
  UWideString mArgument;  ///< game name, address or saved-game name
  UWideString mPlayerName;
  UWideString mProfileID;  ///< never logged
  UWideString mPassword;   ///< never logged
};

/// Reads the words: the first keyword a word begins with decides.
KDCommandLineAction KDDecideCommandLineAction(const UWideString& inCommandLine);

/// What the actions need of components above this one: the online service,
/// the forms and their events, the interface's action queue and the camera.
/// The interface installs its own; this base, in use without an interface,
/// logs what it would do (never the password or the profile id) and settles
/// the camera itself.
class KDCommandLineServices {
 public:
  virtual ~KDCommandLineServices() = default;
  /// Makes the online-service object anew and logs in with the profile id
  /// and the password.
  virtual void LogInToOnlineService(const UWideString& inProfileID, const UWideString& inPassword);
  /// Pushes a form (9 the editor's, 12 the main menu, 30 the lobby's).
  virtual void PushForm(uint32_t inForm);
  /// Sets the two quick-start flags of form 12, when it exists.
  virtual void SetQuickStartFlags();
  /// Processes an event with its argument on a form: the multiplayer screen
  /// and the scenario editor open through form 12.
  virtual void ProcessFormEvent(uint32_t inForm, const char* inEvent, int32_t inArgument);
  /// Puts the player name into the name field of form 30.
  virtual void SetLobbyPlayerName(const UWideString& inName);
  /// Queues the join-or-host action (mode 0 host, 2 join) to the interface.
  virtual void QueueJoinOrHost(int32_t inMode, const UWideString& inArgument, const UWideString& inPlayerName);
  /// Finishes the camera's move and updates it once with the step 1.0
  /// before a converted game is written.
  virtual void SettleCamera();
  /// Hosts the saved game inFileName of "Saved Games\\" (the set-up options
  /// already name it) on a one-machine host and sends the start-loading
  /// message to every player; false when nothing was started.
  virtual bool HostSavedGame(const std::string& inFileName);
};
/// The services in use (a logging base until a component installs its own).
KDCommandLineServices& KDGetCommandLineServices();
void KDSetCommandLineServices(KDCommandLineServices* inServices);

/// Set when the game was started from the command line.
extern bool gStartedFromCommandLine;

/// Performs the command line's action, or opens the main menu. False only
/// after the saved-game conversion; outFailed is then set when the log
/// could not be made or a file failed.
bool KDActOnCommandLine(const UWideString& inCommandLine, bool& outFailed);
bool KDHostGameFromCommandLine(const UWideString& inPlayerName, const UWideString& inGameName);
bool KDJoinGameFromCommandLine(const UWideString& inPlayerName, const UWideString& inAddress, uint32_t inTimeOut);
int32_t KDLoadGameFromCommandLine(const UWideString& inName);

/// The conversion's clock: local time of day (tests fix it).
using KDConversionClock = std::tm (*)();
void KDSetConversionClock(KDConversionClock inClock);
/// Converts every saved game and scenario under inDataFolder (host path
/// ending in "/", holding "Saved Games/" and "Scenarios/") and writes the
/// log at inLogPath. False when the log cannot be made (nothing is
/// converted) or a file failed.
bool KDConvertSavedGames(const std::string& inDataFolder, const std::string& inLogPath);
/// Reads the game in inFolder/inName at once and writes it as inNewName in
/// the same folder; keseOK on success.
ESResult KDConvertOneFile(const std::string& inFolder, const std::string& inName, const std::string& inNewName);
