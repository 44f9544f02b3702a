// The world effect manager's draw pass: instances are visited only in the
// region cells the main screen shows, plus the minimap effects; the depth
// sorting mode follows the frame rate once the camera moves.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/ts/TSCriticalSection.h"
#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "engine/ge/GERasterizer.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEnvironment.h"

namespace {

/// Frames per second below which the sorted mode costs too much.
constexpr float kSlowFrameRate = 18.0f;
// Both holds count from the moment a switch takes effect, and ChooseSortMode picks between them by
// the mode just entered.
constexpr uint32_t kHoldAfterSorted = 5000;     ///< ms
constexpr uint32_t kHoldAfterUnsorted = 15000;  ///< ms

// The comparison is exact, so the smallest change of any coordinate counts as camera movement in
// ChooseSortMode.
bool SamePosition(const GE3DPoint& inA, const GE3DPoint& inB) {
  return inA.x == inB.x && inA.y == inB.y && inA.z == inB.z;
}

/// The effect points log (ORVANE_EFFECT_POINTS names its file): a screenshot
/// frame writes, for each instance it draws, its effect's name and the
/// window pixel its point falls on, so that a window run finds an effect in
/// the shot where the game drew it.
const char* EffectPointsLogPath() {
  // The environment is read once, on the first call; changing the variable later in the run has no
  // effect.
  static const char* const sPath = std::getenv("ORVANE_EFFECT_POINTS");
  // An unset and an empty variable both give null, which turns the log off.
  return sPath != nullptr && *sPath != '\0' ? sPath : nullptr;
}

bool LogsEffectPoints() {
  return EffectPointsLogPath() != nullptr && gGraphicsThread != nullptr && gGraphicsThread->GetTakingScreenshot();
}

// Appends one line, such as "effect smoke 412.5 300.0", to the text gathered for the shot. An
// instance without a definition, or whose position gives no pixel, adds nothing. The fixed buffer
// takes only the two numbers, so the length of the name is not limited by it.
void AddEffectPoint(const RTSEffectInstance& inInstance, std::string& ioText) {
  GE2DPoint thePixel;
  if (inInstance.mDefinition == nullptr ||
      !KDRenderObject::GetSceneViewport().ConvertWorldToPixel(inInstance.mPosition, thePixel)) {
    return;
  }
  char theLine[160];
  std::snprintf(theLine, sizeof theLine, " %.1f %.1f\n", thePixel.x, thePixel.y);
  ioText += "effect " + inInstance.mDefinition->mName.ToUTF8() + theLine;
}

// Call only when LogsEffectPoints was true for the frame, since the path must not be null here.
// The file is opened for appending, so successive shots collect in it, and an empty text still
// writes the closing line. If the file cannot be opened the shot's text is dropped.
void WriteEffectPoints(const std::string& inText) {
  if (FILE* theFile = std::fopen(EffectPointsLogPath(), "a")) {
    std::fputs(inText.c_str(), theFile);
    std::fputs("end of shot\n", theFile);
    std::fclose(theFile);
  }
}

}  // namespace

// Switches in two steps: a wish is stored in mDesiredSortMode together with the camera position,
// and it becomes mSortMode only when the camera has left that position. A resting camera therefore
// keeps its mode, however long the wish waits.
void KDFXManager::ChooseSortMode(const KDFXFrameInputs& inInputs) {
  if (!mAdaptiveSort) return;
  const uint32_t theNow = inInputs.mNow;
  // While a wish is pending this block is skipped, so a wish is not withdrawn when the frame rate
  // recovers before the camera moves.
  if (mDesiredSortMode == mSortMode && theNow >= mSortHoldUntil) {
    const bool theSlow = inInputs.mFramesPerSecond < kSlowFrameRate;
    if (mSortMode == 0) {
      if ((theSlow || inInputs.mPerformanceClass > 30) && !inInputs.mCinematic) {
        mDesiredSortMode = 2;
        mSortCameraPosition = inInputs.mCameraPosition;
      }
    } else if (mSortMode == 2) {
      if ((!theSlow && inInputs.mPerformanceClass < 31) || inInputs.mCinematic || mMovieMode) {
        mDesiredSortMode = 0;
        mSortCameraPosition = inInputs.mCameraPosition;
      }
    }
  }
  if (mDesiredSortMode != mSortMode && !SamePosition(inInputs.mCameraPosition, mSortCameraPosition)) {
    mSortMode = mDesiredSortMode;
    mSortCameraPosition = inInputs.mCameraPosition;
    // mSortMode already holds the new mode here. Entering mode 2 at 100000 ms blocks any new wish
    // until 115000 ms; entering mode 0 then blocks it until 105000 ms.
    mSortHoldUntil = theNow + (mSortMode == 0 ? kHoldAfterSorted : kHoldAfterUnsorted);
  }
}

