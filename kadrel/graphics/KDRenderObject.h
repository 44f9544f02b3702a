// The game's base of the picture's layers and the render data they share:
// the pools of unit and tree render records filled once per frame from the
// world under the world lock, the texture batches and depth sorters the
// records are sorted into, the status-bar, banner and marked-tree lists,
// the scene's life, the fades and letterbox, and the water-reflection grid.
// Everything runs on the graphics thread unless said otherwise.
// Presentation only: never saved.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ge/GEViewport.h"
#include "engine/u/UWideString.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "rts/graphics/RTSRenderObject.h"
#include "rts/graphics/RTSUnitParameters.h"

class GEMeshInterface;
class GERasterizer;
class GETerrainMesh;
class GETexture;
class KDMap;
class KDUnit;
class KDUnitClass;
class RTSUnitDepthSorter;
class RTSUnitTechniqueSorter;
class RTSUnitDescriptor;
template <class T>
class UMemoryPool;

/// The visible units the music level is computed from.
struct KDMusicCounts {
  uint32_t mCitizens = 0;      ///< c: live citizens with hit points
  uint32_t mFighters = 0;      ///< m: other live units that can fight
  uint32_t mBusyCitizens = 0;  ///< a: citizens gathering, building or fighting
  uint32_t mBusyOthers = 0;    ///< b: other units doing so
};

/// The reflection marks of the map's tiles: which tiles' units are mirrored
/// in the water, and the "Render Reflections" preference it was built for.
struct KDReflectionGrid {
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  bool mBuiltWithReflections = false;
  std::vector<uint8_t> mMarks;  ///< column + row × width
  bool GetMark(int32_t inColumn, int32_t inRow) const {
    return inColumn >= 0 && inRow >= 0 && inColumn < mWidth && inRow < mHeight &&
           mMarks[static_cast<size_t>(inColumn) + static_cast<size_t>(inRow) * static_cast<size_t>(mWidth)] != 0;
  }
};

/// What a grid is built from: the map's side, water tiles and the
/// analysis's overlay points.
struct KDReflectionSource {
  int32_t mSide = 0;
  bool mAnalysed = false;
  std::vector<std::pair<int32_t, int32_t>> mWaterTiles;
  std::vector<std::pair<int32_t, int32_t>> mOverlayPoints;
};

/// A fade of the scene or of the letterbox bars (1 = fully visible, no bars).
struct KDFadeState {
  float mLevel = 1.0f;
  float mStart = 1.0f;
  float mRate = 0.0f;  ///< 1 / duration in ms
  float mTime = 0.0f;  ///< elapsed unpaused ms
  bool mOut = false;   ///< toward 0
  void Start(bool inOut, uint32_t inMilliseconds);
  void Advance(float inElapsed);
};

class KDRenderObject : public RTSRenderObject {
 public:
  static constexpr uint32_t kUnitRecordCount = 512;
  static constexpr uint32_t kTreeRecordCount = 1536;
  static constexpr uint32_t kBatchCount = 6;
  static constexpr uint32_t kSorterBuckets = 128;
  /// Frames a texture's batch entry survives unused.
  static constexpr uint64_t kBatchEntryLifetime = 999;
  /// ms over which a newly seen unit or tree fades in.
  static constexpr uint32_t kFadeInMilliseconds = 500;
  static constexpr uint32_t kMusicInterval = 2000;  ///< ms between music-level updates

  enum Batch : uint32_t {
    kOpaqueBatch = 0,
    kTranslucentBatch = 1,
    kOwnPassBatch = 2,
    kTreeBatch = 3,
    kGroundShadowBatch = 4,
    kVolumetricShadowBatch = 5,
  };

  struct KDROUnit : RTSUnitParameters {
    KDUnitClass* mClass = nullptr;
    uint32_t mKind = 0;
    uint32_t mObjectType = 0;
    uint32_t mCategory = 0;
    uint32_t mGoalCode = 0;
    float mMarkerDistance = 100000.0f;
    UWideString mBannerText;
  };
  struct KDROTree : RTSUnitParameters {};
  struct KDROGhostUnit : KDROUnit {
    float mHeights[12 * 12] = {};
    uint8_t mCells[12 * 12] = {};
    int32_t mTileX = 0;
    int32_t mTileY = 0;
  };

