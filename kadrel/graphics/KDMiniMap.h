// The game's minimap: the map turned by 45 degrees as a diamond, in two
// layers: the terrain texture (shaded ground and water) and the world
// overlay that darkens unexplored and unseen land and carries the unit
// dots. It keeps per-pixel sight counts of the local player, a dot list per
// pixel, the reveal circles and the camera's view frame. Runs under the
// world lock of its callers (the simulation under the write lock, the
// interface's drawing under the read lock). Presentation only: nothing is
// saved or checksummed; a full rebuild makes it again from the world.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/UReferenceCounter.h"
#include "engine/um/UMTypes.h"
#include "rts/graphics/RTSMiniMap.h"

class GEViewport;
class KDDoppelganger;
class KDPlayer;
class KDUnit;
class RTSEffect;
class RTSMap;

/// One unit's dot: one record serves every pixel of the dot's square, each
/// pixel's list holding a reference. Holds a reference to its unit.
class MMMapUnit : public UReferenceCounter {
 public:
  static constexpr uint32_t kPriorityShift = 8;
  static constexpr uint32_t kPriorityMask = 0xF00;
  static constexpr uint32_t kInRevealCircles = 0x2000;  ///< shows inside reveal circles
  static constexpr uint32_t kImage = 0x4000;            ///< a remembered image, not the unit
  static constexpr uint32_t kCamouflaged = 0x8000;      ///< camouflaged from the local player

  MMMapUnit(KDUnit* inUnit, uint32_t inFlags, uint32_t inColor);
  ~MMMapUnit() override;
  uint32_t GetPriority() const { return (mFlags & kPriorityMask) >> kPriorityShift; }

  KDUnit* mUnit;
  uint32_t mFlags;
  uint32_t mColor;  ///< packed ARGB
};

class KDMiniMap : public RTSMiniMap {
 public:
  static constexpr uint32_t kQueueSize = 8192;
  static constexpr uint32_t kFlushAt = 8183;      ///< queued pixels that force a flush first
  static constexpr uint32_t kRefreshMs = 2250;    ///< least time between flushes
  static constexpr uint32_t kReleasePerFlush = 100;
  static constexpr int32_t kNeverShownColor = 68;  ///< class colour index never drawn

  KDMiniMap(const RTSMap* inMap, const KDPlayer* inPlayer);
  ~KDMiniMap() override;

  void SetMap(const RTSMap* inMap);
  void SetPlayer(const KDPlayer* inPlayer);
  /// The minimap control's screen rectangle (edges inclusive); a new one
  /// makes the per-pixel state anew and rebuilds everything.
  void SetMapArea(const GERectangle& inArea);
  /// The terrain texture, all of it or the texels over a map region.
  void RedrawAll();
  void DrawRegion(float inX0, float inX1, float inY0, float inY1);

  // Sight of the local player.
  void AddTileVision(int32_t inX, int32_t inY);
  void RemoveTileVision(int32_t inX, int32_t inY);
  void SetTileVisionLevel(int32_t inX, int32_t inY, uint32_t inLevel);
  /// Asks for a full rebuild at the next flush.
  void InvalidateAll();

  // Dots.
  /// Moves a unit's dot from the old tile to the new one (kRTSOffMap for
  /// none); inForce redraws it where it is.
  void UpdateUnitPosition(KDUnit* inUnit, int32_t inOldX, int32_t inOldY, int32_t inNewX, int32_t inNewY,
                          bool inForce);
  /// The dot of a remembered image (kImage, behind the units' dots) on tile
  /// (inX, inY); with inWithParts also on the tiles ahead of its unit.
  void AddDoppelgangerAt(KDDoppelganger* inImage, int32_t inX, int32_t inY, bool inWithParts);
  void RemoveDoppelgangerAt(KDDoppelganger* inImage, int32_t inX, int32_t inY, bool inWithParts);
  /// Line objects (wall pieces) show as a one-pixel stroke over their tile
  /// and the tiles beside it, in their class's table colour whoever owns
  /// them.
  static bool IsLineClass(const KDUnit& inUnit);
  void MarkUnitSelected(KDUnit* inUnit);
  void MarkUnitUnselected(KDUnit* inUnit);
  /// Gives every player's dots their owner's colour again (after a colour
  /// change); the changed pixels are drawn at the next flush.
  void RecolorUnits();
  /// Radius in tiles.
  void AddRevealCircle(KDUnit* inUnit, float inRadius);
  void RemoveRevealCircle(KDUnit* inUnit, float inRadius);
  /// The class whose units of the local player reveal the enemies around
  /// them, and the reach (tiles) of that reveal: civilization power 55.
  static constexpr int32_t kRadarClass = 742;
  static constexpr int32_t kRadarPower = 55;
  static float GetRadarRadius();
  /// A unit of the local player took damage on tile (inX, inY): its pixel
  /// is marked as a battle place (kept once in GetBattlePositions).
  void MarkBattle(int32_t inX, int32_t inY);
  struct MapPosition {
    uint8_t mX = 0, mY = 0;
  };
  const std::vector<MapPosition>& GetBattlePositions() const { return mBattlePositions; }
  uint8_t GetBattleFlag(int32_t inX, int32_t inY) const;

