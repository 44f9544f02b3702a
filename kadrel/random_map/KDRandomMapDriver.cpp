// The random-map driver: finding the type's generator module, the attempts,
// the record's inputs, the grids, the teams and the playability test.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSHostPath.h"
#include "engine/pim/PIMModule.h"
#include "engine/u/URandom.h"
#include "kadrel/core/KDGameOptions.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/random_map/KDRMAttributesDump.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/random_map/KDRandomMapCells.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

// DrawNextSeed passes this as the upper bound for the seed of a following attempt; the caller's
// own first seed is not held to it.
constexpr int32_t kkdrmLargestSeed = 2000000;
constexpr float kkdrmDiskScale = 0.35355338f;
// ReduceTeams adds nobody to a team that already has this many members. The size is tested before
// a merge and not during it, so a team of 99 can still take in a whole other team and pass 100.
constexpr uint32_t kkdrmFullTeam = 100;

bool EqualsIgnoringCase(const std::string& inLeft, const std::string& inRight) {
  return FSFoldCase(inLeft) == FSFoldCase(inRight);
}

// Zeroing the whole array first leaves a terminator after the name and no stale bytes behind it.
// Names longer than KDRM_NAME_SIZE - 1 bytes are cut to that length.
void CopyName(char (&outName)[KDRM_NAME_SIZE], const std::string& inName) {
  std::memset(outName, 0, sizeof(outName));
  std::memcpy(outName, inName.data(), std::min(inName.size(), sizeof(outName) - 1));
}

// The lists are untyped, so Element must be the type whose size InitializeLists or BuildTeams gave
// to KDRMListInit for that list; the compiler cannot catch a mismatch.
template <class Element>
Element* ListElement(const KDRMList& inList, uint32_t inIndex) {
  return static_cast<Element*>(KDRMListAt(&inList, inIndex));
}

template <class Element>
void Append(KDRMList& ioList, const Element& inElement) {
  ESVerify(KDRMListAppend(&ioList, &inElement) == 0);
}

// A zero seed starts the generator at 1, so seeds 0 and 1 give the same series. The record's mSeed
// still keeps the 0.
void SeedGenerator(KDRMGenerator& outGenerator, uint32_t inSeed) {
  outGenerator = KDRMGenerator{inSeed == 0 ? 1u : inSeed, kuRandomMultiplier, kuRandomModulus, kuRandomIncrement};
}

// Resetting the grid after free drops the dangling pointer, which lets MakeGrid and ReleaseRecord
// call this on a grid that was freed before.
template <class Grid>
void FreeGrid(Grid& ioGrid) {
  std::free(ioGrid.mCells);
  ioGrid = Grid{};
}

// Any earlier cells are freed first, so a grid can be made again without a leak. The count is
// multiplied as size_t so that it does not overflow int32_t, and the sides are written only once
// the cells exist and are filled.
template <class Grid, class Value>
void MakeGrid(Grid& outGrid, int32_t inSide, Value inValue) {
  FreeGrid(outGrid);
  const size_t theCount = static_cast<size_t>(inSide) * static_cast<size_t>(inSide);
  outGrid.mCells = static_cast<decltype(outGrid.mCells)>(std::malloc(theCount * sizeof(*outGrid.mCells)));
  if (outGrid.mCells == nullptr) return;
  std::fill(outGrid.mCells, outGrid.mCells + theCount, inValue);
  outGrid.mWidth = inSide;
  outGrid.mHeight = inSide;
}

}  // namespace

// The position of each name is its Stage value: the constructor stores the address of name i in
// mStages[i], and CallStage indexes that table by Stage. This is not the calling order, since
// KDRMPIMSetRandomMapValues comes last here but is the first stage Initialize calls. A new stage
// needs the same position in both places.
const std::array<const char*, KDRandomMap::kkdrmStageCount>& KDRandomMap::GetStageNames() {
  static const std::array<const char*, kkdrmStageCount> kNames = {
      "KDRMPIMCreateFlatMap",           "KDRMPIMCreateHeightMap",          "KDRMPIMCreateNeutralLandWaterMap",
      "KDRMPIMCreatePlayerLandWaterMap", "KDRMPIMCreateTrees",              "KDRMPIMFilterHeightMap",
      "KDRMPIMGenerateNeutralPositions", "KDRMPIMGeneratePlayerPositions",  "KDRMPIMGenerateRamps",
      "KDRMPIMGenerateResources",        "KDRMPIMGenerateRiverLandFill",    "KDRMPIMGenerateShallows",
      "KDRMPIMSetRandomMapValues"};
  return kNames;
}