  struct TextureBatch {
    uint32_t mID = 0;
    /// Entry 0 holds the records without a texture.
    std::vector<std::pair<GETexture*, RTSUnitTechniqueSorter*>> mEntries;
  };

  KDRenderObject();
  ~KDRenderObject() override;

  // ---- What the layers draw on: the graphics thread's rasterizer and
  // screen, taken at the start of each frame.
  static void SetTarget(GERasterizer* inRasterizer, uint32_t inScreen) {
    sRasterizer = inRasterizer;
    sScreen = inScreen;
  }
  static GERasterizer* GetRasterizer() { return sRasterizer; }
  static uint32_t GetScreen() { return sScreen; }

  // ---- Scene life (graphics messages 1283 and 1284).
  static void CreateScene();
  static void ReleaseScene();
  static bool GetSceneCreated() { return sSceneCreated; }

  // ---- Texture batches.
  static void AddToTextureBatch(uint32_t inBatch, GETexture* inTexture, const RTSUnitParameters& inRecord,
                                float inDepth, uint64_t inFrame);
  /// Resets the batch's sorters and gives back entries unused for more than
  /// kBatchEntryLifetime frames; inFrame -1 gives back every entry.
  static void AgeTextureBatch(uint32_t inBatch, int64_t inFrame);
  static const TextureBatch& GetTextureBatch(uint32_t inBatch) { return sTextureBatches[inBatch]; }
  static RTSUnitDepthSorter* GetDepthSorter() { return sDepthSorter; }
  static RTSUnitDepthSorter* GetReflectionSorter() { return sReflectionSorter; }

  // ---- Records.
  static KDROUnit& GetUnitRecord(uint32_t inIndex) { return sUnitRecords[inIndex]; }
  static KDROTree& GetTreeRecord(uint32_t inIndex) { return sTreeRecords[inIndex]; }
  static uint32_t GetUnitRecordCount() { return sUnitRecordCount; }
  /// This frame's placement, move and copy previews, one per ghost.
  static const std::vector<KDROGhostUnit>& GetGhostRecords() { return sGhostRecords; }
  static uint32_t GetTreeRecordCount() { return sTreeRecordCount; }
  /// The unit state bit a scenario sets to show a unit's own name over it.
  static constexpr uint32_t kNameShownStateBit = 19;
  /// The records that show a name banner this frame.
  static const std::vector<KDROUnit*>& GetBannerRecords() { return sBannerRecords; }
  /// Other units whose hit-point bar shows while the player holds Alt.
  static const std::vector<KDROUnit*>& GetOtherStatusBarRecords() { return sOtherStatusBarRecords; }
  /// Gives back last frame's records, keeping what must survive a frame in
  /// the saved states.
  static void ReleaseUnitRecords();
  static void ReleaseTreeRecords();
  /// The saved state of a unit or tree, or null.
  static const KDROSavedRenderState* FindSavedState(int32_t inUnitID, bool inTree);
  /// Saved states are usable this frame (the view was valid last frame).
  static void SetSavedStatesValid(bool inValid) { sSavedStatesValid = inValid; }

  // ---- Helpers of the record fillers.
  /// inPrevious moved toward inTarget by at most inElapsed / 1000.
  static float StepToward(float inPrevious, float inTarget, uint32_t inElapsed);
  /// The record's camera-space depth over the view's far distance (0 near,
  /// 1 far); not finite when the far distance is 0.
  static float GetRecordDepth(const RTSUnitParameters& inRecord);
  /// The music level for what is on screen and the local population.
  static uint32_t ComputeMusicLevel(const KDMusicCounts& inCounts, int32_t inPopulation);
  /// Sends the level to the music manager when it changed.
  static void SendMusicLevel(uint32_t inLevel);

