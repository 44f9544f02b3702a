// The layers of the game's picture, drawn in this order by the graphics
// thread: terrain, ground shadows, units, volumetric shadows, water and
// effects (and the interface layer last, KDROUserInterface.h). One instance
// of each lives from its first installation to the end of the program.
// Everything but the installation and the debug keys' mode steps runs on
// the graphics thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ge/GEEffectStates.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GERenderStates.h"
#include "engine/ge/GEVertexBuffer.h"
#include "kadrel/graphics/KDRenderObject.h"

class GEBanner;
class GEModel;
class GERasterizer;
class GETexture;
class GETextureManager;
class GETerrainParameters;
class RTSUnitDepthSorter;
class KDMap;

/// Empties the graphics thread's layer list and adds the game's layers in
/// their order, the interface layer last (any thread; only posts).
void KDInstallRenderLayers();
/// The same without the interface layer (captures of the game alone).
void KDInstallGameRenderLayers();

/// Copies the map's terrain, its palette colours and the sun into the
/// techniques' shared parameters (under the frame's locks); no map clears it.
void KDCaptureTerrainForDrawing(const KDMap* inMap, GETerrainParameters& ioParameters);

/// The layers' media, loaded at start-up: the water's caustic frames, the
/// unit layer's textures and the ground-shadow quad; given back before the
/// texture manager goes.
void KDLoadRenderLayerMedia(GETextureManager* inTextures);
void KDReleaseRenderLayerMedia();

/// Walks a texture batch as the layers draw it: entries from the last to
/// the first, in each the technique sorters from id 82 down to 64, each
/// sorter's records front to back. Records are the frame's own.
template <class Visit>
void KDWalkTextureBatch(uint32_t inBatch, Visit inVisit);
/// Each record of a depth sorter, front to back.
template <class Visit>
void KDWalkDepthSorter(const RTSUnitDepthSorter& inSorter, Visit inVisit);

class KDROTerrain : public KDRenderObject {
 public:
  static constexpr int32_t kLabelModes = 18;  ///< 0 off .. 17
  void Prepare() override;
  void Render() override;
  void PostRender() override;
  /// One label mode on (wrapping 17 → 0) or back (0 → 17).
  void CycleLabelMode(bool inBackwards);
  int32_t GetLabelMode() const { return mLabelMode; }
  /// The game's one terrain layer (the interface's debug key steps it).
  static KDROTerrain& GetGameLayer();
  /// The label of vertex (inX, inY) in the current mode: "" where the mode
  /// shows none. Vertices on the far edge have no tile: their coordinates.
  static std::string FormatLabel(int32_t inMode, int32_t inX, int32_t inY, const KDMap* inMap);
  /// The labels of the visible vertices (mode 4 and above fall back to 0
  /// at the first vertex and show nothing).
  std::vector<std::string> MakeLabels(const std::vector<std::pair<int32_t, int32_t>>& inVertices,
                                      const KDMap* inMap);
  /// The scenario editor's brush area, in map units (columns inLeft ..
  /// inRight, rows inBottom .. inTop; either order), drawn on the terrain
  /// while inShown and the editor is open. Interface thread; the next
  /// frame's preparation takes it.
  static void SetEditorBrushArea(bool inShown, float inLeft, float inBottom, float inRight, float inTop);
  /// The triangles that lay the brush area on the map: each coordinate
  /// rounded down after adding 0.5, the tiles of that inclusive range that
  /// lie on the map, two triangles a tile (a tile is the square of side 1
  /// round its vertex) at the terrain's height, white at half opacity.
  static void MakeBrushAreaTriangles(const KDMap& inMap, float inLeft, float inBottom, float inRight, float inTop,
                                     std::vector<GEEffectVertex>& outVertices);
  /// The triangles the next Render draws for the brush area (graphics thread).
  const std::vector<GEEffectVertex>& GetBrushAreaTriangles() const { return mBrushArea; }

 private:
  /// Puts the map's two environments into the manager's slots and blends
  /// them into the working environment, reloading its media when told.
  void BlendEnvironments();
  /// Stepped by the interface thread, read by the graphics thread.
  std::atomic<int32_t> mLabelMode{0};
  /// Presentation: the brush area's triangles, made by Prepare under the
  /// frame's locks and drawn by Render.
  std::vector<GEEffectVertex> mBrushArea;
  uint32_t mLastPrepareTime = 0;
  bool mPrepared = false;
  /// Presentation: the light last written to the log (names, blend, fog).
  std::string mLoggedLight;
};