// Looks up the type, loads its generator module, then tries seeds until Create finishes and
// IsPlayable accepts the map. It returns 0 with outPlacement filled, or a nonzero code with
// outPlacement empty. A module search that fails returns the module's own result code as it is.
int32_t KDRandomMap::Generate(const KDGameOptions& inOptions, const std::vector<KDPlayer*>& inPlayers,
                              int32_t inCameraPlayer, const UWideString& inTypeName, uint32_t inSeed, KDMap& ioMap,
                              GE3DPoint& outCamera, std::unique_ptr<KDRandomMap>& outPlacement) {
  outPlacement.reset();
  // The caller is meant to pass an installed type; one that is not there
  // ends here instead of reading past the list.
  uint32_t theTypeIndex = 0;
  const std::string theWanted = inTypeName.ToUTF8();
  while (theTypeIndex < sRandomMapGenerators.size() &&
         !EqualsIgnoringCase(sRandomMapGenerators[theTypeIndex].mName.ToUTF8(), theWanted)) {
    ++theTypeIndex;
  }
  if (theTypeIndex >= sRandomMapGenerators.size()) return kkdrmTypeNotFound;
  // Tested before any module is loaded: only widths from 1 to 1023 have a grid side, and no later
  // attempt could change that.
  if (GridSideFor(ioMap.GetWidth()) == 0) return kkdrmMapTooLarge;

  // The folder and type are statics of PIMModule, so they are set before the first GetModule call
  // and stay set after this function returns.
  PIMModule::sDirectory = sPlugInFolder.ToUTF8();
  PIMModule::sType = KDRM_MODULE_TYPE;
  PIMModule theModule;
  const std::string theGenerator = sRandomMapGenerators[theTypeIndex].mGeneratorName.ToUTF8();
  // The first call passes true and the following ones false, stepping through the modules until
  // the name matches the type's generator. A search that ends without a match leaves with a result
  // other than keseOK, which is returned below.
  ESResult theResult = theModule.GetModule(true);
  while (theResult == keseOK && !EqualsIgnoringCase(theModule.GetName(), theGenerator)) {
    theResult = theModule.GetModule(false);
  }
  if (theResult != keseOK) return static_cast<int32_t>(theResult);

  uint32_t theSeed = inSeed;
  uint32_t theAttempts = 0;
  bool thePlayable = false;
  // Each attempt gets a new record but works on the same module and the same ioMap. theMap is
  // destroyed at the end of each pass, while theModule is still alive, so a rejected attempt can
  // still call the module to release its data.
  while (!thePlayable && theAttempts < kkdrmMaxAttempts) {
    auto theMap = std::make_unique<KDRandomMap>(theModule, inOptions, inPlayers);
    if (!theMap->IsBound()) return kkdrmModuleIncomplete;
    const int32_t theStages = theMap->Create(inCameraPlayer, theTypeIndex, theSeed, ioMap, outCamera);
    // A stage that stopped the sequence leaves a half-made map: the attempt
    // counts as unplayable whatever its positions say.
    thePlayable = theStages == 0 && IsPlayable(theMap->GetAttributes(), ioMap);
    // The next seed comes from the attempt's own integer generator, so the chain of seeds starts
    // from inSeed rather than from a clock. It must be drawn before theMap is moved into
    // outPlacement, which leaves theMap null.
    theSeed = theMap->DrawNextSeed();
    ++theAttempts;
    if (thePlayable) {
      // The module is unloaded on return: what it keeps goes now, and the
      // attempt can no longer call it.
      theMap->ReleaseModule();
      outPlacement = std::move(theMap);
    }
  }
  if (!thePlayable) {
    ESDebugOut("KDRandomMap: no playable map after %u attempts\n", theAttempts);
    return kkdrmNoPlayableMap;
  }
  // The record's checksum tells two machines' logs apart when their maps
  // differ.
  ESDebugOut("!Playable random map created after %u attempts, record %08x.\n", theAttempts,
             KDRMAttributesChecksum(outPlacement->GetAttributes()));
  return 0;
}

// Looks up every stage by name. One missing entry point clears mBound for good, and Generate then
// gives up with kkdrmModuleIncomplete without running a stage.
KDRandomMap::KDRandomMap(PIMModule& inModule, const KDGameOptions& inOptions, const std::vector<KDPlayer*>& inPlayers)
    : mOptions(inOptions), mPlayers(inPlayers) {
  InitializeLists();
  // A module without every entry point is refused here, never called
  // through a null address.
  mBound = inModule.IsLoaded();
  for (uint32_t i = 0; i < kkdrmStageCount; ++i) {
    mStages[i] = inModule.GetFunction(GetStageNames()[i]);
    if (mStages[i] == nullptr) mBound = false;
  }
}

