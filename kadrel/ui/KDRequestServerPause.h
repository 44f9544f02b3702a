// The interface's requests to pause and resume the hosted game while a menu
// or screen covers the game form (interface thread). A game of several
// machines runs on: only a player's own pause stops it.
#pragma once

#include <cstdint>

/// The answer of a request that was not carried out: not hosting, no game
/// running yet, a host migration under way, or more than one machine.
inline constexpr int32_t kkdPauseRequestRefused = 9;

/// As the host of a running one-machine game: pauses the game for all
/// (as the host's own player, 254) and has the game form pause its screen
/// texts and narration; 0. Otherwise kkdPauseRequestRefused.
int32_t KDRequestServerPause();
/// The same conditions: resumes the game and the game form's media; 0.
int32_t KDRequestServerUnpause();