bool KDFXManager::PassesDrawFilters(RTSEffectInstance* inInstance) const {
  const RTSEffect* const theDefinition = inInstance->mDefinition;
  // The definition is tested first because the tests below read its fields.
  if (theDefinition == nullptr || !inInstance->IsVisibleToLocalPlayer()) return false;
  if (theDefinition->mShowWhileSuppressed == 0 && gCinematicMode != 0) return false;
  return theDefinition->mShowWhenHidden != 0 || !mMovieMode;
}

int KDFXManager::PrepareDraw() {
  // The pointer effect and the sorting mode come before the early return, so they are also kept up
  // to date when there are no regions.
  UpdatePointerEffect(mFrameInputs.mPointer);
  ChooseSortMode(mFrameInputs);
  if (mRegions == nullptr) return RTSEffectInstanceManager::PrepareDraw();
  TSCriticalSectionGuard theGuard(mCriticalSection);
  mFrameStamp += 1;
  mDrawing = true;
  RefreshViewArea();
  ClearBatches();
  mCameraShake = 0.0f;
  ProcessPendingInstances();
  // Asked once and kept, so gathering and writing agree even if the screenshot state changes
  // during the pass.
  const bool theLogged = LogsEffectPoints();
  std::string thePoints;
  if (mViewArea != nullptr) {
    const int32_t theCell = mRegions->GetCellSize();
    // Several spans can fall into one row of cells; they are merged so that each cell is visited
    // once. With a cell size of 16, row 33 from 10 to 40 and row 34 from 20 to 70 both give key 2,
    // with cells 0 to 2 and 1 to 4, merged to 0 to 4.
    std::map<int32_t, std::pair<int32_t, int32_t>> theRows;
    for (const KDFXViewArea::Span& theSpan : mViewArea->mSpans) {
      // Integer division rounds towards zero, so a row of -5 would otherwise land in cell row 0.
      // For the same reason the start of a span is clamped before it is divided.
      if (theSpan.mRow < 0 || theSpan.mTo < 0) continue;
      const int32_t theKey = theSpan.mRow / theCell;
      const int32_t theFrom = std::max(theSpan.mFrom, 0) / theCell, theTo = theSpan.mTo / theCell;
      const auto [theEntry, theNew] = theRows.try_emplace(theKey, theFrom, theTo);
      if (!theNew) {
        theEntry->second.first = std::min(theEntry->second.first, theFrom);
        theEntry->second.second = std::max(theEntry->second.second, theTo);
      }
    }
    std::vector<RTSEffectInstance*> theVisible;
    for (const auto& [theRow, theRange] : theRows) {
      for (int32_t j = theRange.first; j <= theRange.second; ++j) {
        RTSRegion<RTSEffectInstance>* const theRegion = mRegions->GetRegion(j, theRow);
        if (theRegion == nullptr) continue;
        // Advancing may end an instance and change the cell: walk a copy.
        theVisible = theRegion->GetEntries();
        for (RTSEffectInstance* theInstance : theVisible) {
          // The copy can still list an instance that an earlier step of this loop has queued for
          // removal. It holds plain pointers, so instances must stay allocated until the walk is
          // over.
          if (theInstance->mQueuedForRemoval) continue;
          const bool theDrawTime = theInstance->mDefinition != nullptr && theInstance->mDefinition->mTimeMode == 2;
          if (!AdvanceForDraw(theInstance, theDrawTime)) continue;
          // Filtering comes after advancing, so an effect that is hidden at the moment still moves
          // on in time and does not resume from an old state.
          if (!PassesDrawFilters(theInstance)) continue;
          AddToBatch(theInstance);
          if (theLogged) AddEffectPoint(*theInstance, thePoints);
        }
      }
    }
  }
  // Minimap effects do not depend on the view area; this loop only filters and batches them,
  // without advancing or logging them.
  for (KDEffectInstance* theInstance : mMinimapInstances) {
    if (PassesDrawFilters(theInstance)) AddToBatch(theInstance);
  }
  ResetVertexBuffers();
  mDrawing = false;
  if (theLogged) WriteEffectPoints(thePoints);
  return 0;
}

