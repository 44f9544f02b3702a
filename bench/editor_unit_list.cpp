// The Units tab's class list filled with 2,000 placeable classes of one
// type button, in each of the three sorts (name, epoch, category): every
// class is looked up by id and inserted in sort order. Time per fill.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/u/UResourceFile.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kListClassCount = 2000;

/// 2,000 registered soldier classes with scrambled names, epochs and
/// categories, a player, and the tab without a form (player 1 owns).
struct UnitListWorld {
  UnitListWorld() {
    KDUnitClass::SetStringTables(&mNames, &mNames);
    for (int32_t theID = 1; theID <= kListClassCount; ++theID) {
      const auto theString = static_cast<uint32_t>(40000 + theID);
      mNames.SetString(theString, UWideString("Class " + std::to_string((theID * 7919) % kListClassCount)));
      KDParsedTable theTable;
      std::string theError;
      KDParseTable("table = DBUnits\n[record]\nName = \"c\"\nClassID = " + std::to_string(theID) +
                       "\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 10\nNameStringID = " + std::to_string(theString) + "\n",
                   theTable, theError);
      KDUnitClass* theClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
      if (theClass == nullptr) continue;
      theClass->mFlags.Set(8);
      theClass->mEpoch = theID % 13;
      theClass->mPlayerValues.mCategory = (theID * 31) % 40;
      KDRegisterUnitClass(theClass);
      mClasses.push_back(theClass);
    }
    mPlayer = new KDPlayer(1);
    mPlayer->mTechTree = std::make_unique<KDTechTree>();
    gWorld.mPlayers[1] = mPlayer;
    gWorld.mNumberOfPlayers = 2;
    mTab = std::make_unique<KDSEUnit>(nullptr);
    mTab->SetCivilizationFilter(false);
    mTab->ChooseUnitType(KDSEUnit::ClassifyUnitType(*mClasses.front()));
  }
  ~UnitListWorld() {
    mTab.reset();
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    delete mPlayer;
    for (KDUnitClass* theClass : mClasses) {
      KDReleaseUnitClass(theClass->mClassID);
      theClass->Dereference();
    }
    KDUnitClass::SetStringTables(nullptr, nullptr);
  }
  UResourceFile mNames;
  std::vector<KDUnitClass*> mClasses;
  KDPlayer* mPlayer = nullptr;
  std::unique_ptr<KDSEUnit> mTab;
};

void BM_FillUnitList(benchmark::State& ioState) {
  UnitListWorld theWorld;
  theWorld.mTab->SetSortRadio(static_cast<int32_t>(ioState.range(0)));
  for (auto _ : ioState) {
    theWorld.mTab->FillUnitList(true, false);
    benchmark::DoNotOptimize(theWorld.mTab->GetUnitList().GetLineCount());
  }
  ioState.counters["lines"] = static_cast<double>(theWorld.mTab->GetUnitList().GetLineCount());
}
BENCHMARK(BM_FillUnitList)->Arg(kSEUnitSortName)->Arg(kSEUnitSortEpoch)->Arg(kSEUnitSortCategory);

}  // namespace
