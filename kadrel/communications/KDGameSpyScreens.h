// What the online service object asks of the screens: forms by id, notices,
// pushes and pops, posted events, hot keys and the text-entry box. The
// interface layer installs its own; until then a recording one stands in,
// which keeps a form stack and writes each request as a line, so the
// object's behaviour can be followed without a window. Any thread; the
// recording one guards itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class KDGameSpyEvent;
class UIEvent;
class UIForm;

/// One set-up player slot as host upkeep reads it: its kind as the set-up
/// lobby reads it (0 computer, 1 human, 2 observer, 3 open, 4 closed), name
/// and ping in ms.
struct KDGSSetupSlot {
  int32_t mKind = 0;
  std::string mName;
  float mPing = 0.0f;
};

class KDGameSpyScreens {
 public:
  virtual ~KDGameSpyScreens() = default;
  /// The user-interface manager's lock, taken before the object's lock.
  virtual void LockInterface() = 0;
  virtual void UnlockInterface() = 0;
  virtual uint32_t GetCurrentForm() = 0;
  virtual bool IsFormVisible(uint32_t inForm) = 0;
  /// True while a game runs (the simulation thread exists and runs).
  virtual bool IsGameRunning() = 0;
  /// Gives inForm the open event (a reference is taken) and pushes it now.
  virtual void PushForm(uint32_t inForm, UIEvent* inOpenEvent) = 0;
  /// The same through the user-interface thread's mailbox.
  virtual void PostPushForm(uint32_t inForm, UIEvent* inOpenEvent) = 0;
  virtual void PopTo(uint32_t inForm) = 0;
  virtual void PostEvent(UIEvent* inEvent) = 0;
  virtual void PostOnlineServiceError(uint32_t inForm, uint32_t inStringID) = 0;
  /// Opens the text-entry box with message inStringID; inAnswer gets the text.
  virtual void AskText(uint32_t inStringID, std::function<void(const std::string&)> inAnswer) = 0;
  virtual void SetControlEnabled(uint32_t inForm, uint32_t inControl, bool inEnabled) = 0;
  virtual void RemoveHotKeys(uint32_t inForm) = 0;
  virtual void AddHotKey(uint32_t inForm, uint32_t inKey, UIEvent* inEvent) = 0;
  virtual void SetProgress(uint32_t inForm, uint32_t inControl, uint32_t inPercent) = 0;
  virtual void SetWelcomeText(const std::string& inText) = 0;
  virtual void PostQuit() = 0;
  /// Plays interface sound inSoundIndex once.
  virtual void PlaySound(int32_t inSoundIndex) { (void)inSoundIndex; }
  /// Text inStringID of the string table.
  virtual std::string GetString(uint32_t inStringID) = 0;
  /// The log-on event's body (inForm: the log-on form, null when posted
  /// without one). Without the online screens it logs in again with the
  /// kept e-mail and password.
  virtual void RunLogon(UIForm* inForm);
  /// A new account was made (object's lock held): the screens put its
  /// e-mail and password where the posted log-on reads them and close the
  /// account form. Nothing without the online screens.
  virtual void AccountCreated(const std::string& /*inEmail*/, const std::string& /*inPassword*/) {}
  /// The password was changed (object's lock held): the screens forget the
  /// remembered password and close the password form.
  virtual void PasswordChanged() {}
  /// Runs one of the object's events for inForm; false when the screens
  /// have no body for it (it is then only logged).
  virtual bool RunObjectEvent(KDGameSpyEvent& /*inEvent*/, UIForm* /*inForm*/) { return false; }
  /// Appends the markup line inLine to the chat label of the first visible
  /// of forms 49, 50, 53 and 26 (object's lock held).
  virtual void AppendChatLine(const std::string& /*inLine*/) {}
  /// The channel's players changed: visible lists redraw from the rows.
  virtual void PlayersChanged() {}
  /// Form 50's private-window buttons: text i for button 22 + i, hidden
  /// where the text is empty (object's lock held).
  virtual void ShowChatWindowButtons(const std::vector<std::string>& /*inTexts*/) {}
  /// Form 50 is on screen: on top, or under the send-message form (54).
  virtual bool IsChatLobbyShown() { return IsFormVisible(50); }
  /// Appends a line of the current private window to form 54's
  /// conversation when it shows (object's lock held).
  virtual void AppendConversationLine(const std::string& /*inLine*/) {}
  /// Names of ignored players arrived (object's lock held): a visible
  /// ignore-list form redraws its lines.
  virtual void IgnoreListChanged() {}
  /// A buddy's line while no online form shows (in a game or its set-up
  /// lobby): a chat line on forms 26 and 62, else a game message when the
  /// player takes buddy chat in games. False when it was not shown.
  virtual bool BuddyMessageInGame(const std::string& /*inNick*/, const std::string& /*inText*/) { return false; }
  /// The game-room rows changed (object's lock held): form 50's room list
  /// redraws from them.
  virtual void GameRoomsChanged() {}
  /// Queues the action that hosts (mode 0) or joins by address (mode 2) a
  /// network game, reaching the game set-up lobby. inPassword is the game's
  /// password; it goes only to the action.
  virtual void QueueJoinOrHost(int32_t /*inMode*/, const std::string& /*inPlayerName*/, const std::string& /*inGameText*/,
                               const std::string& /*inAddress*/, const std::string& /*inPassword*/, bool /*inCreateFirst*/) {}
  /// The rendezvous found the running game's new host at inAddress,
  /// inPort: this machine reconnects to it. An empty address: it was not
  /// found, and the connection is lost.
  virtual void ReconnectToNewHost(const std::string& /*inAddress*/, uint32_t /*inPort*/) {}
  /// A message box with text inStringID.
  virtual void ShowMessageBox(uint32_t /*inStringID*/) {}
  /// Makes this machine's communications a server for an automatch game,
  /// with inName (the player's display nick) in the host's seat; false when
  /// it cannot open.
  virtual bool OpenAutomatchServer(const std::string& /*inName*/) { return false; }
  /// Closes the server an automatch opened, when the automatch stops
  /// before its game was set up.
  virtual void CloseAutomatchServer() {}
  /// A copy of the set-up player slots after the host's, taken under the
  /// set-up options' read lock; called without the object's lock, which
  /// comes after that lock.
  virtual std::vector<KDGSSetupSlot> CopySetupSlots() { return {}; }
};

