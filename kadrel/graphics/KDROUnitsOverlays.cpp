// The unit layer's overlays: status bars (energy, endurance, hit points and
// carried units) and the metrics they are laid out by.
#include <algorithm>
#include <cmath>

#include "engine/ge/GERasterizer.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderSettings.h"

namespace {

constexpr float kGreen[3] = {0.0f, 1.0f, 0.0f};
constexpr float kRed[3] = {1.0f, 0.0f, 0.0f};
constexpr float kDarkBlue[3] = {0.0f, 0.0f, 0.7f};
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
constexpr float kYellow[3] = {0.9f, 0.9f, 0.0f};
constexpr float kGrey[3] = {0.3f, 0.3f, 0.3f};
/// Pixels a bar row takes in the stack height (not the scaled row step).
constexpr uint32_t kRowPixels = 5;
/// Banner height as a fraction of the window height, by banner kind 1 and 2.
constexpr float kBannerHeight[3] = {0.0f, 0.0533333f, 0.0266667f};

/// One coloured part of a bar: its first three quarters and its last.
void AddPart(std::vector<KDBarQuad>& ioQuads, float inLeft, float inRight, float inTop, float inBottom,
             const float (&inColor)[3]) {
  const float theSplit = inLeft + (inRight - inLeft) * 0.75f;
  KDBarQuad theFirst;
  theFirst.mLeft = inLeft;
  theFirst.mRight = std::max(theSplit, inLeft + 1.0f);
  KDBarQuad theSecond;
  theSecond.mLeft = theSplit;
  theSecond.mRight = std::max(inRight, theSplit + 1.0f);
  theSecond.mFirst = false;
  for (KDBarQuad* theQuad : {&theSecond, &theFirst}) {
    theQuad->mTop = inTop;
    theQuad->mBottom = inBottom;
    std::copy(inColor, inColor + 3, theQuad->mColor);
    ioQuads.push_back(*theQuad);
  }
}

void FillBarQuads(GERasterizer& ioRasterizer, const std::vector<KDBarQuad>& inQuads) {
  for (const KDBarQuad& theQuad : inQuads) {
    const float theColor[4] = {theQuad.mColor[0], theQuad.mColor[1], theQuad.mColor[2], 1.0f};
    ioRasterizer.FillRectangle(theQuad.mLeft, theQuad.mTop, theQuad.mRight - theQuad.mLeft,
                               theQuad.mBottom - theQuad.mTop, theColor);
  }
}

}  // namespace

KDBarMetrics KDROUnits::ComputeBarMetrics(uint32_t inWidth, uint32_t inHeight) {
  KDBarMetrics theMetrics;
  theMetrics.mUnitWidth = std::max<int32_t>(24, static_cast<int32_t>(inWidth * 24 / 1024));
  theMetrics.mBarHeight = std::max(2.0f, static_cast<float>(inHeight) * 2.0f / 768.0f);
  theMetrics.mRowStep = std::max(5.0f, static_cast<float>(inHeight) * 5.0f / 768.0f);
  return theMetrics;
}

std::vector<KDBarQuad> KDROUnits::LayoutStatusBar(float inX, float inY, const KDBarMetrics& inMetrics,
                                                  uint32_t inFootprint, bool inWide, float inFraction, uint32_t inRow,
                                                  const float (&inFilled)[3], const float (&inEmpty)[3]) {
  const int32_t c = inWide && inFootprint > 1 ? static_cast<int32_t>(2 * inFootprint) : 1;
  const float theLeft = std::floor(inX - static_cast<float>(c * (inMetrics.mUnitWidth / 2)));
  const float theTop = std::floor(inY - static_cast<float>(inRow) * inMetrics.mRowStep);
  const float theWidth = static_cast<float>(inMetrics.mUnitWidth * c);
  const float theBottom = theTop + inMetrics.mBarHeight;
  std::vector<KDBarQuad> theQuads;
  if (inFraction >= 1.0f) {
    AddPart(theQuads, theLeft, theLeft + theWidth, theTop, theBottom, inFilled);
  } else if (!(inFraction > 0.0f)) {
    AddPart(theQuads, theLeft, theLeft + theWidth, theTop, theBottom, inEmpty);
  } else {
    const float theSplit = theLeft + theWidth * inFraction;
    AddPart(theQuads, theLeft, theSplit, theTop, theBottom, inFilled);
    AddPart(theQuads, theSplit, theLeft + theWidth, theTop, theBottom, inEmpty);
  }
  return theQuads;
}