  // ---- The frame's units (PrepareUnits and its steps).
  /// Fills the records of the units and trees on the visible tiles of
  /// inMap and sorts them into the batches; once per frame (under the
  /// frame's locks).
  static void PrepareUnits(const KDMap* inMap, uint32_t inFrameTime);
  /// The frame start under the frame's locks: the view, the visible terrain
  /// and the units of the world's map.
  static void BeginFrame();
  /// The visible terrain of the last prepared frame (one reference), or null.
  static const GEMeshInterface* GetVisibleTerrain() { return sVisibleTerrain; }
  static void TakeVisibleTerrain(const KDMap* inMap);
  /// The classification result of a unit (0: draw it).
  static uint32_t ClassifyUnit(const KDUnit& inUnit, uint32_t inVisibility, std::vector<uint32_t>& ioSeen);
  /// An enemy's stealth value seen by the local player: 1 for its owner, an
  /// ally or a player who sees everything, else (stealth - 0.4) / 0.6 in [0, 1].
  static float ComputeStealthOpacity(float inStealth, bool inSeenThrough);
  /// The record's look from its descriptor's loaded media: the model of
  /// animation slot inSlot (slot 0's when that slot has none), its texture,
  /// the player-colour pass and the pose of inFrame. Leaves the look without
  /// a model when the media are not loaded (a marker box stands in).
  static void FillVariantLook(const RTSUnitDescriptor* inDescriptor, uint32_t inSlot, uint32_t inFrame,
                              RTSUnitParameters& ioRecord);
  /// The drawn height of a unit sunk by its damage; while it is repaired it
  /// rises no faster than the formula allows. A drop of 0 neither sinks nor
  /// rises. inSaved is last frame's state, or null.
  static float ComputeSunkHeight(float inHeight, float inHitPointRatio, float inDrop,
                                 const KDROSavedRenderState* inSaved, uint32_t inElapsed);
  /// The opacity factor of a record first seen at inFirstSeen (fade-in).
  static float ComputeFadeIn(uint32_t inFrameTime, uint32_t inFirstSeen);
  /// How far a dying unit has gone, u^8 with u = 1 - inRemaining /
  /// inDuration (not below 0); 0 when the class has no dying time.
  static float ComputeDyingStep(int32_t inRemaining, int32_t inDuration);
  /// The opacity left to a record whose nearest point lies inDepth ahead of
  /// the eye with the near plane at inNear: 1 from half a unit beyond the
  /// plane on, falling to 0 at the plane.
  static float ComputeNearFade(float inDepth, float inNear);
  /// The live unit's parts of the record fill: the gate, damage sinking,
  /// dying and the sub-part poses (FillUnitRecord).
  static void FillComplexLook(const KDUnit& inUnit, RTSUnitParameters& ioRecord, uint32_t inElapsed);
  /// A building close to the eye fades out rather than be cut by the near
  /// plane; outside cinematics and Movie Mode.
  static void ApplyNearFade(const KDUnit& inUnit, RTSUnitParameters& ioRecord);
  /// Sends the records to the batches, sorters and shadow batches.
  /// The ghosts' records, queued half see-through while the ghosts are
  /// under the cursor in the view (takes gGhostUnitLock).
  static void QueueGhostRecords(uint64_t inFrame);
  static void QueueUnitRecord(KDROUnit& ioRecord, uint64_t inFrame);
  static void QueueTreeRecord(KDROTree& ioRecord, uint64_t inFrame);
  /// 0 none, 1 ground shadow, 2 and 3 volumetric.
  static uint32_t GetShadowMode(const KDROUnit& inRecord);
  /// The banner rules of a filled record: a hovered unit of another player
  /// than nature (0) and inLocalPlayer shows its own name, else its owner's,
  /// in the other players' kind; a banner without a text shows the unit's
  /// display name; records with a banner join the frame's banner list.
  static void AssignBanner(const KDUnit& inUnit, KDROUnit& ioRecord, bool inHovered, int32_t inLocalPlayer);
  static const KDMusicCounts& GetMusicCounts() { return sMusicCounts; }
  /// The id of the frame's mouse-over unit (kRTSNoUnitID: none) and the
  /// record that shows its bar (null: none drawn).
  static uint32_t GetMouseOverUnitID() { return sMouseOverUnitID; }
  /// Boxes the player drags over the game view: the selection control's
  /// and the command control's attack box. The interface thread publishes
  /// each after its per-pass copy (inActive false: no box); the next
  /// prepared frame marks the units inside the first active one.
  enum KDDragSource : uint32_t { kSelectionDrag = 0, kCommandDrag = 1, kDragSourceCount = 2 };
  static void SetDragBox(uint32_t inSource, bool inActive, const GERectangle& inRectangle, const GE2DPoint& inStart);
  /// The box the next frame marks by (false: none is dragged).
  static bool GetDragBox(GERectangle& outRectangle, GE2DPoint& outStart);
  /// The ids, ascending, of the units the frame's dragged box takes in.
  static const std::vector<uint32_t>& GetDragUnits() { return sDragUnits; }
  static bool IsDragUnit(uint32_t inUnitID);
  static const KDROUnit* GetFocusRecord() { return sFocusRecord; }
  static uint32_t GetMusicLevel() { return sMusicLevel; }
  /// The unit and tree records of the last prepared frame still fading in.
  /// A frame that starts a fade after none logs it, and the frame that ends
  /// it logs that every record is fully shown: one pair of lines per batch
  /// of newly seen records, which tells a watcher when the picture holds
  /// what the world holds.
  static uint32_t GetFadingRecordCount() { return sFadingRecords; }
  /// One line per record of each batch in drawing order with its
  /// techniques (the debug record list).
  static std::string DescribeRecords();

