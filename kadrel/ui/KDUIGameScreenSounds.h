// The interface's one-shot sound objects (a command taken, refused, no
// aircraft to select): played by index of the sound-object table.
// Interface thread.
#pragma once

#include <cstdint>
#include <functional>

/// Plays sound object inIndex once at full volume; nothing for an index
/// without an object.
void KDPlayInterfaceSound(int32_t inIndex);
/// Replaces the player (tests record the indexes); null restores it.
void KDSetInterfaceSoundPlayer(std::function<void(int32_t)> inPlayer);
