// The game form's pointer mode number and the operations that enter modes.
#include <algorithm>

#include "engine/es/ESDebugOut.h"
#include "engine/ui/UIControl.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIPointerMode.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The sounds of a command taken and of a command refused.
constexpr int32_t kkduiModeSound = 1158;
constexpr int32_t kkduiRefusedSound = 1159;
/// A one-time technology: the player casts it, no unit.
constexpr int32_t kkduiOneTimeTechKind = 8;
/// The special attacks that attack-ground mode fires: the plain one and
/// the two that carry a power.
constexpr int32_t kkduiSpecialAttackKind = 6;
constexpr int32_t kkduiPlainSpecialAttack = 1502;
constexpr int32_t kkduiSpecialAttackA = 1503;
constexpr int32_t kkduiSpecialAttackB = 1504;
constexpr int32_t kkduiSpecialAttackPowerA = 37;
constexpr int32_t kkduiSpecialAttackPowerB = 78;

void PlayModeSound(int32_t inSoundObject) {
  KDSoundObject* theSound = KDGetSoundObject(inSoundObject);
  if (theSound == nullptr) return;
  if (theSound->AcquireMedia() == keseOK) theSound->PlayOneShot(1.0f, 0, 0);
  theSound->ReleaseMedia();
}

/// The local player's copy of database record inID, or null.
const KDTechTreeNodeData* LocalRecord(int32_t inID) {
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return nullptr;
  const KDTechTreeNode* theNode = thePlayer->mTechTree->GetDatabaseRecord(inID);
  return theNode != nullptr ? theNode->mData : nullptr;
}

uint32_t LocalPlayerIndex() { return static_cast<uint32_t>(std::max(gWorld.mLocalPlayerIndex, 0)); }
}  // namespace

int32_t KDUIFMainGame::GetRefusalEventType(int32_t inReason) { return KDRefusalEventType(inReason); }

KDUIPointerMode* KDUIFMainGame::GetPointerModeObject() const {
  switch (mPointerMode) {
    case kkdpmWall: return mWallMode.get();
    case kkdpmGate: return mGateMode.get();
    case kkdpmPatrol: return mPatrolMode.get();
    case kkdpmGuardEscort: return mGuardEscort.get();
    case kkdpmUnitImprovement: return mUnitImprovement.get();
    default: return nullptr;
  }
}

void KDUIFMainGame::SetPointerMode(int32_t inMode) {
  // The placement previews go with the old mode.
  KDDeleteGhosts();
  mPlacing = false;
  mHelpTextDirty = true;
  if (KDUIPointerMode* theOld = GetPointerModeObject()) theOld->End();
  const int32_t theOld = mPointerMode;
  if (gCinematicScenario != 0 || gCinematicMode != 0) {
    mPointerMode = kkdpmCinematic;
  } else {
    mPointerMode = inMode >= 0 && inMode < kkduiPointerModeCount ? inMode : kkdpmNormal;
  }
  if (mPointerMode != theOld) ESDebugOut("KDUIFMainGame: pointer mode %d (was %d)\n", mPointerMode, theOld);
}

void KDUIFMainGame::EnterPointerMode(int32_t inModeNumber) {
  switch (inModeNumber) {
    // The keys enter with the records the objects already hold.
    case kkdpmWall:
      SetPointerMode(kkdpmWall);
      mWallMode->Begin(LocalPlayerIndex());
      break;
    case kkdpmGate:
      SetPointerMode(kkdpmGate);
      mGateMode->Begin(LocalPlayerIndex());
      break;
    case kkdpmPatrol: EnterPatrolMode(); break;
    default: SetPointerMode(kkdpmNormal); break;
  }
}

