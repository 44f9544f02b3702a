// The sample cinematic's scenario, made of the records a scenario file
// would hold: areas, objects, a camera path, effects and the start trigger.
#include "kadrel/scenario/KDSMSampleCinematic.h"

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kSampleSoldierClass = 1905;
/// Player selector 7 names player 1.
constexpr int32_t kSamplePlayerOne = 7;
/// Area A, where the soldiers stand, by its lower left corner.
constexpr float kSampleAreaX = 20.0f, kSampleAreaY = 20.0f;
/// Effect delays of the start trigger, hundredths of a second.
constexpr uint32_t kSampleAtOnce = 1, kSampleLines = 250, kSampleEnd = 600;
/// The path's flight, hundredths of a second.
constexpr int32_t kSampleFlight = 200;
/// Speed step 9: the cinematic runs at the speed of the game.
constexpr int32_t kSampleSpeedStep = 9;
/// The first line moves the camera to its speaker in this time.
constexpr int32_t kSampleSpeakerMove = 5;
constexpr int32_t kSampleRestSlot = 7;

int32_t AddSampleArea(KDScenarioManager& ioManager) {
  const auto theX = static_cast<int32_t>(kSampleAreaX), theY = static_cast<int32_t>(kSampleAreaY);
  auto theArea = std::make_unique<KDSMArea>(UWideString("A"), theX + 2, theY + 2);
  KDSMRectangle theRectangle;
  theRectangle.mLeft = kSampleAreaX;
  theRectangle.mBottom = kSampleAreaY;
  theRectangle.mRight = kSampleAreaX + 4.0f;
  theRectangle.mTop = kSampleAreaY + 4.0f;
  theArea->SetRectangle(theRectangle);
  theArea->SetReferenceTile(theX + 2, theY + 2);
  ioManager.mAreas.push_back(std::move(theArea));
  return static_cast<int32_t>(ioManager.mAreas.size()) - 1;
}

int32_t AddSampleSpeakers(KDScenarioManager& ioManager, int32_t inArea) {
  auto theSoldiers = std::make_unique<KDSMObject>(UWideString(kkdSampleSpeakers));
  theSoldiers->mExplicit = 0;
  theSoldiers->mRecompute = 0;
  theSoldiers->mOwnerSelector = kSamplePlayerOne;
  theSoldiers->mClassID = kSampleSoldierClass;
  theSoldiers->mMinimumCount = UWideString("3");
  theSoldiers->mMaximumCount = UWideString("3");
  theSoldiers->mAreaMode = KDSMObject::kMustHold;
  theSoldiers->mArea = inArea;
  ioManager.mObjects.push_back(std::move(theSoldiers));
  return static_cast<int32_t>(ioManager.mObjects.size()) - 1;
}

/// Three camera units where the view stands, moved along a line across
/// the map, in a new path; the index of the path's view effect.
int32_t AddSampleFlight(KDScenarioManager& ioManager) {
  GETransformation theView = gWorld.mViewTransformation;
  const GETransformation theSavedView = theView;
  std::vector<uint32_t> theCameras;
  for (const float x : {12.0f, 24.0f, 36.0f}) {
    theView.SetPosition(GE3DPoint(x, 12.0f + x * 0.25f, 9.0f));
    gWorld.mViewTransformation = theView;
    const int32_t theID = ioManager.AddCameraUnit(static_cast<int32_t>(ioManager.mCameraUnits.size()));
    if (theID >= 0) theCameras.push_back(static_cast<uint32_t>(theID));
  }
  gWorld.mViewTransformation = theSavedView;
  KDSMCameraPath* const thePath = ioManager.NewCameraPath(0);
  thePath->mUnitIDs = theCameras;
  thePath->mDuration = kSampleFlight;
  thePath->ComputeLength();
  return ioManager.GetCameraEffectIndex(0);
}

}  // namespace