  // The camera's frame and the drawing.
  void UpdateViewFrame(const GEViewport& inViewport);
  void UpdateViewFrameIfShown();
  /// Flushes the pixel queue (when due) and copies the overlay into its
  /// texture; once per drawing of the control.
  void UploadWorldImage();
  void FlushPixelQueue(bool inForce);
  /// Asks for the pixel (and with inWithNeighbours its 3 × 3 block) to be
  /// recomputed at the next flush; a full queue is flushed first.
  void QueuePixel(int32_t inX, int32_t inY, bool inWithNeighbours);

  /// The debug view: with the environment variable ORVANE_MINIMAP_DUMP
  /// naming a folder, a new game's minimap gets a 200-pixel area and its
  /// pictures are written there when the game is cleared. Null otherwise.
  static const char* GetDumpFolder();
  static constexpr GERectangle kDumpArea{0, 0, 199, 199};
  /// Flushes everything and writes "minimap-terrain.tga" and
  /// "minimap-world.tga" into inFolder.
  bool DumpImages(const std::string& inFolder);

  /// The marks of where the selection's orders lead (map points), drawn
  /// over the map; the game form refills them.
  void ClearWaypoints() { mWaypoints.clear(); }
  void AddWaypoint(const GE2DPoint& inPoint) { mWaypoints.push_back(inPoint); }
  const std::vector<GE2DPoint>& GetWaypoints() const { return mWaypoints; }

  // What the control and the tests read.
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  uint32_t GetSightCounter(int32_t inX, int32_t inY) const;
  float GetBrightness(int32_t inX, int32_t inY) const;
  const std::deque<MMMapUnit*>* GetDots(int32_t inX, int32_t inY) const;
  uint32_t GetQueuedCount() const { return mQueueCount; }
  /// Whether a full rebuild waits for the next flush, and how many full
  /// rebuilds were made so far (a change that should cost one can be told
  /// from one that costs none or several).
  bool IsFullRebuildPending() const { return mRebuildPending; }
  uint32_t GetFullRebuildCount() const { return mFullRebuildCount; }
  /// Map point to area pixel (not rounded).
  GE2DPoint MapToPixel(float inX, float inY) const;
  /// Area pixel to map point, as a matrix for row vectors (the minimap
  /// action's transformation).
  UMMatrix GetPixelToMapMatrix() const;
  /// The area pixels a click may use: the bounds of the map's diamond two
  /// tiles in from its edges.
  void GetValidArea(GE2DPoint& outTopLeft, GE2DPoint& outBottomRight) const;

  /// A flare shown on the minimap at a map point; state -1 while shown.
  struct MMFlare {
    float mX = 0.0f, mY = 0.0f;
    int32_t mState = -1;
    uint32_t mUntil = 0;  ///< TMGetTime milliseconds
  };
  static constexpr uint32_t kFlareMs = 6000;
  /// Flares come from the simulation and are read by the drawing: both
  /// sides go through the flare lock.
  void AddFlare(float inX, float inY, uint32_t inNow);
  /// The flares still shown at inNow, oldest first.
  std::vector<MMFlare> GetFlares(uint32_t inNow) const;
  /// Event markers: where the local player's notices are, each with the
  /// world effect instance of its ping (-1 for none). Written by the
  /// simulation, read by the drawing: both go through the marker lock.
  struct MMEventMarker {
    float mX = 0.0f, mY = 0.0f;
    int32_t mEffect = -1;
    int32_t mType = -1;  ///< the notice type, which chooses the ping's colour
  };
  /// The notice types that have a ping (0 .. kPingTypes - 1).
  static constexpr int32_t kPingTypes = 21;
  /// The effect table's position of the ping of a notice type, -1 for none.
  static int32_t GetPingEntry(int32_t inType);
  /// The ping definition of a notice type, null for none.
  const RTSEffect* GetPingEffect(int32_t inType) const {
    return inType >= 0 && inType < kPingTypes ? mPingEffects[inType] : nullptr;
  }
  /// Starts the ping of notice type inType at tile (inX, inY) in the world's
  /// effect manager and marks the tile; the ping's effect number, or -1
  /// when the type has no ping or no effect manager runs (a marker is kept
  /// either way, so that removing the notice finds it).
  int32_t StartPing(int32_t inType, int32_t inX, int32_t inY);
  /// Removes every marker at exactly (inX, inY), last to first, and the
  /// effect instance of each that has one; true when one was removed.
  bool RemoveEventMarkersAt(float inX, float inY);
  std::vector<MMEventMarker> GetEventMarkers() const;
  /// The side of a unit's dot square in pixels.
  int32_t mDotSize = 3;
  /// Milliseconds (TMGetTime) of the next due flush; 0 = at once.
  uint32_t mNextRefreshTime = 0;

