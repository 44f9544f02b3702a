// The interface's side of the scenario presentation: what the simulation's
// scenario posts to the game screen (dialog lines, cinematics, the end of a
// scenario) and the check of names from scenario files.
#pragma once

#include <cstdint>

class KDUserInterface;

/// How long the music takes to reach a cinematic's level, ms.
inline constexpr uint32_t kScenarioMusicFade = 1000;

/// Fades the music towards inLevel percent of the player's music volume
/// (a cinematic asks for 300 as it starts, 100 as it ends), at most full
/// volume: the music carries the cinematic once its sounds are stopped.
void KDFadeScenarioMusic(int32_t inLevel);

/// Installs the scenario presentation hooks on inInterface; returns whether
/// it installed them (false: someone else's are in place).
bool KDInstallScenarioPresentation(KDUserInterface& inInterface);
/// Removes them again.
void KDReleaseScenarioPresentation();
