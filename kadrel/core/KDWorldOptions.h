// The world's two game-option objects: the running game's options and the
// multiplayer set-up options. The world sits below the core and cannot own
// the core's options type, so the core owns them and hands them over.
#pragma once

class KDGameOptions;

/// The running game's options (the world's mGameOptions).
KDGameOptions& KDGetWorldGameOptions();
/// The multiplayer set-up options (the world's mSetupOptions).
KDGameOptions& KDGetWorldSetupOptions();
/// Gives the world its two option objects; start-up calls it first.
void KDInstallWorldOptions();
