// The editor's save, load, test and exit: the command buttons' events and
// the actions they queue. Every action commits the current tab first. Save
// pushes the save screen over the editor; load, test and exit go through
// the loader thread. Interface thread; actions run under the world write lock.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDAction.h"
#include "kadrel/ui/KDUIScreenEvents.h"

/// Scenario and saved-game files: extension and folder below the start-up directory.
inline constexpr const char* kSEScenarioExtension = ".scn";
inline constexpr const char* kSEScenarioFolder = "data\\Scenarios\\";
inline constexpr const char* kSESavedGameExtension = ".kds";
inline constexpr const char* kSESavedGameFolder = "data\\Saved Games\\";

class KDSEESaveScenario : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEESaveScenario"; }
};
class KDSEELoadScenario : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEELoadScenario"; }
};
class KDSEETestScenario : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEETestScenario"; }
};
/// The exit question: save and leave, leave, or stay.
class KDSEEExitScenario : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEEExitScenario"; }
  /// The question's answers (also what the box's buttons call).
  static void SaveAndExit(void* inData);
  static void ExitWithoutSaving(void* inData);
};

class KDSEASaveScenario : public KDAction {
 public:
  KDSEASaveScenario() : KDAction(false) {}
  void Perform() override;
  void Undo() override {}
};
class KDSEALoadScenario : public KDAction {
 public:
  KDSEALoadScenario() : KDAction(false) {}
  void Perform() override;
  void Undo() override {}
};
class KDSEATestScenario : public KDAction {
 public:
  KDSEATestScenario() : KDAction(false) {}
  void Perform() override;
  void Undo() override {}
};
class KDSEAExitScenario : public KDAction {
 public:
  KDSEAExitScenario() : KDAction(false) {}
  void Perform() override;
  void Undo() override {}
};

/// Queues inAction on the interface thread (performed at once without one)
/// and drops the caller's reference.
void KDSEQueueOwnAction(KDAction* inAction);
/// Whether the UI manager runs the scenario editor (scenario folders).
bool KDSEEditorMode();
