// The editor form's own events: the current player's combo box, the player
// and button hot keys, the terrain overlay hot keys, the hide-UI check box
// and its viewport change, and letter-box mode. Interface thread.
#pragma once

#include <cstdint>

#include "kadrel/core/KDDisplayServices.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class UIControl;

/// The player combo box chose another player.
class KDUIENewPlayer : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIENewPlayer"; }
};

/// Ctrl/Alt + digit: player inValue (1 to 16), only while the player combo box shows.
class KDUISEEChangePlayerHotKey : public KDUINamedEvent {
 public:
  explicit KDUISEEChangePlayerHotKey(uint32_t inValue) : mValue(inValue) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUISEEChangePlayerHotKey"; }

 private:
  uint32_t mValue;
};

/// Fires a control's click as if the button was released.
class KDUISEEFireButtonUpTrigger : public KDUINamedEvent {
 public:
  explicit KDUISEEFireButtonUpTrigger(uint32_t inControl) : mControl(inControl) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUISEEFireButtonUpTrigger"; }

 private:
  uint32_t mControl;
};

/// Steps the terrain layer's overlay mode (18 modes, wrapping).
class KDUISEEToggleTerrainDebug : public KDUINamedEvent {
 public:
  explicit KDUISEEToggleTerrainDebug(bool inBackwards) : mBackwards(inBackwards) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUISEEToggleTerrainDebug"; }

 private:
  bool mBackwards;
};

/// The hide-UI check box: posts the viewport change with the second
/// rectangle when checked, else the first.
class KDSEEHideUI : public KDUINamedEvent {
 public:
  KDSEEHideUI(const KDViewRectangle& inFirst, const KDViewRectangle& inSecond) : mFirst(inFirst), mSecond(inSecond) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEEHideUI"; }
  void SetRectangles(const KDViewRectangle& inFirst, const KDViewRectangle& inSecond) {
    mFirst = inFirst;
    mSecond = inSecond;
  }

 private:
  KDViewRectangle mFirst, mSecond;
};

class KDSEEChangeViewport : public KDUINamedEvent {
 public:
  KDSEEChangeViewport(const KDViewRectangle& inRectangle, bool inChecked) : mRectangle(inRectangle), mChecked(inChecked) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEEChangeViewport"; }

 private:
  KDViewRectangle mRectangle;
  bool mChecked;
};

class KDUISEToggleLetterBoxMode : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUISEToggleLetterBoxMode"; }
};
