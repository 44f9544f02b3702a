// The effect instance manager: owns every live effect instance of one scene
// (the world, the interface, a menu scene). New instances wait in a pending
// list and are filed into packages (one per effect start) kept in three
// collections by the definition's time mode: aged by every tick, ended at a
// fixed game time, or advanced lazily while drawing. Once per tick it
// advances and removes; once per frame it sorts the visible instances into
// draw batches and draws them kind by kind through two shared vertex buffers.
// It writes its instances into saved games and reads them back.
//
// Threads: the simulation thread (Update, starts, removals) and the thread
// that draws (PrepareDraw, Draw), serialised by the program's locks; the
// manager's own re-entrant section guards its lists. Times are game-clock ms.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/ts/TSCriticalSection.h"
#include "engine/u/UMemoryPool.h"

class FSBasicFile;
class GERasterizer;
class GETexture;
class GETransformation;
class GEVertexArray;
class GEVertexBuffer;
struct GE2DPoint;
struct GE3DPoint;
struct GEColor;
struct GEVector;
class RTSEffectInstance;
class RTSEffectInstancePackage;
class RTSEffectInstanceManager;

/// One process-wide counter numbers the effect starts of every manager.
extern uint32_t gNextEffectNumber;

/// A new instance waiting to be filed.
struct RTSEINewEffectInstanceInformation {
  RTSEffectInstance* mInstance = nullptr;        ///< one reference
  RTSEffectInstancePackage* mPackage = nullptr;  ///< one reference, or null
  int32_t mEffectNumber = 0;
  bool mFindPackage = false;  ///< look the package up by number when there is none
};

/// Picks instances for FindInstances, in the collections its flags name.
class RTSEIMFindEffectInstanceFOBase {
 public:
  virtual ~RTSEIMFindEffectInstanceFOBase() = default;
  virtual bool Matches(RTSEffectInstance* inInstance) const = 0;
  bool mAged = true, mTimed = true, mDrawTime = true;
};

/// Picks what RemoveEffects removes: single instances or whole packages.
class RTSEIMRemoveEffectsScreenBase {
 public:
  virtual ~RTSEIMRemoveEffectsScreenBase() = default;
  virtual bool AcceptsInstance(RTSEffectInstance*) const { return false; }
  virtual bool AcceptsPackage(RTSEffectInstancePackage*) const { return false; }
  uint8_t mAged = 0, mTimed = 0, mDrawTime = 0;  ///< each compared with 1
};

/// A draw batch of blend modes 1 and 2: its instances and their counts.
struct RTSEIMEffectSet {
  std::vector<RTSEffectInstance*> mInstances;  ///< one reference each
  uint32_t mPrimitiveCount = 0;
  uint32_t mVertexCount = 0;
};

/// A draw batch of blend mode 0, kept sorted by depth while it fills when
/// the manager's sort mode asked for it when the batch was made.
struct RTSEIMEffectSetContainer {
  std::multimap<float, RTSEffectInstance*> mSortedInstances;  ///< one reference each
  std::vector<RTSEffectInstance*> mInstances;                 ///< one reference each
  int32_t mUseSortedList = 1;
  uint32_t mPrimitiveCount = 0;
  uint32_t mVertexCount = 0;
  bool mDepthSort = false;
};

class RTSEffectInstanceManager {
 public:
  static constexpr uint32_t kRenderKinds = 8;
  static constexpr uint32_t kVertexSlots = 8;
  /// Draw-time packages are swept for ended instances this often.
  static constexpr uint32_t kSweepInterval = 20000;

  RTSEffectInstanceManager();
  virtual ~RTSEffectInstanceManager();
  RTSEffectInstanceManager(const RTSEffectInstanceManager&) = delete;
  RTSEffectInstanceManager& operator=(const RTSEffectInstanceManager&) = delete;

  // ---- Virtual operations, in their slot order.
  /// The per-frame pass: stamps, advances draw-time instances and fills the
  /// draw batches.
  virtual int PrepareDraw();
  virtual uint32_t GetInstanceCount() const;
  virtual int Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual uint32_t RemoveEffects(const RTSEIMRemoveEffectsScreenBase& inScreen);
  virtual int Draw(GERasterizer* inRasterizer, const GETransformation& inView, int32_t inKind, uint32_t inScreen);
  virtual int Save(FSBasicFile& inFile) const;
  /// A new instance with one reference for the caller, its manager unset.
  virtual RTSEffectInstance* CreateInstance() = 0;
  virtual void EndDrawBatchHook(GERasterizer*, uint32_t) {}
  virtual void SetRenderStates(int32_t inBlendMode, int32_t inKind, GERasterizer* inRasterizer, uint32_t inScreen);
  virtual void BeginDrawBatchHook(GERasterizer*, uint32_t) {}

