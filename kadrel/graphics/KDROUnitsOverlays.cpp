// The unit layer's overlays: status bars (energy, endurance, hit points and
// carried units), a hovered tree's bar, name banners and the metrics they
// are laid out by.
#include <algorithm>
#include <cmath>

#include "engine/ge/GEBanner.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ui/UIStringMetrics.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderSettings.h"

namespace {

// Turns unit and tree records into bars and banners on the screen. The layout functions only
// compute pixel rectangles from an anchor, a record's values and the window size, and the drawing
// functions pass those to the rasterizer. DrawOverlays paints the bars and banner backgrounds;
// DrawBannerTexts is a separate entry that repeats the same anchor and layout, so that each string
// lands on its banner. Both work from the shared record lists, and a change to a layout input has
// to reach both of them.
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
/// Cap width as a fraction of the window width, and the band the text is
/// centred in as a fraction of the window height, by banner kind.
constexpr float kBannerCap[3] = {0.0f, 0.01875f, 0.01f};
constexpr float kBannerTextBand[3] = {0.0f, 0.025f, 0.0266667f};
/// The texels of each piece (bottom, left, right, top) by kind, in the
/// banner's piece order: the left cap, the right cap (the left one
/// mirrored), the middle.
constexpr float kBannerSource[3][3][4] = {{},
                                          {{64, 0, 30, 0}, {64, 29, -1, 0}, {64, 30, 64, 0}},
                                          {{32, 0, 16, 0}, {32, 15, -1, 0}, {32, 16, 32, 0}}};
constexpr const char* kBannerFace = "DejaVu Sans Bold";

/// One coloured part of a bar: its first three quarters and its last.
void AddPart(std::vector<KDBarQuad>& ioQuads, float inLeft, float inRight, float inTop, float inBottom,
             const float (&inColor)[3]) {
  // The last quarter starts here. A part from 10 to 14 gives 10 to 13 and 13 to 14. Each piece is
  // at least one pixel wide, so a very thin part may reach past inRight: from 10 to 11, the second
  // piece runs from 10.75 to 11.75.
  const float theSplit = inLeft + (inRight - inLeft) * 0.75f;
  KDBarQuad theFirst;
  theFirst.mLeft = inLeft;
  theFirst.mRight = std::max(theSplit, inLeft + 1.0f);
  KDBarQuad theSecond;
  theSecond.mLeft = theSplit;
  theSecond.mRight = std::max(inRight, theSplit + 1.0f);
  theSecond.mFirst = false;
  // The last quarter goes in first because quads are painted in list order: where the one pixel
  // minimum makes the two overlap, the first piece ends up on top.
  for (KDBarQuad* theQuad : {&theSecond, &theFirst}) {
    theQuad->mTop = inTop;
    theQuad->mBottom = inBottom;
    std::copy(inColor, inColor + 3, theQuad->mColor);
    ioQuads.push_back(*theQuad);
  }
}

// Paints in list order, so later quads cover earlier ones. Edges become a position and a size
// here, and the alpha is fixed at 1.
void FillBarQuads(GERasterizer& ioRasterizer, const std::vector<KDBarQuad>& inQuads) {
  for (const KDBarQuad& theQuad : inQuads) {
    const float theColor[4] = {theQuad.mColor[0], theQuad.mColor[1], theQuad.mColor[2], 1.0f};
    ioRasterizer.FillRectangle(theQuad.mLeft, theQuad.mTop, theQuad.mRight - theQuad.mLeft,
                               theQuad.mBottom - theQuad.mTop, theColor);
  }
}

}  // namespace

// One banner object serves all records: DrawBanner creates it on first use and sets its texture
// and rectangles again before each draw. ReleaseBannerObjects deletes it.
GEBanner* KDROUnits::sBanner = nullptr;

