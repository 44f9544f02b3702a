// The game's events as the form database names them: the fifteen
// control-event factories and the form-event factory that the manager
// registers, and the event classes they make. Events of screens that come
// later (the game screen's commands, settings, lobby, campaign, post-game,
// save and load) hold their values and answer 3 with a log line until their
// screens exist. Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIEvent.h"

class KDUIManager;
class UIControl;
class UIForm;

/// An event that can say which of the game's event classes it is.
class KDUINamedEvent : public UIEvent {
 public:
  virtual const char* GetClassName() const = 0;
};

/// An event of a screen family: its class name, the id that picks its
/// action, and the form it acts on (null: the form it runs for).
class KDUIECodedEvent : public KDUINamedEvent {
 public:
  KDUIECodedEvent(const char* inClassName, uint32_t inID, UIForm* inForm = nullptr)
      : mClassName(inClassName), mID(inID), mForm(inForm) {}
  const char* GetClassName() const override { return mClassName; }
  uint32_t GetID() const { return mID; }

 protected:
  const char* mClassName;
  uint32_t mID;
  UIForm* mForm;
};

/// Attaches inEvent to inControl as its inTrigger event and lets go of the
/// caller's reference (the control keeps its own). A null control only
/// lets go.
void SetControlTriggerEvent(UIControl* inControl, uint32_t inTrigger, UIEvent* inEvent);

/// Shows inText in a message box with its OK button (centred text unless
/// inAlignment says otherwise), through the game's manager when there is one.
void KDShowMessageBox(const std::string& inText, uint32_t inAlignment = 2);

/// An event of a screen that is not in this build: its class name and
/// values, kept for that screen; processing logs and fails.
class KDUIEScreenEvent : public KDUINamedEvent {
 public:
  KDUIEScreenEvent(const char* inClassName, std::vector<int32_t> inValues, std::vector<std::string> inTexts = {},
                   UIForm* inForm = nullptr, UIControl* inControl = nullptr);
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return mClassName; }
  const std::vector<int32_t>& GetValues() const { return mValues; }
  const std::vector<std::string>& GetTexts() const { return mTexts; }
  UIForm* GetForm() const { return mForm; }
  UIControl* GetControl() const { return mControl; }

 private:
  const char* mClassName;
  std::vector<int32_t> mValues;
  std::vector<std::string> mTexts;  ///< extension, folder and further texts
  UIForm* mForm;                    ///< the form it returns to or loads into
  UIControl* mControl;              ///< the file list it acts on
};

/// Loading a unit from the game screen: nothing to do, success.
class KDUIELoadUnit : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm*, uintptr_t) override { return kuieDone; }
  const char* GetClassName() const override { return "KDUIELoadUnit"; }
};

/// The debug sound panel's adjust buttons: no unit sound is changed; each
/// reports failure.
class KDDSUIAdjustSound : public KDUINamedEvent {
 public:
  explicit KDDSUIAdjustSound(const char* inClassName) : mClassName(inClassName) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override { return kuieFailed; }
  const char* GetClassName() const override { return mClassName; }

 private:
  const char* mClassName;
};

/// Hides the debug sound panel: pops the top form.
class KDDSUIHideDebugSoundPanel : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm*, uintptr_t) override;
  const char* GetClassName() const override { return "KDDSUIHideDebugSoundPanel"; }
};

/// Pops the top form of the game's manager with activation (the debug
/// panel's hide, the hot-key screen's Cancel, the chat log's close).
void KDPopTopForm();

/// The control-event factory of list inList (1..15, in registration
/// order), or null.
using KDUIEventFactory = UIEvent* (*)(UIForm* inForm, uint32_t inEventID);
KDUIEventFactory KDGetControlEventFactory(uint32_t inList);
KDUIEventFactory KDGetFormEventFactory();
/// Appends the fifteen control-event factories and the form-event factory.
void KDRegisterEventFactories(KDUIManager& ioManager);
/// The save-and-load screens' activate event of form 3.
UIEvent* KDCreateSaveLoadActivateEvent();