void KDUIFMainGame::EnterPlacementMode(uint32_t inBuilderID, int32_t inRecordID) {
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr || LocalRecord(inRecordID) == nullptr) return;
  const auto* theBuilder = static_cast<const KDUnit*>(thePlayer->FindUnitByID(inBuilderID));
  if (theBuilder == nullptr || theBuilder->mComplexUnit == nullptr || theBuilder->mUnitClass == nullptr) return;
  int32_t theString = -1, theReason = 0;
  if (thePlayer->CanResearchTech(inRecordID, theBuilder->mUnitClass->mClassID, 1, true, 3, false, true, &theString,
                                 &theReason)) {
    PlayModeSound(kkduiModeSound);
    mBuild->mUnitClassID = inRecordID;
    SetPointerMode(kkdpmPlaceBuilding);
    // The building's preview stands under the pointer, and each frame moves
    // it there.
    KDInstallGameGhostPicker();
    KDCreateBuildingGhosts(LocalRecord(inRecordID)->mUnitClass, thePlayer, 0.0f, false);
    KDMoveGhostsToCursor(GE2DPoint{mLastMouse.mX, mLastMouse.mY});
    mPlacing = true;
    return;
  }
  if (theReason == 0) return;
  PlayModeSound(kkduiRefusedSound);
  thePlayer->mEvents.AddEventByStringID(GetRefusalEventType(theReason), thePlayer, theString, 0, false, 0);
}

void KDUIFMainGame::EnterGateMode(int32_t inRecordID) {
  const KDTechTreeNodeData* theRecord = LocalRecord(inRecordID);
  if (theRecord == nullptr || KDGetUnitClass(theRecord->mUnitClass) == nullptr) return;
  mBuild->mUnitClassID = inRecordID;
  mGateMode->mGateClassID = theRecord->mUnitClass;
  mGateMode->mWallClassID = theRecord->GetListValue(0);
  // The mode is set before the object begins: setting it ends the current
  // mode's object, which may be this one.
  SetPointerMode(kkdpmGate);
  mGateMode->Begin(LocalPlayerIndex());
  PlayModeSound(kkduiModeSound);
}

void KDUIFMainGame::EnterWallMode(int32_t inRecordID) {
  const KDTechTreeNodeData* theRecord = LocalRecord(inRecordID);
  if (theRecord == nullptr || KDGetUnitClass(theRecord->mUnitClass) == nullptr) return;
  mBuild->mUnitClassID = inRecordID;
  mWallMode->mWallObjectID = inRecordID;
  SetPointerMode(kkdpmWall);
  mWallMode->Begin(LocalPlayerIndex());
  PlayModeSound(kkduiModeSound);
}

bool KDUIFMainGame::CanCastAtTile(int32_t inX, int32_t inY) const {
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  return mPointerMode == kkdpmPowerTarget && theMap != nullptr && theMap->GetTile(inX, inY) != nullptr &&
         mCalamity->mCalamityClass != nullptr && mCalamity->mCalamityClass->IsInfiltration(inX, inY);
}

int32_t KDUIFMainGame::CastAtTile(int32_t inX, int32_t inY) {
  if (!CanCastAtTile(inX, inY)) return 9;
  mCalamity->TargetTile(inX, inY, true);
  // Sent at once: the mode ends with this click.
  mCalamity->Perform();
  SetPointerMode(kkdpmNormal);
  KDSetMousePointer(0, 1.0f, -1);
  return 0;
}

