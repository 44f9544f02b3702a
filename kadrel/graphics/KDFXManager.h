// The game's effect instance manager. The world owns one (gFXManager) that
// runs every effect of the game world: unit and weapon effects, calamities,
// scenario effects, goal markers and the pointer effect. On top of the base
// it numbers and admits starts, files world instances in map regions so that
// only those in the visible part of the map are sorted for drawing, chooses
// the depth-sorting mode from the frame rate, keeps the pointer effect under
// the mouse pointer and the minimap effects, and starts the effects a unit's
// description lists for an event.
//
// Threads: starts and the tick run in the simulation tick (or on the
// interface thread) under the world lock; PrepareDraw, DrawLayer and the
// pointer update on the graphics thread under the world read lock. The
// pending list and the pointer effect are guarded by the manager's own
// section, innermost in the lock order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/ge/GETypes.h"
#include "kadrel/units/KDUnitEffectEvents.h"
#include "rts/graphics/RTSEffectInstance.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/map/RTSRegionTable.h"

class KDEffectInstance;
class KDFXEffectCreator;
class KDUnit;
class UIControl;
class RTSEffect;
class RTSMap;

/// The part of the map the main screen shows: a bounding tile rectangle and
/// spans, each a row of tiles (mRow) from column mFrom to column mTo.
struct KDFXViewArea {
  struct Span {
    int32_t mRow = 0;
    int32_t mFrom = 0;
    int32_t mTo = 0;
  };
  int32_t mTop = 0, mLeft = 0, mRight = -1, mBottom = 0;
  std::vector<Span> mSpans;
  /// The whole of a map of inSide × inSide tiles.
  static std::shared_ptr<const KDFXViewArea> WholeMap(int32_t inSide);
};

/// Where the visible area comes from; the graphics install it. Unset, the
/// whole map counts as visible.
inline std::function<std::shared_ptr<const KDFXViewArea>()> gFXViewAreaSource;

/// The region table of world effect instances: cells of 5 × 5 tiles.
class KDFXRegions : public RTSRegionTable<RTSEffectInstance> {
 public:
  static constexpr int32_t kCellSize = 5;
  explicit KDFXRegions(int32_t inTilesPerSide) : RTSRegionTable<RTSEffectInstance>(inTilesPerSide, kCellSize) {}
};

/// What the frame that prepares effects tells the adaptive sort choice.
struct KDFXFrameInputs {
  uint32_t mNow = 0;                ///< ms (TMGetTime) at which the frame began
  float mFramesPerSecond = 40.0f;
  uint32_t mPerformanceClass = 0;   ///< 0 fastest .. 100
  GE3DPoint mCameraPosition;
  bool mCinematic = false;          ///< a scenario cinematic plays
  GE2DPoint mPointer;               ///< the pointer on screen, pixels
};

class KDFXManager : public RTSEffectInstanceManager, public KDUnitEffectService {
 public:
  KDFXManager();
  ~KDFXManager() override;

  // ---- Base virtuals.
  int PrepareDraw() override;
  int Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  int Save(FSBasicFile& inFile) const override;
  RTSEffectInstance* CreateInstance() override;
  /// After a load: the base's, then the pointer effect is removed.
  int RepairPointers(uint32_t inFirst, uint32_t inSecond);
  /// The world's light and fog for each blend mode: lit by the world's unit
  /// light (at the layer's brightness) when blended normally; additive and multiplying effects glow in
  /// neutral light, fogged towards black and white, so that fog neither
  /// brightens nor darkens what lies behind them.
  void SetRenderStates(int32_t inBlendMode, int32_t inKind, GERasterizer* inRasterizer, uint32_t inScreen) override;
  /// Decal batches are drawn with the fog's range widened and then put back.
  void BeginDrawBatchHook(GERasterizer* inRasterizer, uint32_t inScreen) override;
  void EndDrawBatchHook(GERasterizer* inRasterizer, uint32_t inScreen) override;
  /// Draws one render kind; the render layers call it kind by kind. The
  /// rasterizer's fog and brightness are as before afterwards, so that the
  /// layers drawn next see the world's.
  virtual int DrawLayer(GERasterizer* inRasterizer, const GETransformation& inView, int32_t inKind,
                        uint32_t inScreen);
  /// After the graphics options changed: with a map, not loading and not
  /// clearing, and a changed level, every unit's created and on-map effects
  /// start again.
  virtual void OnEffectsDetailChanged(int32_t inPreviousLevel);

