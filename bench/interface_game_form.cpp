// The game form's per-update and per-frame work over a large selection:
// the pointer shape with 200 units selected and an enemy under the
// pointer, the minimap's way-point marks of 200 units with five orders
// each, the frame's data copy, and the command panel's per-frame update
// and page rebuild for an object with 40 queued items; one frame of the
// heads-up controls (a full icon bar with ten saved groups, the portrait,
// eight flares on the minimap and a full chat column).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/KDBenchUnitWorld.h"
#include "engine/ui/UIForm.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIFMGCivTechButton.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUIFMGStatusBar.h"
#include "kadrel/ui/KDUIFMGStatusBox.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "kadrel/ui/KDUICUnitIconBar.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIMiniMap.h"
#include "engine/tm/TMTime.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGLocation.h"

namespace {
constexpr uint32_t kSelected = 200;

/// Always the same enemy under the pointer.
class KDBenchPicker : public KDUnitPicker {
 public:
  KDUnit* GetPickedUnit(const GE2DPoint&, bool, int32_t, bool) override {
    mUnit->Reference();
    return mUnit;
  }
  KDUnit* mUnit = nullptr;
};

/// The unit world with player 1 local, 200 of its units selected, each
/// with five move orders, and a game form over a 1024 x 768 view.
struct KDBenchGameForm {
  KDBenchGameForm() : mWorld(1) {
    gWorld.mLocalPlayerIndex = 1;
    GEViewport& theViewport = KDRenderObject::GetGameViewport();
    theViewport.SetViewRectangle({0, 0, 1024, 768});
    theViewport.SetAspectRatio(1024.0f / 768.0f);
    KDSelectedGroup& theSelection = *mWorld.mPlayers[0]->mSelection;
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      if (theUnit->mPlayer != mWorld.mPlayers[0]) continue;
      if (theSelection.GetMemberCount() == kSelected) break;
      for (int32_t i = 0; i < 5; ++i) {
        const GE2DPoint thePoint{theUnit->mPosition.x + 10.0f * static_cast<float>(i), theUnit->mPosition.y};
        theUnit->GetGoalList(0)->Append(std::make_unique<KDUGLocation>(thePoint, 1, 0, 0, 0.0f, 0, 0, 0, 0, 0));
      }
      theSelection.AddMember(theUnit);
    }
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      if (theUnit->mPlayer == mWorld.mPlayers[1]) mPicker.mUnit = theUnit;
    }
    gUnitPicker = &mPicker;
    gMiniMap = &mMiniMap;
    UIFormRecord theRecord;
    theRecord.mID = 11;
    mForm = std::make_unique<KDUIFMainGame>(nullptr, theRecord);
    mForm->MouseDown({512.0f, 384.0f}, 3);
  }
  /// The command panel's controls, and 40 items queued at the first
  /// selected unit, the panel's object.
  void AddPanel() {
    auto theRecord = [](uint32_t inID) {
      UIControlRecord theRecord;
      theRecord.mID = inID;
      return theRecord;
    };
    UIForm* const f = mForm.get();
    for (uint32_t i = 0; i < 9; ++i) {
      f->AddControl(new KDUIFMGActionButton(f, theRecord(78 + i), {636.0f + 18.0f * i, 242, 17, 17}));
      f->AddControl(new KDUIFMGAttribute(f, theRecord(69 + i), {636, 196, 16, 12}));
      f->AddControl(new UITextLabel(f, theRecord(32 + i), {654, 196, 34, 12}));
    }
    for (uint32_t theID = 110; theID <= 151; ++theID) f->AddControl(new KDUIFMGResearchButton(f, theRecord(theID), {636, 262, 22, 22}));
    for (uint32_t theID = 404; theID <= 423; ++theID) f->AddControl(new KDUIFMGResearchButton(f, theRecord(theID), {6, 266, 28, 28}));
    for (uint32_t theID = 348; theID <= 379; ++theID) f->AddControl(new KDUIFMGCivTechButton(f, theRecord(theID), {636, 150, 40, 24}));
    f->AddControl(new KDUIFMGStatusBar(f, theRecord(30), {636, 174, 160, 12}));
    f->AddControl(new KDUIFMGStatusBar(f, theRecord(31), {636, 186, 160, 9}));
    f->AddControl(new UITextLabel(f, theRecord(43), {636, 150, 160, 12}));
    mForm->GetMainGroup().AttachControls();
    KDComplexUnit* theObject = mWorld.mPlayers[0]->mSelection->GetMembers().front();
    for (int32_t i = 0; i < 40; ++i) theObject->mProductionQueue.push_back(KDProductionEntry{1000 + i % 3, {}});
  }
  ~KDBenchGameForm() {
    mForm.reset();
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      if (KDGoalQueueContainer* theList = theUnit->GetGoalList(0)) theList->Clear();
    }
    mWorld.mPlayers[0]->mSelection->Clear();
    gUnitPicker = nullptr;
    gMiniMap = nullptr;
    gWorld.mLocalPlayerIndex = -1;
  }
  KDBenchUnitWorld mWorld;
  KDBenchPicker mPicker;
  KDMiniMap mMiniMap{nullptr, nullptr};
  std::unique_ptr<KDUIFMainGame> mForm;
};

