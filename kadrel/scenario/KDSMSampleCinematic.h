// The sample cinematic: a short told story built in code while no scenario
// file of the sample data holds one. A game started with the environment
// value "ORVANE_SAMPLE_CINEMATIC" set plays it (simulation thread, at world
// set-up); tests build it through the scenario start hook.
#pragma once

#include <cstdint>

class KDScenarioManager;

/// The names the story's parts carry, for those who watch it.
inline constexpr const char* kkdSampleSpeakers = "speakers";
inline constexpr const char* kkdSampleAfterEffect = "due at 1500";
/// The slot the soldiers salute with.
inline constexpr int32_t kkdSampleSaluteSlot = 2;

/// Whether the environment asks for the sample cinematic.
bool KDSMSampleCinematicAsked();
/// Builds the story into a new game's scenario: three soldiers of player 1
/// are made and salute to a horn, the camera flies a path through three
/// camera units, two lines are spoken 2.5 s in (the first with the camera
/// moved to its speaker) and the cinematic ends 6 s in; an effect due 1.5 s
/// into the game waits for the cinematic.
void KDSMBuildSampleCinematic(KDScenarioManager& ioManager);
