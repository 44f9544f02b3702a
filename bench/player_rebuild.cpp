// The scenario editor's technology rebuild of one player holding 500 units,
// on the sample technology tree, unit sets and classes: the tree saved and
// made afresh, the class upgrades derived again, the media held throughout.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTableText.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Measures RebuildTechnologies on a player whose classes, upgrades and technologies come from the
// sample text tables. LoadTable parses a text file, writes it to a memory file in table form and
// gives that to the database loader; the unit classes are built from the loaded tables and the
// tree is compiled before the player is created. The setup lives largely in globals such as gWorld
// and gTechTree, so two RebuildWorld objects at once would overwrite each other. The loading is
// done before the timed loop, and the counters are read after it.
constexpr int32_t kUnitCount = 500;
// Classes are dealt out in turn by i % 4, so 500 units make 125 of each when all four are found.
constexpr int32_t kUnitClasses[] = {1905, 1906, 1902, 12};

// A file that can't be opened gives an empty string rather than an error, so the caller has to
// notice it when parsing.
std::string ReadSample(const std::string& inName) {
  std::ifstream theStream(std::string(ORVANE_SOURCE_DIR) + "/data/db/" + inName);
  std::ostringstream theText;
  theText << theStream.rdbuf();
  return theText.str();
}

void LoadTable(uint32_t inType, const std::string& inName) {
  KDParsedTable theTable;
  std::string theError;
  // A table that fails to parse or has no layout is skipped silently; the effect shows up later as
  // missing classes.
  if (KDParseTable(ReadSample(inName), theTable, theError) != keseOK || theTable.mLayout == nullptr) return;
  FSMemoryFile theFile;
  KDWriteTable(theFile, *theTable.mLayout, theTable.mRecords);
  // Writing leaves the position at the end, so the file is rewound before the loader reads it.
  theFile.SetPosition(0);
  KDLoadDatabaseTable(inType, theFile);
}

/// The sample classes and tree, and one player with its units.
struct RebuildWorld {
  RebuildWorld() {
    mDataPath.AddDirectory(std::string(ORVANE_SOURCE_DIR) + "/data");
    KDSetUnitDataPath(&mDataPath);
    LoadTable(kkdttUnitSet, "dbunitset.txt");
    LoadTable(kkdttUpgrade, "dbupgrade.txt");
    LoadTable(kkdttUnitBehavior, "dbUnitBehavior.txt");
    LoadTable(kkdttUnits, "dbobjects.txt");
    KDBuildUnitClassesFromDatabase();
    FSMemoryFile theTree;
    std::string theError;
    KDCompileTechTableText(ReadSample("dbtechtree.txt"), theTree, theError);
    theTree.SetPosition(0);
    gTechTree.LoadFromDatabase(theTree);
    mPlayer = std::make_unique<KDPlayer>(UWideString("builder"), 1);
    gWorld.mPlayers[1] = mPlayer.get();
    gWorld.mNumberOfPlayers = 2;
    for (int32_t i = 0; i < kUnitCount; ++i) {
      KDUnitClass* theClass = KDGetUnitClass(kUnitClasses[i % 4]);
      // A class the sample lacks adds no unit, so mUnits can hold fewer than kUnitCount. The
      // "units" counter reports the real number.
      if (theClass == nullptr) continue;
      auto* theUnit = new KDComplexUnit;
      theUnit->InitializeComplex(theClass, mPlayer.get());
      theUnit->mHitPoints = 10;
      mPlayer->AddUnit(theUnit, false);
      mPlayer->PreloadUnitClass(theClass->mClassID);
      mUnits.push_back(theUnit);
    }
    // Half the sample tree researched: what the rebuild must read back.
    std::vector<int32_t> theIDs;
    mPlayer->mTechTree->CollectTechIDs(theIDs);
    // Every second ID is taken, starting with the first: of seven IDs, those at 0, 2, 4 and 6 are
    // researched.
    for (size_t i = 0; i < theIDs.size(); i += 2) mPlayer->mTechTree->ResearchTech(theIDs[i], nullptr);
  }
  // The units are released while the player and classes still exist, and the player goes before
  // the tree templates, classes and tables. The data path is unset here because mDataPath is
  // destroyed right after this body.
  ~RebuildWorld() {
    for (KDComplexUnit* theUnit : mUnits) theUnit->Dereference();
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    mPlayer.reset();
    gTechTree.ReleaseTemplateNodes();
    KDReleaseUnitScripts();
    KDReleaseAllUnitClasses();
    KDReleaseDatabaseTables();
    KDSetUnitDataPath(nullptr);
  }

  FSPath mDataPath;
  std::unique_ptr<KDPlayer> mPlayer;
  std::vector<KDComplexUnit*> mUnits;
};

void BM_EditorRebuildOfAPlayer(benchmark::State& ioState) {
  RebuildWorld theWorld;
  // Nothing is reset between passes, so each rebuild starts from the state the previous one left.
  for (auto _ : ioState) theWorld.mPlayer->RebuildTechnologies(false);
  std::vector<int32_t> theIDs;
  theWorld.mPlayer->mTechTree->CollectTechIDs(theIDs);
  ioState.counters["units"] = static_cast<double>(theWorld.mUnits.size());
  ioState.counters["technologies"] = static_cast<double>(theIDs.size());
}
BENCHMARK(BM_EditorRebuildOfAPlayer)->Unit(benchmark::kMillisecond);

}  // namespace