void BM_UpdateContextPointer(benchmark::State& ioState) {
  KDBenchGameForm theBench;
  for (auto _ : ioState) {
    theBench.mForm->UpdateContextPointer();
    benchmark::DoNotOptimize(theBench.mForm->GetContextPointer());
  }
}
BENCHMARK(BM_UpdateContextPointer);

void BM_RebuildWaypointMarkers(benchmark::State& ioState) {
  KDBenchGameForm theBench;
  for (auto _ : ioState) {
    theBench.mForm->RebuildWaypointMarkers();
    benchmark::DoNotOptimize(theBench.mMiniMap.GetWaypoints().data());
  }
}
BENCHMARK(BM_RebuildWaypointMarkers);

void BM_GameFormCopyData(benchmark::State& ioState) {
  KDBenchGameForm theBench;
  UIDrawList theItems;
  for (auto _ : ioState) {
    theBench.mForm->SetErrorLine("A notice", 3);
    theItems.clear();
    theBench.mForm->CopyData(theItems);
    benchmark::DoNotOptimize(theItems.data());
  }
}
BENCHMARK(BM_GameFormCopyData);
// The selection's 200 units cut to 100; each pass the panel's per-frame
// update, after a refresh request when inRebuild (the page built again).
void RunCommandPanel(benchmark::State& ioState, bool inRebuild) {
  KDBenchGameForm theBench;
  KDSelectedGroup& theSelection = *theBench.mWorld.mPlayers[0]->mSelection;
  while (theSelection.GetMemberCount() > 100) theSelection.RemoveMember(theSelection.GetMembers().back());
  theBench.AddPanel();
  KDUIFMGMainGroup& thePanel = theBench.mForm->GetMainGroup();
  thePanel.Update();
  for (auto _ : ioState) {
    if (inRebuild) thePanel.RequestRefresh();
    thePanel.Update();
    benchmark::ClobberMemory();
  }
  theSelection.GetMembers().front()->mProductionQueue.clear();
}

// The heads-up controls' data copy: the icon bar full (19 selected units
// and ten saved groups), the portrait of the first selected unit, eight
// flares blinking on the minimap and eight chat lines each holding a
// message that runs on.
void BM_HeadsUpControlsFrame(benchmark::State& ioState) {
  KDBenchGameForm theBench;
  UIForm* const f = theBench.mForm.get();
  auto theRecord = [](uint32_t inID, uint32_t inHeight) {
    UIControlRecord theRecord;
    theRecord.mID = inID;
    theRecord.mPixelHeight = inHeight;
    return theRecord;
  };
  auto* theBar = new KDUICUnitIconBar(f, theRecord(470, 0), {170.0f, 660.0f, 460.0f, 100.0f});
  f->AddControl(theBar);
  f->AddControl(new KDUICPortrait(f, theRecord(469, 0), {900.0f, 650.0f, 48.0f, 48.0f}));
  f->AddControl(new KDUIMiniMap(f, theRecord(471, 0), {10.0f, 600.0f, 160.0f, 160.0f}));
  for (uint32_t i = 0; i < 8; ++i) {
    f->AddControl(new KDUICChatLine(f, theRecord(460 + i, 11), {170.0f, 420.0f + 14.0f * static_cast<float>(i), 460.0f, 14.0f}));
  }
  KDPlayer& thePlayer = *theBench.mWorld.mPlayers[0];
  const std::vector<KDComplexUnit*> theMembers = thePlayer.mSelection->GetMembers();
  for (int32_t g = 0; g < 10; ++g) {
    for (size_t i = 0; i < 5; ++i) thePlayer.GetSavedGroup(g)->AddMember(theMembers[static_cast<size_t>(g) * 5 + i]);
  }
  const uint32_t theNow = TMGetTime();
  for (int32_t i = 0; i < 8; ++i) theBench.mMiniMap.AddFlare(static_cast<float>(4 + 3 * i), 12.0f, theNow);
  for (uint32_t i = 0; i < 8; ++i) {
    theBench.mForm->GetChatColumn().AddMessage({0.2f, 0.8f, 1.0f, 1.0f}, "Rinna", "",
                                               "A message long enough to fill the line and run on " + std::to_string(i), 600000, false);
  }
  theBar->Refresh();
  UIDrawList theItems;
  for (auto _ : ioState) {
    theItems.clear();
    f->CopyData(theItems);
    benchmark::DoNotOptimize(theItems.data());
  }
  for (int32_t g = 0; g < 10; ++g) thePlayer.GetSavedGroup(g)->Clear();
}
BENCHMARK(BM_HeadsUpControlsFrame);

void BM_CommandPanelFrame(benchmark::State& ioState) { RunCommandPanel(ioState, false); }
BENCHMARK(BM_CommandPanelFrame);

void BM_CommandPanelPageRebuild(benchmark::State& ioState) { RunCommandPanel(ioState, true); }
BENCHMARK(BM_CommandPanelPageRebuild);
}  // namespace
