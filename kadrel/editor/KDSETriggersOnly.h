// The editor's script-only save and load (Ctrl+S, Ctrl+L): the scenario
// manager alone goes to and comes from "ScenarioTriggers.scn" in the
// start-up directory, so that a script moves from one map to another; a
// save also writes the readable report "ScenarioTriggers.txt" beside it.
// Interface thread, inside the form's hot-key handling.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/ui/KDUIScreenEvents.h"

class KDScenarioManager;

/// The fixed file names, in the start-up directory.
inline constexpr const char* kSETriggersOnlyFile = "ScenarioTriggers.scn";
inline constexpr const char* kSETriggersReportFile = "ScenarioTriggers.txt";
/// Shown when the script file cannot be read whole.
inline constexpr uint32_t kSETriggersLoadFailedString = 36800;

class KDUIESaveScenarioTriggersOnly : public KDUINamedEvent {
 public:
  /// keseOK when the script was written (the report then follows), else
  /// the open or write failure; a failed write leaves the old file.
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIESaveScenarioTriggersOnly"; }
  /// The save of inManager into the start-up directory, without the world.
  static int32_t Save(KDScenarioManager& inManager, const std::string& inFolder);
};

class KDUIELoadScenarioTriggersOnly : public KDUINamedEvent {
 public:
  /// Always 0; a file that cannot be read whole leaves the script as it
  /// was and says so.
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIELoadScenarioTriggersOnly"; }
  /// keseOK when the script was read and taken; keseFileNotFound without a
  /// file; another failure leaves inManager untouched. The pointer repair
  /// runs in every case.
  static int32_t Load(KDScenarioManager& ioManager, const std::string& inFolder);
  /// The same over the file's bytes, without the pointer repair.
  static int32_t LoadBytes(KDScenarioManager& ioManager, const std::vector<unsigned char>& inBytes);
};