class KDROGroundShadows : public KDRenderObject {
 public:
  void Initialize() override { CreateShadowModel(); }
  void Prepare() override;
  void Render() override;
  /// The one "StaticShadow" quad (start-up and shutdown).
  static void CreateShadowModel();
  static void ReleaseShadowModel();
  static GEModel* GetShadowModel() { return sShadowModel; }

 private:
  static GEModel* sShadowModel;
};

class KDROVolumetricShadows : public KDRenderObject {
 public:
  void Prepare() override;
  void Render() override;
  /// How far a volume is extruded: the model's top over the sine of the sun's
  /// elevation, plus 1; 0 when the sun stands on the horizon or below.
  static float ComputeExtrusion(float inTopHeight, float inScale, float inZ, float inSunElevation);
  bool GetDrewVolume() const { return mDrewVolume; }

 private:
  void DrawRecordVolumes(RTSUnitParameters& ioRecord, const GEShadowVolume& inVolume);
  bool mDrewVolume = false;
};

class KDROWater : public KDRenderObject {
 public:
  void Render() override;
  /// The mirrored records of the reflection sorter, only over water.
  void DrawReflections();

 private:
  void DrawReflection(RTSUnitParameters& ioRecord);
};

class KDROEffects : public KDRenderObject {
 public:
  void Prepare() override;
  void Render() override;
};

/// Where and how big one status bar's quad is, and its two corner colours
/// (the highlight corner is light grey).
struct KDBarQuad {
  float mLeft = 0.0f;
  float mTop = 0.0f;
  float mRight = 0.0f;
  float mBottom = 0.0f;
  float mColor[3] = {0.0f, 0.0f, 0.0f};
  bool mFirst = true;  ///< the first three quarters of a part, else the last quarter
};

/// Where a name banner goes in window pixels: its band from top to bottom,
/// each piece from its left to its right column (both drawn), in the
/// banner's piece order (left cap, right cap, middle), and its text.
struct KDBannerLayout {
  float mTop = 0.0f;
  float mBottom = 0.0f;
  float mLeft[3] = {0.0f, 0.0f, 0.0f};
  float mRight[3] = {0.0f, 0.0f, 0.0f};
  float mTextX = 0.0f;
  float mTextY = 0.0f;
};

/// Bar sizes for the window: unit width, bar height and row step in pixels.
struct KDBarMetrics {
  int32_t mUnitWidth = 24;
  float mBarHeight = 2.0f;
  float mRowStep = 5.0f;
};

class KDROUnits : public KDRenderObject {
 public:
  static constexpr uint32_t kBoxSlots = 17;
  static constexpr uint32_t kBoxesPerSlot = 500;

  /// Also opens the unit picker to queries; Uninitialize closes it again
  /// and drops its models.
  void Initialize() override;
  void Uninitialize() override;
  void Prepare() override;
  void Render() override;
  void PostRender() override;

  static KDBarMetrics ComputeBarMetrics(uint32_t inWidth, uint32_t inHeight);
  /// The quads of one bar at anchor pixel (inX, inY), in drawing order.
  static std::vector<KDBarQuad> LayoutStatusBar(float inX, float inY, const KDBarMetrics& inMetrics,
                                                uint32_t inFootprint, bool inWide, float inFraction, uint32_t inRow,
                                                const float (&inFilled)[3], const float (&inEmpty)[3]);
  /// A hovered tree's bar at anchor pixel (inX, inY): green for what is
  /// left, then red to the bar's end; one unit wide, a row up, not floored.
  static std::vector<KDBarQuad> LayoutTreeBar(float inX, float inY, const KDBarMetrics& inMetrics, float inFraction);
  /// The bar rows of a record: energy, endurance, then each bar value.
  static uint32_t CountBarRows(const RTSUnitParameters& inRecord);
  /// How far above the anchor a banner's top stands, in pixels.
  static float ComputeBannerRise(const RTSUnitParameters& inRecord, uint32_t inKind, uint32_t inHeight);
  /// The banner text's pixel height for a window inWidth wide.
  static uint32_t GetBannerFontHeight(uint32_t inWidth);
  /// A banner of kind inKind (1 or 2) whose text is inTextWidth wide, over
  /// the anchor pixel (inX, inY) of inRecord, in a window of inWidth ×
  /// inHeight pixels.
  static KDBannerLayout LayoutBanner(float inX, float inY, const RTSUnitParameters& inRecord, uint32_t inKind,
                                     float inTextWidth, uint32_t inWidth, uint32_t inHeight);
  /// The one banner every record draws with, made on the first banner.
  static void ReleaseBannerObjects();

