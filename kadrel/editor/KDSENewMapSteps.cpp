// The lock hand-over and the shared steps of the editor's new-map actions.
#include "kadrel/editor/KDSENewMapSteps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESResult.h"
#include "engine/ge/GETerrainMesh.h"
#include "engine/tm/TMTime.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDEnvironmentManager.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/graphics/KDGraphics.h"

namespace {
// Takes the editor from an old map to a new one: drawing is halted, the scenario is reset, and the
// finished map is described in the log and shown. KDSEStopDrawingForNewMap has to return true
// before the world may be changed. After that success nothing here calls StartDrawing, so
// restarting is left to the caller. Calls to the graphics thread's drawing switch go through
// sMapGraphics, a pointer that is not owned: an object set there must stay alive until it is
// replaced or null restores the default.
KDSEMapGraphics sGameMapGraphics;
KDSEMapGraphics* sMapGraphics = &sGameMapGraphics;
}  // namespace

bool KDSEMapGraphics::StopDrawing() { return gGraphicsThread != nullptr && gGraphicsThread->StopDrawing() == keseOK; }

bool KDSEMapGraphics::GetDrawingStopped() { return gGraphicsThread == nullptr || gGraphicsThread->GetDrawingStopped(); }

void KDSEMapGraphics::StartDrawing() {
  if (gGraphicsThread != nullptr) gGraphicsThread->StartDrawing();
}

KDSEMapGraphics& KDSEGetMapGraphics() { return *sMapGraphics; }
void KDSESetMapGraphics(KDSEMapGraphics* inGraphics) { sMapGraphics = inGraphics != nullptr ? inGraphics : &sGameMapGraphics; }

