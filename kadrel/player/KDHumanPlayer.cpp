// The human player.
#include "kadrel/player/KDHumanPlayer.h"

// Both constructors point the inherited mHumanPlayer at the object itself.
KDHumanPlayer::KDHumanPlayer() { mHumanPlayer = this; }

KDHumanPlayer::KDHumanPlayer(const UWideString& inName, uint32_t inNumber) : KDPlayer(inName, inNumber) {
  mHumanPlayer = this;
}
