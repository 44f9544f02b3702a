// The unit copier: a fixed pool of 2048 cached placements, one per unit or
// fog-of-war image drawn, and the rule that says when a copy made in an
// earlier frame may be drawn again: the camera, the visible terrain and the
// graphics quality unchanged, the frames consecutive and the unit idle.
// Graphics thread only (under the world lock), except the all-invalid flag,
// which any thread may set. Presentation only: never saved.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/ge/GECachedRenderData.h"
#include "engine/ge/GETypes.h"

/// A unit's render state carried from one frame to the next.
struct KDROSavedRenderState {
  float mHeight = 0.0f;
  float mUnsunkHeight = 0.0f;
  float mVisibilityAlpha = 0.0f;
  uint32_t mFirstSeenTime = 0;  ///< TMGetTime, ms
  bool mValid = false;
};

class KDROUnitCopyNode : public GECachedRenderData {
 public:
  KDROSavedRenderState mSavedState;
  int32_t mUnitID = -1;   ///< the unit using the node; -1 when free
  uint32_t mFrame = 0;    ///< frame of the last use; 0 when free
  bool mFromImage = false;
  bool mSavedStateValid = false;
};

/// The visible terrain's rectangle (tiles).
struct KDROVisibleRectangle {
  int32_t mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
  bool operator==(const KDROVisibleRectangle&) const = default;
};

/// What the copier needs of one unit (or of the unit a fog image shows).
struct KDROCopyFacts {
  int32_t mUnitID = -1;
  /// The unit's motion value is 0 (not asked for images).
  bool mIdle = false;
  /// The unit's model may be reused: outside the editor no complex part, or
  /// one whose model flag is set and whose category is not 44 or variant not 0.
  bool mModelCopyable = false;
  /// The complex part's mark that its model changed; cleared when a copy is
  /// refused. Null for units without one.
  bool* mModelChanged = nullptr;
};

class KDROUnitCopyingManager {
 public:
  static constexpr uint32_t kNodeCount = 2048;

  KDROUnitCopyingManager();
  virtual ~KDROUnitCopyingManager() = default;
  KDROUnitCopyingManager(const KDROUnitCopyingManager&) = delete;
  KDROUnitCopyingManager& operator=(const KDROUnitCopyingManager&) = delete;

  /// Once per frame before the units: decides whether this frame rebuilds
  /// every copy and frees the nodes not used in the last two frames.
  void StartFrame(uint32_t inFrame, const GE3DPoint& inCamera, const KDROVisibleRectangle& inVisible,
                  int32_t inQuality);
  /// The node of a unit drawn this frame, or null when every node is taken.
  /// ioIndex is the index the unit keeps (any value outside 0..2047: none).
  KDROUnitCopyNode* GetUnitNode(int16_t& ioIndex, const KDROCopyFacts& inFacts, bool inIsTree);
  /// The same for a fog-of-war image of a unit (no idle test).
  KDROUnitCopyNode* GetImageNode(int16_t& ioIndex, const KDROCopyFacts& inFacts);
  /// Frees every node and forces a rebuild at the next frame (scene release,
  /// world clear).
  void Reset();

  bool GetRebuild() const { return mRebuild; }
  bool GetCopiesValid() const { return mCopiesValid; }
  uint32_t GetNodesInUse() const { return kNodeCount - mFreeCount; }

  /// Set by KDInvalidateRenderCaches and Reset: the next frame rebuilds.
  std::atomic<bool> mAllInvalid{true};

 private:
  KDROUnitCopyNode* GetNode(int16_t& ioIndex, const KDROCopyFacts& inFacts, bool inCandidate, bool inFromImage);
  void FreeNode(uint32_t inIndex);
  void ShrinkUsedRange();

  GE3DPoint mCamera;
  KDROVisibleRectangle mVisible;
  uint32_t mLowestUsed = kNodeCount - 1;
  uint32_t mHighestUsed = kNodeCount - 1;
  uint32_t mFrame = 0;
  int32_t mQuality = 0;
  std::unique_ptr<KDROUnitCopyNode[]> mNodes;
  std::unique_ptr<uint16_t[]> mFreeStack;
  uint32_t mFreeCount = 0;  ///< the stack's top
  bool mRebuild = true;
  bool mCopiesValid = false;
};

/// The render layers' copier.
extern KDROUnitCopyingManager gUnitCopyingManager;

/// Makes every cached copy rebuilt at the next frame (any thread).
void KDInvalidateRenderCaches();