  // ---- Filing, ticking and removal (RTSEffectInstanceManager.cpp).
  /// Appends a new instance (its reference passes to the list) for the
  /// effect start inEffectNumber; inPackage (a reference is taken) or, with
  /// inFindPackage, the package of that number receives it when filed.
  void AddPendingInstance(RTSEffectInstance* inInstance, int32_t inEffectNumber, RTSEffectInstancePackage* inPackage,
                          bool inFindPackage);
  void ProcessPendingInstances();
  /// Releases every instance still waiting to be filed.
  void DropPendingInstances();
  int Update(float inElapsed, uint32_t inNow);
  void RemoveInstance(int32_t inEffectNumber);
  void EndInstance(int32_t inEffectNumber);
  void RemoveAllInstances();
  RTSEffectInstancePackage* FindPackage(int32_t inEffectNumber, bool inIncludeTimed) const;
  void FindInstances(const RTSEIMFindEffectInstanceFOBase& inFinder, std::vector<RTSEffectInstance*>& outInstances);
  void GetPendingInstances(int32_t inEffectNumber, std::vector<RTSEffectInstance*>& outInstances) const;
  int RepairPointers(uint32_t inFirst, uint32_t inSecond);
  void NotifyTerrainChanged(int32_t inX0, int32_t inY0, int32_t inX1, int32_t inY1);
  /// The admission budget from the screen's frame rate and the machine's
  /// performance class (0 fastest .. 100).
  void SetInstanceBudget(GERasterizer* inRasterizer, uint32_t inScreen, uint32_t inPerformanceClass);
  bool IsDrawing() const { return mDrawing; }
  void DeferRegionAndSoundUpdate(RTSEffectInstance* inInstance);
  uint32_t GetClock() const { return mClock; }
  uint32_t GetTickStamp() const { return mTickStamp; }

  // ---- Batches and drawing (RTSEffectInstanceManagerBatches.cpp).
  void AddToBatch(RTSEffectInstance* inInstance);
  void ClearBatches();
  /// Stamps an instance for this frame; a draw-time instance not advanced
  /// since the last tick is advanced now, or queued for removal when it
  /// ended. False when it was stamped already or was queued.
  bool AdvanceForDraw(RTSEffectInstance* inInstance, bool inDrawTime);

  // ---- Pools and the shared vertex buffers (process-wide).
  static void InitializePools(uint32_t inPackagesPerBlock, uint32_t inPackageBlocks, uint32_t inPackageFirst,
                              uint32_t inSetsPerBlock, uint32_t inSetBlocks, uint32_t inSetFirst,
                              uint32_t inContainersPerBlock, uint32_t inContainerBlocks, uint32_t inContainerFirst);
  static void DestroyPools();
  static UMemoryPool<RTSEffectInstancePackage>& GetPackagePool();
  static UMemoryPool<RTSEIMEffectSet>& GetSetPool();
  static UMemoryPool<RTSEIMEffectSetContainer>& GetContainerPool();
  static void CreateVertexBuffers(GERasterizer* inRasterizer, uint32_t inFlag);
  static void ReleaseVertexBuffers();
  static void ResetVertexBuffers();
  static bool ReserveVertices(GERasterizer* inRasterizer, int32_t inKind, uint32_t inVertices, uint32_t inPrimitives,
                              uint32_t inScreen);
  static void BindTexture(GETexture* inTexture, int32_t inKind, uint32_t inVertices);
  static void BeginWrite(int32_t inKind, uint32_t inVertices);
  static void FlushVertices(GERasterizer* inRasterizer, int32_t inKind, uint32_t inScreen, bool inRestart);
  static void ReleaseBoundTexture(int32_t inKind);
  static void SetTextureStages(GETexture* inTexture, int32_t inKind, int32_t inPhase);
  static void WriteDecalVertices(GERasterizer* inRasterizer, const GEVertexArray& inVertices, int32_t inKind,
                                 uint32_t inVertexCount, uint32_t inPrimitiveCount, uint32_t inScreen);
  static void WriteSprite(GERasterizer* inRasterizer, const GETransformation& inTransformation,
                          const GEColor& inColor, float inOpacity, int32_t inKind, uint32_t inScreen);
  static void WriteQuad(GERasterizer* inRasterizer, const GE3DPoint (&inPositions)[4],
                        const GEVector (&inNormals)[4], const GE2DPoint (&inCoordinates)[4], const GEColor& inColor,
                        float inOpacity, int32_t inKind, uint32_t inScreen);
  /// The direction of the rounded sprite normals' light (set by Draw).
  static void SetSpriteLight(float inX, float inY, float inZ);
  /// The minimap's scale: (the larger map side in tiles − 2) × √2.
  static void SetMinimapScale(float inScale) { sMinimapScale = inScale; }
  static float GetMinimapScale() { return sMinimapScale; }
  /// The buffer of the vertex-buffer slot of inKind, or null.
  static GEVertexBuffer* GetVertexBuffer(int32_t inKind);