  // ---- View, fades and letterbox.
  static void Fade(uint32_t inMessage, uint32_t inMilliseconds);
  /// Once per frame: the wave phase, the fades and letterbox, the camera.
  static void UpdateView(uint32_t inFrameTime);
  static float GetSceneFade() { return sSceneFade.mLevel; }
  static float GetLetterbox() { return sLetterbox.mLevel; }
  /// The letterbox band in 1600 × 1200 reference units: bars above top and
  /// below bottom.
  static int32_t GetLetterboxTop() { return sLetterboxTop; }
  static int32_t GetLetterboxBottom() { return sLetterboxBottom; }
  static bool GetLetterboxChanged() { return sLetterboxChanged; }
  static float GetWavePhase() { return sWavePhase; }
  /// The camera the next view update hands to the scene (any thread).
  static void SetViewCamera(const UMMatrix& inCameraToWorld);
  static const GEViewport& GetSceneViewport() { return sSceneViewport; }
  static GEViewport& GetGameViewport() { return sGameViewport; }
  /// This frame's camera shake (graphics thread, after UpdateView): the
  /// scene's eye moves inAmount world units along the camera's up axis; the
  /// game viewport, which picking reads, keeps the steady camera. The next
  /// view update starts from the steady camera again.
  static void ShakeSceneCamera(float inAmount);
  /// Frame start: the view and units are prepared again this frame.
  static void StartFrame();
  static bool GetViewReady() { return sViewReady; }
  static bool GetViewValid() { return sViewValid; }
  static bool GetUnitsPrepared() { return sUnitsPrepared; }
  static void ClearFrameFlags();

  // ---- Reflection grid (any thread).
  /// The grid in use, kept alive for as long as the caller holds it.
  static std::shared_ptr<const KDReflectionGrid> GetReflectionGrid();
  /// Rebuilds or drops the grid for the preferences; a new grid is made
  /// aside and swapped in under a lock, so readers keep the one they hold.
  static void RefreshReflectionGrid(const KDReflectionSource* inSource, bool inReflections, uint32_t inQuality);
  static void DropReflectionGrid();