// Takes a finished table of stage addresses instead of a module. The same rule holds: a single
// null entry leaves the object unbound.
KDRandomMap::KDRandomMap(const StageTable& inStages, const KDGameOptions& inOptions,
                         const std::vector<KDPlayer*>& inPlayers)
    : mStages(inStages), mOptions(inOptions), mPlayers(inPlayers) {
  InitializeLists();
  mBound = std::find(mStages.begin(), mStages.end(), nullptr) == mStages.end();
}

// Both constructors run this before anything is appended. Each element size fixes the type that
// ListElement must later use for that list. Teams and forests hold further lists inside their
// elements, which ReleaseRecord has to free separately.
void KDRandomMap::InitializeLists() {
  mAttributes.mLayoutVersion = KDRM_LAYOUT_VERSION;
  mAttributes.mLayoutSize = sizeof(KDRMAttributes);
  KDRMListInit(&mAttributes.mPlayerPositions, sizeof(KDRMPlayer));
  KDRMListInit(&mAttributes.mUnitData, sizeof(KDRMUnitData));
  KDRMListInit(&mAttributes.mTeams, sizeof(KDRMTeam));
  KDRMListInit(&mAttributes.mResources, sizeof(KDRMResource));
  KDRMListInit(&mAttributes.mWaterCells, sizeof(KDRMPoint));
  KDRMListInit(&mAttributes.mFixedTerrainCells, sizeof(KDRMPoint));
  KDRMListInit(&mAttributes.mCliffInfo, sizeof(KDRMNamedIndex));
  KDRMListInit(&mAttributes.mTerrainInfo, sizeof(KDRMNamedIndex));
  KDRMListInit(&mAttributes.mInitialUnits, sizeof(KDRMInitialUnit));
  KDRMListInit(&mAttributes.mWalls, sizeof(KDRMWall));
  KDRMListInit(&mAttributes.mTerrains, sizeof(KDRMTerrain));
  KDRMListInit(&mAttributes.mTerrainRegions, sizeof(KDRMTerrainRegion));
  KDRMListInit(&mAttributes.mRandomResourceChoices, sizeof(int32_t));
  KDRMListInit(&mAttributes.mForests, sizeof(KDRMForest));
}

KDRandomMap::~KDRandomMap() { ReleaseRecord(); }

// The release callback belongs to the module, so this must run while the module is still loaded.
// Clearing the pointers makes a second call do nothing, which matters because ReleaseRecord calls
// it again from the destructor. The lists and grids stay readable afterwards, but CallStage then
// returns kkdrmModuleIncomplete.
void KDRandomMap::ReleaseModule() {
  KDRMAttributes& a = mAttributes;
  if (a.mReleaseModuleData != nullptr && a.mModuleData != nullptr) a.mReleaseModuleData(a.mModuleData);
  a.mModuleData = nullptr;
  a.mReleaseModuleData = nullptr;
  mBound = false;
  mStages.fill(nullptr);
}

void KDRandomMap::ReleaseRecord() {
  KDRMAttributes& a = mAttributes;
  ReleaseModule();
  // The inner lists go first: once mTeams and mForests are freed, their elements and the pointers
  // inside them can no longer be reached.
  for (uint32_t i = 0; i < a.mTeams.mCount; ++i) {
    KDRMTeam* theTeam = ListElement<KDRMTeam>(a.mTeams, i);
    KDRMListFree(&theTeam->mPlayers);
    KDRMListFree(&theTeam->mPairs);
  }
  for (uint32_t i = 0; i < a.mForests.mCount; ++i) KDRMListFree(&ListElement<KDRMForest>(a.mForests, i)->mMembers);
  for (KDRMList* theList : {&a.mPlayerPositions, &a.mUnitData, &a.mTeams, &a.mResources, &a.mWaterCells,
                            &a.mFixedTerrainCells, &a.mCliffInfo, &a.mTerrainInfo, &a.mInitialUnits, &a.mWalls,
                            &a.mTerrains, &a.mTerrainRegions, &a.mRandomResourceChoices, &a.mForests}) {
    KDRMListFree(theList);
  }
  FreeGrid(a.mHeightMap);
  FreeGrid(a.mLandCodes);
  FreeGrid(a.mOccupied);
  FreeGrid(a.mValidCells);
  FreeGrid(a.mCellFlags);
}