// Scales from a 1024 by 768 window and never goes below the sizes used there. A 1920 by 1080
// window gives a unit width of 45, a bar height of 2.8125 and a row step of 7.03125.
KDBarMetrics KDROUnits::ComputeBarMetrics(uint32_t inWidth, uint32_t inHeight) {
  KDBarMetrics theMetrics;
  theMetrics.mUnitWidth = std::max<int32_t>(24, static_cast<int32_t>(inWidth * 24 / 1024));
  theMetrics.mBarHeight = std::max(2.0f, static_cast<float>(inHeight) * 2.0f / 768.0f);
  theMetrics.mRowStep = std::max(5.0f, static_cast<float>(inHeight) * 5.0f / 768.0f);
  return theMetrics;
}

// Rows stack upwards from the anchor, with row 0 at inY itself. The position is floored to whole
// pixels, while the width and the split may keep fractions.
std::vector<KDBarQuad> KDROUnits::LayoutStatusBar(float inX, float inY, const KDBarMetrics& inMetrics,
                                                  uint32_t inFootprint, bool inWide, float inFraction, uint32_t inRow,
                                                  const float (&inFilled)[3], const float (&inEmpty)[3]) {
  // A wide bar covers two unit widths for each footprint step, but only from footprint 2 up. With
  // a unit width of 24, footprint 2 gives c = 4, a bar of 96 pixels starting 48 left of the
  // anchor; footprint 1 stays at 24.
  const int32_t c = inWide && inFootprint > 1 ? static_cast<int32_t>(2 * inFootprint) : 1;
  const float theLeft = std::floor(inX - static_cast<float>(c * (inMetrics.mUnitWidth / 2)));
  const float theTop = std::floor(inY - static_cast<float>(inRow) * inMetrics.mRowStep);
  const float theWidth = static_cast<float>(inMetrics.mUnitWidth * c);
  const float theBottom = theTop + inMetrics.mBarHeight;
  std::vector<KDBarQuad> theQuads;
  if (inFraction >= 1.0f) {
    AddPart(theQuads, theLeft, theLeft + theWidth, theTop, theBottom, inFilled);
  } else if (!(inFraction > 0.0f)) {
    // The negated test also sends a NaN fraction here, so it gives a wholly empty bar instead of
    // NaN coordinates.
    AddPart(theQuads, theLeft, theLeft + theWidth, theTop, theBottom, inEmpty);
  } else {
    // For a left edge of 100, a width of 24 and a fraction of 0.5 the split is at 112: the filled
    // part breaks again at 109 and the empty one at 121. The empty part is added second and so
    // covers any overhang of a very thin filled part.
    const float theSplit = theLeft + theWidth * inFraction;
    AddPart(theQuads, theLeft, theSplit, theTop, theBottom, inFilled);
    AddPart(theQuads, theSplit, theLeft + theWidth, theTop, theBottom, inEmpty);
  }
  return theQuads;
}

// Simpler than a unit's bar: it is one unit width wide, isn't floored, has no three-quarter break
// and sits one row step above the anchor. At (200, 100) with unit width 24, row step 5 and
// fraction 0.25, green runs from 188 to 194 and red on to 212, with the top at 95.
std::vector<KDBarQuad> KDROUnits::LayoutTreeBar(float inX, float inY, const KDBarMetrics& inMetrics, float inFraction) {
  const float theLeft = inX - static_cast<float>(inMetrics.mUnitWidth / 2);
  const float theTop = inY - inMetrics.mRowStep;
  const float theWidth = static_cast<float>(inMetrics.mUnitWidth);
  const auto Part = [&](float inFrom, float inTo, const float (&inColor)[3]) {
    KDBarQuad theQuad;
    theQuad.mLeft = inFrom;
    theQuad.mRight = inTo;
    theQuad.mTop = theTop;
    theQuad.mBottom = theTop + inMetrics.mBarHeight;
    std::copy(inColor, inColor + 3, theQuad.mColor);
    return theQuad;
  };
  if (inFraction >= 1.0f) return {Part(theLeft, theLeft + theWidth, kGreen)};
  if (!(inFraction > 0.0f)) return {Part(theLeft, theLeft + theWidth, kRed)};
  const float theSplit = theLeft + theWidth * inFraction;
  return {Part(theLeft, theSplit, kGreen), Part(theSplit, theLeft + theWidth, kRed)};
}

