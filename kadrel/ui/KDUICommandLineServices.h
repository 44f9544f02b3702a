// The command line's services as the interface performs them: forms pushed
// on the manager, the main screen's and the editors menu's events, the
// multiplayer screen's name field, the join-or-host action and the saved
// game hosted on this machine. Main (interface) thread, before the loop.
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/core/KDActOnCommandLine.h"

class KDUserInterface;

class KDUICommandLineServices : public KDCommandLineServices {
 public:
  /// inNext takes what the interface does not do itself (the online log-in).
  KDUICommandLineServices(KDCommandLineServices& inNext, KDUserInterface& inInterface)
      : mNext(inNext), mInterface(inInterface) {}
  void LogInToOnlineService(const UWideString& inProfileID, const UWideString& inPassword) override;
  void PushForm(uint32_t inForm) override;
  void SetQuickStartFlags() override;
  void ProcessFormEvent(uint32_t inForm, const char* inEvent, int32_t inArgument) override;
  void SetLobbyPlayerName(const UWideString& inName) override;
  void QueueJoinOrHost(int32_t inMode, const UWideString& inArgument, const UWideString& inPlayerName) override;
  void SettleCamera() override;
  bool HostSavedGame(const std::string& inFileName) override;
  KDCommandLineServices& GetNext() const { return mNext; }

 private:
  KDCommandLineServices& mNext;
  KDUserInterface& mInterface;
};