// Suits only stages that take the record alone. kSetRandomMapValues also takes the type name, so
// Initialize calls it through its own function type.
int32_t KDRandomMap::CallStage(Stage inStage) {
  if (!mBound) return kkdrmModuleIncomplete;
  return reinterpret_cast<KDRMStageFunction>(mStages[inStage])(&mAttributes);
}

// Progress is reported even when the stage fails, and the caller still receives the stage's
// result.
int32_t KDRandomMap::CallStageWithProgress(Stage inStage, float inFraction) {
  const int32_t theResult = CallStage(inStage);
  ReportProgress(inFraction);
  return theResult;
}

// Sets up the record, runs the stages and places the camera. The result of RunStages is returned
// last, so outCamera is filled even when a stage failed. It stays untouched when Initialize fails
// or the camera player has no position.
int32_t KDRandomMap::Create(int32_t inCameraPlayer, uint32_t inTypeIndex, uint32_t inSeed, KDMap& ioMap,
                            GE3DPoint& outCamera) {
  const int32_t theValues = Initialize(inTypeIndex, ioMap, inSeed);
  // Without the module's values there are no grids to run the stages on.
  if (theValues != 0) return theValues;
  const int32_t theStages = RunStages();
  const int32_t theSide = ioMap.GetWidth();
  // Camera players count from 1, so player 1 reads position 0. With four positions, player 5 gives
  // kkdrmUnplayable whatever the stages returned. Zero or a negative number selects the middle of
  // the map instead.
  if (inCameraPlayer > 0) {
    if (static_cast<uint32_t>(inCameraPlayer) > mAttributes.mPlayerPositions.mCount) return kkdrmUnplayable;
    const KDRMPlayer& thePosition =
        *ListElement<KDRMPlayer>(mAttributes.mPlayerPositions, static_cast<uint32_t>(inCameraPlayer - 1));
    // Only the tile lookup drops the sign and rounds: 12.5 looks at tile 13 and -3.2 at tile 3.
    // The camera keeps the unrounded coordinates, with height 0 when there is no such tile.
    const RTSTile* theTile = ioMap.GetTile(static_cast<int32_t>(std::floor(std::fabs(thePosition.mX) + 0.5f)),
                                           static_cast<int32_t>(std::floor(std::fabs(thePosition.mY) + 0.5f)));
    outCamera = GE3DPoint{thePosition.mX, thePosition.mY, theTile != nullptr ? theTile->GetElevation() : 0.0f};
  } else {
    // The width serves for both axes, so this middle is right for square maps. For a width of 75
    // the height is read at tile (37, 37) while the camera stands at 37.5.
    const RTSTile* theTile = ioMap.GetTile(theSide / 2, theSide / 2);
    const float theMiddle = static_cast<float>(theSide) * 0.5f;
    outCamera = GE3DPoint{theMiddle, theMiddle, theTile != nullptr ? theTile->GetElevation() : 0.0f};
  }
  return theStages;
}

// The order matters. The module's values stage needs the seed, names and options already in the
// record. The grids come after it because the height map is filled with mBaseHeight, and the disks
// and teams read their settings from the record at that point too. mValuesSet turns true only
// after both the module and the grid setup have succeeded.
int32_t KDRandomMap::Initialize(uint32_t inTypeIndex, KDMap& ioMap, uint32_t inSeed) {
  mMap = &ioMap;
  InitializeAttributes(inSeed);
  mTypeName = GetTypeName(inTypeIndex);
  mAttributes.mTypeStringID = GetTypeStringID(inTypeIndex);
  if (!mBound) return kkdrmModuleIncomplete;
  // The UTF-8 text is a temporary that ends with this statement, so the name pointer is valid only
  // during the call.
  const int32_t theResult = reinterpret_cast<KDRMSetValuesFunction>(mStages[kSetRandomMapValues])(
      &mAttributes, mTypeName.ToUTF8().c_str());
  if (theResult != 0) return theResult;
  if (!AllocateGrids()) return kkdrmMapTooLarge;
  mValuesSet = true;

  const float theSide = static_cast<float>(ioMap.GetWidth());
  float theMargin = 0.0f;
  // The largest margin by absolute value narrows both disks. With a side of 100 and a largest
  // margin of 20, k is 80 * 0.35355338, about 28.28; an inner value of 0.5 then becomes 14.14 and
  // an outer value of 1.0 becomes 28.28, around the centre (50, 50).
  for (float theValue : mAttributes.mDiskMargins) theMargin = std::max(theMargin, std::fabs(theValue));
  const float k = (theSide - theMargin) * kkdrmDiskScale;
  mAttributes.mPlayerDisk = KDRMDisk{theSide * 0.5f, theSide * 0.5f, k * mAttributes.mPlayerDiskInner,
                                     k * mAttributes.mPlayerDiskOuter};
  mAttributes.mNeutralDisk = KDRMDisk{theSide * 0.5f, theSide * 0.5f, k * mAttributes.mNeutralDiskInner,
                                      k * mAttributes.mNeutralDiskOuter};
  CreateValidMap();
  BuildTeams();
  ReduceTeams();
  return 0;
}