// A negative ratio means the unit has no such bar, while zero still counts as a row. Energy 0.5,
// endurance -1 and two bar values make 3 rows, the same tests and the same number as in
// DrawStatusBars.
uint32_t KDROUnits::CountBarRows(const RTSUnitParameters& inRecord) {
  return (inRecord.mEnergyRatio >= 0.0f ? 1u : 0u) + (inRecord.mEnduranceRatio >= 0.0f ? 1u : 0u) +
         static_cast<uint32_t>(inRecord.mBarValues.size());
}

float KDROUnits::ComputeBannerRise(const RTSUnitParameters& inRecord, uint32_t inKind, uint32_t inHeight) {
  // The banner counts the bar values and the energy row only.
  const uint32_t theRows = static_cast<uint32_t>(inRecord.mBarValues.size()) + (inRecord.mEnergyRatio > 0.0f ? 1u : 0u);
  // The test keeps an unknown kind from reading past the table; such a kind adds no height.
  const float theFraction = inKind < 3 ? kBannerHeight[inKind] : 0.0f;
  return static_cast<float>(theRows * kRowPixels) + static_cast<float>(inHeight) * theFraction;
}

// Widths of 1600 and up get 16, 1280 to 1599 get 14 and smaller ones 12. Measuring, centring and
// drawing the text all rely on this one value.
uint32_t KDROUnits::GetBannerFontHeight(uint32_t inWidth) { return inWidth > 1599 ? 16 : inWidth > 1279 ? 14 : 12; }

// Centres the text on the anchor and fits the three pieces around it; kinds other than 1 and 2 get
// a default layout. For kind 1 at (500, 300) in a 1024 by 768 window, with one bar value, no
// energy and a text width of 80, the top is 254 and the bottom 295. The text starts at (460, 258),
// the left cap spans 441 to 459 and the middle 460 to 539.
KDBannerLayout KDROUnits::LayoutBanner(float inX, float inY, const RTSUnitParameters& inRecord, uint32_t inKind,
                                       float inTextWidth, uint32_t inWidth, uint32_t inHeight) {
  KDBannerLayout theLayout;
  if (inKind < 1 || inKind > 2) return theLayout;
  const float x = std::floor(inX), y = std::floor(inY);
  const float h = static_cast<float>(inHeight);
  theLayout.mTop = std::round(y - ComputeBannerRise(inRecord, inKind, inHeight));
  theLayout.mBottom = std::round(theLayout.mTop + h * kBannerHeight[inKind]);
  const float theText = std::round(x - inTextWidth * 0.5f);
  const float theCap = std::floor(static_cast<float>(inWidth) * kBannerCap[inKind]);
  const float theEnd = std::round(theText + inTextWidth);
  theLayout.mTextX = theText;
  theLayout.mTextY =
      std::round(theLayout.mTop + (h * kBannerTextBand[inKind] - static_cast<float>(GetBannerFontHeight(inWidth))) * 0.5f);
  const float theLeft[3] = {theText - theCap, theEnd, theText};
  // Right edges name the last pixel, which is why DrawBanner adds one to the widths. The maxima
  // keep a right edge from falling left of its left edge when the cap is zero or the text is
  // empty.
  const float theRight[3] = {std::max(theText - 1.0f, theText - theCap), theEnd + theCap,
                             std::max(theText, theEnd - 1.0f)};
  std::copy(theLeft, theLeft + 3, theLayout.mLeft);
  std::copy(theRight, theRight + 3, theLayout.mRight);
  return theLayout;
}

void KDROUnits::ReleaseBannerObjects() {
  delete sBanner;
  // Clearing the pointer makes a second release harmless and lets DrawBanner create the object
  // again.
  sBanner = nullptr;
}

// Gives the window pixel from which bars, banners and texts are laid out. When the point can't be
// projected it returns false and leaves outX and outY untouched, so callers must skip the record.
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

