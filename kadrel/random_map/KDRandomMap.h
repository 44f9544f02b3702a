// Random maps. The static half is the list of random-map types a player can
// choose before a game: one entry per installed random-map script whose
// generator module is installed, followed by the two built-in entries
// "Random" and "Tourney" that stand for a type drawn when a game opens.
// An object is one attempt at a map: the record shared with the generator
// module (KDRMAttributes.h), the module's bound stage entry points and the
// program's own stages, run on the thread that opens the game.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/UWideString.h"
#include "kadrel/random_map/KDRMAttributes.h"

class KDGameOptions;
class KDMap;
class KDPlayer;
class KDUnit;
class KDUnitClass;
class PIMModule;

class KDRandomMap {
 public:
  struct MapTypes {
    UWideString mName;           ///< script file name without ".rmv"; or a built-in name
    UWideString mDisplayName;    ///< text shown for the type
    UWideString mGeneratorName;  ///< generator module that builds it (empty for built-ins)
    UWideString mHelpText;
    int32_t mStringID = 0;       ///< string-table id of the display name, 0 when none
  };

  /// Result of FindType and Generate when no entry has the name.
  static constexpr int32_t kkdrmTypeNotFound = 3;
  /// RunStages: the attempt's start positions do not pass IsPlayable.
  static constexpr int32_t kkdrmUnplayable = 9;
  /// Generate: no attempt gave a playable map.
  static constexpr int32_t kkdrmNoPlayableMap = 10;
  /// Generate: the module lacks one of the stage entry points.
  static constexpr int32_t kkdrmModuleIncomplete = 11;
  /// Generate: the map's side has no grid side (1024 tiles or more, or none).
  static constexpr int32_t kkdrmMapTooLarge = 12;
  /// At most this many attempts, each with a new seed.
  static constexpr uint32_t kkdrmMaxAttempts = 11;
  /// The names of the module's stage entry points, in binding order.
  static constexpr uint32_t kkdrmStageCount = 13;
  static const std::array<const char*, kkdrmStageCount>& GetStageNames();

  /// String ids of the built-in entries' display names and help texts.
  static constexpr int32_t kkdrmRandomNameID = 27007;
  static constexpr int32_t kkdrmRandomHelpID = 26914;
  static constexpr int32_t kkdrmTourneyNameID = 27019;
  static constexpr int32_t kkdrmTourneyHelpID = 26915;

  /// Empties the list and fills it again: the types of the scripts in
  /// "data\Random Map Scripts\" under the start-up folder whose generator
  /// module is installed in inPlugInFolder, then "Random" and "Tourney".
  /// Always 0.
  /// inStartupDirectory is the program's start folder (host text, ending in
  /// a separator), kept for the generator driver.
  static int32_t LoadTypes(const UWideString& inPlugInFolder, const std::string& inStartupDirectory);
  /// The three keys the program reads of a script, found in its lines.
  struct ScriptKeys {
    bool mHasGenerator = false;
    UWideString mGenerator;
    bool mHasStringID = false;
    int32_t mStringID = 0;
    int32_t mHelpID = 1000000;
  };
  /// Reads the keys from the whole text of a script (a later line with the
  /// same key replaces the earlier value; lines of more than 1023 characters
  /// are read in pieces).
  static ScriptKeys ReadScriptKeys(const std::string& inText);
  /// The type's preview picture, "DefaultRandomMap" when it has none, or
  /// null; the caller releases it through the texture manager.
  static class GETexture* LoadTypePreviewTexture(uint32_t inIndex);
  /// Empties the list (shutdown).
  static void ClearTypes();

  static uint32_t GetNumberOfTypes();
  /// The index must be below GetNumberOfTypes(); a bad index is verified and
  /// gives an empty text (or 0).
  static UWideString GetTypeName(uint32_t inIndex);
  static UWideString GetTypeDisplayName(uint32_t inIndex);
  static UWideString GetTypeHelpText(uint32_t inIndex);
  static int32_t GetTypeStringID(uint32_t inIndex);

  /// 0 and the index of the first entry whose name equals inName exactly, or
  /// kkdrmTypeNotFound (outIndex untouched).
  static int32_t FindType(const UWideString& inName, uint32_t& outIndex);
  /// The display name of the first entry named inName, or inName itself.
  static UWideString GetDisplayNameForType(const UWideString& inName);

  /// Appends the two built-in entries. Their display names and help texts
  /// are the string-table texts when a string look-up has been installed
  /// (SetStringLookup), else their names.
  static void AppendBuiltInTypes();