// Fills in what the module reads. The unit, terrain and cliff lists have their counts set back to
// 0 before filling, so a repeated call replaces the entries instead of doubling them.
void KDRandomMap::InitializeAttributes(uint32_t inSeed) {
  KDRMAttributes& a = mAttributes;
  a.mSeed = inSeed;
  // Both generators start from the same seed but advance separately, so drawing integers does not
  // shift the series of fractions.
  SeedGenerator(a.mRandom, inSeed);
  SeedGenerator(a.mRandomIntegers, inSeed);
  a.mMapWidthTimes2 = mMap->GetWidth() * 2;
  a.mMapHeightTimes2 = mMap->GetHeight() * 2;

  std::memset(a.mScriptDirectory, 0, sizeof(a.mScriptDirectory));
  std::string theFolder;
  // The buffer was zeroed, so an unresolved folder leaves an empty string. A path too long for it
  // is left out whole, not cut, and the strict comparison keeps one byte for the terminator. The
  // closing slash lets a file name be added directly.
  if (FSResolveDirectory(sStartupDirectory + kkdrmScriptFolder, theFolder) == keseOK) {
    if (!theFolder.empty() && theFolder.back() != '/') theFolder += '/';
    if (theFolder.size() < sizeof(a.mScriptDirectory)) std::memcpy(a.mScriptDirectory, theFolder.data(), theFolder.size());
  }
  a.mMapSettingCopy = static_cast<int32_t>(mMap->GetSecondValue());
  a.mInitialUnits.mCount = 0;
  // Five players give 4 and an empty list gives -1. Index 0 is counted here although BuildTeams
  // puts it in no team.
  a.mLastPlayerIndex = static_cast<int32_t>(mPlayers.size()) - 1;
  a.mStartingEpoch = mOptions.mStartingEpoch;
  a.mExtraSetting = mOptions.mExtraSetting;
  // A width above 160 has no class; mMapSizeClass then keeps its earlier value rather than
  // receiving -1.
  const int32_t theClass = SizeClassFor(mMap->GetWidth());
  if (ESVerify(theClass >= 0)) a.mMapSizeClass = theClass;

  a.mUnitData.mCount = 0;
  // The upper bound is included, so gUnitClasses must have at least 2049 entries.
  for (int32_t theID = 0; theID <= kkdrmHighestClassID; ++theID) {
    const KDUnitClass* theUnitClass = gUnitClasses[static_cast<size_t>(theID)];
    // Disabled classes, empty slots and classes whose joined name is empty are skipped, so a
    // position in mUnitData is not a class ID. mClassID carries the ID.
    if (theUnitClass == nullptr || theUnitClass->mIsEnabled == 0) continue;
    const std::string theName = JoinName(theUnitClass->mName.ToUTF8());
    if (theName.empty()) continue;
    KDRMUnitData theData{};
    CopyName(theData.mName, theName);
    theData.mClassID = theID;
    // A class with a footprint of 0 or less is given to the module as size 1.
    theData.mFootprintSize = std::max(1, theUnitClass->mFootprintSize);
    Append(a.mUnitData, theData);
  }
  // Empty table slots are skipped, so mIndex and not the list position names the terrain. Unlike
  // units, a terrain without a name is still listed, as happens to all of them when sDBStrings is
  // null.
  a.mTerrainInfo.mCount = 0;
  for (uint32_t i = 0; i < KDTerrainTable::GetCount(); ++i) {
    const KDTerrainEntry* theEntry = KDTerrainTable::Get(i);
    if (theEntry == nullptr) continue;
    const std::string theName =
        JoinName(sDBStrings != nullptr ? theEntry->GetName(*sDBStrings).ToUTF8() : std::string());
    KDRMNamedIndex theInfo{};
    CopyName(theInfo.mName, theName);
    theInfo.mIndex = static_cast<int32_t>(i);
    Append(a.mTerrainInfo, theInfo);
  }
  a.mCliffInfo.mCount = 0;
  for (uint32_t i = 0; i < KDCliffTerrainTable::GetCount(); ++i) {
    const KDCliffTerrainEntry* theEntry = KDCliffTerrainTable::Get(i);
    if (theEntry == nullptr) continue;
    KDRMNamedIndex theInfo{};
    CopyName(theInfo.mName, JoinName(theEntry->mName.ToUTF8()));
    theInfo.mIndex = static_cast<int32_t>(i);
    Append(a.mCliffInfo, theInfo);
  }
}