/// The stand-in: a form stack (pushes, posted pushes and pops act at once)
/// and a line per request.
class KDGameSpyRecordingScreens : public KDGameSpyScreens {
 public:
  void LockInterface() override { mInterfaceLock.lock(); }
  void UnlockInterface() override { mInterfaceLock.unlock(); }
  uint32_t GetCurrentForm() override;
  bool IsFormVisible(uint32_t inForm) override;
  bool IsGameRunning() override { return mGameRunning; }
  void PushForm(uint32_t inForm, UIEvent* inOpenEvent) override;
  void PostPushForm(uint32_t inForm, UIEvent* inOpenEvent) override;
  void PopTo(uint32_t inForm) override;
  void PostEvent(UIEvent* inEvent) override;
  void PostOnlineServiceError(uint32_t inForm, uint32_t inStringID) override;
  void AskText(uint32_t inStringID, std::function<void(const std::string&)> inAnswer) override;
  void SetControlEnabled(uint32_t inForm, uint32_t inControl, bool inEnabled) override;
  void RemoveHotKeys(uint32_t inForm) override;
  void AddHotKey(uint32_t inForm, uint32_t inKey, UIEvent* inEvent) override;
  void SetProgress(uint32_t inForm, uint32_t inControl, uint32_t inPercent) override;
  void SetWelcomeText(const std::string& inText) override;
  void PostQuit() override;
  void PlaySound(int32_t inSoundIndex) override { Line("sound " + std::to_string(inSoundIndex)); }
  std::string GetString(uint32_t inStringID) override { return "#" + std::to_string(inStringID); }
  void AppendChatLine(const std::string& inLine) override { Line("chat " + inLine); }
  void PlayersChanged() override { Line("players changed"); }
  void IgnoreListChanged() override { Line("ignore list changed"); }
  bool BuddyMessageInGame(const std::string& inNick, const std::string& inText) override {
    Line("in game " + inNick + ": " + inText);
    return false;
  }
  /// "queue host NAME TEXT" or "queue join NAME ADDRESS", with "locked"
  /// when a password goes with it (the password itself is not written).
  void QueueJoinOrHost(int32_t inMode, const std::string& inPlayerName, const std::string& inGameText,
                       const std::string& inAddress, const std::string& inPassword, bool inCreateFirst) override;
  void ShowMessageBox(uint32_t inStringID) override { Line("message box " + std::to_string(inStringID)); }
  /// "reconnect ADDRESS:PORT", or "reconnect lost".
  void ReconnectToNewHost(const std::string& inAddress, uint32_t inPort) override {
    Line(inAddress.empty() ? std::string("reconnect lost") : "reconnect " + inAddress + ":" + std::to_string(inPort));
  }
  std::vector<KDGSSetupSlot> CopySetupSlots() override;
  /// "automatch server NAME"; opens unless SetServerOpens(false).
  bool OpenAutomatchServer(const std::string& inName) override;
  void SetServerOpens(bool inOpens) { mServerOpens = inOpens; }
  void SetSetupSlots(std::vector<KDGSSetupSlot> inSlots);
  /// The last queued password (for checking that the right one reached the action).
  std::string GetQueuedPassword();

  /// The lines so far, and clears them.
  std::vector<std::string> TakeLines();
  void SetForms(std::vector<uint32_t> inStack);
  void SetGameRunning(bool inRunning) { mGameRunning = inRunning; }
  /// The answer waiting in the last text-entry box, if any.
  std::function<void(const std::string&)> TakeTextAnswer();
  /// Posted events, each with its reference; the caller dereferences.
  std::vector<UIEvent*> TakePostedEvents();

 private:
  void Line(std::string inLine);
  std::recursive_mutex mInterfaceLock;
  std::mutex mMutex;
  std::vector<uint32_t> mStack;
  std::vector<std::string> mLines;
  std::vector<UIEvent*> mPosted;
  std::function<void(const std::string&)> mAnswer;
  std::vector<KDGSSetupSlot> mSlots;
  std::string mQueuedPassword;
  std::atomic<bool> mServerOpens{true};
  bool mGameRunning = false;
};
