// The waiting form (form 42) a joining machine shows while it connects to
// its host: its opening, which gives Cancel its event, and Cancel, which
// gives the connection up. The interface opens and closes the form on the
// client's reports (KDUIEWaitForServerShow, KDUIEWaitForServerClose).
// Interface thread, under the UI manager's lock.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDUIScreenEvents.h"

/// The waiting form and its controls.
inline constexpr uint32_t kkdwfsForm = 42;
inline constexpr uint32_t kkdwfsProgressBar = 1;
inline constexpr uint32_t kkdwfsCancelButton = 8;

/// The form's open event: gives button 8 its Cancel.
class KDUIELEWaitForServerOpen : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIELEWaitForServerOpen"; }
};

/// Button 8: on a joining machine still connecting, fills the bar and gives
/// the connection up (its failure then closes the form); otherwise closes
/// the form.
class KDUIELEWFSOCancel : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIELEWFSOCancel"; }
};

/// Opens the waiting form with its open event, unless it is on top already.
void KDUIEWaitForServerShow();
/// Closes the waiting form when it is on top.
void KDUIEWaitForServerClose();