 private:
  struct RevealCircle {
    KDUnit* mUnit;  ///< holds a reference
    GE2DPoint mCentre;
    float mRadius;  ///< pixels
  };
  /// A 2D map transformation: the map turned by 45 degrees and fitted.
  struct Fit {
    float mScaleX = 1.0f, mScaleY = 1.0f, mOffsetY = 0.0f;
    GE2DPoint Apply(float inX, float inY) const;
    GE2DPoint Inverse(float inX, float inY) const;
  };

  bool HasArea() const { return mWidth > 0 && mHeight > 0; }
  bool InArea(int32_t inX, int32_t inY) const { return inX >= 0 && inY >= 0 && inX < mWidth && inY < mHeight; }
  size_t Index(int32_t inX, int32_t inY) const {
    return static_cast<size_t>(inY) * static_cast<size_t>(mWidth) + static_cast<size_t>(inX);
  }
  Fit MakeFit(float inWidth, float inHeight) const;
  void ComputeTerrainTexel(int32_t inX, int32_t inY);
  /// The area pixels a tile covers.
  void TilePixels(int32_t inX, int32_t inY, int32_t& outX0, int32_t& outX1, int32_t& outY0, int32_t& outY1) const;
  bool UnitPixel(const KDUnit& inUnit, int32_t inX, int32_t inY, int32_t& outPX, int32_t& outPY) const;
  void DotSquare(int32_t inPX, int32_t inPY, int32_t& outX0, int32_t& outX1, int32_t& outY0, int32_t& outY1) const;
  void ChangeVision(int32_t inX, int32_t inY, int inDelta);
  void QueueDotsOfTile(int32_t inX, int32_t inY);
  void InsertDot(MMMapUnit* inDot, int32_t inPX, int32_t inPY);
  void InsertDotInPixel(MMMapUnit* inDot, int32_t inX, int32_t inY);
  void RemoveDotInPixel(const KDUnit* inUnit, int32_t inX, int32_t inY, bool inImage);
  /// The area pixels of a line object on tile (inX, inY): the stroke from
  /// the pixel of (inX - 1, inY) to that of (inX + 1, inY); none off the map.
  void LinePixels(int32_t inX, int32_t inY, std::vector<std::pair<int32_t, int32_t>>& outPixels) const;
  void UpdateLineUnit(KDUnit* inUnit, int32_t inOldX, int32_t inOldY, int32_t inNewX, int32_t inNewY);
  /// The unit's first entry in each pixel of its dot square takes the
  /// colour and priority; the pixels are drawn at the next flush.
  void RecolorUnitDots(KDUnit* inUnit, uint32_t inColor, uint32_t inPriority);
  /// Takes out the unit's first dot (or, with inImage, its first image
  /// dot) in each pixel of the square: a unit moving never takes away the
  /// remembered image of itself that shares its pixels, nor the other way.
  void RemoveDot(const KDUnit* inUnit, int32_t inPX, int32_t inPY, bool inImage = false);
  /// The tiles an image's dots cover: its own and, with inWithParts, those
  /// ahead of its unit.
  static void ImageTiles(const KDUnit& inUnit, int32_t inX, int32_t inY, bool inWithParts,
                         std::vector<std::pair<int32_t, int32_t>>& outTiles);
  bool InRevealCircle(int32_t inX, int32_t inY) const;
  uint32_t ComputeWorldPixel(int32_t inX, int32_t inY) const;
  uint32_t UnitSightCounter(const KDUnit& inUnit) const;
  void WritePixel(int32_t inX, int32_t inY);
  void ReleaseAllDots();
  void ClearRevealCircles();
  void RebuildNow();
  void AddTileVisionFromPlayer(int32_t inX, int32_t inY);
  void AddTileContents(int32_t inX, int32_t inY);
  uint32_t PlayerIndexOf(const KDUnit& inUnit) const;
  bool IsLocal(const KDUnit& inUnit) const;

  const RTSMap* mMap = nullptr;
  const KDPlayer* mPlayer = nullptr;
  GERectangle mArea{0, 0, 0, 0};
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  Fit mMapToTexel;
  Fit mMapToPixel;
  std::vector<std::deque<MMMapUnit*>> mDots;
  std::vector<float> mBrightness;
  std::vector<uint32_t> mSightCounter;
  std::vector<uint8_t> mQueued;
  std::vector<uint8_t> mMarked;
  std::vector<uint8_t> mBattleFlags;
  std::vector<MapPosition> mBattlePositions;
  std::vector<int32_t> mQueue;  ///< x, y pairs
  uint32_t mQueueCount = 0;
  std::deque<RevealCircle> mRevealCircles;
  std::vector<MMMapUnit*> mReleaseList;
  bool mFullRebuild = false;
  bool mRebuildPending = true;
  bool mRebuildNow = true;
  uint32_t mFullRebuildCount = 0;
  std::vector<GE2DPoint> mWaypoints;
  mutable std::mutex mFlareLock;
  std::vector<MMFlare> mFlares;
  mutable std::mutex mMarkerLock;
  std::vector<MMEventMarker> mEventMarkers;
  /// The ping definitions by notice type, taken when the minimap is made.
  RTSEffect* mPingEffects[kPingTypes] = {};
};

/// The running game's minimap; null when none is made.
inline KDMiniMap* gMiniMap = nullptr;