  /// The per-owner box buffers: made when the detail allows, freed on
  /// display and detail changes and at shutdown.
  static void CreateSharedBuffers(bool inRespectDetail);
  static void ReleaseSharedBuffers();
  static bool GetBuffersCreated() { return sBuffersCreated; }
  /// The four textures of rings, facing lines and banners, with their
  /// stage settings (start-up), and their release (shutdown).
  static void LoadSharedMedia(GETextureManager& inTextures);
  static void ReleaseSharedMedia();
  enum SharedTexture : uint32_t { kDottedLine, kUnitSelection, kOwnBanner, kOtherBanner, kSharedTextureCount };
  static GETexture* GetSharedTexture(SharedTexture inWhich) { return sSharedTextures[inWhich]; }
  /// Adds one box of eight corners for owner inOwner; false when the owner
  /// already has kBoxesPerSlot this frame.
  static bool AddSelectionBox(uint32_t inOwner, const GEModelBox& inBox, const UMMatrix& inPlacement,
                              const float (&inColor)[3]);
  static uint32_t GetBoxCount(uint32_t inOwner);
  /// Whether the overlays (rings, bars, banners) are hidden this frame.
  static bool OverlaysSuppressed();
  /// The overlays' pixel position of a record (its top, placed by the view).
  static bool ComputeAnchor(const RTSUnitParameters& inRecord, float& outX, float& outY);
  /// The box that stands for a record whose model is not loaded: its
  /// footprint around its position, as high as it is wide, in its team's
  /// colour (trees dark green) at its opacity; corners as selection boxes.
  static void MakeMarkerBox(const RTSUnitParameters& inRecord, GEEffectVertex (&outCorners)[8]);
  /// The six selection-ring models (flat annuli of outer radius 0.5 in the
  /// x-y plane), made with the shared media and released with them.
  /// The selection-circle mode 0, 1 or 2, process-wide: rings are
  /// elongated only in mode 0. The cycle leaves any other value alone.
  static void CycleSelectionCircleMode();
  static int32_t GetSelectionCircleMode() { return sSelectionCircleMode; }
  static void SetSelectionCircleMode(int32_t inMode) { sSelectionCircleMode = inMode; }

  static constexpr uint32_t kRingCount = 6;
  static GEModel* BuildSelectionRing(uint32_t inRing);
  static GEModel* GetSelectionRing(uint32_t inRing) { return inRing < kRingCount ? sRings[inRing] : nullptr; }
  /// Where a ground ring of a record is drawn: scaled 1.3 × its ring size
  /// flat on the ground, raised by 0.06 (column vectors).
  static UMMatrix ComputeGroundRingPlacement(const RTSUnitParameters& inRecord);

 private:
  void DrawBatch(uint32_t inBatch, bool inTrees);
  void DrawUnitRecord(RTSUnitParameters& ioRecord);
  void DrawDepthSortedUnits();
  void DrawOverlays();
  uint32_t DrawStatusBars(const KDROUnit& inRecord, const KDBarMetrics& inMetrics);
  void DrawBanner(const KDROUnit& inRecord, uint32_t inWidth, uint32_t inHeight);
  void DrawBannerTexts();
  static GEBanner* sBanner;
  void DrawGroundSelectionRings();
  static GEModel* sRings[kRingCount];
  static inline std::atomic<int32_t> sSelectionCircleMode{0};
  bool mStencilMarking = false;
  static bool sBuffersCreated;
  static GETexture* sSharedTextures[kSharedTextureCount];
  static GETextureManager* sSharedTextureManager;
  static std::vector<GEEffectVertex> sBoxes[kBoxSlots];
};

#include "kadrel/graphics/KDRenderLayersWalk.h"