// Returns the height of the stack in nominal pixels, five for each row drawn, or 0 when the unit
// is hidden or has no anchor.
uint32_t KDROUnits::DrawStatusBars(const KDROUnit& inRecord, const KDBarMetrics& inMetrics) {
  if (inRecord.mHiddenFromLocal != 0) return 0;
  float x = 0.0f, y = 0.0f;
  if (!ComputeAnchor(inRecord, x, y)) return 0;
  GERasterizer& r = *GetRasterizer();
  uint32_t theRow = 0;
  // Captures the row counter by reference and advances it after each bar, so a bar the unit lacks
  // leaves no gap in the stack.
  const auto Bar = [&](float inFraction, const float (&inFilled)[3], const float (&inEmpty)[3], bool inWide) {
    FillBarQuads(r, LayoutStatusBar(x, y, inMetrics, inRecord.mFootprintSize, inWide, inFraction, theRow, inFilled,
                                     inEmpty));
    ++theRow;
  };
  if (inRecord.mEnergyRatio >= 0.0f) Bar(inRecord.mEnergyRatio, kDarkBlue, kWhite, true);
  if (inRecord.mEnduranceRatio >= 0.0f) Bar(inRecord.mEnduranceRatio, kYellow, kGrey, true);
  // Only the first value gets a bar as wide as the footprint; the following ones are one unit
  // width each.
  for (size_t i = 0; i < inRecord.mBarValues.size(); ++i) Bar(inRecord.mBarValues[i], kGreen, kRed, i == 0);
  return theRow * kRowPixels;
}

// Needs a rasterizer, which it uses without a test. The order is the stacking order: unit bars,
// banners, tree bars and last the focused unit's bars.
void KDROUnits::DrawOverlays() {
  GERasterizer& r = *GetRasterizer();
  const uint32_t theScreen = GetScreen();
  const uint32_t theSource = r.GetBlendSource(), theDestination = r.GetBlendDestination();
  r.SetBrightnessFactor(1.0f, theScreen);
  // One and zero replace what is on the screen, so the bars are opaque.
  r.SetBlendFactors(kgeBlendOne, kgeBlendZero, theScreen);
  int32_t theViewport[4] = {0, 0, 0, 0};
  r.GetViewport(theViewport);
  // Clamped before the conversion, because a negative extent would become a huge unsigned width.
  const uint32_t theWidth = static_cast<uint32_t>(std::max(0, theViewport[2] - theViewport[0]));
  const uint32_t theHeight = static_cast<uint32_t>(std::max(0, theViewport[3] - theViewport[1]));
  const KDBarMetrics theMetrics = ComputeBarMetrics(theWidth, theHeight);
  for (const KDROUnit* theRecord : sStatusBarRecords) DrawStatusBars(*theRecord, theMetrics);
  for (const KDROUnit* theRecord : sOtherStatusBarRecords) {
    float x = 0.0f, y = 0.0f;
    if (theRecord->mHiddenFromLocal != 0 || !ComputeAnchor(*theRecord, x, y)) continue;
    // These units show a single wide bar in row 0, their first value; with no values it is drawn
    // empty, all red.
    FillBarQuads(r, LayoutStatusBar(x, y, theMetrics, theRecord->mFootprintSize, true,
                                    theRecord->mBarValues.empty() ? 0.0f : theRecord->mBarValues[0], 0, kGreen, kRed));
  }
  // Banners blend over the bars: the own kind first, then the others'.
  r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, theScreen);
  // Two passes over the same list, so that where banners overlap, the ones of other kinds cover
  // those of kind 1.
  for (const bool theOwn : {true, false}) {
    for (const KDROUnit* theRecord : sBannerRecords) {
      if ((theRecord->mBannerKind == 1) == theOwn) DrawBanner(*theRecord, theWidth, theHeight);
    }
  }
  r.SetBlendFactors(theSource, theDestination, theScreen);
  // A hovered tree shows how much of it is left, opaque.
  r.SetBlendFactors(kgeBlendOne, kgeBlendZero, theScreen);
  for (const KDROTree* theRecord : sMarkedTreeRecords) {
    float x = 0.0f, y = 0.0f;
    if (ComputeAnchor(*theRecord, x, y)) FillBarQuads(r, LayoutTreeBar(x, y, theMetrics, theRecord->mHitPointRatio));
  }
  r.SetBlendFactors(theSource, theDestination, theScreen);
  // Comes after the blend factors are restored, so these bars are drawn with the caller's
  // blending.
  if (sFocusRecord != nullptr) DrawStatusBars(*sFocusRecord, theMetrics);
  // The brightness isn't saved on entry; it goes back to the value in the render settings.
  r.SetBrightnessFactor(KDGetRenderSettings().mBrightnessFactor, theScreen);
}