bool KDSMSampleCinematicAsked() {
  const char* const theValue = std::getenv("ORVANE_SAMPLE_CINEMATIC");
  return theValue != nullptr && theValue[0] != '\0' && theValue[0] != '0';
}

void KDSMBuildSampleCinematic(KDScenarioManager& ioManager) {
  const int32_t theFlight = AddSampleFlight(ioManager);
  const int32_t theArea = AddSampleArea(ioManager);
  const int32_t theSpeakers = AddSampleSpeakers(ioManager, theArea);
  ioManager.mObjects.push_back(std::make_unique<KDSMObject>(UWideString("nobody")));
  const auto theNobody = static_cast<int32_t>(ioManager.mObjects.size()) - 1;

  std::vector<std::pair<int32_t, uint32_t>> theScript;  ///< effect, delay
  const auto Effect = [&](const char* inName, int32_t inCategory, uint32_t inDelay) -> KDSMEffect& {
    ioManager.mEffects.push_back(std::make_unique<KDSMEffect>(UWideString(inName), inCategory));
    theScript.emplace_back(static_cast<int32_t>(ioManager.mEffects.size()) - 1, inDelay);
    return *ioManager.mEffects.back();
  };
  KDSMEffect& theMake = Effect("make speakers", kkdsmeObject, kSampleAtOnce);
  theMake.mObjectSubtype = 0;
  theMake.mObject = theSpeakers;
  KDSMEffect& theStart = Effect("start cinematic", kkdsmeGame, kSampleAtOnce);
  theStart.mGameSubtype = 4;
  theStart.mAmount = kSampleSpeedStep;
  theStart.mDestinationArea = theArea;
  theScript.emplace_back(theFlight, kSampleAtOnce);
  KDSMEffect& theSalute = Effect("salute", kkdsmeObject, kSampleAtOnce);
  theSalute.mObjectSubtype = 15;
  theSalute.mObject = theSpeakers;
  theSalute.mMediaName = UWideString("horn.wav");
  theSalute.mAnimationEntries = {KDSMEAnimationData{0.0f, kkdSampleSaluteSlot, 1},
                                 KDSMEAnimationData{5000.0f, kSampleRestSlot, 0}};
  KDSMEffect& theFirst = Effect("first line", kkdsmeMedia, kSampleLines);
  theFirst.mMediaSubtype = 2;
  theFirst.mText = UWideString("Hold the ford until the horn sounds again.");
  theFirst.mDuration = 2;
  theFirst.mObject = theSpeakers;
  theFirst.mParam1 = kSampleSpeakerMove;
  KDSMEffect& theSecond = Effect("second line", kkdsmeMedia, kSampleLines + 1);
  theSecond.mMediaSubtype = 2;
  theSecond.mText = UWideString("They come at first light.");
  theSecond.mDuration = 2;
  theSecond.mObject = theNobody;
  KDSMEffect& theEnd = Effect("end cinematic", kkdsmeGame, kSampleEnd);
  theEnd.mGameSubtype = 5;

  ioManager.mTriggers.push_back(std::make_unique<KDSMTrigger>());
  KDSMTrigger& theTrigger = *ioManager.mTriggers.back();
  theTrigger.mRunsInCinematic = 1;
  theTrigger.SetConditionWrapper(0, false, 0);
  for (size_t i = 0; i < theScript.size(); ++i) {
    if (i > 0) theTrigger.InsertEffectWrapper(static_cast<int32_t>(i));
    theTrigger.SetEffectWrapper(static_cast<int32_t>(i), theScript[i].second, theScript[i].first);
  }
  // An effect of no kind: only the time it runs at shows. A player effect
  // here would be a victory, its first kind, and end the game.
  ioManager.mEffects.push_back(std::make_unique<KDSMEffect>(UWideString(kkdSampleAfterEffect), kkdsmeNone));
  ioManager.QueueEffect(static_cast<int32_t>(ioManager.mEffects.size()) - 1, 1500, 0);
}
