// The minimap's set-up, terrain texture, sight counts, pixel queue and
// the camera's view frame.
#include "kadrel/graphics/KDMiniMap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEViewport.h"
#include "engine/tm/TMClock.h"
#include "engine/tm/TMTime.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "rts/map/RTSMap.h"

namespace {

// Keeps two pictures of the map turned by 45 degrees: a fixed square of terrain texels and an
// image of sight and dots sized to the screen area. A map has to be set before SetMapArea, which
// sizes the per-pixel arrays, draws the terrain and rebuilds the sight counts from the player's
// view. From then on vision changes adjust a counter per pixel and queue the pixels touched, and a
// flush recomputes them, while a full rebuild bypasses the queue and rewrites the whole image.
// Flares, event markers and terrain texels are each guarded by a lock of their own.
constexpr float kMiniMapHalfRoot2 = 0.70710678f;
constexpr float kMiniMapShallowDepth = -0.306f;
constexpr float kMiniMapDeepDepth = -3.0f;
constexpr GEColor kMiniMapShallowWater{0.165f, 0.957f, 0.914f, 1.0f};
constexpr GEColor kMiniMapMiddleWater{0.186f, 0.786f, 0.95f, 1.0f};
constexpr GEColor kMiniMapDeepWater{0.147f, 0.297f, 0.55f, 1.0f};
/// The effect table's position of each notice type's ping (-1 = none):
/// attacks and most alerts share one ping, a power cast and a scenario's
/// place another, a marked place its own.
constexpr int32_t kMiniMapPingEntries[KDMiniMap::kPingTypes] = {-1, 34, -1, 29, 34, 34, -1, 34, -1, -1, -1,
                                                                 -1, -1, -1, -1, 34, 32, 34, -1, 29, -1};
/// The shortest side of the view frame, in terrain texels.
constexpr float kMiniMapShortestFrame = 32.0f;

// Alpha takes the top byte, then red, green and blue, the same layout as the 0xFF000000 that
// ComputeTerrainTexel uses for opaque black.
uint32_t MiniMapPack(const GEColor& inColor) {
  return (GEColor::ChannelToByte(inColor.mAlpha) << 24) | (GEColor::ChannelToByte(inColor.mRed) << 16) |
         (GEColor::ChannelToByte(inColor.mGreen) << 8) | GEColor::ChannelToByte(inColor.mBlue);
}

// Halves round away from zero: 2.5 gives 3 and -0.5 gives -1. A result can lie outside the
// picture, so callers clamp it or test it.
int32_t MiniMapRound(float inValue) { return static_cast<int32_t>(std::lround(inValue)); }

}  // namespace

// The sum of the tile coordinates runs rightward and their difference downward; the offset lifts
// the smallest difference to zero. With both scales 1 and an offset of 100, tile (0, 0) lands on
// (0, 100) and tile (0, 100) on (100, 0).
GE2DPoint KDMiniMap::Fit::Apply(float inX, float inY) const {
  return {mScaleX * (inX + inY), mScaleY * (inX - inY + mOffsetY)};
}

// Recovers the sum and the difference first, then takes half of each combination. Both scales must
// be non-zero. With scales of 1 and an offset of 100, (100, 0) gives sum 100 and difference -100,
// hence tile (0, 100).
GE2DPoint KDMiniMap::Fit::Inverse(float inX, float inY) const {
  const float theSum = inX / mScaleX;
  const float theDifference = inY / mScaleY - mOffsetY;
  return {(theSum + theDifference) * 0.5f, (theSum - theDifference) * 0.5f};
}

KDMiniMap::KDMiniMap(const RTSMap* inMap, const KDPlayer* inPlayer) : mPlayer(inPlayer) {
  if (inMap != nullptr) SetMap(inMap);
  for (int32_t i = 0; i < kPingTypes; ++i) {
    if (kMiniMapPingEntries[i] != -1) mPingEffects[i] = KDDNewGfxEffects::GetEffect(kMiniMapPingEntries[i]);
  }
}

KDMiniMap::~KDMiniMap() {
  ReleaseAllDots();
  // RebuildNow parks dot references on this list and each flush gives back a limited number, so
  // those still waiting have to be dropped here.
  for (MMMapUnit* theDot : mReleaseList) theDot->Dereference();
  mReleaseList.clear();
  ClearRevealCircles();
}

