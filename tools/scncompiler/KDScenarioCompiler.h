// The scenario compiler: turns a readable scenario source into the file the
// editor's save writes. The script (areas, objects, conditions, effects,
// triggers and the description) is filled from the source alone; the world
// is then made as the editor's new scenario makes it (its players, a blank
// or random map through the Map tab's actions, the units through its unit
// placement), and the save writes "data/Scenarios/<name>.scn" through the
// game's own writer. Runs on the thread that owns the world, after start-up.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/scncompiler/KDScenarioSource.h"

class KDScenarioManager;

struct KDScenarioMapSpec {
  bool mRandom = false;
  int32_t mWidth = 64;
  int32_t mHeight = 64;
  int32_t mTerrain = 0;   ///< terrain id of a blank map
  std::string mEnvironment;    ///< a blank map's first environment (texture set)
  int32_t mNightPercent = 0;   ///< its blend toward the second, percent
  std::string mType;      ///< random-map type name
  int32_t mSize = 0;      ///< map size choice of a random map
  uint32_t mSeed = 1;
  int mLine = 0;
};

struct KDScenarioPlayerSpec {
  std::string mName;
  int32_t mCivilization = 3;
  bool mComputer = false;
  int32_t mTeam = 0;
  std::array<int32_t, 5> mResources{};  ///< food, wood, stone, gold, iron
  int mLine = 0;
};

/// A camera path's camera units: the points the view stands at, in flight
/// order (map units; the view keeps the turn it has).
struct KDScenarioPathSpec {
  int32_t mPath = 0;  ///< index in the script's path list
  std::vector<std::array<float, 3>> mPoints;
  int mLine = 0;
};

struct KDScenarioUnitSpec {
  int32_t mPlayer = 0;
  int32_t mClassID = 0;
  int32_t mTileX = 0;
  int32_t mTileY = 0;
  float mFacing = 0.0f;  ///< degrees
  int mLine = 0;
};

class KDScenarioCompiler {
 public:
  /// Reads the whole source and fills the script; throws
  /// KDScenarioSourceError naming the file and line of the first mistake.
  explicit KDScenarioCompiler(const KDScenarioSource& inSource);
  ~KDScenarioCompiler();
  KDScenarioCompiler(const KDScenarioCompiler&) = delete;
  KDScenarioCompiler& operator=(const KDScenarioCompiler&) = delete;

  /// The script as the source gives it (until Write hands it to the world).
  KDScenarioManager& GetScript() { return *mScript; }
  const KDScenarioMapSpec& GetMap() const { return mMap; }
  const std::vector<KDScenarioPlayerSpec>& GetPlayers() const { return mPlayers; }
  const std::vector<KDScenarioUnitSpec>& GetUnits() const { return mUnits; }

  /// Makes the world: the players, the map and the units. Needs the game's
  /// data loaded; throws for a unit class the data lacks, a unit off the
  /// map, or a map the editor's actions refuse.
  void BuildWorld();
  /// Gives the script to the world and saves it as inFileName (with its
  /// extension) in "data/Scenarios/" below the start-up folder; throws when
  /// the save fails.
  void Write(const std::string& inFileName);

 private:
  void ReadScenario(const KDScenarioSection& inSection);
  void ReadPlayer(const KDScenarioSection& inSection);
  void ReadUnit(const KDScenarioSection& inSection);
  void CreateRecords();
  void FillRecords();
  void FillTrigger(const KDScenarioSection& inSection, size_t inIndex);
  void FillPath(const KDScenarioSection& inSection, int32_t inIndex);
  /// The index of a record inKind ("area", "object", ...) named inName.
  int32_t Find(const std::string& inKind, const std::string& inName, int inLine) const;
  /// A whole number, or a reference "kind \"name\"" to a record's index.
  int32_t Integer(const KDScenarioField& inField) const;

  const KDScenarioSource& mSource;
  std::unique_ptr<KDScenarioManager> mScript;
  KDScenarioMapSpec mMap;
  /// The game's own end by elimination and last team standing (the editor's
  /// rule box); off, only the script and resignations end it.
  uint8_t mStandardVictory = 1;
  std::vector<KDScenarioPlayerSpec> mPlayers;
  std::vector<KDScenarioUnitSpec> mUnits;
  std::vector<KDScenarioPathSpec> mPaths;
};