  // Presentation state, never saved but for the clock values below.
  std::vector<RTSEffectInstancePackage*> mAgedPackages;     ///< one reference each
  std::vector<RTSEffectInstancePackage*> mDrawTimePackages;  ///< one reference each
  std::vector<RTSEINewEffectInstanceInformation> mPendingInstances;
  std::vector<RTSEffectInstance*> mFinishedInstances;  ///< one reference each
  std::vector<RTSEffectInstance*> mDeferredInstances;  ///< one reference each
  /// Time-mode-1 packages by the definition's whole lifetime base, each
  /// queue in order of filing.
  std::map<uint32_t, std::deque<RTSEffectInstancePackage*>> mTimedPackages;
  mutable TSCriticalSection mCriticalSection;
  float mCameraShake = 0.0f;
  uint32_t mDrawnCount = 0;
  uint32_t mClock = 0;  ///< saved
  uint32_t mInstanceBudget = 0xFFFFFFFFu;
  uint32_t mLiveCount = 0;
  uint32_t mTickStamp = 0;      ///< saved
  uint32_t mNextSweepTime = 0;  ///< saved
  uint32_t mFrameStamp = 0;
  uint32_t mRegionCount = 0;
  uint32_t mLowPriorityCap = 0xFFFFFFFFu;
  int32_t mSortMode = 0;
  bool mDrawing = false;
  bool mBudgetEnabled = false;

  /// The draw batches of one render kind, each list a (texture, batch) list
  /// whose entry 0 is the batch without texture.
  struct KindBatches {
    std::vector<std::pair<GETexture*, RTSEIMEffectSet*>> mBlend1;
    std::vector<std::pair<GETexture*, RTSEIMEffectSet*>> mBlend2;
    std::vector<std::pair<GETexture*, RTSEIMEffectSetContainer*>> mBlend0;
  };
  KindBatches mBatches[kRenderKinds];
  /// Per texture, its entry in each of the three lists (blend 1, 2, 0) for
  /// each render kind; −1 when it has none. Textures leave at ClearBatches.
  std::map<const GETexture*, std::array<int32_t, 3 * kRenderKinds>> mTexturePositions;

 private:
  void FilePackage(RTSEffectInstancePackage* inPackage, int32_t inTimeMode, uint32_t inQueueKey);
  bool MoveTimedPackageToBack(RTSEffectInstancePackage* inPackage, uint32_t inQueueKey);
  void DropPackage(RTSEffectInstancePackage* inPackage);
  /// Removes the instances of inPackage that inAccept takes, the last first;
  /// how many.
  template <class Accept>
  uint32_t RemoveInstancesIf(RTSEffectInstancePackage* inPackage, Accept inAccept);
  /// The same over a list, packages from the last; emptied packages leave it.
  template <class Accept>
  void RemoveFromPackages(std::vector<RTSEffectInstancePackage*>& ioList, Accept inAccept);
  void RemoveFinishedInstances();
  void StampAndBatch(RTSEffectInstance* inInstance, bool inDrawTime);
  template <class Visit>
  void ForEachPackage(Visit inVisit) const;
  template <class Batch>
  void DrawList(std::vector<std::pair<GETexture*, Batch*>>& ioList, int32_t inPhase, GERasterizer* inRasterizer,
                const GETransformation& inView, int32_t inKind, uint32_t inScreen);
  /// The entry of inTexture in ioList for inKind, made when missing.
  template <class Batch>
  Batch* FindBatch(std::vector<std::pair<GETexture*, Batch*>>& ioList, uint32_t inListIndex, int32_t inKind,
                   GETexture* inTexture);

  static float sMinimapScale;
};
