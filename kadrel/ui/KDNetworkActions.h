// The network game actions the interface thread performs: the name test,
// the found-game list, a boot from a cancelled game, a player's removal,
// the pause requests and the lobby's chat lines. Each action is queued once
// (KDUserInterface::QueueAction) and performed under the UI lock and the
// world write lock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/ui/KDAction.h"

class UIListBoxBase;

// Language strings of the name test.
inline constexpr uint32_t kkdsNameEmpty = 10084;
inline constexpr uint32_t kkdsNameBadCharacter = 10081;
inline constexpr uint32_t kkdsNameLeadingSpace = 10085;
inline constexpr uint32_t kkdsNameTrailingSpace = 10082;
inline constexpr uint32_t kkdsNameDoubleSpace = 10083;
inline constexpr uint32_t kkdsPlayerNameLabel = 10086;
inline constexpr uint32_t kkdsGameNameLabel = 10087;
/// Announced to all players when a pause is refused.
inline constexpr uint32_t kkdsPauseRefused = 10071;

/// Tests a player name (inIsPlayerName) or a game name, read one multibyte
/// (UTF-8) character at a time. False with outMessage the first failing
/// rule's text: empty; a control character, DEL, "\" or "@"; white space
/// first, last or twice in a row.
bool KDValidateName(const std::string& inText, bool inIsPlayerName, std::string& outMessage);

/// Sorts found game names by their bytes (case-sensitive, unsigned).
void KDSortFoundGameNames(std::deque<std::string>& ioNames);
/// Refills inList with inNames in order; the line selected before (by its
/// text) stays selected when it is still there.
void KDFillFoundGameList(UIListBoxBase& ioList, const std::deque<std::string>& inNames);

/// The names of the games the machine's client found under our service
/// that pass as game names, in the order found.
std::vector<std::string> KDDetectedGameNames();

/// Fills the game list box with the games found on the local network.
class KDAFindGames : public KDAction {
 public:
  /// The names of the games the client has detected (service "KDService").
  using Source = std::function<std::vector<std::string>()>;
  /// Without inSource, the games the machine's client found
  /// (KDDetectedGameNames).
  KDAFindGames(UIListBoxBase* inList, Source inSource = KDDetectedGameNames);
  void Perform() override;
  void Undo() override {}

 private:
  UIListBoxBase* mList;
  Source mSource;
  std::deque<std::string> mNames;
};

/// A joining machine leaves the game its host cancelled: the top form goes
/// unless it is kept, and the reason is shown.
class KDABootClientFromCanceledGame : public KDAction {
 public:
  KDABootClientFromCanceledGame(uint32_t inStringID, bool inKeepForm)
      : KDAction(false), mStringID(inStringID), mKeepForm(inKeepForm) {}
  void Perform() override;
  void Undo() override {}

 private:
  uint32_t mStringID;
  uint8_t mKeepForm;
};

/// Removes a player from the hosted game: from the running game in the
/// turn stream, or from the set-up, where the host's own removal (254)
/// refuses every joining machine. Acts on the host only.
class KDARemovePlayer : public KDAction {
 public:
  KDARemovePlayer(uint8_t inPlayer, uint8_t inKicked, uint8_t inForced)
      : KDAction(false), mPlayer(inPlayer), mKicked(inKicked), mForced(inForced) {}
  void Perform() override;
  void Undo() override {}

 private:
  uint8_t mPlayer;
  uint8_t mKicked;
  uint8_t mForced;
};

class KDPlayer;

/// Who carries a game on after its host was lost: the connected human
/// players in slot order, the first after the old host the new host, the
/// later ones (other than this machine's) by id → player number.
struct KDMigrationChoice {
  UWideString mOldHost;
  const KDPlayer* mNewHost = nullptr;
  std::map<uint8_t, uint32_t> mLater;
};
KDMigrationChoice KDChooseNewHost(const KDPlayer* inLocal);

/// Attempts of a machine reconnecting to its new host, 200 ms apart.
inline constexpr uint32_t kkdReconnectionAttempts = 50;

