// The unit under a screen point and the units inside a screen rectangle,
// found from what the graphics thread drew: each frame's unit preparation
// registers the model of every unit and tree it draws with a copy of the
// frame's viewport; the interface thread casts a ray (a point) or builds a
// frustum (a rectangle) through that viewport and tests the models. A
// strategy rates the candidates, so that one ray prefers different objects
// for hovering, targeting and selecting. Every query and change runs under
// the picker's own lock. Units and picks are held by reference. Times are
// the graphics frame start times, ms. Presentation only: nothing is saved.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GEPhysicalModel.h"
#include "engine/ge/GETypes.h"
#include "engine/ge/GEViewport.h"
#include "engine/ts/TSCriticalSection.h"

class KDPlayer;
class KDUnit;
class KDUPSelectCandidate;
struct GE3DPlane;

/// The strategies by number, for callers that choose one by value.
enum KDUnitPickerStrategy : int32_t {
  kkdUPCPSLocal = 0,      ///< selecting with the mouse
  kkdUPCPSTarget = 1,     ///< the target of a command
  kkdUPCPSMouseOver = 2,  ///< hovering
};

/// The models the game's picker has room for in one frame.
inline constexpr uint32_t kkdUnitPickerCapacity = 1536;

class KDUnitPicker {
 public:
  explicit KDUnitPicker(uint32_t inCapacity = kkdUnitPickerCapacity);
  virtual ~KDUnitPicker();
  KDUnitPicker(const KDUnitPicker&) = delete;
  KDUnitPicker& operator=(const KDUnitPicker&) = delete;

  // ---- Graphics thread: a frame's registration.
  /// Drops last frame's models and takes the frame's viewport.
  void BeginFrame(const GEViewport& inViewport);
  /// Drops every registered model and its unit's reference.
  void ClearModels();
  /// Registers a drawn unit or tree placed by inTransformation, at the
  /// record's display factor (opacity); inHeight is the unsunk height a
  /// building under construction is picked at. Nothing when the picker is
  /// full, the factor is below 0.35, or (outside the scenario editor) the
  /// class is of kind 0. A unit whose descriptor has no model loaded is
  /// tested as a solid box of its footprint, one footprint high.
  void AddModel(KDUnit* inUnit, const GETransformation& inTransformation, float inDisplayFactor, float inHeight);
  /// The unit layer's life: queries answer nothing while not ready.
  void SetReady(bool inReady);
  bool IsReady() const { return !mNotReady; }
  uint32_t GetModelCount() const { return mCount; }

  // ---- Interface thread: queries (under the world read lock).
  /// The unit under the point rated by inStrategy, with one reference for
  /// the caller; null when there is none.
  KDUnit* PickAt(const GE2DPoint& inPoint, bool inFlag, const KDUPSelectCandidate& inStrategy);
  /// Picks the first (unpromoted) and second (promoted) candidates under
  /// the point and keeps them for 200 ms of frame time.
  void PickUnderCursor(const GE2DPoint& inPoint, const KDUPSelectCandidate& inStrategy);
  /// The first or second pick under the point (one reference for the
  /// caller), picked again when the kept ones are older than the frame or
  /// when forced. Until a unit layer has once been started (a run that
  /// draws no units, such as a game without a display) the answer is the
  /// best rated unit standing within one tile of the ground under the point.
  KDUnit* GetPickedUnit(const GE2DPoint& inPoint, bool inSecond, const KDUPSelectCandidate& inStrategy, bool inForce);
  /// The same with the strategy by number (KDUnitPickerStrategy).
  virtual KDUnit* GetPickedUnit(const GE2DPoint& inPoint, bool inSecond, int32_t inStrategy, bool inForce);
  /// The interface thread's pick of each pass: picks under the point again
  /// once the kept picks are older than their 200 ms of frame time, so that
  /// the controls' queries in the same pass find them fresh. False when it
  /// did not pick (not ready, never drawn, or not yet due).
  bool RefreshPicks(const GE2DPoint& inPoint, const KDUPSelectCandidate& inStrategy);
  /// Gives back the kept picks (scene release, world clear).
  void ReleasePicks();
  /// The ids of the selectable units drawn inside the rectangle; class 0 is
  /// any class, and 32 and 480 each also match the other.
  void PickUnitsInRectangle(const GERectangle& inRectangle, int32_t inClassID, std::vector<uint32_t>& outIDs,
                            bool inAirborneOnly);
  /// The living units of the owner (any, when null) drawn inside the
  /// rectangle: with a class, its units and then its buildings; without,
  /// the units, or when there are none the buildings of the class of the
  /// building drawn nearest to inPoint. The units carry no new reference.
  void PickUnitsOfClassInRectangle(const GERectangle& inRectangle, const GE2DPoint& inPoint, const KDPlayer* inOwner,
                                   int32_t inClassID, std::vector<KDUnit*>& outUnits, bool inAirborneOnly);