  // ---- Starts. Each returns its effect number, −1 for an optional effect
  // while blood is not shown (no number taken); a refused start still
  // consumes its number.
  int32_t StartEffect(RTSEffect* inDefinition, const GE3DPoint* inPoint, KDUnit* inUnit, KDUnit* inTarget,
                      float inScale, float inTimeScale, int32_t inAttachPoint, int32_t inPartID, int32_t inPartIndex);
  int32_t StartEffectOnUnit(RTSEffect* inDefinition, KDUnit* inUnit, KDUnit* inTarget, float inScale,
                            float inTimeScale, int32_t inAttachPoint, int32_t inPartID, int32_t inPartIndex);
  /// An emitter's child, filed with its parent's number and package.
  void AddChildInstance(int32_t inEffectNumber, RTSEffectInstancePackage* inPackage, RTSEffect* inDefinition,
                        const GE3DPoint& inPoint, const GEVector& inVelocity, KDUnit* inUnit, KDUnit* inTarget,
                        float inScale, float inTimeScale, int32_t inAttachPoint, int32_t inPartID,
                        int32_t inPartIndex, bool inFindPackage);
  // The interface starts: an interface instance (KDUIEffectInstance) on a
  // control, on a menu-scene model (following its attachment point
  // inValue) or free at a point. They take no admission test (an interface
  // manager has no map view); the optional-effect test and the number are
  // as above.
  int32_t StartUIEffect(RTSEffect* inDefinition, UIControl* inOwner, const GE3DPoint& inPoint, float inScale,
                        float inTimeScale);
  int32_t StartModelEffect(RTSEffect* inDefinition, KDFXEffectCreator* inModel, const GE3DPoint& inPoint,
                           int32_t inValue, float inScale, float inTimeScale);
  int32_t StartUIEffectWithVelocity(RTSEffect* inDefinition, UIControl* inOwner, const GE3DPoint& inPoint,
                                    const GEVector& inVelocity, float inScale, float inTimeScale);
  /// An interface instance under an existing number (a child, or a control
  /// effect started again under its old number); inEffectNumber, or −1
  /// when nothing was made.
  int32_t AddUIEffectInstance(int32_t inEffectNumber, RTSEffectInstancePackage* inPackage, RTSEffect* inDefinition,
                              KDFXEffectCreator* inModel, UIControl* inOwner, const GE3DPoint& inPoint,
                              const GEVector& inVelocity, int32_t inValue, float inScale, float inTimeScale,
                              bool inFindPackage);
  bool CanStartAt(const GE3DPoint& inPoint, const RTSEffect* inDefinition) const;
  bool CanStartInstance(const RTSEffectInstance* inInstance) const;
  /// Appends under the manager's section: the interface thread may start
  /// the pointer effect while a tick files the list.
  void AppendPending(RTSEffectInstance* inInstance, int32_t inEffectNumber, RTSEffectInstancePackage* inPackage,
                     bool inFindPackage);

  // ---- The unit effect service.
  std::vector<int32_t> StartInstances(KDUnit& inUnit, int32_t inEvent, int32_t inVariant, KDUnit* inTarget) override;
  void RemoveInstance(int32_t inInstanceID) override { RTSEffectInstanceManager::RemoveInstance(inInstanceID); }
  void EndInstance(int32_t inInstanceID) override { RTSEffectInstanceManager::EndInstance(inInstanceID); }
  int32_t StartEntryAt(KDUnit& inUnit, uint32_t inEntry, const GE3DPoint& inPoint) override;
  /// The unit's counter of running effects that count on it.
  int32_t GetUnitEffectCount(const KDUnit& inUnit) const;
  void ChangeUnitEffectCount(const KDUnit& inUnit, int32_t inChange);

