// The action that hosts a network game or joins one by address, queued by
// the multiplayer screens and the command line. The game password is held
// only while the action lives: a host makes it the game's password, a
// joining machine uses it only to answer the host's challenge. It is never
// logged, shown or stored, and is wiped when the action goes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/u/UWideString.h"
#include "kadrel/ui/KDAction.h"

/// The port a game is hosted on and joined at when the address names none.
inline constexpr uint16_t kkdNetworkGamePort = 41800;
/// The port in use where an address names none: kkdNetworkGamePort, unless
/// the environment variable ORVANE_GAME_PORT holds a port number from 1 to
/// 65535 (runs of several machines on one shared computer each pick a free
/// port there; anything else in it is ignored).
uint16_t KDNetworkGamePort();
/// Shown when the game picked from the list of games found is gone.
inline constexpr uint32_t kkdsFoundGameGone = 39620;
/// Shown when the host cannot open its network connection.
inline constexpr uint32_t kkdsNoNetworkConnection = 10010;

class KDAJoinOrHostAGame : public KDAction {
 public:
  enum Mode : int32_t { kHost = 0, kJoinFound = 1, kJoinByAddress = 2 };
  KDAJoinOrHostAGame(int32_t inMode, UWideString inGameName, UWideString inAddress, UWideString inPlayerName,
                     bool inCreateFirst, std::string inPassword);
  ~KDAJoinOrHostAGame() override;
  void Perform() override;
  void Undo() override {}
  /// With the create-first flag: the communications object the mode needs.
  /// False when a name was refused or the game could not be opened.
  bool PrepareCommunications();

 private:
  int32_t mMode;
  UWideString mGameName;
  UWideString mAddress;  ///< "host" or "host:port"
  UWideString mPlayerName;
  bool mCreateFirst;
  std::string mPassword;  ///< never logged; wiped by the destructor
};

/// What becomes of a join by address, as the joining machine's client
/// reports it: it waits for its host (the waiting form opens), it reached
/// the host (the waiting form closes and the lobby opens as the joining
/// machine's), or it did not or was refused (the waiting form or the lobby
/// closes, the machine is back on its own and inStringID, unless 0, says
/// why, with inFirst and inSecond for its "%s").
class KDAJoinOutcome : public KDAction {
 public:
  enum Outcome : int32_t { kWaiting, kConnected, kFailed };
  explicit KDAJoinOutcome(Outcome inOutcome, uint32_t inStringID = 0, UWideString inFirst = {},
                          UWideString inSecond = {})
      : KDAction(false),
        mOutcome(inOutcome),
        mStringID(inStringID),
        mFirst(std::move(inFirst)),
        mSecond(std::move(inSecond)) {}
  void Perform() override;
  void Undo() override {}

 private:
  Outcome mOutcome;
  uint32_t mStringID;
  UWideString mFirst;
  UWideString mSecond;
};

/// Splits "host[:port]"; false when the port is not a number from 1 to 65535.
bool KDSplitGameAddress(const std::string& inAddress, std::string& outHost, uint16_t& outPort);
