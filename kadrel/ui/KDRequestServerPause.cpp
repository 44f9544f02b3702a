// The hosted game's pause and resume requests of the interface.
#include "kadrel/ui/KDRequestServerPause.h"

#include "engine/es/ESDebugOut.h"
#include "engine/ne/NEMessage.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
/// The host of a running one-machine game, or null.
KDServer* PausableHost() {
  auto* const theHost = dynamic_cast<KDServer*>(gCommunications);
  if (theHost == nullptr || theHost->GetCurrentCommunicationsTick() == 0 || theHost->IsMigrating()) return nullptr;
  // With other machines in the game a menu never stops it for them.
  return theHost->mPlayerCount > 1 ? nullptr : theHost;
}
}  // namespace

int32_t KDRequestServerPause() {
  KDServer* const theHost = PausableHost();
  if (theHost == nullptr) return kkdPauseRequestRefused;
  if (!theHost->IsPaused()) ESDebugOut("KDUserInterface: the hosted game pauses\n");
  theHost->PauseGame(kNEAddressServer);
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPauseGameScreenMedia(true);
  return 0;
}

int32_t KDRequestServerUnpause() {
  KDServer* const theHost = PausableHost();
  if (theHost == nullptr) return kkdPauseRequestRefused;
  if (theHost->IsPaused()) ESDebugOut("KDUserInterface: the hosted game resumes\n");
  theHost->ResumeGame();
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPauseGameScreenMedia(false);
  return 0;
}