void KDUIFMainGame::EnterCalamityTargeting(int32_t inTechID) {
  const KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
  const KDTechTreeNode* const theNode =
      thePlayer != nullptr && thePlayer->mTechTree != nullptr ? thePlayer->mTechTree->GetDatabaseRecord(inTechID) : nullptr;
  if (theNode == nullptr || theNode->mData == nullptr) return;
  KDCalamityManager& theManager = KDCalamityManager::Instance();
  const int32_t thePower = KDCalamityManager::GetTechnologyCalamityType(theNode);
  if (thePower == 0) {
    // The special attacks choose what attack-ground mode 19 fires; the
    // mode itself stays.
    if (theNode->GetKind() != kkduiSpecialAttackKind) return;
    KDCalamityClass* theClass = nullptr;
    switch (inTechID) {
      case kkduiPlainSpecialAttack: break;
      case kkduiSpecialAttackA: theClass = theManager.GetCalamityClass(kkduiSpecialAttackPowerA); break;
      case kkduiSpecialAttackB: theClass = theManager.GetCalamityClass(kkduiSpecialAttackPowerB); break;
      default: return;
    }
    mCalamity->Arm(theClass, inTechID);
    return;
  }
  KDCalamityClass* const theClass = theManager.GetCalamityClass(thePower);
  if (theClass == nullptr) return;
  mCalamity->Arm(theClass, inTechID);
  KDComplexUnit* theCaster = nullptr;
  const bool theHasCaster =
      theNode->GetKind() != kkduiOneTimeTechKind && KDFindSelectedCaster(theClass, inTechID, theCaster);
  mCalamity->SetCaster(theHasCaster ? theCaster->mUnitID : KDACalamity::kNoUnit);
  const int32_t theType = theClass->mType;
  const bool theAtOnce = theClass->GetTargetKind() == kkdctkGlobal || theType == 65 || theType == 68 || theType == 69 ||
                         theType == 73 || theType == 106;
  if (!theAtOnce) {
    SetPointerMode(kkdpmPowerTarget);
    ShowCancelButton();
    RequestPanelRefresh();
    return;
  }
  // Powers that need no aim are cast where the caster stands, or under the
  // pointer, and sent at once.
  if (theHasCaster && theCaster->mTileX != kRTSOffMap) {
    mCalamity->TargetTile(theCaster->mTileX, theCaster->mTileY, true);
  } else {
    mCalamity->TargetScreenPoint(GE2DPoint(mLastMouse.mX, mLastMouse.mY), true);
  }
  mCalamity->Perform();
}

void KDUIFMainGame::EnterTargetMode(int32_t inMode) {
  if (!SelectionNotEmpty()) return;
  SetPointerMode(inMode);
  PlayModeSound(kkduiModeSound);
  ShowCancelButton();
  RequestPanelRefresh();
}

void KDUIFMainGame::ShowCancelButton() {
  if (UIControl* theCancel = GetControlByID(kkduiCancelModeControl)) theCancel->SetDisplayMode(1);
}

void KDUIFMainGame::CancelPointerMode() {
  SetPointerMode(kkdpmNormal);
  KDSetMousePointer(0, 1.0f, -1);
  mPointerBusy = false;
  if (UIControl* theCancel = GetControlByID(kkduiCancelModeControl)) theCancel->SetDisplayMode(0);
  RequestPanelRefresh();
}

void KDUIFMainGame::EnterGuardEscortMode() {
  SetPointerMode(kkdpmGuardEscort);
  mGuardEscort->Begin(LocalPlayerIndex());
}

void KDUIFMainGame::EnterPatrolMode() {
  SetPointerMode(kkdpmPatrol);
  mPatrolMode->Begin(LocalPlayerIndex());
}

void KDUIFMainGame::EnterUnitImprovementMode(int32_t inTechID) {
  // The mode first: setting it ends the current mode's object, which may
  // be this one.
  SetPointerMode(kkdpmUnitImprovement);
  mUnitImprovement->Begin(LocalPlayerIndex(), inTechID);
  mPointerBusy = true;
}

void KDUIFMainGame::ToggleCivTechPage() {
  mMainGroup->RequestRefresh();
  mMainGroup->SetCivTechPage(!mMainGroup->GetCivTechPage());
  if (mMainGroup->GetCivTechPage()) {
    SetPointerMode(kkdpmNormal);
    mPointerBusy = false;
    UpdateContextPointer();
  }
}

bool KDUIFMainGame::GetCivTechPageShown() const { return mMainGroup->GetCivTechPage(); }

void KDUIFMainGame::BuildGateAt(int32_t inColumn, int32_t inRow, uint32_t inOrientation) {
  mBuild->mUnitClassID = mGateMode->mGateClassID;
  mBuild->PlaceGate(inColumn, inRow, inOrientation);
}

void KDUIFMainGame::BuildWallAt(const GE2DPoint& inStart, const GE2DPoint& inEnd) {
  mBuild->mUnitClassID = mWallMode->mWallObjectID;
  mBuild->PlaceWall(inStart, inEnd);
}

void KDUIFMainGame::Leave() {
  SetPointerMode(kkdpmNormal);
  mPointerBusy = false;
  KDSetMousePointer(0, 1.0f, -1);
}