void KDROUnits::DrawBanner(const KDROUnit& inRecord, uint32_t inWidth, uint32_t inHeight) {
  const uint32_t theKind = inRecord.mBannerKind;
  if (theKind < 1 || theKind > 2 || inRecord.mHiddenFromLocal != 0) return;
  GETexture* const theTexture = sSharedTextures[theKind == 1 ? kOwnBanner : kOtherBanner];
  float x = 0.0f, y = 0.0f;
  if (theTexture == nullptr || !ComputeAnchor(inRecord, x, y)) return;
  // Created only once there is something to draw, after the checks on kind, visibility, texture
  // and anchor.
  if (sBanner == nullptr) sBanner = new GEBanner();
  const float theTextWidth = UIGetStringWidth(inRecord.mBannerText.ToUTF8(), GetBannerFontHeight(inWidth));
  const KDBannerLayout theLayout = LayoutBanner(x, y, inRecord, theKind, theTextWidth, inWidth, inHeight);
  sBanner->SetTexture(theTexture);
  for (uint32_t i = 0; i < GEBanner::kPieceCount; ++i) {
    GEBitmap& thePiece = sBanner->GetPiece(static_cast<GEBanner::Piece>(i));
    const float(&theSource)[4] = kBannerSource[theKind][i];
    thePiece.ComputeStretchedCoordsAndScale(theSource[0], theSource[1], theSource[2], theSource[3]);
    // The added pixel turns the inclusive right edge into a width: a middle from 460 to 539 is 80
    // wide.
    thePiece.SetRectangle(theLayout.mLeft[i], theLayout.mTop, theLayout.mRight[i] - theLayout.mLeft[i] + 1.0f,
                          theLayout.mBottom - theLayout.mTop);
  }
  sBanner->Draw(*GetRasterizer(), GetScreen());
}

// Unlike DrawOverlays it may be called without a rasterizer, and then does nothing. It reads the
// viewport itself, so the viewport must be the same as in DrawOverlays for the text to meet its
// banner.
void KDROUnits::DrawBannerTexts() {
  GERasterizer* const theRasterizer = GetRasterizer();
  if (theRasterizer == nullptr || OverlaysSuppressed()) return;
  int32_t theViewport[4] = {0, 0, 0, 0};
  theRasterizer->GetViewport(theViewport);
  const uint32_t theWidth = static_cast<uint32_t>(std::max(0, theViewport[2] - theViewport[0]));
  const uint32_t theHeight = static_cast<uint32_t>(std::max(0, theViewport[3] - theViewport[1]));
  const uint32_t theFont = GetBannerFontHeight(theWidth);
  for (const KDROUnit* theRecord : sBannerRecords) {
    const uint32_t theKind = theRecord->mBannerKind;
    float x = 0.0f, y = 0.0f;
    if (theKind < 1 || theKind > 2 || theRecord->mHiddenFromLocal != 0 || !ComputeAnchor(*theRecord, x, y)) continue;
    const std::string theText = theRecord->mBannerText.ToUTF8();
    const KDBannerLayout theLayout =
        LayoutBanner(x, y, *theRecord, theKind, UIGetStringWidth(theText, theFont), theWidth, theHeight);
    // Black on the own gold banner, white on the others' dark one.
    const float theShade = theKind == 1 ? 0.0f : 1.0f;
    const float theColour[4] = {theShade, theShade, theShade, 1.0f};
    theRasterizer->DrawText(theText, kBannerFace, theFont, theLayout.mTextX, theLayout.mTextY, theColour);
  }
}