// Mode 0 is lit by the environment and uses the brightness DrawLayer stored; modes 1 and 2 get
// neutral ambient and brightness 1. Any other mode gets only the base class's states.
void KDFXManager::SetRenderStates(int32_t inBlendMode, int32_t inKind, GERasterizer* inRasterizer,
                                  uint32_t inScreen) {
  const RTSEnvironment& theEnvironment = RTSGetCurrentEnvironment();
  if (inBlendMode == 0) {
    theEnvironment.ApplyLight(4, *inRasterizer, inScreen);
    inRasterizer->SetBrightnessFactor(mLayerBrightness, inScreen);
    theEnvironment.ApplyFog(*inRasterizer, inScreen);
  } else if (inBlendMode == 1 || inBlendMode == 2) {
    theEnvironment.ApplyNeutralAmbient(*inRasterizer, inScreen);
    inRasterizer->SetBrightnessFactor(1.0f, inScreen);
    // The environment's fog must be set before it is read back: the lines below replace its colour
    // alone and keep its other attributes.
    theEnvironment.ApplyFog(*inRasterizer, inScreen);
    // Added light fades to nothing in the fog; a multiplied shade to none.
    GEFogAttributes theFog = inRasterizer->GetFogAttributes();
    const float theShade = inBlendMode == 1 ? 0.0f : 1.0f;
    theFog.mColor[0] = theFog.mColor[1] = theFog.mColor[2] = theShade;
    inRasterizer->SetFogAttributes(theFog, inScreen);
  }
  RTSEffectInstanceManager::SetRenderStates(inBlendMode, inKind, inRasterizer, inScreen);
}

void KDFXManager::BeginDrawBatchHook(GERasterizer* inRasterizer, uint32_t inScreen) {
  RTSGetCurrentEnvironment().ApplyFogRange(*inRasterizer, inScreen);
}

void KDFXManager::EndDrawBatchHook(GERasterizer* inRasterizer, uint32_t inScreen) {
  RTSGetCurrentEnvironment().ApplyFog(*inRasterizer, inScreen);
}

// SetRenderStates changes fog and brightness from batch to batch, so both are saved here and put
// back after Draw. The saved brightness also goes into mLayerBrightness; without it a mode 0 batch
// following a mode 1 batch could not get back from 1 to the layer's own value.
int KDFXManager::DrawLayer(GERasterizer* inRasterizer, const GETransformation& inView, int32_t inKind,
                           uint32_t inScreen) {
  if (inRasterizer == nullptr) return 0;
  const GEFogAttributes theFog = inRasterizer->GetFogAttributes();
  const float theBrightness = inRasterizer->GetBrightnessFactor();
  mLayerBrightness = theBrightness;
  const int theResult = Draw(inRasterizer, inView, inKind, inScreen);
  inRasterizer->SetFogAttributes(theFog, inScreen);
  inRasterizer->SetBrightnessFactor(theBrightness, inScreen);
  return theResult;
}
