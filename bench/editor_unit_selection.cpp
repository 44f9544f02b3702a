// The Units tab's selection work on a crowded map: a box selection over
// 2,000 units (the selection cleared, every unit of the box added, the tab
// told), and a move of 200 selected units from the double click through
// their ghosts, placed by the cursor, to the drop. The actions run as the action runner runs
// them, under no lock of their own. Time per selection and per move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/u/UResourceFile.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/editor/KDSEALasso.h"
#include "kadrel/editor/KDSEAMouseClick.h"
#include "kadrel/editor/KDSEAMoveUnit.h"
#include "kadrel/editor/KDSEInstall.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/world/KDListedUnits.h"

namespace {

constexpr int32_t kSelectionUnits = 2000;
constexpr int32_t kMovedUnits = 200;
constexpr int32_t kSelectionMapSide = 129;  // 128 tiles a side
constexpr int32_t kSoldierClass = 607;

/// The rectangle of a box selection holds the units the picker found; the
/// picker's own rectangle pick has its benchmark with the unit picker, so
/// here the box always finds the given ids.
class BoxOfUnits : public KDSEALasso {
 public:
  void SelectInRectangle(const GERectangle&, int32_t, bool inRemove, bool inNoAdd) override {
    SelectUnits(mIDs, inRemove, inNoAdd);
  }
  std::vector<uint32_t> mIDs;
};

/// The editor form open on a 128 x 128 map with nature and one player who
/// owns 2,000 soldiers, made through their class and registered as the
/// tick registers them.
struct SelectionWorld {
  SelectionWorld() {
    mFolder = std::filesystem::temp_directory_path() / "orvane_bench_editor_selection";
    std::filesystem::create_directories(mFolder);
    mOldStartup = gStartupDirectory;
    gStartupDirectory = mFolder.string() + "/";
    KDUnitClass::SetStringTables(&mNames, &mNames);
    mNames.SetString(40000 + kSoldierClass, UWideString("Soldier"));
    for (uint32_t p = 0; p < 2; ++p) {
      mPlayers[p] = new KDPlayer(p);
      mPlayers[p]->mTechTree = std::make_unique<KDTechTree>();
      gWorld.mPlayers[p] = mPlayers[p];
    }
    gWorld.mNumberOfPlayers = 2;
    KDComplexUnit::SetUpComplexUnitPool(kSelectionUnits + kMovedUnits, 8);
    mMap = std::make_unique<KDMap>(kSelectionMapSide, kSelectionMapSide, 3, 0);
    gWorld.mMap = mMap.get();
    for (int32_t theAction : {1008, 5000, 8000}) mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"Soldier\"\nClassID = " + std::to_string(kSoldierClass) +
                     "\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 100\nNameStringID = " +
                     std::to_string(40000 + kSoldierClass) + "\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mClass->mFlags.Set(8);
    mClass->mBehaviorScript = &mActions;
    mClass->mTerrainPassable.fill(1);
    KDRegisterUnitClass(mClass);
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 100;
    mUpgrade->mLineOfSight = 3.0f;
    for (KDPlayer* thePlayer : mPlayers) thePlayer->mUnitClassUpgrades[kSoldierClass] = mUpgrade.get();
    // Rows of soldiers a tile apart from (8, 8).
    for (int32_t i = 0; i < kSelectionUnits; ++i) {
      const float x = 8.0f + static_cast<float>(i % 100);
      const float y = 8.0f + static_cast<float>(i / 100);
      KDUnit* theUnit = mClass->CreateUnitAt(mPlayers[1], UMVector3{x, y, 0.0f}, 0.0f);
      if (theUnit != nullptr) mUnits.push_back(theUnit);
    }
    gWorld.FlushQueuedUnits();
    mPlayers[1]->Update(false, true);
    KDInstallScenarioEditor();
    gUIManager = KDCreateUIManager(nullptr, 1024, 768, 0);
    mManager = KDGetUIManager();
    mManager->SetScenarioEditorActive(true);
    mManager->CreateScenarioEditorForm();
    mForm = KDGetScenarioEditorForm();
  }
  ~SelectionWorld() {
    if (mForm != nullptr) mForm->ClearSelection();
    KDDeleteGhosts();
    mManager->DestroyScenarioEditorForm();
    mManager->SetScenarioEditorActive(false);
    delete gUIManager;
    gUIManager = nullptr;
    KDTestReleaseListedUnits();
    gWorld.ReleaseQueuedUnits();
    gWorld.ReleaseActiveUnits();
    gWorld.mMap = nullptr;
    mMap.reset();
    // Each player's destruction releases the units it lists.
    for (uint32_t p = 0; p < 2; ++p) {
      gWorld.mPlayers[p] = nullptr;
      delete mPlayers[p];
    }
    gWorld.mNumberOfPlayers = 0;
    KDReleaseUnitClass(kSoldierClass);
    mClass->Dereference();
    mUpgrade.reset();
    KDUnitClass::SetStringTables(nullptr, nullptr);
    KDComplexUnit::ReleaseComplexUnitPool();
    gStartupDirectory = mOldStartup;
    std::filesystem::remove_all(mFolder);
  }
  std::filesystem::path mFolder;
  std::string mOldStartup;
  UResourceFile mNames;
  KDUnitActionTable mActions;
  KDPlayer* mPlayers[2] = {};
  std::unique_ptr<KDMap> mMap;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDUnit*> mUnits;
  KDUIManager* mManager = nullptr;
  KDUIFScenarioEditor* mForm = nullptr;
};

void BM_EditorBoxSelection2000(benchmark::State& ioState) {
  SelectionWorld theWorld;
  if (theWorld.mForm == nullptr) {
    ioState.SkipWithError("no editor form");
    return;
  }
  auto* theBox = new BoxOfUnits();
  for (const KDUnit* theUnit : theWorld.mUnits) theBox->mIDs.push_back(theUnit->mUnitID);
  for (auto _ : ioState) {
    theBox->BuildSelection(kSEMSelectUnits, GERectangle{0, 0, 1024, 768}, 0);
    theBox->Perform();
    benchmark::DoNotOptimize(theWorld.mForm->GetSelectionCount());
  }
  ioState.counters["selected"] = static_cast<double>(theWorld.mForm->GetSelectionCount());
  theWorld.mForm->ClearSelection();
  theBox->Dereference();
}
BENCHMARK(BM_EditorBoxSelection2000)->Unit(benchmark::kMicrosecond);

/// The cursor over the view, whose pixels are ground points here.
KDGhostPick FlatGround(const GE2DPoint& inPoint) {
  KDGhostPick thePick;
  thePick.mInGameView = true;
  thePick.mGroundHit = true;
  thePick.mPoint = GE3DPoint(inPoint.x, inPoint.y, 0.0f);
  return thePick;
}

void BM_EditorMove200(benchmark::State& ioState) {
  SelectionWorld theWorld;
  if (theWorld.mForm == nullptr) {
    ioState.SkipWithError("no editor form");
    return;
  }
  KDSEAMoveUnit* theMove = theWorld.mForm->GetUnitsTab()->GetMoveAction();
  gGhostPicker = &FlatGround;
  // The first two rows of soldiers, anchored on the first; they go down
  // the map and back on alternate passes.
  const std::vector<KDUnit*> theMoved(theWorld.mUnits.begin(), theWorld.mUnits.begin() + kMovedUnits);
  const auto theClicked = static_cast<int32_t>(theMoved.front()->mUnitID);
  float theY = 60.0f;
  size_t theDropped = 0;
  for (auto _ : ioState) {
    for (KDUnit* theUnit : theMoved) theWorld.mForm->AddToSelection(theUnit);
    theMove->Begin(theClicked, false);
    theMove->Perform();
    KDMoveGhostsToCursor(GE2DPoint{8.0f, theY});
    if (theMove->Drop(-1)) ++theDropped;
    theMove->Perform();
    theWorld.mForm->ClearSelection();
    theY = theY == 60.0f ? 8.0f : 60.0f;
  }
  gGhostPicker = nullptr;
  // The last drop's two rows, on the tile centres beside the cursor's row.
  const float theLastY = theY == 60.0f ? 8.0f : 60.0f;
  int32_t theOnTarget = 0;
  for (const KDUnit* theUnit : theMoved) theOnTarget += std::fabs(theUnit->GetPosition().y - theLastY) <= 1.0f ? 1 : 0;
  ioState.counters["moved"] = static_cast<double>(theMoved.size());
  ioState.counters["on_target"] = static_cast<double>(theOnTarget);
  ioState.counters["drops"] = benchmark::Counter(static_cast<double>(theDropped), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EditorMove200)->Unit(benchmark::kMicrosecond);

}  // namespace
