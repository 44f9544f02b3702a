// The save screen (form 3): its opening, the name copied from the list, the
// save itself and its cancel; and the list filling the file screens share.
// Interface thread; the events run under the UI manager's lock and the world
// read lock, which the save lets go of while it waits for every machine.
#pragma once

#include <cstdint>
#include <string>

#include "engine/es/ESResult.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class KDMLoadOrSaveGame;
class UIFileListBox;

/// Form 3's controls.
inline constexpr uint32_t kkdslSaveForm = 3;
inline constexpr uint32_t kkdslFileListControl = 4;
inline constexpr uint32_t kkdslNameControl = 5;
/// How long the save message waits for every machine's answer (ms), and
/// how often it is sent.
inline constexpr uint32_t kkdslSaveWait = 15000;
inline constexpr uint32_t kkdslSaveRetries = 12;

/// Fills inList with the files of inExtension in start-up directory +
/// inFolder (a folder with "\" separators) and selects inRemembered (with
/// notification) when listed, else line 0 when there are lines.
void KDFillFileList(UIFileListBox& ioList, const std::string& inExtension, const std::string& inFolder,
                    const std::string& inRemembered);

/// The delete button of a file list: without a selected line, message
/// 10080; otherwise question 10013, whose first button deletes the file.
void KDAskToDeleteSelectedFile(UIFileListBox* inList);

/// The host's side of a game save: whether this machine is the host, the
/// request value a save carries, and sending the save message to every
/// machine and waiting for their answers. The default reaches the host's
/// communications object; tests record instead.
class KDSaveChannel {
 public:
  virtual ~KDSaveChannel() = default;
  virtual bool IsHost() const;
  /// 0 while the game cannot be saved yet.
  virtual uint32_t GetRequestValue() const;
  virtual ESResult SendToAllAndWait(KDMLoadOrSaveGame& inMessage);
  /// Whether this machine is a client of a running network game.
  virtual bool IsClientInGame() const;
  /// Whether the running game has more than one machine.
  virtual bool IsMultiplayer() const;
};
/// The channel in use.
KDSaveChannel& KDGetSaveChannel();
/// Replaces the channel (not owned); null restores the default.
void KDSetSaveChannel(KDSaveChannel* inChannel);

/// Whether a save has been handed on since form 3 was last activated.
bool KDGetSaveIssued();
void KDSetSaveIssued(bool inIssued);

/// Opens form 3 and fills its list: extension and folder below the
/// start-up directory.
class KDUIESLSaveScreen : public KDUINamedEvent {
 public:
  KDUIESLSaveScreen(std::string inExtension, std::string inFolder)
      : mExtension(std::move(inExtension)), mFolder(std::move(inFolder)) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIESLSaveScreen"; }

 private:
  std::string mExtension, mFolder;
};

/// Form 3 became active: a save may be issued again.
class KDUIESLEActivateForm : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIESLEActivateForm"; }
};

/// Copies the selected line of form 3's list into its name box.
class KDUIESLDisplayNewFile : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIESLDisplayNewFile"; }
};

/// Saves under the typed name: a game through the save message to every
/// machine (the host only), a scenario through the editor's save action.
class KDUIESLESaveFile : public KDUINamedEvent {
 public:
  /// inFolder: below the start-up directory for a scenario, empty for a game.
  /// inByMode: the form database's event, made with the form (often before
  /// the editor runs): each press takes the extension and folder of the mode
  /// the interface is in then.
  KDUIESLESaveFile(std::string inExtension, std::string inFolder, UIForm* inReturnTo, bool inByMode = false)
      : mExtension(std::move(inExtension)), mFolder(std::move(inFolder)), mReturnTo(inReturnTo), mByMode(inByMode) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIESLESaveFile"; }
  const std::string& GetExtension() const { return mExtension; }
  const std::string& GetFolder() const { return mFolder; }
  UIForm* GetReturnTo() const { return mReturnTo; }

 private:
  std::string mExtension, mFolder;
  UIForm* mReturnTo;
  bool mByMode;
};

/// Leaves the save screen: a pop of the top form through the interface thread.
class KDUIESLECancelSave : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIESLECancelSave"; }
};

/// Leaves the load screen: swaps back to the main game form in a game, else
/// to the scenario editor form. The form is chosen when the button is used,
/// since form 4's events are made before any game or editor exists.
class KDUIECancel : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIECancel"; }
};

/// Form 4, the load screen of a running single-player game or the editor.
inline constexpr uint32_t kkdslLoadForm = 4;

/// Opens form 4 (not in a game of several machines) and fills its list.
class KDUIESLLoadScreen : public KDUINamedEvent {
 public:
  KDUIESLLoadScreen(std::string inExtension, std::string inFolder)
      : mExtension(std::move(inExtension)), mFolder(std::move(inFolder)) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIESLLoadScreen"; }

 private:
  std::string mExtension, mFolder;
};

/// Loads the chosen file of form 4: at once, or in scenario mode after the
/// scenario's password (when it has one) is typed. Its argument, when run
/// as the password check, is the typed text.
class KDUIESLELoadFile : public KDUINamedEvent {
 public:
  /// inByMode: the form database's event, made with the form: each press
  /// loads a scenario in the editor outside a game, else a saved game.
  KDUIESLELoadFile(std::string inExtension, std::string inFolder, UIForm* inReturnTo, bool inScenarioMode,
                   bool inByMode = false)
      : mExtension(std::move(inExtension)),
        mFolder(std::move(inFolder)),
        mReturnTo(inReturnTo),
        mScenarioMode(inScenarioMode),
        mByMode(inByMode) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIESLELoadFile"; }
  /// The typed password: the file loads when it equals the scenario's,
  /// exactly or without regard to case; otherwise message 30413.
  void CheckPassword(const std::string& inTyped);
  bool GetScenarioMode() const { return mScenarioMode; }
  UIForm* GetReturnTo() const { return mReturnTo; }

 private:
  void LoadNow();

  std::string mExtension, mFolder;
  UIForm* mReturnTo;
  bool mScenarioMode;
  bool mByMode;
  std::string mChosenName;
  std::string mPassword;
};

/// The load screen's information button in the editor: the chosen file's
/// details in a message box.
class KDUIESLEGetInfo : public KDUINamedEvent {
 public:
  KDUIESLEGetInfo(std::string inExtension, std::string inFolder, UIForm* inForm)
      : mExtension(std::move(inExtension)), mFolder(std::move(inFolder)), mForm(inForm) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIESLEGetInfo"; }

 private:
  std::string mExtension, mFolder;
  UIForm* mForm;
};

/// The load event waiting for its password, or null.
KDUIESLELoadFile* KDGetPendingPasswordCheck();