  /// The string table that gives display names and help texts. Start-up
  /// installs it once the string tables are open; null means none.
  using StringLookup = UWideString (*)(int32_t inStringID);
  static void SetStringLookup(StringLookup inLookup);

  /// Where the stages report how far an attempt has come (a fraction 0 to
  /// 1), for the loading screen. The interface installs it while it runs;
  /// null reports nothing. Shows only: nothing of the map depends on it.
  using ProgressReport = void (*)(float inFraction);
  static void SetProgressReport(ProgressReport inReport);

  /// The list itself, in the order entries were added. Filled at start-up,
  /// read-only afterwards.
  static std::vector<MapTypes> sRandomMapGenerators;

  /// The plug-in folder and start folder LoadTypes was given, kept for the
  /// generator driver.
  static UWideString sPlugInFolder;
  static std::string sStartupDirectory;
  /// The database string table that names the terrains for the generator
  /// module; start-up installs it; null gives unnamed terrains.
  static const class UResourceFile* sDBStrings;

  /// The fixed lists of script types the built-in entries draw from when a
  /// new game is set up.
  static const std::vector<UWideString>& GetRandomTypeNames();
  static const std::vector<UWideString>& GetTourneyTypeNames();

  /// Makes a map of the named type (found without regard to case) on ioMap
  /// from inSeed: up to eleven attempts, each with a fresh object and a new
  /// seed, until one is playable. On success the map's land, heights and
  /// terrain are made, outCamera holds the camera point and outPlacement the
  /// attempt, whose PlaceUnits creates the starting units, walls, neutral
  /// objects and decorations once the map is in the world. inPlayers[0] is
  /// the world's player; the others take part. 0, or one of the results
  /// above, or the module service's result when no module has the type's
  /// generator name (the map is then untouched).
  static int32_t Generate(const KDGameOptions& inOptions, const std::vector<KDPlayer*>& inPlayers,
                          int32_t inCameraPlayer, const UWideString& inTypeName, uint32_t inSeed, KDMap& ioMap,
                          GE3DPoint& outCamera, std::unique_ptr<KDRandomMap>& outPlacement);

  /// One attempt: builds the record and binds the module's entry points
  /// (IsBound says whether all were found).
  KDRandomMap(PIMModule& inModule, const KDGameOptions& inOptions, const std::vector<KDPlayer*>& inPlayers);
  /// The module's entry points, in the order of GetStageNames.
  using StageTable = std::array<void*, kkdrmStageCount>;
  /// One attempt whose entry points are given in place of a module's (one
  /// built into the program); a null one is refused as a missing export is.
  KDRandomMap(const StageTable& inStages, const KDGameOptions& inOptions, const std::vector<KDPlayer*>& inPlayers);
  virtual ~KDRandomMap();
  KDRandomMap(const KDRandomMap&) = delete;
  KDRandomMap& operator=(const KDRandomMap&) = delete;
  bool IsBound() const { return mBound; }

  /// Initialize, RunStages and the camera point; the stages' result (or the
  /// module's when it refused the values, or kkdrmUnplayable when the camera
  /// player has no position).
  int32_t Create(int32_t inCameraPlayer, uint32_t inTypeIndex, uint32_t inSeed, KDMap& ioMap, GE3DPoint& outCamera);
  /// The record's inputs and the module's values; the grids, disks, valid
  /// cells and teams when the module accepted them. The module's result.
  int32_t Initialize(uint32_t inTypeIndex, KDMap& ioMap, uint32_t inSeed);
  /// Every used start area on dry land and every two used positions at
  /// least 6 tiles apart.
  static bool IsPlayable(const KDRMAttributes& inAttributes, const KDMap& inMap);
  /// The stage sequence up to handing the module's choices to the map: 0,
  /// the first failing checked stage's result, or kkdrmUnplayable.
  int32_t RunStages();
  /// The last stages, which make units: starting units and walls, neutral
  /// objects, beaches and decorations. Runs once the map is in the world.
  void PlaceUnits();
  /// Frees what the module keeps in the record and forgets its entry
  /// points; called before the module is unloaded.
  void ReleaseModule();
  /// The next attempt's seed, drawn after the attempt's stages.
  uint32_t DrawNextSeed();

  KDRMAttributes& GetAttributes() { return mAttributes; }
  const KDRMAttributes& GetAttributes() const { return mAttributes; }
  /// The terrain last recorded on a cell, -1 for none or off the grid.
  int32_t GetTerrainAt(int32_t inX, int32_t inY) const;