/// A joining machine lost the host of its running game: the first
/// connected player after the old host becomes the host. This machine,
/// when its player is that one (or it is not to reconnect), takes the
/// game over ("Migrated Server") and waits for the later machines; else
/// it reconnects to the new host under its own id with the turns it
/// received. Without a new host, or its address, the player is told the
/// connection was lost, and closing the notice ends the game.
class KDAServerMigration : public KDAction {
 public:
  explicit KDAServerMigration(bool inReconnect) : KDAction(false), mReconnect(inReconnect) {}
  void Perform() override;
  void Undo() override {}
  bool GetReconnect() const { return mReconnect != 0; }

 private:
  uint8_t mReconnect;
};
/// Each machine that reconnects through the online service waits its
/// player's number times this before meeting the new host, ms; at most
/// kkdOnlineReconnectionDelayMaxMs, so that it is back within the new
/// host's kkdReconnectionWaitMs.
inline constexpr uint32_t kkdOnlineReconnectionStaggerMs = 2000;
inline constexpr uint32_t kkdOnlineReconnectionDelayMaxMs = 7000;
/// How long a machine reconnecting through the online service waits
/// before meeting the new host (player number inNumber).
uint32_t KDOnlineReconnectionDelay(uint32_t inNumber);

/// The online service's rendezvous found the running game's new host (an
/// empty address: it did not): this joining machine, migrating, reconnects
/// to it under its own id with the turns it received, or is told the
/// connection was lost.
class KDAReconnectToNewHost : public KDAction {
 public:
  KDAReconnectToNewHost(std::string inAddress, uint32_t inPort)
      : KDAction(false), mAddress(std::move(inAddress)), mPort(inPort) {}
  void Perform() override;
  void Undo() override {}

 private:
  std::string mAddress;
  uint32_t mPort;
};

/// Shown when the connection to the host is lost.
inline constexpr uint32_t kkdsConnectionLost = 10012;
/// Why this machine's part in a game ends: out of step, or booted.
inline constexpr uint32_t kkdsOutOfStep = 31710;
inline constexpr uint32_t kkdsBooted = 31711;

/// Shows string inStringID in a message box whose closing ends the game to
/// the post-game summary and the menus.
void KDShowNoticeThenEndGame(uint32_t inStringID);
/// The host (a name) left; this machine is the host now.
inline constexpr uint32_t kkdsHostLeft = 30608;
inline constexpr uint32_t kkdsNowTheHost = 30610;
/// The new host (a name) takes the game on.
inline constexpr uint32_t kkdsNewHost = 30611;

/// What a pause request comes to.
enum class KDPauseDecision { kNothing, kUnpause, kPause, kRefuse };

/// The pause state the host keeps for a game: who paused, and how many
/// pauses each player took (presentation of the hosted game; not saved).
/// Changed only under the interface manager's lock, which the drawing
/// thread holds while the game screen reads it.
struct KDPauseTally {
  static constexpr uint32_t kMaxPausesInMultiplayer = 4;
  bool mPaused = false;
  std::array<uint8_t, 16> mPausesTaken{};
  void Reset() { *this = KDPauseTally{}; }
};
KDPauseTally& KDGetPauseTally();

/// The decision for a request by player inPlayer (an index of the world's
/// players; inPlayerExists false when it names none).
KDPauseDecision KDDecideUserPause(const KDPauseTally& inTally, int32_t inPlayer, bool inPlayerExists,
                                  bool inNoPauseFlag, bool inMultiplayer);

/// A player asks the host to pause or resume the game.
class KDAUserPauseGame : public KDAction {
 public:
  explicit KDAUserPauseGame(int32_t inPlayerIndex) : KDAction(false), mPlayerIndex(inPlayerIndex) {}
  void Perform() override;
  void Undo() override {}

 private:
  int32_t mPlayerIndex;
};

/// A chat line of the lobby (form 26) or form 62: the sender's line, then
/// the text, both shown literally.
class KDAAddChatMessage : public KDAction {
 public:
  /// The chat kind and the force-scroll flag are kept for the lobby's
  /// scrolling label; the plain label always shows its end.
  KDAAddChatMessage(UWideString inSender, UWideString inText, int32_t /*inKind*/, bool /*inForceScroll*/)
      : KDAction(false), mSender(std::move(inSender)), mText(std::move(inText)) {}
  void Perform() override;
  void Undo() override {}

 private:
  UWideString mSender;
  UWideString mText;
};