bool KDSEStopDrawingForNewMap() {
  KDSEMapGraphics& theGraphics = KDSEGetMapGraphics();
  // No graphics thread at all: nothing draws the map meanwhile.
  if (gGraphicsThread == nullptr && sMapGraphics == &sGameMapGraphics) return true;
  // A refused request skips the wait below, yet still leads to StartDrawing and a false result.
  const bool theAsked = theGraphics.StopDrawing();
  TSReadWriteLock* theWorldLock = gWorld.GetLock();
  uint32_t theWriteDepth = 0;
  // The write lock can be held several times over by this thread, so it is released until none is
  // left and the releases are counted. A failed release ends the loop uncounted, which keeps the
  // number of later WriteLock calls equal to the releases that worked.
  while (theWorldLock != nullptr && theWorldLock->IsWriteLockedByCurrentThread()) {
    if (theWorldLock->WriteUnlock() != keseOK) break;
    ++theWriteDepth;
  }
  uint32_t theUIDepth = 0;
  while (gUIManager != nullptr && gUIManager->GetDoesMyThreadHaveThisLocked()) {
    gUIManager->Unlock();
    ++theUIDepth;
  }
  bool theStopped = false;
  if (theAsked) {
    const uint32_t theStart = TMGetTime();
    while (!(theStopped = theGraphics.GetDrawingStopped())) {
      // Unsigned subtraction stays right when the clock wraps: a start of 0xFFFFFFF0 and a present
      // time of 0x10 give 0x20, or 32 ms.
      if (TMGetTime() - theStart >= theGraphics.GetStopTimeout()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // A stop that never came: drawing goes on as before.
  if (!theStopped) theGraphics.StartDrawing();
  for (uint32_t i = 0; i < theUIDepth; ++i) gUIManager->Lock();
  for (uint32_t i = 0; i < theWriteDepth; ++i) theWorldLock->WriteLock();
  return theStopped;
}

void KDSEReplaceScenarioForNewMap(bool inKeep) {
  KDPScenarioDescription theDescription;
  // The description is copied by value, because the manager holding it may be replaced below.
  if (KDScenarioManager* theOld = gWorld.GetScenarioManager()) theDescription = theOld->mDescription;
  // The editor selection holds units the clearing is about to remove.
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->ClearSelection();
  gWorld.ClearForNewMap(!inKeep);
  gZoneManager.Reset();
  // With inKeep the present manager stays; a new one is made only if the world has none.
  if (!inKeep || gWorld.GetScenarioManager() == nullptr) {
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(new KDScenarioManager());
  }
  if (KDScenarioManager* theNew = gWorld.GetScenarioManager()) theNew->mDescription = theDescription;
  if (KDEnvironmentManager* theWeather = KDGetWeather()) theWeather->SetWeatherEnabled(false);
  gWorld.mPerGameObjects[kkdpgEnvironmentManager].reset(new KDEnvironmentManager());
}

std::string KDSEDescribeNewMap(const KDMap& inMap) {
  float theLowest = std::numeric_limits<float>::max();
  float theHighest = std::numeric_limits<float>::lowest();
  uint32_t theUnderWater = 0;
  // A sum that depends on where each value lies: a map whose hills moved
  // elsewhere is another map.
  uint32_t theChecksum = 2166136261u;
  const auto Fold = [&theChecksum](uint32_t inValue) {
    // This is an FNV-1a step for each byte, lowest first. Multiplying after every exclusive-or
    // makes the order of the values count.
    for (int32_t i = 0; i < 4; ++i) {
      theChecksum = (theChecksum ^ ((inValue >> (8 * i)) & 0xFFu)) * 16777619u;
    }
  };
  // The tiles between the map's vertices: a map w vertices wide has w - 1.
  const GETerrainMesh& theMesh = inMap.GetTerrainMesh();
  for (int32_t y = 0; y < inMap.GetHeight(); ++y) {
    for (int32_t x = 0; x < inMap.GetWidth(); ++x) {
      // The loops run over vertices, so the validity test drops the last column and row, which
      // have no tile.
      const RTSTile* theTile = theMesh.GetIsValidTile(x, y) ? inMap.GetTile(x, y) : nullptr;
      if (theTile == nullptr) continue;
      const float theHeight = theTile->GetElevation();
      theLowest = std::min(theLowest, theHeight);
      theHighest = std::max(theHighest, theHeight);
      if (theHeight < 0.0f) ++theUnderWater;
      uint32_t theBits = 0;
      // The exact bits are folded in, so heights that print alike with two decimals still give
      // different checksums.
      std::memcpy(&theBits, &theHeight, sizeof(theBits));
      Fold(theBits);
      Fold(static_cast<uint32_t>(theTile->GetTerrainType()));
    }
  }
  // Without a single tile the limits are still crossed, and both are reported as 0.
  if (theLowest > theHighest) theLowest = theHighest = 0.0f;
  char theText[160];
  std::snprintf(theText, sizeof(theText), "a new map %d x %d, ground %.2f to %.2f, %u tiles under water, checksum %08x",
                inMap.GetWidth(), inMap.GetHeight(), static_cast<double>(theLowest), static_cast<double>(theHighest),
                theUnderWater, theChecksum);
  return theText;
}

void KDSEShowNewMap(KDMap& inMap, const GE3DPoint& inCenter) {
  ESDebugOut("KDSEShowNewMap: %s\n", KDSEDescribeNewMap(inMap).c_str());
  gCameraControl.CenterOnPoint(inCenter, true, true);
  if (gMiniMap != nullptr) {
    gMiniMap->SetMap(&inMap);
    if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) {
      if (const UIControl* theControl = theForm->GetControlByID(kSEMiniMapControl)) {
        const UIRectangle& thePlace = theControl->GetRectangle();
        // The control stores a position and a size, while the minimap area takes edges: left 10
        // and width 200 give a right edge of 210.
        gMiniMap->SetMapArea(GERectangle{static_cast<int32_t>(thePlace.mLeft), static_cast<int32_t>(thePlace.mTop),
                                         static_cast<int32_t>(thePlace.mLeft + thePlace.mWidth),
                                         static_cast<int32_t>(thePlace.mTop + thePlace.mHeight)});
      }
    }
    gMiniMap->RedrawAll();
    gMiniMap->InvalidateAll();
  }
  if (gGraphicsThread != nullptr) {
    // The release is posted ahead of the create, so that the old scene is given up first.
    gGraphicsThread->PostReleaseGameScene();
    gGraphicsThread->PostCreateGameScene();
  }
}