  // ---- Map, view and budget.
  void SetMap(const RTSMap* inMap);
  void RefreshViewArea();
  /// The budget applies unless movie mode is on.
  void UpdateBudgetSwitch() { mBudgetEnabled = !mMovieMode; }
  void SetFrameInputs(const KDFXFrameInputs& inInputs) { mFrameInputs = inInputs; }
  /// The adaptive choice between sorting modes 0 and 2.
  void ChooseSortMode(const KDFXFrameInputs& inInputs);

  // ---- The pointer effect.
  void SetPointerEffect(int32_t inPointerIndex, float inScale);
  void SetPointerEffectUnit(int32_t inUnitID) { mPointerEffectUnit = inUnitID; }
  /// Moves the pointer effect to the pointer's unit, or to the map point
  /// under inScreenPoint.
  void UpdatePointerEffect(const GE2DPoint& inScreenPoint);
  RTSEffectInstancePackage* GetPointerEffectPackage() const;
  /// One definition per mouse-pointer record, named "cursor_" + the
  /// record's file name after its last folder.
  void LoadPointerEffects();
  void ReleasePointerEffects();

  // Presentation; nothing here is saved but the pointer effect's number.
  std::map<int32_t, RTSEffect*> mPointerEffects;  ///< one reference each (null allowed)
  std::unique_ptr<KDFXRegions> mRegions;
  std::shared_ptr<const KDFXViewArea> mViewArea;
  std::vector<KDEffectInstance*> mMinimapInstances;
  KDFXFrameInputs mFrameInputs;
  GE3DPoint mSortCameraPosition;
  int32_t mDesiredSortMode = 0;
  uint32_t mSortHoldUntil = 0;  ///< ms (TMGetTime)
  bool mAdaptiveSort = true;
  /// The brightness the layer was drawn with: lit effects keep it.
  float mLayerBrightness = 1.0f;
  int32_t mPointerEffectNumber = -1;  ///< saved
  int32_t mPointerEffectUnit = -1;
  /// Preferences the starts and the draw pass read, set from the options.
  bool mShowBlood = true;
  bool mMovieMode = false;
  int32_t mEffectsDetail = 0;  ///< 0 most .. 2 least
  /// The camera interface instances measure themselves against: the
  /// owner's window (half extents) and, for a menu scene, its viewport.
  RTSEffectCamera mInterfaceCamera;
  /// Running effects that count on a unit, by unit id.
  std::map<uint32_t, int32_t> mUnitEffectCounts;

 private:
  /// The optional-effect test and the next number: −1 when refused.
  int32_t TakeNumber(const RTSEffect* inDefinition);
  void FileWorldStart(KDEffectInstance* inInstance, int32_t inEffectNumber, RTSEffectInstancePackage* inPackage,
                      bool inFindPackage, RTSEffect* inDefinition, KDUnit* inUnit, bool inHasPoint);
  /// The visibility and display filters of the draw pass.
  bool PassesDrawFilters(RTSEffectInstance* inInstance) const;
};

/// The world's manager; null before the first game.
extern KDFXManager* gFXManager;
/// Makes the world's manager when there is none; returns it.
KDFXManager* KDMakeWorldFXManager();
/// World game start: the saved game's manager (taken over; null for a new
/// game) becomes the world's, the tile counts are laid out for the map and
/// the manager takes the map, its view and the budget switch; a new game
/// starts with no instances.
void KDStartWorldEffects(KDFXManager* inSaved, const RTSMap* inMap, bool inLoaded);
/// World clear: every instance goes (the tile counts are not touched while
/// the world clears) and the map's tables are dropped.
void KDClearWorldEffects();
/// Replaces the world's manager (the old one is deleted; null clears it) and
/// makes it the units' effect service.
void KDSetWorldFXManager(KDFXManager* inManager);
