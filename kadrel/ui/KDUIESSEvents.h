// The loading screen's events (form 23): its open events, which hand the
// players' media lists on and show the screen, and the wait for a key or a
// click before the game form. Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIEvent.h"

class KDGameOptions;
class UIForm;
class UIStatusBar;

/// The media files of every player of the game being loaded, one list a
/// player, in slot order.
using KDLoadList = std::vector<std::vector<std::string>>;

/// Form 23's open event: the loading screen shows the load list's progress.
class KDUIESSEOpen : public UIEvent {
 public:
  KDUIESSEOpen(KDLoadList inLoadList, bool inFlag) : mLoadList(std::move(inLoadList)), mFlag(inFlag) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const KDLoadList& GetLoadList() const { return mLoadList; }
  bool GetFlag() const { return mFlag; }
  /// Loading screens opened by this event kind since the program started.
  static uint32_t GetOpenCount();

 private:
  KDLoadList mLoadList;
  bool mFlag;
};

/// Lays out the bars of a new game's players (two columns by team; only
/// with several players) and the options' summary on form 23. Takes the
/// set-up as read under its lock. Returns the local player's bar (0..3 the
/// left column, 4..7 the right), -1 when no bar shows it.
int32_t KDLoadScreenShowPlayers(UIForm* inForm, const KDGameOptions& inSetup, bool inSeveralPlayers);

/// Puts the band of "textures\LoadScreenCiv1" that pictures civilization
/// inCivilization over a player's bar; a civilization without a band takes
/// the picture off.
void KDLoadScreenSetCivilizationPicture(UIStatusBar* ioBar, int32_t inCivilization);

/// Form 23's open event when it only covers the screen in black (between a
/// game and the next scenario's information).
class KDUIESSEOpenBlackBackground : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The key or click that ends the wait on the loaded loading screen: it
/// takes itself off the form and asks for the game form.
class KDUIESSEWaitForKeyPress : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};