KDMiniMap::Fit KDMiniMap::MakeFit(float inWidth, float inHeight) const {
  // The valid tiles run from 0 to the mesh's side less two; turned by 45
  // degrees their diamond spans (columns + rows) / sqrt 2 both ways.
  Fit theFit;
  const float theColumns = mMap != nullptr ? std::max(static_cast<float>(mMap->GetTerrainMesh().GetWidth() - 2), 1.0f) : 1.0f;
  const float theRows = mMap != nullptr ? std::max(static_cast<float>(mMap->GetTerrainMesh().GetHeight() - 2), 1.0f) : 1.0f;
  const float theSpan = (theColumns + theRows) * kMiniMapHalfRoot2;
  // The roots cancel, leaving (width - 1) / (columns + rows): 100 columns, 100 rows and a width of
  // 201 give a scale of 1, which puts the far corner (100, 100) on pixel 200, the last one. The
  // minimum of 1 above keeps the divisor from reaching zero, also when there is no map.
  theFit.mScaleX = (inWidth - 1.0f) / theSpan * kMiniMapHalfRoot2;
  theFit.mScaleY = (inHeight - 1.0f) / theSpan * kMiniMapHalfRoot2;
  theFit.mOffsetY = theRows;
  return theFit;
}

void KDMiniMap::SetMap(const RTSMap* inMap) {
  ReleaseAllDots();
  mMap = inMap;
  mMapToTexel = MakeFit(static_cast<float>(kTerrainSide), static_cast<float>(kTerrainSide));
  // With the area emptied, SetMapArea no longer takes the former rectangle for an unchanged one,
  // and so builds the terrain and the arrays for the new map.
  mArea = {0, 0, 0, 0};
  mWidth = mHeight = 0;
}

// Sight counts and dots are gathered for one player's view, so a change of player makes them all
// stale.
void KDMiniMap::SetPlayer(const KDPlayer* inPlayer) {
  mPlayer = inPlayer;
  InvalidateAll();
}

GE2DPoint KDMiniMap::MapToPixel(float inX, float inY) const { return mMapToPixel.Apply(inX, inY); }

UMMatrix KDMiniMap::GetPixelToMapMatrix() const {
  // Fit::Inverse written out: x = (px / sx + py / sy - d) / 2,
  // y = (px / sx - py / sy + d) / 2.
  UMMatrix theMatrix;
  // The matrix suits points multiplied as row vectors: the first two rows weight the pixel's x and
  // y, and row 3 holds the shift that undoes mOffsetY.
  theMatrix(0, 0) = 0.5f / mMapToPixel.mScaleX;
  theMatrix(0, 1) = 0.5f / mMapToPixel.mScaleX;
  theMatrix(1, 0) = 0.5f / mMapToPixel.mScaleY;
  theMatrix(1, 1) = -0.5f / mMapToPixel.mScaleY;
  theMatrix(3, 0) = -0.5f * mMapToPixel.mOffsetY;
  theMatrix(3, 1) = 0.5f * mMapToPixel.mOffsetY;
  return theMatrix;
}

void KDMiniMap::GetValidArea(GE2DPoint& outTopLeft, GE2DPoint& outBottomRight) const {
  const float theColumns = mMap != nullptr ? static_cast<float>(mMap->GetTerrainMesh().GetWidth() - 2) : 1.0f;
  const float theRows = mMap != nullptr ? static_cast<float>(mMap->GetTerrainMesh().GetHeight() - 2) : 1.0f;
  // Two tiles are left out at each end. With 100 columns and rows, scales of 1 and an offset of
  // 100, the last tile is 97 and the area runs from (4, 5) to (194, 195). On a tiny map the last
  // tile is held at the first, so the corners cannot cross.
  const float theFirst = 2.0f, theLastColumn = std::max(theColumns - 3.0f, theFirst),
              theLastRow = std::max(theRows - 3.0f, theFirst);
  // The diamond's left corner is the first tile, the right one the last;
  // its top is the first column's last row, its bottom the reverse.
  outTopLeft = {std::round(MapToPixel(theFirst, theFirst).x), std::round(MapToPixel(theFirst, theLastRow).y)};
  outBottomRight = {std::round(MapToPixel(theLastColumn, theLastRow).x), std::round(MapToPixel(theLastColumn, theFirst).y)};
}

void KDMiniMap::AddFlare(float inX, float inY, uint32_t inNow) {
  const std::lock_guard theGuard(mFlareLock);
  // Expired flares are erased only when one is added, which keeps the list short; GetFlares merely
  // filters them out of the copy it returns.
  std::erase_if(mFlares, [inNow](const MMFlare& inFlare) { return inFlare.mUntil <= inNow; });
  mFlares.push_back({inX, inY, -1, inNow + kFlareMs});
}

