// Puts the scenario editor into the program: the UI manager's editor form,
// the interface thread's editor messages (1057, the quick load's 1036), the
// world write lock rule of the editor's update, and the scenario save of the
// save screen. Called once at start-up.
#pragma once

void KDInstallScenarioEditor();
