// Fuzzes the presentation records of a scenario: the input is read as a
// camera path, a dialog line and the animation block, one after the other,
// into a small world of two players; the animations are re-linked and
// ticked, the path measured and turned into waypoints, the line shown.
// Nothing may crash, and the waypoints' values must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMDialogMessage.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {

bool SetUpWorld() {
  gWorld.SetNumberOfPlayers(2);
  gWorld.SetPlayer(1, new KDHumanPlayer(UWideString("H"), 1));
  static KDCommunications sCommunications;
  gCommunications = &sCommunications;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sReady = SetUpWorld();
  if (!sReady || inSize > 1u << 16) return 0;
  FSMemoryFile theInput(inData, static_cast<uint32_t>(inSize));
  KDScenarioManager theManager;
  KDSMCameraPath thePath;
  if (thePath.Restore(2, 25, theInput) == keseOK) {
    std::vector<KDCCScriptWaypoint> theWaypoints;
    thePath.MakeWaypoints(theWaypoints);
    for (const KDCCScriptWaypoint& w : theWaypoints) {
      if (!std::isfinite(w.mRateFactor) || w.mRateFactor <= 0.0f) std::abort();
    }
    thePath.ComputeLength();
  }
  KDSMDialogMessage theLine;
  if (theLine.Restore(2, 25, theInput) == keseOK) {
    theManager.QueueDialogMessage(theLine);
    theManager.ShowNextDialogMessage();
  }
  KDSMAnimationManager& theAnimations = *theManager.mAnimationManager;
  if (theAnimations.Restore(2, 25, theInput) == keseOK) {
    theAnimations.RepairPointers();
    // No unit of the world matches: every entry and animation is dropped.
    if (!theAnimations.mAnimations.empty() || !theAnimations.mUnits.empty()) std::abort();
    for (int i = 0; i < 4; ++i) theAnimations.Update(100);
  }
  theManager.mTextureBlendTime = static_cast<int32_t>(inSize) - 300;
  theManager.mTextureBlendLeft = static_cast<int32_t>(inSize) - 100;
  theManager.UpdateTextureSetChange(100);
  theAnimations.Clear();
  return 0;
}
