// The editor's random-map action.
#include "kadrel/editor/KDSEACreateRandomMap.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/es/ESVerify.h"
#include "engine/u/URandom.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSENewMapSteps.h"
#include "kadrel/editor/KDUIFSEMap.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kRMDrawingDidNotStop = 36301, kRMGenerationFailed = 36302, kRMNoRealType = 36303;
/// The last two types of the list stand for a drawn type.
constexpr uint32_t kRMBuiltInTypes = 2;

void RMTell(const std::string& inText) {
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->SetStatusText(inText);
}
}  // namespace

KDSEACreateRandomMap::KDSEACreateRandomMap(KDUIFSEMap* inTab, int32_t inSize, int32_t inType, int32_t inSeason,
                                           bool inKeep, uint32_t inSeed)
    : KDAction(false),
      mTab(inTab),
      mSize(inSize),
      mType(inType),
      mSeason(inSeason),
      mKeep(inKeep ? 1 : 0),
      mSeed(inSeed) {}

void KDSEACreateRandomMap::Perform() {
  mReport.clear();
  mResult = 0;
  const uint32_t theTypes = KDRandomMap::GetNumberOfTypes();
  // Without one real type there is nothing to draw from: the world stays.
  if (theTypes <= kRMBuiltInTypes) {
    mResult = KDRandomMap::kkdrmTypeNotFound;
    mReport = KDGetString(kRMNoRealType).ToUTF8();
    RMTell(mReport);
    return;
  }
  KDSEMapGraphics& theGraphics = KDSEGetMapGraphics();
  if (!KDSEStopDrawingForNewMap()) {
    mReport = KDGetString(kRMDrawingDidNotStop).ToUTF8();
    RMTell(mReport);
    return;
  }
  // Everything the map depends on is read after the locks came back.
  KDGameOptions theOptions;
  theOptions.mMapSize = mSize;
  int32_t theWidth = 0, theHeight = 0;
  theOptions.GetMapDimensions(theWidth, theHeight);
  if (theWidth <= 0 || theHeight <= 0) {
    theOptions.mMapSize = 0;
    theOptions.GetMapDimensions(theWidth, theHeight);
  }
  KDSEReplaceScenarioForNewMap(mKeep != 0);
  auto* theMap = new KDMap(theWidth, theHeight, gWorld.mNumberOfPlayers, KDSEDefaultTerrainID());
  gWorld.SetMap(theMap);
  gZoneManager.CreateRegionTable(theMap->GetTilesPerSide(), 3);
  gWorld.AnalyzeMap();
  gWorld.CreateInfluenceTable();

  // The players taking part, in table order; the camera follows the local
  // one, or the first chosen when the local player takes no part.
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  std::vector<KDPlayer*> theChosen;
  int32_t theLocalPosition = -1;
  // The editor's world holds a table of every player a scenario may have;
  // only the scenario's own players (nature included) get start places, as
  // the generator fits no more than a map's worth of them.
  uint32_t theTakingPart = gWorld.mNumberOfPlayers;
  if (gWorld.mScenarioPlayerCount > 0) {
    theTakingPart = std::min(theTakingPart, static_cast<uint32_t>(gWorld.mScenarioPlayerCount));
  }
  for (uint32_t i = 0; i < theTakingPart; ++i) {
    KDPlayer* thePlayer = gWorld.GetKDPlayer(i);
    if (thePlayer == nullptr || thePlayer->mHasLeft != 0) continue;
    if (theChosen.size() > gWorld.mNumberOfPlayers) break;
    theChosen.push_back(thePlayer);
    thePlayer->mStartingCitizenAllowance = KDStartingCitizenAllowance(thePlayer->GetCivilizationNumber());
    if (thePlayer == theLocal) theLocalPosition = static_cast<int32_t>(theChosen.size()) - 1;
  }
  if (theLocalPosition < 0) theLocalPosition = 0;

  // A built-in type stands for a real one, drawn from the map's seed so that
  // the same choices make the same map.
  if (mType < 0 || static_cast<uint32_t>(mType) >= theTypes - kRMBuiltInTypes) {
    URandomIntegers theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, mSeed != 0 ? mSeed : 1);
    mType = theRandom.Generate(0, static_cast<int32_t>(theTypes - kRMBuiltInTypes) - 1);
  }
  GE3DPoint theCamera(static_cast<float>(theWidth) / 2.0f, static_cast<float>(theHeight) / 2.0f, 0.0f);
  std::unique_ptr<KDRandomMap> thePlacement;
  mResult = KDRandomMap::Generate(theOptions, theChosen, theLocalPosition,
                                  KDRandomMap::GetTypeName(static_cast<uint32_t>(mType)), mSeed, *theMap, theCamera,
                                  thePlacement);
  if (mResult != 0) {
    // The flat map stays; the designer learns that the generation failed.
    mReport = KDGetString(kRMGenerationFailed).ToUTF8() + " (" + std::to_string(mResult) + ")";
  } else if (thePlacement != nullptr) {
    thePlacement->PlaceUnits();
    gWorld.FlushQueuedUnits();
  }
  gWorld.AnalyzeMap();
  gWorld.AnalyzeMapAreas();
  KDSEShowNewMap(*theMap, theCamera);
  if (mTab != nullptr) mTab->SelectCurrentEnvironment();
  if (!mReport.empty()) RMTell(mReport);
  theGraphics.StartDrawing();
}
