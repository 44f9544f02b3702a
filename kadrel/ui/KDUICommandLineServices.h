// The command line's services as the interface performs them: forms pushed
// on the manager, the main screen's and the editors menu's events, the
// multiplayer screen's name field, the join-or-host action and the saved
// game hosted on this machine. Main (interface) thread. The command line is
// acted on before the window has its final size; the form steps wait until
// the interface is ready to run (RunPendingSteps), so that every form is
// laid out for the window it shows in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
  /// Performs the form steps asked for so far, in order; later ones are
  /// performed at once.
  void RunPendingSteps();

 private:
  void Step(std::function<void()> inStep);

  KDCommandLineServices& mNext;
  KDUserInterface& mInterface;
  std::vector<std::function<void()>> mPending;
  bool mReady = false;
};
