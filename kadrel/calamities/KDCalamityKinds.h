// The game's calamity kinds, registered in the kind table by their codes
// before the calamity table is read at start-up.
#pragma once

/// Registers every kind the game has; a code registered again is replaced.
void KDRegisterGameCalamityKinds();
