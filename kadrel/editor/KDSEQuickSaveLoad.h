// The editor's quick save and quick load: one shared action (".scn") that
// the two command buttons' events drive. Quick save runs in one interface
// pass; quick load goes through the loader thread so that the interface
// thread stops drawing before the world is replaced.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDAQuickSaveLoad.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class KDSEAQuickSaveLoad : public KDAQuickSaveLoad {
 public:
  KDSEAQuickSaveLoad();
  /// Around the base: the current tab hears of the load before and after,
  /// the Players tab is rebuilt for the world's players, the tab refreshes
  /// and the form's input comes back.
  void Perform() override;

 protected:
  void AfterSuccessfulLoad() override;
  /// A file that passed its checks and then failed in the reader: the
  /// scenario being edited is kept, and the text shown says so.
  UWideString AfterFailedRead(const UWideString& inError) override;
};

/// Commits the current tab and queues the shared action as a writing save.
class KDSEAQuickSaveScenario : public KDAction {
 public:
  explicit KDSEAQuickSaveScenario(KDSEAQuickSaveLoad* inShared);
  ~KDSEAQuickSaveScenario() override;
  void Perform() override;
  void Undo() override {}

 private:
  KDSEAQuickSaveLoad* mShared;  ///< one reference
};

class KDSEEQuickSave : public KDUINamedEvent {
 public:
  explicit KDSEEQuickSave(KDSEAQuickSaveLoad* inShared);
  ~KDSEEQuickSave() override;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEEQuickSave"; }

 private:
  KDSEAQuickSaveLoad* mShared;  ///< one reference
};

class KDSEEQuickLoad : public KDUINamedEvent {
 public:
  explicit KDSEEQuickLoad(KDSEAQuickSaveLoad* inShared);
  ~KDSEEQuickLoad() override;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEEQuickLoad"; }

 private:
  KDSEAQuickSaveLoad* mShared;  ///< one reference
};
