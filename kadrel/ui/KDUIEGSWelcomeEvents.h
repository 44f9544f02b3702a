// The online welcome form (49) and the automatch waiting form (71): open,
// activation, log off, account editing and the automatch settings.
// Interface thread; the online object's lock is held only around its calls.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDUIScreenEvents.h"

class UIForm;

/// The welcome form's open event body (the object's KDUIEGSWSEOpen).
void KDGSOpenWelcome(UIForm* inForm);
/// Fills the welcome form's channel list from the object's rows and shows
/// the join button once there are channels (lock held).
void KDGSDrawWelcomeChannels(UIForm* inForm);
/// The waiting form's cancel body (the object's KDUIEGSGALECancel too).
void KDGSCancelAutomatchWait();

/// Stores the six settings from inForm's combos (the welcome form's, or
/// the lobby's with inLobbyCombos), the epoch first set to 0 as a start
/// does; the game variant, map and epoch also become the room keys.
void KDGSStoreSettingsFromCombos(UIForm& inForm, bool inLobbyCombos);
/// Starts an automatch with the stored settings (the online object's lock
/// is taken here); false without an object.
bool KDGSStartStoredAutomatch();
/// Shows the stored settings in inForm's labels (the waiting form's, or the
/// lobby's running panel with inLobbyLabels).
void KDGSShowSettingLabels(UIForm& inForm, bool inLobbyLabels);

class KDUIEGSWelcomeEvent : public KDUINamedEvent {
 public:
  enum Kind : uint32_t {
    kWSEActivate, kWSECancel, kWSEEditAccout, kWSEAutomatch, kGAPEStartAutomatch, kGALEOpen, kGALECancel, kWSEJoin,
    kWSEShowBuddyList, kWSEShowChannelList, kWSESendChat
  };
  explicit KDUIEGSWelcomeEvent(Kind inKind) : mKind(inKind) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;
  /// A join event's join-in-progress flag: set on the join button's event
  /// by a join, cleared by the form's activation.
  bool mJoinInProgress = false;

 private:
  Kind mKind;
};
