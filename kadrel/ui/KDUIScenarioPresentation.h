// The interface's side of the scenario presentation: what the simulation's
// scenario posts to the game screen (dialog lines, cinematics, the end of a
// scenario) and the check of names from scenario files.
#pragma once

class KDUserInterface;

/// Installs the scenario presentation hooks on inInterface; returns whether
/// it installed them (false: someone else's are in place).
bool KDInstallScenarioPresentation(KDUserInterface& inInterface);
/// Removes them again.
void KDReleaseScenarioPresentation();