std::vector<KDMiniMap::MMFlare> KDMiniMap::GetFlares(uint32_t inNow) const {
  const std::lock_guard theGuard(mFlareLock);
  std::vector<MMFlare> theShown;
  for (const MMFlare& theFlare : mFlares) {
    if (theFlare.mUntil > inNow) theShown.push_back(theFlare);
  }
  return theShown;
}

int32_t KDMiniMap::GetPingEntry(int32_t inType) {
  return inType >= 0 && inType < kPingTypes ? kMiniMapPingEntries[inType] : -1;
}

// The marker is recorded even if the type has no ping or there is no effect manager, and then
// carries -1. It keeps the tile's whole coordinates, without the half tile given to the effect,
// because RemoveEventMarkersAt compares them exactly.
int32_t KDMiniMap::StartPing(int32_t inType, int32_t inX, int32_t inY) {
  RTSEffect* const theDefinition = inType >= 0 && inType < kPingTypes ? mPingEffects[inType] : nullptr;
  int32_t theEffect = -1;
  if (theDefinition != nullptr && gFXManager != nullptr) {
    // The tile's centre: a point at x 0 would read as no point at all.
    const GE3DPoint thePoint(static_cast<float>(inX) + 0.5f, static_cast<float>(inY) + 0.5f, 0.0f);
    theEffect = gFXManager->StartEffect(theDefinition, &thePoint, nullptr, nullptr, 1.0f, 1.0f, -1, -1, -1);
  }
  const std::lock_guard theGuard(mMarkerLock);
  mEventMarkers.push_back({static_cast<float>(inX), static_cast<float>(inY), theEffect, inType});
  return theEffect;
}

bool KDMiniMap::RemoveEventMarkersAt(float inX, float inY) {
  std::vector<int32_t> theEffects;
  bool theRemoved = false;
  {
    const std::lock_guard theGuard(mMarkerLock);
    // Going backwards, an erase does not shift the entries still to be looked at. All markers on
    // the spot are removed, not just the first.
    for (size_t i = mEventMarkers.size(); i-- > 0;) {
      if (mEventMarkers[i].mX != inX || mEventMarkers[i].mY != inY) continue;
      if (mEventMarkers[i].mEffect != -1) theEffects.push_back(mEventMarkers[i].mEffect);
      mEventMarkers.erase(mEventMarkers.begin() + static_cast<std::ptrdiff_t>(i));
      theRemoved = true;
    }
  }
  // Outside the marker lock: the manager takes its own section.
  if (gFXManager != nullptr) {
    for (const int32_t theEffect : theEffects) gFXManager->RemoveInstance(theEffect);
  }
  return theRemoved;
}

std::vector<KDMiniMap::MMEventMarker> KDMiniMap::GetEventMarkers() const {
  const std::lock_guard theGuard(mMarkerLock);
  return mEventMarkers;
}

void KDMiniMap::SetMapArea(const GERectangle& inArea) {
  if (inArea == mArea) return;
  // Must precede the reassignment of mDots below, which would discard the pointers without giving
  // their references back.
  ReleaseAllDots();
  ClearRevealCircles();
  mArea = inArea;
  // Both edges belong to the area: left 10 and right 209 make 200 pixels.
  mWidth = std::max(inArea.mRight - inArea.mLeft + 1, 0);
  mHeight = std::max(inArea.mBottom - inArea.mTop + 1, 0);
  // A rectangle with equal left and right edges would count as one pixel wide, so it is turned
  // into no area at all.
  if (inArea.mRight - inArea.mLeft <= 0) mWidth = mHeight = 0;
  // A side longer than 256 is fitted as 256, while the arrays below follow the full size.
  mMapToPixel = MakeFit(static_cast<float>(std::min(mWidth, 256)), static_cast<float>(std::min(mHeight, 256)));
  CreateWorldTexture(mWidth, mHeight);
  const size_t theCount = static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight);
  mBrightness.assign(theCount, 0.0f);
  mSightCounter.assign(theCount, 0);
  mQueued.assign(theCount, 0);
  mMarked.assign(theCount, 0);
  mBattleFlags.assign(theCount, 0);
  mBattlePositions.clear();
  mDots.assign(theCount, {});
  mQueue.assign(kQueueSize * 2, 0);
  mQueueCount = 0;
  RedrawAll();
  // Makes InvalidateAll rebuild at once instead of at the next flush, as the arrays have just been
  // zeroed.
  mRebuildNow = true;
  InvalidateAll();
}

