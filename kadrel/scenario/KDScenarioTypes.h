// What the world, the units and the simulation read of the scenario runtime
// without its classes: the player-slot count of its arrays and the
// cinematic-mode globals.
#pragma once

#include <atomic>
#include <cstdint>

class KDScenarioManager;

/// Per-player arrays: nature and players 1..16 by number.
inline constexpr uint32_t kkdScenarioPlayerSlots = 17;

/// The scenario editor is open (set by its form, read by the drawing and
/// simulation threads): dying units launch nothing and spawn nothing, the
/// whole map is shown, and the simulation's idle update moves the camera.
inline std::atomic<bool> gScenarioEditorOpen = false;

// Cinematic mode. The world's mCinematic is this same flag. The world sets
// it under its lock; the drawing thread reads it for every frame without
// that lock (the overlays hide while it is set).
inline std::atomic<uint8_t> gCinematicMode = 0;
inline float gCinematicSavedSpeed = 0.0f;  ///< the world speed before cinematic mode; 0 none
inline uint8_t gCinematicScenario = 0;     ///< the scenario plays as a cinematic
