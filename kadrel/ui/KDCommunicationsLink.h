// What the interface thread needs of the network game: sending a game
// message to all players, the number of players, whether this machine hosts,
// and pausing the hosted game. The lock-step communications object fills
// these; until it does, a message is released unsent and the game counts as
// single play.
#pragma once

#include <cstdint>
#include <functional>

class KDMessage;

struct KDCommunicationsLink {
  /// Hands inMessage to the communications object for all players (255);
  /// the callee takes over the caller's reference.
  std::function<void(KDMessage* inMessage)> mSendToAll;
  /// Players in the game (1 in single play).
  std::function<uint32_t()> mGetPlayerCount;
  /// Whether this machine is the host (or plays alone).
  std::function<bool()> mIsServer;
  /// As host: pause (or resume) for all players; true when that was done.
  std::function<bool(bool inPause)> mRequestServerPause;
  /// Whether the game was already paused by a player.
  std::function<bool()> mGameAlreadyPaused;
};

KDCommunicationsLink& KDGetCommunicationsLink();
/// Sends through the link, or releases the message when nothing is linked.
void KDSendToAllPlayers(KDMessage* inMessage);