void KDMiniMap::RedrawAll() {
  if (!HasArea()) return;
  const std::lock_guard theGuard(mTerrainCriticalSection);
  for (int32_t j = 0; j < kTerrainSide; ++j) {
    for (int32_t i = 0; i < kTerrainSide; ++i) ComputeTerrainTexel(i, j);
  }
}

void KDMiniMap::DrawRegion(float inX0, float inX1, float inY0, float inY1) {
  // The corners of the region's diamond bound its texels.
  const GE2DPoint theCorners[4] = {mMapToTexel.Apply(inX0, inY0), mMapToTexel.Apply(inX1, inY1),
                                   mMapToTexel.Apply(inX0, inY1), mMapToTexel.Apply(inX1, inY0)};
  // Taking the extremes over all four corners also copes with bounds given in reverse order. As
  // the limits are clamped, a region wholly outside the texture still recomputes texels on its
  // edge.
  float theLeft = theCorners[0].x, theRight = theLeft, theTop = theCorners[0].y, theBottom = theTop;
  for (const GE2DPoint& theCorner : theCorners) {
    theLeft = std::min(theLeft, theCorner.x);
    theRight = std::max(theRight, theCorner.x);
    theTop = std::min(theTop, theCorner.y);
    theBottom = std::max(theBottom, theCorner.y);
  }
  const auto theLimit = [](float inValue) { return std::clamp(MiniMapRound(inValue), 0, kTerrainSide - 1); };
  const std::lock_guard theGuard(mTerrainCriticalSection);
  for (int32_t j = theLimit(theTop); j <= theLimit(theBottom); ++j) {
    for (int32_t i = theLimit(theLeft); i <= theLimit(theRight); ++i) ComputeTerrainTexel(i, j);
  }
}

// Both callers hold mTerrainCriticalSection. The texel starts as opaque black, which is what
// remains when there is no map, no tile or no valid tile at that point.
void KDMiniMap::ComputeTerrainTexel(int32_t inX, int32_t inY) {
  uint32_t& theTexel = mTerrainTexels[static_cast<size_t>(inY * kTerrainSide + inX)];
  theTexel = 0xFF000000u;
  mTerrainChanged = true;
  if (mMap == nullptr) return;
  const GE2DPoint thePoint = mMapToTexel.Inverse(static_cast<float>(inX), static_cast<float>(inY));
  const int32_t theColumn = MiniMapRound(thePoint.x), theRow = MiniMapRound(thePoint.y);
  const GETerrainMesh& theMesh = mMap->GetTerrainMesh();
  const RTSTile* theTile = mMap->GetTile(theColumn, theRow);
  if (theTile == nullptr || !theMesh.GetIsValidTile(theColumn, theRow)) return;
  const float h = theMesh.GetZ(theColumn, theRow);
  GEColor theColor;
  if (h >= 0.0f) {
    const KDTerrainEntry* theTerrain = KDTerrainTable::Get(theTile->GetTerrainType());
    if (theTerrain != nullptr) {
      theColor = {theTerrain->GetColor()[0], theTerrain->GetColor()[1], theTerrain->GetColor()[2], 1.0f};
    } else {
      theColor = {0.5f, 0.5f, 0.5f, 1.0f};
    }
  } else if (h >= kMiniMapShallowDepth) {
    theColor = kMiniMapShallowWater;
  } else if (h > kMiniMapDeepDepth) {
    // Runs from 0 at the shallow limit to 1 at the deep one; both factors are negative, so the
    // product is positive. A height of -1.653 gives -1.347 / -2.694 = 0.5, halfway between the
    // middle and deep colours.
    const float f = (h - kMiniMapShallowDepth) * (1.0f / (kMiniMapDeepDepth - kMiniMapShallowDepth));
    theColor = {kMiniMapMiddleWater.mRed + f * (kMiniMapDeepWater.mRed - kMiniMapMiddleWater.mRed),
                kMiniMapMiddleWater.mGreen + f * (kMiniMapDeepWater.mGreen - kMiniMapMiddleWater.mGreen),
                kMiniMapMiddleWater.mBlue + f * (kMiniMapDeepWater.mBlue - kMiniMapMiddleWater.mBlue), 1.0f};
  } else {
    theColor = kMiniMapDeepWater;
  }
  // Shaded by the slope toward the light along +y.
  const auto theZ = [&](int32_t inC, int32_t inR) {
    // A neighbour outside the mesh counts as level with this tile, so an edge tile is shaded by
    // the slope on its inner side alone.
    return theMesh.GetIsValidVertex(inC, inR) ? theMesh.GetZ(inC, inR) : h;
  };
  const GEVector theNormal = GEVector(theZ(theColumn - 1, theRow) - theZ(theColumn + 1, theRow),
                                      theZ(theColumn, theRow - 1) - theZ(theColumn, theRow + 1), 2.0f)
                                 .Normalized();
  // Ground falling toward +y gets a positive value and brightens, rising ground darkens. A drop of
  // 2 from the row before to the row after, level across columns, gives the normal (0, 2, 2) and
  // adds about 0.707 to each channel.
  const float s = theNormal.y;
  theColor = {theColor.mRed + s, theColor.mGreen + s, theColor.mBlue + s, 1.0f};
  theColor.Normalize();
  theTexel = MiniMapPack(theColor);
}

