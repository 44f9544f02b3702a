// The map orders of the interface: the right-click rules for a selection of
// 200 soldiers on an enemy unit (Prepare and Perform), the same for a mixed
// selection of 200 (soldiers, healers, converters and citizens) on an enemy
// or a wounded own unit, and one mouse move of a box drag with the
// per-frame copy of the box.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/units/KDSelectedGroup.h"

namespace {

constexpr uint32_t kSelected = 200;

/// Always the same unit under the cursor.
class KDBenchPicker : public KDUnitPicker {
 public:
  KDUnit* GetPickedUnit(const GE2DPoint&, bool, int32_t, bool) override {
    if (mUnit != nullptr) mUnit->Reference();
    return mUnit;
  }
  KDUnit* mUnit = nullptr;
};

/// Right clicks (Prepare and Perform) with the picker's unit under the
/// mouse, one a round.
void RightClickRounds(benchmark::State& ioState, KDBenchPicker& ioPicker) {
  KDUnitPicker* const theSavedPicker = gUnitPicker;
  gUnitPicker = &ioPicker;
  KDAMouseClick theClick;
  // A click that gives no order would measure an early way out.
  theClick.Prepare(40.0f, 40.0f, true, 0, false, 0.0f, false);
  if (theClick.GetMessage() == nullptr) ioState.SkipWithError("the click gave no order");
  theClick.Perform();
  for (auto theRound : ioState) {
    theClick.Prepare(40.0f, 40.0f, true, 0, false, 0.0f, false);
    benchmark::DoNotOptimize(theClick.GetMessage());
    theClick.Perform();
  }
  gUnitPicker = theSavedPicker;
}

void BM_PrepareOnAnEnemy(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  gWorld.mLocalPlayerIndex = 1;
  KDPlayer* thePlayer = theWorld.mPlayers[0];
  KDBenchPicker thePicker;
  for (KDComplexUnit* theUnit : theWorld.mUnits) {
    if (theUnit->mPlayer == thePlayer && thePlayer->mSelection->GetMemberCount() < kSelected) {
      thePlayer->mSelection->AddMember(theUnit);
    } else if (theUnit->mPlayer != thePlayer && thePicker.mUnit == nullptr) {
      thePicker.mUnit = theUnit;
    }
  }
  RightClickRounds(ioState, thePicker);
  thePlayer->mSelection->Clear();
  gWorld.mLocalPlayerIndex = theSavedLocal;
}
BENCHMARK(BM_PrepareOnAnEnemy)->Unit(benchmark::kMicrosecond);

/// A class of the benchmark's own player, with its upgrade.
struct KDBenchClass {
  KDBenchClass(int32_t inClassID, int32_t inKind, KDPlayer& ioOwner) {
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"member\"\nClassID = " + std::to_string(inClassID) +
                     "\nIsEnabled = 1\nKind = " + std::to_string(inKind) + "\nBaseHitPoints = 10\nFamily = 1\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(inKind, theTable.mRecords.at(0));
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    mUpgrade->mSpeed = 2.0f;
    ioOwner.mUnitClassUpgrades[inClassID] = mUpgrade.get();
  }
  ~KDBenchClass() { mClass->Dereference(); }
  KDBenchClass(const KDBenchClass&) = delete;
  KDBenchClass& operator=(const KDBenchClass&) = delete;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
};

/// Argument 0: an enemy soldier under the mouse (the converters' attack);
/// 1: a wounded soldier of the player's own (the own-target rules, down to
/// follow). Soldiers come first and citizens last, so the rules that look
/// for a kind of member walk the selection.
void BM_PrepareMixedSelectionOnAUnit(benchmark::State& ioState) {
  constexpr uint32_t kEach = kSelected / 4;
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  // The classes outlive the world's units.
  std::vector<std::unique_ptr<KDBenchClass>> theClasses;
  {
    KDBenchUnitWorld theWorld(0);
    gWorld.mLocalPlayerIndex = 1;
    KDPlayer* thePlayer = theWorld.mPlayers[0];
    KDBenchPicker thePicker;
    for (KDComplexUnit* theUnit : theWorld.mUnits) {
      if (theUnit->mPlayer == thePlayer && thePlayer->mSelection->GetMemberCount() < kEach) {
        thePlayer->mSelection->AddMember(theUnit);
      } else if (ioState.range(0) == 0 && theUnit->mPlayer != thePlayer && thePicker.mUnit == nullptr) {
        thePicker.mUnit = theUnit;
      }
    }
    theClasses.push_back(std::make_unique<KDBenchClass>(21, 5, *thePlayer));
    KDUnitClass* theHealer = theClasses.back()->mClass;
    theHealer->mFlags.Set(28);
    theHealer->mHealThreshold = 0.9f;
    theClasses.push_back(std::make_unique<KDBenchClass>(22, 5, *thePlayer));
    KDUnitClass* theConverter = theClasses.back()->mClass;
    theConverter->mAbilities.Set(3);
    theConverter->mConversionRate = 0.5f;
    theClasses.back()->mUpgrade->mConversionRate = 0.5f;
    theClasses.push_back(std::make_unique<KDBenchClass>(23, 6, *thePlayer));
    KDUnitClass* theCitizen = theClasses.back()->mClass;
    theCitizen->mAbilities.Set(1);
    uint32_t theID = static_cast<uint32_t>(theWorld.mUnits.size());
    for (KDUnitClass* theClass : {theHealer, theConverter, theCitizen}) {
      for (uint32_t i = 0; i < kEach; ++i) {
        UMMatrix theTransformation;
        theTransformation(3, 0) = static_cast<float>(20 + i % 10);
        theTransformation(3, 1) = static_cast<float>(20 + i / 10);
        KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(theClass, theTransformation, thePlayer, false);
        theUnit->mHitPoints = 10;
        theUnit->mUnitID = ++theID;
        theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
        theUnit->mTile->AddUnit(theUnit);
        theWorld.mMap->GetComplexUnitTable()->GetRegionOfTile(theUnit->mTileX, theUnit->mTileY)->Add(theUnit);
        gWorld.QueueUnit(theUnit, nullptr);
        // The world's teardown lets them go with its own units.
        theWorld.mUnits.push_back(theUnit);
        thePlayer->mSelection->AddMember(theUnit);
      }
    }
    gWorld.FlushQueuedUnits();
    if (ioState.range(0) == 1) {
      for (KDComplexUnit* theUnit : theWorld.mUnits) {
        if (theUnit->mPlayer == thePlayer && theUnit->mUnitClass == theWorld.mClass && !thePlayer->mSelection->IsMember(theUnit)) {
          theUnit->mHitPoints = 4;
          thePicker.mUnit = theUnit;
          break;
        }
      }
    }
    RightClickRounds(ioState, thePicker);
    thePlayer->mSelection->Clear();
  }
  gWorld.mLocalPlayerIndex = theSavedLocal;
}
BENCHMARK(BM_PrepareMixedSelectionOnAUnit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BoxDragMoveAndCopy(benchmark::State& ioState) {
  GEViewport& theViewport = KDRenderObject::GetGameViewport();
  theViewport.SetViewRectangle({0, 0, 1024, 768});
  UMMatrix theCamera;
  theCamera(2, 2) = -1.0f;
  theCamera(3, 2) = 30.0f;
  theViewport.SetCamera(theCamera);
  auto* theClick = new KDAMouseClick();
  auto* theLasso = new KDALasso();
  {
    KDUICSelectUnits theControl(nullptr, 1007, theClick, theLasso);
    KDBeginUnitDragAtPoint(theControl, {100.0f, 100.0f});
    float theX = 300.0f;
    UIDrawList theItems;
    for (auto theRound : ioState) {
      theX = theX > 900.0f ? 300.0f : theX + 1.0f;
      theControl.MouseMove({theX, 500.0f});
      theControl.CopyDrawState();
      theItems.clear();
      theControl.CopyData(theItems);
      benchmark::DoNotOptimize(theItems.data());
    }
  }
  theClick->Dereference();
  theLasso->Dereference();
}
BENCHMARK(BM_BoxDragMoveAndCopy)->Unit(benchmark::kNanosecond);

}  // namespace