// Drops spaces and round brackets and keeps case and everything else: "Oak Tree (Large)" becomes
// "OakTreeLarge". Two names that differ only in those characters become equal.
std::string KDRandomMap::JoinName(const std::string& inName) {
  std::string theName;
  for (char c : inName) {
    if (c != ' ' && c != '(' && c != ')') theName += c;
  }
  return theName;
}

// Picks the smallest listed side strictly greater than the map's: 63 gives 64, 64 gives 128 and 76
// gives 128. Zero, negative sides and anything from 1024 up give 0, which callers treat as
// unusable.
int32_t KDRandomMap::GridSideFor(int32_t inMapSide) {
  for (int32_t theSide : {64, 128, 256, 512, 1024}) {
    if (theSide > inMapSide) return inMapSide > 0 ? theSide : 0;
  }
  return 0;
}

// Each width is an inclusive upper limit: 48 is class 0, 49 is class 1, 76 is class 2 and 161
// gives -1.
int32_t KDRandomMap::SizeClassFor(int32_t inMapWidth) {
  static constexpr int32_t kWidths[] = {48, 58, 76, 106, 160};
  for (int32_t i = 0; i < 5; ++i) {
    if (inMapWidth <= kWidths[i]) return i;
  }
  return -1;
}

bool KDRandomMap::AllocateGrids() {
  const int32_t theSide = GridSideFor(mMap->GetWidth());
  if (theSide == 0) return false;
  mAttributes.mGridSide = theSide;
  // The grids hold vertices, one more per side than there are cells: a side of 128 gives 129 * 129
  // = 16641 entries. mGridSide keeps the 128, so code that indexes the grids has to add the 1
  // itself.
  AllocateAllGrids(theSide + 1);
  return true;
}

void KDRandomMap::AllocateAllGrids(int32_t inSide) {
  KDRMAttributes& a = mAttributes;
  MakeGrid(a.mHeightMap, inSide, a.mBaseHeight);
  MakeGrid(a.mLandCodes, inSide, int32_t{0});
  MakeGrid(a.mOccupied, inSide, uint8_t{0});
  MakeGrid(a.mValidCells, inSide, uint8_t{0});
  MakeGrid(a.mCellFlags, inSide, uint8_t{0});
  // This table belongs to the object and not to the record, so the module does not receive it. It
  // has the same dimensions as the grids.
  mTerrainAt.assign(static_cast<size_t>(inSide) * static_cast<size_t>(inSide), -1);
}

void KDRandomMap::CreateValidMap() {
  const GETerrainMesh& theMesh = mMap->GetTerrainMesh();
  const int32_t N = mAttributes.mGridSide;
  uint32_t theCount = 0;
  for (int32_t x = 0; x <= N; ++x) {
    for (int32_t y = 0; y <= N; ++y) {
      const bool theValid = theMesh.GetIsValidVertex(x, y);
      // Cells run along y first, with a row length of N + 1. For N = 128, vertex (1, 0) is entry
      // 129 and (128, 128) is entry 16640, the last one. Using N as the row length would shift
      // every row after the first.
      mAttributes.mValidCells.mCells[x * (N + 1) + y] = theValid ? 1 : 0;
      if (theValid) ++theCount;
    }
  }
  ESDebugOut("KDRandomMap::CreateValidMap %u valid tiles found\n", theCount);
}