// Takes the box around the tile's diamond, half a tile to each side. With scales of 1 and an
// offset of 100, tile (10, 20) covers x 29..31 and y 89..91, and its neighbour (11, 20) shares
// part of that. Outside the area a first bound exceeds its last, so the callers' loops do nothing.
void KDMiniMap::TilePixels(int32_t inX, int32_t inY, int32_t& outX0, int32_t& outX1, int32_t& outY0,
                           int32_t& outY1) const {
  const auto x = static_cast<float>(inX), y = static_cast<float>(inY);
  outX0 = std::max(MiniMapRound(mMapToPixel.Apply(x - 0.5f, y - 0.5f).x), 0);
  outX1 = std::min(MiniMapRound(mMapToPixel.Apply(x + 0.5f, y + 0.5f).x), mWidth - 1);
  outY0 = std::max(MiniMapRound(mMapToPixel.Apply(x - 0.5f, y + 0.5f).y), 0);
  outY1 = std::min(MiniMapRound(mMapToPixel.Apply(x + 0.5f, y - 0.5f).y), mHeight - 1);
}

uint32_t KDMiniMap::GetSightCounter(int32_t inX, int32_t inY) const {
  return InArea(inX, inY) ? mSightCounter[Index(inX, inY)] : 0;
}

float KDMiniMap::GetBrightness(int32_t inX, int32_t inY) const {
  return InArea(inX, inY) ? mBrightness[Index(inX, inY)] : 0.0f;
}

const std::deque<MMMapUnit*>* KDMiniMap::GetDots(int32_t inX, int32_t inY) const {
  return InArea(inX, inY) ? &mDots[Index(inX, inY)] : nullptr;
}

// A counter of 0 means dark, 1 half bright, 2 or more fully bright. The first add jumps from 0 to
// 2, and removals step down one at a time: add 2, add 3, remove 2, remove 1 at brightness 0.5.
// Pixels are queued only when their brightness changes. Tiles share pixels, so each removal has to
// match an earlier add on the same tile. Only the sign of inDelta matters.
void KDMiniMap::ChangeVision(int32_t inX, int32_t inY, int inDelta) {
  if (!HasArea()) return;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  TilePixels(inX, inY, x0, x1, y0, y1);
  for (int32_t py = y0; py <= y1; ++py) {
    for (int32_t px = x0; px <= x1; ++px) {
      const size_t i = Index(px, py);
      uint32_t& theCounter = mSightCounter[i];
      if (inDelta > 0) {
        if (theCounter > 1) {
          ++theCounter;
        } else {
          mBrightness[i] = theCounter == 1 ? mBrightness[i] + 0.5f : 1.0f;
          theCounter = 2;
          QueuePixel(px, py, true);
        }
      } else if (theCounter > 2) {
        --theCounter;
      } else if (theCounter > 0) {
        --theCounter;
        mBrightness[i] -= 0.5f;
        QueuePixel(px, py, true);
      }
    }
  }
  // Queued even if no brightness changed, because a dot's square can reach beyond the tile's own
  // pixels.
  QueueDotsOfTile(inX, inY);
}

void KDMiniMap::AddTileVision(int32_t inX, int32_t inY) { ChangeVision(inX, inY, 1); }
void KDMiniMap::RemoveTileVision(int32_t inX, int32_t inY) { ChangeVision(inX, inY, -1); }

