// The simulation's view of the user's stored preferences: the host's
// autosaves and the settings the out-of-sync log reports. Start-up hands
// these readers to the simulation object.
#pragma once

#include "kadrel/physics/KDPhysics.h"

#include <string>

/// The text every autosave's name begins with: language string 30679, or
/// "Autosave" when the table has none (never empty, so that a pattern made
/// from it names autosaves alone).
std::string KDAutosaveText();
/// Readers of gPreferences for the simulation.
KDPhysicsPreferences KDMakeSimulationPreferences();
