// The editor's gates.
#include "kadrel/editor/KDSEAPlaceGate.h"

#include "kadrel/editor/KDSEAPlaceWall.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// The counterpart of PreloadUnitClass in Prepare. A class id of -1 means that nothing was taken,
// so nothing is given back.
void SEGateRelease(const KDSEPlaceGateRecord& inRecord) {
  KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(inRecord.mPlayerIndex));
  if (thePlayer != nullptr && inRecord.mHeldClassID >= 0) thePlayer->ReleaseUnitClass(inRecord.mHeldClassID);
}
}  // namespace

KDSEAPlaceGate::~KDSEAPlaceGate() {
  // Records that Perform has not taken out still hold their class and give it back here.
  for (const KDSEPlaceGateRecord& theRecord : mRecords) SEGateRelease(theRecord);
}

bool KDSEAPlaceGate::Prepare(const U2DPoint& inTile, int32_t inOwner, int32_t inGateTechID, int32_t inSegmentValue) {
  {
    TSCriticalSectionGuard theGuard(gGhostUnitLock);
    for (const auto& theGhost : KDGetGhostsLocked()) {
      // One blocked ghost refuses the gate before anything is recorded or preloaded. An empty
      // ghost list passes.
      if (theGhost->mPlaceable == 0) return false;
    }
  }
  KDSEPlaceGateRecord theRecord;
  theRecord.mTileX = inTile.mX;
  theRecord.mTileY = inTile.mY;
  theRecord.mPlayerIndex = inOwner;
  theRecord.mGateTechID = inGateTechID;
  theRecord.mSegmentValue = inSegmentValue;
  KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(inOwner));
  const KDUnitClass* theClass = KDSEAPlaceWall::GetTechClass(inOwner, inGateTechID);
  // If the player or the class is missing, the record is still queued, with mHeldClassID left at
  // -1.
  if (thePlayer != nullptr && theClass != nullptr) {
    thePlayer->PreloadUnitClass(theClass->mClassID);
    theRecord.mHeldClassID = theClass->mClassID;
  }
  mRecords.push_back(theRecord);
  KDQueueInterfaceAction(this);
  return true;
}

void KDSEAPlaceGate::Perform() {
  bool thePlaced = false;
  while (!mRecords.empty()) {
    const KDSEPlaceGateRecord theRecord = mRecords.back();
    mRecords.pop_back();
    // KDPlaceGate stands left of the || so that it runs for each record. With thePlaced first, the
    // records after a success would be skipped.
    thePlaced = KDPlaceGate(U2DPoint{theRecord.mTileX, theRecord.mTileY}, static_cast<uint32_t>(theRecord.mPlayerIndex),
                            theRecord.mGateTechID, theRecord.mSegmentValue) ||
                thePlaced;
    // Released after KDPlaceGate so that the class stays held while the gate is being made, and
    // also when placing fails.
    SEGateRelease(theRecord);
  }
  // The next gate can be set at once.
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  KDSEUnit* theTab = theForm != nullptr ? theForm->GetUnitsTab() : nullptr;
  // Placement restarts when at least one gate was set, the units tab is still the current one and
  // it is not placing already.
  if (thePlaced && theTab != nullptr && !theTab->GetPlacing() && theForm->GetCurrentTabGroup() == theTab) {
    theTab->BeginPlacement();
  }
}
