// The online screens as the online service object reaches them: forms of
// the game's manager, posts through the interface thread, the string table.
// Installed when the interface thread is made. Any thread; posting
// operations only post.
#pragma once

#include "kadrel/communications/KDGameSpyScreens.h"

class KDUIGameSpyScreens : public KDGameSpyScreens {
 public:
  void LockInterface() override;
  void UnlockInterface() override;
  uint32_t GetCurrentForm() override;
  bool IsFormVisible(uint32_t inForm) override;
  bool IsGameRunning() override;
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
  std::string GetString(uint32_t inStringID) override;
  void RunLogon(UIForm* inForm) override;
  void AccountCreated(const std::string& inEmail, const std::string& inPassword) override;
  void PasswordChanged() override;
  bool RunObjectEvent(KDGameSpyEvent& inEvent, UIForm* inForm) override;
  void AppendChatLine(const std::string& inLine) override;
  void PlayersChanged() override;
  void ShowChatWindowButtons(const std::vector<std::string>& inTexts) override;
  bool IsChatLobbyShown() override;
  void AppendConversationLine(const std::string& inLine) override;
  void IgnoreListChanged() override;
  bool BuddyMessageInGame(const std::string& inNick, const std::string& inText) override;
  void GameRoomsChanged() override;
  void QueueJoinOrHost(int32_t inMode, const std::string& inPlayerName, const std::string& inGameText,
                       const std::string& inAddress, const std::string& inPassword, bool inCreateFirst) override;
  void ShowMessageBox(uint32_t inStringID) override;
  void ReconnectToNewHost(const std::string& inAddress, uint32_t inPort) override;
  bool OpenAutomatchServer(const std::string& inName) override;
  void CloseAutomatchServer() override;
  std::vector<KDGSSetupSlot> CopySetupSlots() override;
};

/// Makes the online service object reach the game's screens (true) or the
/// recording stand-in (false).
void KDInstallGameSpyScreens(bool inInstall);