  /// The outermost object holding the unit (the unit itself when none).
  static KDUnit* GetOutermostHolder(KDUnit* inUnit);
  /// Whether the placed model (its node's sphere, then its triangles above
  /// its base) lies inside the four side planes (2 to 5) of the frustum.
  static bool ModelInFrustum(const GEPhysicalModel& inModel, const GE3DPlane (&inPlanes)[6]);

 private:
  struct Entry {
    GEPhysicalModel mModel;
    KDUnit* mUnit = nullptr;  ///< one reference while registered
  };
  struct Candidate {
    float mDistance = 0.0f;
    uint32_t mRating = 0;
    uint32_t mIndex = 0;
    bool mMeshHit = false;
    bool mRejected = false;
    bool mClassHit = false;
  };

  void CollectUnitsInRectangle(const GE3DPlane (&inPlanes)[6], const GE2DPoint& inPoint, const KDPlayer* inOwner,
                               int32_t inClassID, std::vector<KDUnit*>& outUnits, bool inAirborneOnly);
  /// The same before anything was drawn: by the units' ground positions.
  static void CollectUnitsOnGround(const GERectangle& inRectangle, const GE2DPoint& inPoint, const KDPlayer* inOwner,
                                   int32_t inClassID, std::vector<KDUnit*>& outUnits, bool inAirborneOnly);
  /// Whether a collection of the owner's (any, when null) living units of
  /// the class (any for 0; farm-like classes for a farm-like filter) takes
  /// the unit.
  static bool IsCollected(const KDUnit& inUnit, const KDPlayer* inOwner, int32_t inClassID, bool inAirborneOnly);
  /// Appends the outermost holders of inFound: with a class, the units and
  /// then the buildings; without, the units, else the buildings of the
  /// class of the one shown nearest to inPoint.
  static void SortCollected(const std::vector<KDUnit*>& inFound, int32_t inClassID, const GE2DPoint& inPoint,
                            const GEViewport& inViewport, std::vector<KDUnit*>& outUnits);
  static bool MeshInFrustum(const GEPhysicalModel& inModel, const GE3DPlane (&inPlanes)[6]);
  /// The screen-size reference the pixel size is divided by.
  static float GetScaleReference();
  static uint32_t GetFrameTime();
  /// The unit nearest the ground point under inPoint of the game view,
  /// within one tile (one reference for the caller), or null.
  static KDUnit* PickOnGround(const GE2DPoint& inPoint, const KDUPSelectCandidate& inStrategy);
  /// The rectangle pick of such a run: the units whose ground position
  /// shows inside the rectangle, in player and list order.
  static void PickUnitsInRectangleOnGround(const GERectangle& inRectangle, int32_t inClassID,
                                           std::vector<uint32_t>& outIDs);
  static void Replace(KDUnit*& ioHeld, KDUnit* inUnit);

  TSCriticalSection mLock;
  GEViewport mViewport;
  std::vector<Entry> mEntries;  ///< allocated once
  uint32_t mCount = 0;
  KDUnit* mFirstPick = nullptr;   ///< one reference, or null
  KDUnit* mSecondPick = nullptr;  ///< one reference, or null
  /// Stands in for a unit whose descriptor has no model loaded (one
  /// reference; made at the first need).
  GEModel* mStandIn = nullptr;
  uint32_t mRepickTime = 0;
  bool mHavePicks = false;
  bool mNotReady = true;
  bool mNeverDrawn = true;  ///< no unit layer has started yet
};

/// The game's picker, made with the program's static objects (tests may
/// put a picker of their own in its place).
extern KDUnitPicker* gUnitPicker;