  // The steps of Initialize.
  void InitializeAttributes(uint32_t inSeed);
  /// False when the map's side has no grid side.
  bool AllocateGrids();
  void CreateValidMap();
  void BuildTeams();
  void ReduceTeams();

  // The program's stages.
  int32_t FilterHeights();
  void SmoothHeightSpikes();
  int32_t SpreadLandCodes(int32_t inRadius);
  void CollectWaterCells();
  void ApplyHeights();
  void ClearIsolatedCliffs();
  void PaintTiles();
  void PaintShoreBands();
  void MarkOccupiedCells();
  void PlaceInitialUnits();
  void PlaceResources();
  void PaintBeaches();
  void PlaceDecorations();

  /// The smallest grid side above a map side (64 to 1024), 0 for none.
  static int32_t GridSideFor(int32_t inMapSide);
  /// The size class 0 to 4 of a map width, -1 for a wider one.
  static int32_t SizeClassFor(int32_t inMapWidth);
  /// The terrain set a noise value selects: that of the first region whose
  /// bounds hold it, else the first region's; -1 without regions.
  static int32_t TerrainSetFor(const KDRMAttributes& inAttributes, float inValue);
  /// The height band 0 to 30 of a height in steps: |⌊h⌋ + 10|, at most 30.
  static int32_t BandForSteps(float inSteps);
  /// A class name with spaces and parentheses dropped.
  static std::string JoinName(const std::string& inName);

 private:
  enum Stage : uint32_t {
    kCreateFlatMap, kCreateHeightMap, kCreateNeutralLandWaterMap, kCreatePlayerLandWaterMap, kCreateTrees,
    kFilterHeightMap, kGenerateNeutralPositions, kGeneratePlayerPositions, kGenerateRamps, kGenerateResources,
    kGenerateRiverLandFill, kGenerateShallows, kSetRandomMapValues
  };
  int32_t CallStage(Stage inStage);
  void InitializeLists();
  void ReleaseRecord();
  void AllocateAllGrids(int32_t inSide);

  // Cells and tiles.
  bool InGrid(int32_t inX, int32_t inY) const;
  bool IsValidCell(int32_t inX, int32_t inY) const;
  bool IsOccupied(int32_t inX, int32_t inY) const;
  void MarkSquare(int32_t inX, int32_t inY, int32_t inSize);
  void PaintTile(int32_t inX, int32_t inY, int32_t inTerrain);
  void RecordTerrain(int32_t inX, int32_t inY, int32_t inTerrain);
  int32_t TerrainForBand(const class U2DFractal& inNoise, int32_t inX, int32_t inY, float inSteps) const;
  bool IsNearCliff(int32_t inX, int32_t inY);
  bool IsPlaceableTile(int32_t inX, int32_t inY) const;
  bool FourCornersValid(int32_t inX, int32_t inY) const;

  // Units.
  KDPlayer* PlayerAt(int32_t inIndex) const;
  const KDRMUnitData* UnitDataAt(int32_t inIndex) const;
  int32_t ResolveClassFor(const KDPlayer* inPlayer, int32_t inClassID, bool& outHasDefine) const;
  KDUnit* CreateAt(KDUnitClass* inClass, KDPlayer* inOwner, float inX, float inY, float inYaw, bool inAtTile);
  void CompleteNewUnit(KDUnit* inUnit, int32_t inX, int32_t inY);
  bool FindScatterPoint(const KDRMInitialUnit& inUnit, const KDUnitClass& inClass, float inX, float inY,
                        float& outX, float& outY);
  void BuildWallLine(KDPlayer* inPlayer, KDUnitClass* inClass, float inFromX, float inFromY, float inToX,
                     float inToY);

  // Draws from the record's generators.
  float DrawFraction();
  float DrawFloat();
  int32_t DrawInteger(int32_t inLow, int32_t inHigh);

  KDRMAttributes mAttributes{};
  StageTable mStages{};
  bool mBound = false;
  bool mValuesSet = false;
  std::vector<int32_t> mTerrainAt;  ///< (N + 1) squared, x * (N + 1) + y
  const KDGameOptions& mOptions;
  std::vector<KDPlayer*> mPlayers;
  KDMap* mMap = nullptr;
  UWideString mTypeName;

  void ReportProgress(float inFraction) const;
  /// A module stage with its progress reported before its result is looked at.
  int32_t CallStageWithProgress(Stage inStage, float inFraction);

  static StringLookup sStringLookup;
  static ProgressReport sProgressReport;
};
