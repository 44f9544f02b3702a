// The game screen's quick save and load (F9, Shift+F9, Ctrl+F9): the host
// saves the running game on every machine under a dated name; a one-machine
// game loads the last quick save or the last automatic save. Interface
// thread; the save lets go of the world read lock while it waits for every
// machine, so that the host's simulation can reach the save.
#pragma once

#include <cstdint>

#include "engine/tm/TMTime.h"
#include "engine/u/UWideString.h"
#include "kadrel/ui/KDUIScreenEvents.h"

/// Strings of the quick save.
inline constexpr uint32_t kkdqsNameString = 30680, kkdqsMultiplayerLoadString = 30664;
inline constexpr uint32_t kkdqsClientString = 30665, kkdqsNotFoundString = 10019;

/// The quick save's file name: inPrefix, a blank, the date and time as
/// "yyyy.mm.dd - hhh.mmm.sss" and ".kds". Separators, drive marks and a
/// leading dot of the prefix become "_", so that a translation can never
/// make the name a path.
UWideString KDQuickSaveName(const UWideString& inPrefix, const TMTimeOfDay& inTime);

class KDUIEMGInGameLoadAndSave : public KDUINamedEvent {
 public:
  enum Mode : uint32_t { kQuickSave = 0, kLoadQuickSave = 1, kLoadAutoSave = 2 };
  explicit KDUIEMGInGameLoadAndSave(uint32_t inMode) : mMode(inMode) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEMGInGameLoadAndSave"; }

 private:
  uint32_t mMode;
};