// The level becomes the counter itself, so later removals count down from it: after level 5 the
// fourth removal reaches 1 and brightness 0.5. Levels 2 and above look alike.
void KDMiniMap::SetTileVisionLevel(int32_t inX, int32_t inY, uint32_t inLevel) {
  if (!HasArea()) return;
  const float theBrightness = inLevel > 2 ? 1.0f : static_cast<float>(inLevel) * 0.5f;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  TilePixels(inX, inY, x0, x1, y0, y1);
  for (int32_t py = y0; py <= y1; ++py) {
    for (int32_t px = x0; px <= x1; ++px) {
      const size_t i = Index(px, py);
      if (mSightCounter[i] == inLevel) continue;
      mSightCounter[i] = inLevel;
      mBrightness[i] = theBrightness;
      QueuePixel(px, py, true);
    }
  }
  QueueDotsOfTile(inX, inY);
}

void KDMiniMap::QueueDotsOfTile(int32_t inX, int32_t inY) {
  const GE2DPoint thePixel = mMapToPixel.Apply(static_cast<float>(inX), static_cast<float>(inY));
  const int32_t px = MiniMapRound(std::max(thePixel.x, 0.0f)), py = MiniMapRound(std::max(thePixel.y, 0.0f));
  if (!InArea(px, py) || mDots[Index(px, py)].empty()) return;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  DotSquare(px, py, x0, x1, y0, y1);
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) QueuePixel(x, y, false);
  }
}

// mQueued tells that a pixel has an entry, perhaps as another's neighbour; mMarked tells that it
// was itself asked for since the last flush. Together they keep a pixel from being entered twice.
// During a full rebuild nothing is queued, as the next flush writes every pixel.
void KDMiniMap::QueuePixel(int32_t inX, int32_t inY, bool inWithNeighbours) {
  if (mFullRebuild || !InArea(inX, inY)) return;
  if (mQueueCount >= kFlushAt) FlushPixelQueue(true);
  const auto theQueue = [this](int32_t inQX, int32_t inQY) {
    mQueue[mQueueCount * 2] = inQX;
    mQueue[mQueueCount * 2 + 1] = inQY;
    ++mQueueCount;
    mQueued[Index(inQX, inQY)] = 1;
  };
  const size_t i = Index(inX, inY);
  if (mMarked[i] != 0) return;
  mMarked[i] = 1;
  if (!inWithNeighbours) {
    if (mQueued[i] == 0) theQueue(inX, inY);
    return;
  }
  for (int32_t y = inY - 1; y <= inY + 1; ++y) {
    for (int32_t x = inX - 1; x <= inX + 1; ++x) {
      // The capacity test belongs inside the loop, since one request can add up to nine entries.
      if (InArea(x, y) && mQueued[Index(x, y)] == 0 && mQueueCount < kQueueSize) theQueue(x, y);
    }
  }
}

// Compares first so that a pixel whose colour came out the same is not stored again.
void KDMiniMap::WritePixel(int32_t inX, int32_t inY) {
  const uint32_t theValue = ComputeWorldPixel(inX, inY);
  if (GetWorldPixel(inX, inY) != theValue) SetWorldPixel(inX, inY, theValue);
}

void KDMiniMap::FlushPixelQueue(bool inForce) {
  // Carries out a rebuild that InvalidateAll put off. RebuildNow then raises mFullRebuild, so the
  // branch below writes the complete image within this same call.
  if (mRebuildPending) {
    mRebuildNow = true;
    InvalidateAll();
  }
  const uint32_t theNow = TMGetTime();
  if (mFullRebuild) {
    for (int32_t x = mWidth - 1; x >= 0; --x) {
      for (int32_t y = mHeight - 1; y >= 0; --y) WritePixel(x, y);
    }
    std::fill(mQueued.begin(), mQueued.end(), 0);
    std::fill(mMarked.begin(), mMarked.end(), 0);
    mFullRebuild = false;
    mQueueCount = 0;
    mNextRefreshTime = theNow + kRefreshMs;
  } else if (theNow >= mNextRefreshTime || inForce) {
    // Reached when kRefreshMs has passed since the last write or when forced; otherwise the
    // entries stay queued. QueuePixel forces it once kFlushAt entries are waiting.
    for (uint32_t q = 0; q < mQueueCount; ++q) {
      const int32_t x = mQueue[q * 2], y = mQueue[q * 2 + 1];
      WritePixel(x, y);
      mQueued[Index(x, y)] = 0;
      mMarked[Index(x, y)] = 0;
    }
    // Marks of pixels whose neighbours were queued.
    std::fill(mMarked.begin(), mMarked.end(), 0);
    mQueueCount = 0;
    mNextRefreshTime = theNow + kRefreshMs;
  }
  // Runs on every flush, even one that writes no pixel, so parked dots drain steadily without one
  // long pause.
  for (uint32_t n = 0; n < kReleasePerFlush && !mReleaseList.empty(); ++n) {
    mReleaseList.back()->Dereference();
    mReleaseList.pop_back();
  }
}