// Each player not yet in a team opens one and draws in the later players towards whom its stance
// is 0. Only the opener's stance is asked, not the reverse and not that of other members. If
// players 1 to 4 have just 1 and 3 at stance 0, the teams are {1, 3}, {2} and {4}. Index 0 is left
// out, and an empty slot forms a team of its own.
void KDRandomMap::BuildTeams() {
  KDRMList& theTeams = mAttributes.mTeams;
  // The inner lists are freed before the count drops to 0, after which ReleaseRecord would no
  // longer find them.
  for (uint32_t i = 0; i < theTeams.mCount; ++i) {
    KDRMListFree(&ListElement<KDRMTeam>(theTeams, i)->mPlayers);
    KDRMListFree(&ListElement<KDRMTeam>(theTeams, i)->mPairs);
  }
  theTeams.mCount = 0;
  std::vector<bool> theInTeam(mPlayers.size(), false);
  const KDRMPoint kZeroPair{0, 0};
  for (size_t c = 1; c < mPlayers.size(); ++c) {
    if (theInTeam[c]) continue;
    KDRMTeam theTeam{};
    KDRMListInit(&theTeam.mPlayers, sizeof(int32_t));
    KDRMListInit(&theTeam.mPairs, sizeof(KDRMPoint));
    theInTeam[c] = true;
    Append(theTeam.mPlayers, static_cast<int32_t>(c));
    // mPairs gets one zero entry for each member, here and in ReduceTeams, so the two lists stay
    // the same length.
    Append(theTeam.mPairs, kZeroPair);
    for (size_t d = c + 1; d < mPlayers.size(); ++d) {
      if (theInTeam[d] || mPlayers[c] == nullptr || mPlayers[d] == nullptr) continue;
      if (mPlayers[c]->GetStance(mPlayers[d]->GetNumber()) != 0) continue;
      theInTeam[d] = true;
      Append(theTeam.mPlayers, static_cast<int32_t>(d));
      Append(theTeam.mPairs, kZeroPair);
    }
    // Appended only once its members are complete. From here mTeams owns the inner lists, so the
    // local team does not free them.
    Append(theTeams, theTeam);
  }
}

// Keeps the first mWantedTeams teams and merges the rest into them, largest first, each into the
// kept team that is smallest at that moment. With 2 wanted and sizes 1, 2, 3, 1, the team of 3
// joins the team of 1, making 4, and the last player then joins the team of 2, making 3.
void KDRandomMap::ReduceTeams() {
  KDRMList& theTeams = mAttributes.mTeams;
  const int32_t theWanted = mAttributes.mWantedTeams;
  // Below 1 there is no kept team to merge into: every team stays, as -1 asks.
  if (theWanted < 1 || static_cast<uint32_t>(theWanted) >= theTeams.mCount) return;
  std::vector<KDRMTeam> theSetAside;
  for (uint32_t i = static_cast<uint32_t>(theWanted); i < theTeams.mCount; ++i)
    theSetAside.push_back(*ListElement<KDRMTeam>(theTeams, i));
  // Cutting the count hands the inner lists of the removed teams over to theSetAside.
  // ReleaseRecord no longer reaches them, so the loop below must free them.
  theTeams.mCount = static_cast<uint32_t>(theWanted);
  const KDRMPoint kZeroPair{0, 0};
  while (!theSetAside.empty()) {
    size_t theLargest = 0;
    for (size_t i = 1; i < theSetAside.size(); ++i) {
      // The strict comparison lets the earliest team win a tie, here and in the search for the
      // smallest, which keeps the result repeatable.
      if (theSetAside[i].mPlayers.mCount > theSetAside[theLargest].mPlayers.mCount) theLargest = i;
    }
    KDRMTeam* theSmallest = nullptr;
    for (uint32_t i = 0; i < theTeams.mCount; ++i) {
      KDRMTeam* theTeam = ListElement<KDRMTeam>(theTeams, i);
      if (theTeam->mPlayers.mCount >= kkdrmFullTeam) continue;
      if (theSmallest == nullptr || theTeam->mPlayers.mCount < theSmallest->mPlayers.mCount) theSmallest = theTeam;
    }
    KDRMTeam& theMoved = theSetAside[theLargest];
    // When every kept team is full, theSmallest is null and nobody is moved. The team is still
    // freed and erased below, so the outer loop always ends.
    for (uint32_t i = 0; theSmallest != nullptr && i < theMoved.mPlayers.mCount; ++i) {
      Append(theSmallest->mPlayers, *ListElement<int32_t>(theMoved.mPlayers, i));
      Append(theSmallest->mPairs, kZeroPair);
    }
    KDRMListFree(&theMoved.mPlayers);
    KDRMListFree(&theMoved.mPairs);
    theSetAside.erase(theSetAside.begin() + static_cast<std::ptrdiff_t>(theLargest));
  }
}

