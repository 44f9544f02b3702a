// What the interface thread asks of the game form (form 11) and of the other
// in-game screens it reaches: one interface that the game form fills, and
// hooks for the lobby, online, diplomacy and editor screens. Until those
// screens exist, their calls are logged.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "kadrel/ui/KDUserInterfaceTypes.h"

class UIForm;

class KDGameFormOperations {
 public:
  virtual ~KDGameFormOperations() = default;
  /// The form these operations belong to (shown as form 11).
  virtual UIForm* GetForm() = 0;
  virtual void ApplyInterfaceSkin() {}
  virtual void SetCivilizationName(const UWideString&) {}
  virtual void AddGameMessage(const KDGameMessageRecord&) {}
  virtual void AddDialogMessage(const KDDialogMessageRecord&) {}
  virtual void ShowHeadsUpDisplay() {}
  virtual void HideHeadsUpDisplay() {}
  virtual void ResetAfterGame() {}
  virtual void PauseScreenMedia() {}
  virtual void ResumeScreenMedia() {}
  virtual void StopScreenTexts() {}
  virtual void SetCommandGroupPage(uintptr_t, uintptr_t) {}
  virtual void ToggleCommandPage() {}
  virtual void CloseCommandPage() {}
  virtual void SetPointerMode(int32_t) {}
  /// The form stops showing that the game is still loading.
  virtual void ClearLoadingMark() {}
  virtual void BindHotKeyActions() {}
  virtual void RefreshPlayerEventButtons() {}
  virtual void UpdatePlayerEventButton(uint32_t) {}
  virtual void RefreshObjectives() {}
  virtual void RefreshScores() {}
  /// The status-refresh flag: the population and resource display is rebuilt
  /// at the form's next update.
  void SetStatusRefresh() { mStatusRefresh = true; }
  bool GetStatusRefresh() const { return mStatusRefresh; }
  void ClearStatusRefresh() { mStatusRefresh = false; }

 private:
  bool mStatusRefresh = false;
};

/// The game form's operations (null while no game form exists).
extern KDGameFormOperations* gGameFormOperations;

/// Screens that other issues build, reached through one hook each: the hook
/// gets the message id and its two arguments. Unset hooks log.
struct KDScreenHooks {
  std::function<void(uint32_t, uintptr_t, uintptr_t)> mLobby;      ///< 1078–1081, 1117, 1118
  std::function<void(uint32_t, uintptr_t, uintptr_t)> mOnline;     ///< 1115, 1116
  std::function<void(uint32_t, uintptr_t, uintptr_t)> mDiplomacy;  ///< 1088, 1114
  std::function<void(uint32_t, uintptr_t, uintptr_t)> mEditor;     ///< 1057
  /// The game-flow handlers (1031, 1032, 1039–1043, 1045, 1050, 1064, 1112,
  /// 1113, the stored video mode of 1065 and 1072, the rasterizer change of
  /// 1054, and the quit steps of 1105).
  std::function<void(uint32_t, uintptr_t, uintptr_t)> mGameFlow;
};
KDScreenHooks& KDGetScreenHooks();

/// The chat history (KDChatLog): the newest kkduiChatHistorySize game
/// messages, oldest first.
void KDChatLogAdd(const KDGameMessageRecord& inRecord);
std::deque<KDGameMessageRecord> KDGetChatLog();
void KDClearChatLog();