// Unless mRebuildNow is set, the rebuild is only noted, so several calls between two flushes cost
// a single rebuild. Without a map or an area the call changes nothing.
void KDMiniMap::InvalidateAll() {
  if (mMap == nullptr || !HasArea()) return;
  if (mRebuildNow) {
    RebuildNow();
  } else {
    mRebuildPending = true;
    mNextRefreshTime = 0;
  }
}

void KDMiniMap::RebuildNow() {
  // Has to be set before any tile is added: it turns QueuePixel into a no-op, and the vision calls
  // below touch nearly the whole image.
  mFullRebuild = true;
  ClearRevealCircles();
  ClearWorldImage();
  std::fill(mSightCounter.begin(), mSightCounter.end(), 0);
  std::fill(mBrightness.begin(), mBrightness.end(), 0.0f);
  std::fill(mQueued.begin(), mQueued.end(), 0);
  std::fill(mMarked.begin(), mMarked.end(), 0);
  for (std::deque<MMMapUnit*>& theDots : mDots) {
    // The references move along with the pointers; they are given back later, a limited number per
    // flush.
    mReleaseList.insert(mReleaseList.end(), theDots.begin(), theDots.end());
    theDots.clear();
  }
  const int32_t theSide = mMap->GetTerrainMesh().GetVerticesPerSide();
  for (int32_t y = 0; y < theSide; ++y) {
    for (int32_t x = 0; x < theSide; ++x) {
      if (mMap->GetTile(x, y) == nullptr) continue;
      AddTileVisionFromPlayer(x, y);
      AddTileContents(x, y);
    }
  }
  mRebuildPending = false;
  mRebuildNow = false;
  ++mFullRebuildCount;
}

void KDMiniMap::AddTileVisionFromPlayer(int32_t inX, int32_t inY) {
  if (mPlayer == nullptr) return;
  const RTSTile* theTile = mMap->GetTile(inX, inY);
  const bool theNoFog = gScenarioEditorOpen || KDGetRenderSettings().mFogOfWarOff;
  if (KDTileIsVisibleTo(*mMap, theTile, *mPlayer) || theNoFog) {
    // With an all-seeing player or the fog off, this extra add lights a tile even when its own
    // count below leads to no call.
    if (mPlayer->mSeesAll != 0 || theNoFog) AddTileVision(inX, inY);
    // The low twelve bits are the count, and the loop makes one call fewer: a count of 3 makes two
    // calls, taking an untouched pixel from 0 to 2 and then 3.
    const uint32_t theCount = KDGetTileVisibilityEntry(*mMap, theTile, mPlayer->GetNumber()) & 0xFFFu;
    for (uint32_t n = 1; n < theCount; ++n) AddTileVision(inX, inY);
  } else if (KDTileIsExploredBy(*mMap, theTile, *mPlayer)) {
    // Explored but not in sight: the pair takes an untouched pixel from 0 to 2 and back to 1,
    // brightness 0.5. A pixel already lit through a neighbouring tile ends where it began.
    AddTileVision(inX, inY);
    RemoveTileVision(inX, inY);
  }
}

void KDMiniMap::AddTileContents(int32_t inX, int32_t inY) {
  const RTSTile* const theTile = mMap->GetTile(inX, inY);
  if (const auto* theKDTile = dynamic_cast<const KDTile*>(theTile); theKDTile != nullptr && !gScenarioEditorOpen) {
    // A multi-tile image is listed on every tile it covers: its anchor adds it.
    for (KDDoppelganger* theImage : theKDTile->GetDoppelgangers()) {
      if (theImage->GetViewer() == mPlayer && theImage->GetTile() == theKDTile) {
        AddDoppelgangerAt(theImage, inX, inY, false);
      }
    }
  }
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    auto* const theUnit = dynamic_cast<KDUnit*>(theNode->mUnit);
    // A unit is taken only on the tile of its own position, so one listed on several tiles is
    // added once; units without hit points are left out.
    if (theUnit == nullptr || theUnit->mHitPoints <= 0 || theUnit->mTileX != inX || theUnit->mTileY != inY) continue;
    // The previous position is given as off the map, because the rebuild has emptied the dot lists
    // and there is no old place to clear.
    UpdateUnitPosition(theUnit, kRTSOffMap, kRTSOffMap, inX, inY, false);
    if (!IsLocal(*theUnit)) continue;
    // The rebuild emptied the reveal circles: the local player's radars and
    // detectors get theirs back.
    if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kRadarClass) {
      AddRevealCircle(theUnit, GetRadarRadius());
    }
    if (theUnit->mDetectionRadius > 0.0f) {
      RemoveRevealCircle(theUnit, theUnit->mDetectionRadius);
      AddRevealCircle(theUnit, theUnit->mDetectionRadius);
    }
  }
}