// Accepts a map when every used position has its whole start area on existing tiles at height 0 or
// above, and no two used positions lie closer than 6. A record without positions passes, which is
// why Generate also checks the result of the stages.
bool KDRandomMap::IsPlayable(const KDRMAttributes& inAttributes, const KDMap& inMap) {
  const KDRMList& thePositions = inAttributes.mPlayerPositions;
  for (uint32_t i = 0; i < thePositions.mCount; ++i) {
    const KDRMPlayer& p = *ListElement<KDRMPlayer>(thePositions, i);
    if (p.mUnused != 0) continue;
    // mStartArea holds offsets from the position's tile, both ends included: entries 1 and 2 bound
    // x, entries 0 and 3 bound y. For tile 20 with offsets -2 and 2, x runs from 18 to 22. An area
    // that reaches past the map's edge finds no tile and fails.
    for (int32_t x = p.mTileX + inAttributes.mStartArea[1]; x <= p.mTileX + inAttributes.mStartArea[2]; ++x) {
      for (int32_t y = p.mTileY + inAttributes.mStartArea[0]; y <= p.mTileY + inAttributes.mStartArea[3]; ++y) {
        const RTSTile* theTile = inMap.GetTile(x, y);
        if (theTile == nullptr || theTile->GetElevation() < 0.0f) return false;
      }
    }
  }
  for (uint32_t i = 0; i < thePositions.mCount; ++i) {
    const KDRMPlayer& p = *ListElement<KDRMPlayer>(thePositions, i);
    if (p.mUnused != 0) continue;
    for (uint32_t j = i + 1; j < thePositions.mCount; ++j) {
      const KDRMPlayer& q = *ListElement<KDRMPlayer>(thePositions, j);
      if (q.mUnused != 0) continue;
      const float dx = p.mX - q.mX;
      const float dy = p.mY - q.mY;
      // Comparing squares avoids a root. Positions at (0, 0) and (4, 4) give 32 and fail; (0, 0)
      // and (6, 0) give exactly 36 and pass.
      if (dx * dx + dy * dy < 36.0f) return false;
    }
  }
  return true;
}

uint32_t KDRandomMap::DrawNextSeed() { return static_cast<uint32_t>(DrawInteger(0, kkdrmLargestSeed)); }

// A local generator is built from the record's state, and its new state is written back, so the
// next draw continues the series. Without the write-back every call would return the same number.
float KDRandomMap::DrawFraction() {
  URandom theRandom(mAttributes.mRandom.mMultiplier, mAttributes.mRandom.mModulus, mAttributes.mRandom.mIncrement,
                    mAttributes.mRandom.mState);
  const uint32_t theRaw = theRandom.NextInSeries();
  mAttributes.mRandom.mState = theRandom.GetSeed();
  // A modulus of 0 stands for 2 to the power 32, which does not fit in 32 bits. The division is
  // done in double; a raw value of 2147483648 then gives 0.5, and 4294967295 rounds to 1.0 on
  // conversion to float.
  const double theModulus = mAttributes.mRandom.mModulus == 0 ? 4294967296.0 : mAttributes.mRandom.mModulus;
  return static_cast<float>(static_cast<double>(theRaw) / theModulus);
}

// Draws from the same state as DrawFraction, so adding or removing a call to either one changes
// what the other returns next. The conversion to float is left to URandom.
float KDRandomMap::DrawFloat() {
  URandom theRandom(mAttributes.mRandom.mMultiplier, mAttributes.mRandom.mModulus, mAttributes.mRandom.mIncrement,
                    mAttributes.mRandom.mState);
  const float theValue = theRandom.Generate();
  mAttributes.mRandom.mState = theRandom.GetSeed();
  return theValue;
}

// Uses the second generator, the one DrawNextSeed depends on: an extra integer draw changes the
// seed of the next attempt but not the fractions.
int32_t KDRandomMap::DrawInteger(int32_t inLow, int32_t inHigh) {
  KDRMGenerator& g = mAttributes.mRandomIntegers;
  URandomIntegers theRandom(g.mMultiplier, g.mModulus, g.mIncrement, g.mState);
  const int32_t theValue = theRandom.Generate(inLow, inHigh);
  g.mState = theRandom.GetSeed();
  return theValue;
}

// Null can mean an index out of range or an empty slot in the list, so callers must test the
// result in both cases.
KDPlayer* KDRandomMap::PlayerAt(int32_t inIndex) const {
  return inIndex >= 0 && static_cast<size_t>(inIndex) < mPlayers.size() ? mPlayers[static_cast<size_t>(inIndex)]
                                                                          : nullptr;
}

// The index is a position in mUnitData, not a class ID. The result points into the record and must
// not be used after ReleaseRecord.
const KDRMUnitData* KDRandomMap::UnitDataAt(int32_t inIndex) const {
  if (inIndex < 0 || static_cast<uint32_t>(inIndex) >= mAttributes.mUnitData.mCount) return nullptr;
  return ListElement<KDRMUnitData>(mAttributes.mUnitData, static_cast<uint32_t>(inIndex));
}