 protected:
  static KDROUnit sUnitRecords[kUnitRecordCount];
  static KDROTree sTreeRecords[kTreeRecordCount];
  static uint32_t sUnitRecordCount;
  static uint32_t sTreeRecordCount;
  static TextureBatch sTextureBatches[kBatchCount];
  static RTSUnitDepthSorter* sDepthSorter;
  static RTSUnitDepthSorter* sReflectionSorter;
  /// Saved states by unit id, ascending: a sorted vector, so that steady
  /// frames reuse its storage.
  using SavedStates = std::vector<std::pair<int32_t, KDROSavedRenderState>>;
  static SavedStates sUnitSavedStates;
  static SavedStates sTreeSavedStates;
  /// Units met this frame that stand on several tiles, and imaged units.
  static std::vector<uint32_t> sSeenUnits;
  static std::vector<uint32_t> sSeenImages;
  static std::vector<KDROGhostUnit> sGhostRecords;
  static std::vector<KDROUnit*> sStatusBarRecords;
  static std::vector<KDROUnit*> sOtherStatusBarRecords;
  static std::vector<KDROUnit*> sBannerRecords;
  static std::vector<KDROTree*> sMarkedTreeRecords;
  static KDROUnit* sFocusRecord;
  static uint32_t sMouseOverUnitID;
  static std::vector<uint32_t> sDragUnits;
  static bool sSceneCreated;
  static bool sUnitsPrepared;
  static bool sViewReady;
  static bool sViewValid;
  static bool sSavedStatesValid;
  static uint32_t sLastFrameTime;
  static bool sLastFrameTimeSet;
  static uint32_t sMusicTime;
  static uint32_t sMusicLevel;
  static uint32_t sFadingRecords;  ///< presentation: this frame's records still fading in
  // View (Part of the frame's shared data).
  static KDFadeState sSceneFade;
  static KDFadeState sLetterbox;
  static float sPreviousLetterbox;
  static bool sLetterboxChanged;
  static bool sBarRedrawPending;
  static int32_t sLetterboxTop;
  static int32_t sLetterboxBottom;
  static float sWavePhase;
  static uint32_t sLastViewTime;
  static bool sLastViewTimeSet;
  static GEViewport sGameViewport;
  static GEViewport sSceneViewport;
  static GEMeshInterface* sVisibleTerrain;
  static const GETerrainMesh* sVisibleMesh;
  static KDMusicCounts sMusicCounts;
  static uint64_t sFrameNumber;
  static GERasterizer* sRasterizer;
  static uint32_t sScreen;

 private:
  static void ReleaseRecord(RTSUnitParameters& ioRecord);
  static void StoreSavedState(const RTSUnitParameters& inRecord, bool inTree);
  static void SortSavedStates(SavedStates& ioStates);
  static void FillUnitRecord(const KDUnit& inUnit, KDROUnit& ioRecord, uint32_t inVisibility, uint32_t inElapsed,
                             uint32_t inLocalPlayer, bool inFromImage);
  static void FillTreeRecord(const KDUnit& inUnit, const KDMap& inMap, KDROTree& ioRecord, uint32_t inElapsed,
                             bool inFromImage);
  static void FillCommon(const KDUnit& inUnit, RTSUnitParameters& ioRecord, bool inTree, uint32_t inElapsed);
  /// Counts a seen (not remembered) record whose fade-in is not over.
  static void CountFadeIn(const RTSUnitParameters& inRecord);
  /// Logs the start and the end of a batch of fading records.
  static void LogFadeBatch(uint32_t inPrevious);
  /// Fills the drag list from the published boxes.
  static void FillDragList();
};

using KDROUnit = KDRenderObject::KDROUnit;
using KDROTree = KDRenderObject::KDROTree;
using KDROGhostUnit = KDRenderObject::KDROGhostUnit;

/// The sorters of the texture batches.
UMemoryPool<RTSUnitTechniqueSorter>& KDGetSorterPool();
/// The graphics object's scene hooks, set once at start-up.
void KDInstallRenderDataHooks();
/// Water-reflection grid and unit-layer buffers for the current
/// preferences (after the map's areas are analysed and when options change).
/// inSource null: the last analysed map's source again (options changed).
void KDRefreshUnitRenderSettings(const KDReflectionSource* inSource);
/// The reflection source of an analysed map: its side and water tiles.
KDReflectionSource KDMakeReflectionSource(const KDMap& inMap);
