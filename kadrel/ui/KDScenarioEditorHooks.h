// What the interface layer asks of the scenario editor, which sits above it:
// making the editor form, whether the editor's form update must hold the
// world for writing, saving a scenario from the save screen, and a quick
// load the interface thread could not run. The editor installs them at
// start-up; unset hooks mean no editor in this program.
#pragma once

#include <cstdint>
#include <string>

#include "engine/es/ESResult.h"

class KDAction;
class KDUnit;
class UIForm;
class UIManager;

struct KDScenarioEditorHooks {
  /// Makes the editor form (the manager keeps and owns it).
  UIForm* (*mMakeForm)(UIManager* inManager) = nullptr;
  /// True while the editor form is open, or under a pushed form: its update
  /// and the events posted to it change units and scenario records in place.
  bool (*mNeedsWorldWrite)() = nullptr;
  /// Saves the running scenario as start-up directory + inFolder + inName +
  /// inExtension; keseOK when the file is whole on disk.
  ESResult (*mSaveScenario)(const std::string& inName, const std::string& inExtension,
                            const std::string& inFolder) = nullptr;
  /// The save screen closed: inSaved is true when a save finished.
  void (*mSaveScreenClosed)(bool inSaved) = nullptr;
  /// A loaded action (a quick load) was dropped because drawing would not stop.
  void (*mLoadedActionDropped)(KDAction* inAction) = nullptr;
  /// The first unit selected in the editor, or null (the improvement
  /// buttons of the editor act on it).
  KDUnit* (*mFirstSelectedUnit)() = nullptr;
};
KDScenarioEditorHooks& KDGetScenarioEditorHooks();
/// Whether the editor asks for the world write lock now (false without an editor).
bool KDEditorNeedsWorldWrite();