void KDMiniMap::UpdateViewFrame(const GEViewport& inViewport) {
  const GERectangle& theRect = inViewport.GetViewRectangle();
  const GE2DPoint theCorners[4] = {{static_cast<float>(theRect.mLeft), static_cast<float>(theRect.mBottom)},
                                   {static_cast<float>(theRect.mRight), static_cast<float>(theRect.mBottom)},
                                   {static_cast<float>(theRect.mLeft), static_cast<float>(theRect.mTop)},
                                   {static_cast<float>(theRect.mRight), static_cast<float>(theRect.mTop)}};
  for (int i = 0; i < 4; ++i) {
    GELine theLine;
    // A corner that yields no pick line keeps its position from the previous update.
    if (!KDGetPickLine(inViewport, theCorners[i], theLine)) continue;
    GE3DPoint theGround = theLine.GetEnd();
    float t = 0.0f;
    // Aims at the ground plane at height 0. A line that does not meet it ahead of the viewer, as
    // toward the horizon, uses its far end instead.
    if (theLine.GetParameterAtHeight(0.0f, t) && t >= 0.0f) theGround = theLine.GetPoint(t);
    mViewFrame[i] = mMapToTexel.Apply(theGround.x, theGround.y);
  }
  if (gScenarioEditorOpen) return;
  const auto theLength = [](const GE2DPoint& inA, const GE2DPoint& inB) {
    const float dx = inB.x - inA.x, dy = inB.y - inA.y;
    return std::sqrt(dx * dx + dy * dy);
  };
  // Outside the editor a side may be no longer than the near edge, or 32 texels if that edge is
  // shorter. With a near edge of 40 and a side of 100 the cut is 0.4, and the far corner moves
  // along its own side, keeping the direction.
  const float theLimit = std::max(theLength(mViewFrame[0], mViewFrame[1]), kMiniMapShortestFrame);
  for (int i = 0; i < 2; ++i) {
    const GE2DPoint& theNear = mViewFrame[i];
    GE2DPoint& theFar = mViewFrame[i + 2];
    const float theSide = theLength(theNear, theFar);
    if (theSide <= theLimit) continue;
    const float theCut = theLimit / theSide;
    theFar = {theNear.x + (theFar.x - theNear.x) * theCut, theNear.y + (theFar.y - theNear.y) * theCut};
  }
}

void KDMiniMap::UpdateViewFrameIfShown() {
  if (mMap != nullptr) UpdateViewFrame(KDRenderObject::GetGameViewport());
}

void KDMiniMap::UploadWorldImage() {
  // Not forced, so changes made within kRefreshMs of the last write may stay out of this upload
  // and follow in a later one.
  FlushPixelQueue(false);
  CopyWorldImage();
  CopyTerrainTexels();
}

const char* KDMiniMap::GetDumpFolder() {
  const char* theFolder = std::getenv("ORVANE_MINIMAP_DUMP");
  // A variable that is set but empty counts as unset, so callers need only test for null.
  return theFolder != nullptr && theFolder[0] != 0 ? theFolder : nullptr;
}

bool KDMiniMap::DumpImages(const std::string& inFolder) {
  // Forced, so that the saved pictures include pixels still waiting for their refresh time.
  FlushPixelQueue(true);
  CopyWorldImage();
  CopyTerrainTexels();
  const bool theSaved = SaveImages(inFolder + "/minimap-terrain.tga", inFolder + "/minimap-world.tga");
  // Whose dots to look for: the shown player's colour, as its dots carry it.
  ESDebugOut("KDMiniMap: the pictures are %s; the shown player's colour is %06x\n", theSaved ? "written" : "not written",
             mPlayer != nullptr ? (mPlayer->mPackedColor & 0xFFFFFFu) : 0u);
  return theSaved;
}