uint32_t KDROUnits::CountBarRows(const RTSUnitParameters& inRecord) {
  return (inRecord.mEnergyRatio >= 0.0f ? 1u : 0u) + (inRecord.mEnduranceRatio >= 0.0f ? 1u : 0u) +
         static_cast<uint32_t>(inRecord.mBarValues.size());
}

float KDROUnits::ComputeBannerRise(const RTSUnitParameters& inRecord, uint32_t inKind, uint32_t inHeight) {
  // The banner counts the bar values and the energy row only.
  const uint32_t theRows = static_cast<uint32_t>(inRecord.mBarValues.size()) + (inRecord.mEnergyRatio > 0.0f ? 1u : 0u);
  const float theFraction = inKind < 3 ? kBannerHeight[inKind] : 0.0f;
  return static_cast<float>(theRows * kRowPixels) + static_cast<float>(inHeight) * theFraction;
}

bool KDROUnits::ComputeAnchor(const RTSUnitParameters& inRecord, float& outX, float& outY) {
  // The bars stand on the model's top.
  GE3DPoint theTop = inRecord.mTransformation.GetPosition();
  if (inRecord.mLook.mModel == nullptr && inRecord.mModelOverride == nullptr) {
    // Without a model the marker box is what is drawn: its top.
    GEEffectVertex theCorners[8];
    MakeMarkerBox(inRecord, theCorners);
    theTop.z = theCorners[0].mZ;
  } else {
    theTop.z += inRecord.mLook.mModelHeight * inRecord.mScale;
  }
  GE2DPoint thePixel;
  if (!GetSceneViewport().ConvertWorldToPixel(theTop, thePixel)) return false;
  outX = thePixel.x;
  outY = thePixel.y;
  return true;
}

uint32_t KDROUnits::DrawStatusBars(const KDROUnit& inRecord, const KDBarMetrics& inMetrics) {
  if (inRecord.mHiddenFromLocal != 0) return 0;
  float x = 0.0f, y = 0.0f;
  if (!ComputeAnchor(inRecord, x, y)) return 0;
  GERasterizer& r = *GetRasterizer();
  uint32_t theRow = 0;
  const auto Bar = [&](float inFraction, const float (&inFilled)[3], const float (&inEmpty)[3], bool inWide) {
    FillBarQuads(r, LayoutStatusBar(x, y, inMetrics, inRecord.mFootprintSize, inWide, inFraction, theRow, inFilled,
                                     inEmpty));
    ++theRow;
  };
  if (inRecord.mEnergyRatio >= 0.0f) Bar(inRecord.mEnergyRatio, kDarkBlue, kWhite, true);
  if (inRecord.mEnduranceRatio >= 0.0f) Bar(inRecord.mEnduranceRatio, kYellow, kGrey, true);
  for (size_t i = 0; i < inRecord.mBarValues.size(); ++i) Bar(inRecord.mBarValues[i], kGreen, kRed, i == 0);
  return theRow * kRowPixels;
}

void KDROUnits::DrawOverlays() {
  GERasterizer& r = *GetRasterizer();
  const uint32_t theScreen = GetScreen();
  const uint32_t theSource = r.GetBlendSource(), theDestination = r.GetBlendDestination();
  r.SetBrightnessFactor(1.0f, theScreen);
  r.SetBlendFactors(kgeBlendOne, kgeBlendZero, theScreen);
  int32_t theViewport[4] = {0, 0, 0, 0};
  r.GetViewport(theViewport);
  const KDBarMetrics theMetrics = ComputeBarMetrics(static_cast<uint32_t>(std::max(0, theViewport[2] - theViewport[0])),
                                                    static_cast<uint32_t>(std::max(0, theViewport[3] - theViewport[1])));
  for (const KDROUnit* theRecord : sStatusBarRecords) DrawStatusBars(*theRecord, theMetrics);
  for (const KDROUnit* theRecord : sOtherStatusBarRecords) {
    float x = 0.0f, y = 0.0f;
    if (theRecord->mHiddenFromLocal != 0 || !ComputeAnchor(*theRecord, x, y)) continue;
    FillBarQuads(r, LayoutStatusBar(x, y, theMetrics, theRecord->mFootprintSize, true,
                                    theRecord->mBarValues.empty() ? 0.0f : theRecord->mBarValues[0], 0, kGreen, kRed));
  }
  if (sFocusRecord != nullptr) DrawStatusBars(*sFocusRecord, theMetrics);
  r.SetBlendFactors(theSource, theDestination, theScreen);
  r.SetBrightnessFactor(KDGetRenderSettings().mBrightnessFactor, theScreen);
}
