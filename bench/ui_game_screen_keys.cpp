// The game screen's keys: choosing the next unit of a unit-type key among
// 2,000 of the player's units, half of them already selected, the status
// area's texts built from their string templates, and the whole status
// pass of a sixteen-player game whose wonder countdowns fill the ten
// countdown labels.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/ui/KDUIEHotKeyEvents.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIGameScreenStatus.h"
#include "kadrel/world/KDWorld.h"

namespace {
void BM_UnitTypeCyclingOverTwoThousandUnits(benchmark::State& ioState) {
  std::vector<KDUISelectionCandidate> theCandidates;
  for (uint32_t i = 0; i < 2000; ++i) theCandidates.push_back({nullptr, 0x1000000u + (i * 7919u) % 2000u, i % 2 == 0});
  for (auto _ : ioState) {
    const int32_t theChosen = KDChooseCyclingCandidate(theCandidates);
    benchmark::DoNotOptimize(theChosen);
  }
}
BENCHMARK(BM_UnitTypeCyclingOverTwoThousandUnits);

void BM_TenCountdownTexts(benchmark::State& ioState) {
  KDUIScenarioTimer theTimer;
  theTimer.mName = "Hold the bridge";
  theTimer.mCountsDown = true;
  theTimer.mEndTime = 600000;
  for (auto _ : ioState) {
    for (uint32_t k = 0; k < 10; ++k) {
      theTimer.mCurrentTime = k * 45000;
      benchmark::DoNotOptimize(KDFormatScenarioTimer(theTimer));
      benchmark::DoNotOptimize(KDFormatPopulation(static_cast<int32_t>(k) * 11, 200, 250, k % 2 == 0, true));
    }
  }
}
BENCHMARK(BM_TenCountdownTexts);

/// Sixteen players, each its own team with one wonder built, wonders
/// required 1, player 1 local; a scenario timer counting down; the game
/// form with the status controls: five counters, the notice, the ten
/// countdown labels, population, the clock, idle citizens, the eight lag
/// lights and the timed-message label over the seven message lines.
struct KDBenchStatusGame {
  KDBenchStatusGame() {
    gResource = &mStrings;
    mStrings.SetString(31282, UWideString("%s: %d"));
    mStrings.SetString(kkduiTimerMinutesString, UWideString("%d:%02d"));
    mStrings.SetString(kkduiTimerSecondsString, UWideString("%d s"));
    gWorld.SetNumberOfPlayers(17);
    for (uint32_t i = 1; i <= 16; ++i) {
      KDPlayer* thePlayer = i == 1 ? new KDHumanPlayer(UWideString("Player 1"), i)
                                   : new KDPlayer(UWideString("Player " + std::to_string(i)), i);
      for (uint32_t j = 1; j <= 16; ++j) thePlayer->mStance[j] = j == i ? 0 : 1;
      thePlayer->mCompletedWonders = {{1, 1000u * i}};
      thePlayer->mResources[KDPlayer::kFirstResource] = 100 * static_cast<int32_t>(i);
      gWorld.SetPlayer(i, thePlayer);
    }
    gWorld.mLocalPlayerIndex = 1;
    gWorld.mWondersRequired = 1;
    gWorld.RebuildTeams();
    gKDFindScenarioTimer = [](KDUIScenarioTimer& outTimer) {
      outTimer.mName = "Hold the bridge";
      outTimer.mCountsDown = true;
      outTimer.mCurrentTime = 45000;
      outTimer.mEndTime = 600000;
      return true;
    };
    UIFormRecord theRecord;
    theRecord.mID = 11;
    mForm = std::make_unique<KDUIFMainGame>(nullptr, theRecord);
    for (uint32_t theID : {6u, 7u, 8u, 9u, 10u}) mForm->AddControl(new UIButton(mForm.get(), Record(theID), {0, 0, 40, 16}));
    for (uint32_t theID = 13; theID <= 24; ++theID) mForm->AddControl(new UITextLabel(mForm.get(), Record(theID), {600, 30, 150, 14}));
    for (uint32_t theID : {108u, 206u, 401u}) mForm->AddControl(new UITextLabel(mForm.get(), Record(theID), {6, 130, 400, 14}));
    for (uint32_t theID = 245; theID <= 252; ++theID) mForm->AddControl(new UIButton(mForm.get(), Record(theID), {0, 0, 8, 8}));
    for (uint32_t theID = 383; theID <= 389; ++theID) mForm->AddControl(new UITextLabel(mForm.get(), Record(theID), {6, 30, 500, 14}));
  }
  ~KDBenchStatusGame() {
    mForm.reset();
    gKDFindScenarioTimer = nullptr;
    gWorld.mWondersRequired = 0;
    gWorld.mLocalPlayerIndex = -1;
    for (uint32_t i = 0; i < KDPlayer::kPlayerSlots; ++i) gWorld.SetPlayer(i, nullptr);
    gWorld.SetNumberOfPlayers(0);
    gWorld.RebuildTeams();
    gResource = nullptr;
  }
  static UIControlRecord Record(uint32_t inID) {
    UIControlRecord theRecord;
    theRecord.mID = inID;
    return theRecord;
  }
  UResourceFile mStrings;
  std::unique_ptr<KDUIFMainGame> mForm;
};

void BM_RefreshStatusAreaSixteenPlayersTenCountdowns(benchmark::State& ioState) {
  KDBenchStatusGame theGame;
  if (gWorld.mTeams.size() != 16) ioState.SkipWithError("the players did not form sixteen teams");
  for (auto _ : ioState) theGame.mForm->RefreshStatusArea();
  auto* theLast = theGame.mForm->GetControl<UITextLabel>(23);
  if (theLast == nullptr || !theLast->IsShown()) ioState.SkipWithError("the tenth countdown label is not shown");
}
BENCHMARK(BM_RefreshStatusAreaSixteenPlayersTenCountdowns);
}  // namespace
