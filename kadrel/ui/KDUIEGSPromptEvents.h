// The online prompts the lobby opens: the ignore list (form 76) and the
// game room's password (form 60), with the check every prompt makes that the player is still logged on.
// Interface thread; the online object's lock is held around its calls.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDUIScreenEvents.h"

class UIForm;

/// When the online object exists but has lost its log-on, the online
/// service closes and the player returns to the multiplayer screen (two
/// posted steps). True while still logged on (or with no object).
bool CheckStillLoggedIn();

/// Gives the ignore-list form its open event and pushes it.
void KDGSOpenIgnoreList();
/// Form 60's open body (the object's KDUIEGSGPPSEOpen): its events, and an
/// empty, masked password box with the focus.
void KDGSOpenRoomPassword(UIForm* inForm);

class KDUIEGSPromptEvent : public KDUINamedEvent {
 public:
  enum Kind : uint32_t { kILPSEOpen, kILPSEActivate, kILPSEClose, kILPSERemove, kGPPSEActivate, kGPPSECancel, kGPPSEJoin };
  explicit KDUIEGSPromptEvent(Kind inKind) : mKind(inKind) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;

 private:
  Kind mKind;
};
