// The pointer-mode objects of the main game form: while one's mode is
// current, the mouse places walls or a gate, lays a patrol or picks what to
// guard instead of selecting and ordering. The form's entry operations set
// the mode and begin the object; the form feeds it every mouse update;
// Cancel returns the form to its normal mode (which calls End). Interface thread, under the world read lock of
// the form update; the orders go out through the form's build action or at
// once to all players.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "kadrel/units/KDUnitClassTypes.h"

class KDUIFMainGame;

/// The form's mode numbers of the modes here.
inline constexpr uint32_t kkduiPointerModeNormal = 0;
inline constexpr uint32_t kkduiPointerModeWall = 6;
inline constexpr uint32_t kkduiPointerModeGate = 11;
inline constexpr uint32_t kkduiPointerModePatrol = 22;
inline constexpr uint32_t kkduiPointerModeGuardEscort = 23;
inline constexpr uint32_t kkduiPointerModeUnitImprovement = 24;

/// The placement previews' view of the cursor in a game: whether it is in
/// the game view and the ground point under it.
void KDInstallGameGhostPicker();

/// What a mode sees of the mouse in one update.
struct KDPointerInput {
  GE2DPoint mPoint{};      ///< the cursor, pixels of the game window
  bool mLeftClicked = false;
  bool mRightClicked = false;
  bool mLeftHeld = false;
  bool mRightHeld = false;
  uint32_t mModifiers = 0;
};

class KDUIPointerMode {
 public:
  explicit KDUIPointerMode(KDUIFMainGame& inForm) : mForm(inForm) {}
  virtual ~KDUIPointerMode() = default;
  /// Leaves the mode: the form's pointer mode becomes 0.
  virtual void Cancel();
  virtual void Begin(uint32_t inPlayerIndex) = 0;
  virtual void End() { mActive = false; }
  virtual void Update(const KDPointerInput& inInput) = 0;
  virtual uint32_t GetModeNumber() const = 0;
  /// Between Begin and End: the form feeds only an active object.
  bool IsActive() const { return mActive; }

 protected:
  KDUIFMainGame& mForm;
  uint32_t mPlayerIndex = 0;
  bool mActive = false;
};

/// A chain of wall segments: every left click orders one from the last
/// point (the first click from the point to itself); a right click ends.
class KDUIBuildWall : public KDUIPointerMode {
 public:
  using KDUIPointerMode::KDUIPointerMode;
  void Begin(uint32_t inPlayerIndex) override;
  void End() override;
  void Update(const KDPointerInput& inInput) override;
  uint32_t GetModeNumber() const override { return kkduiPointerModeWall; }
  /// Hands the two points to the form's build action.
  virtual void Commit();

  int32_t mState = 0;  ///< 0 no point yet, 1 a first point is set
  GE2DPoint mFirst{-99.0f, -99.0f};
  GE2DPoint mSecond{-99.0f, -99.0f};
  int32_t mWallObjectID = 0;
};

/// One gate on the player's wall: a left click on a marked gate site orders
/// it; any click ends the mode.
class KDUIBuildGate : public KDUIPointerMode {
 public:
  using KDUIPointerMode::KDUIPointerMode;
  void Begin(uint32_t inPlayerIndex) override;
  void End() override;
  void Update(const KDPointerInput& inInput) override;
  uint32_t GetModeNumber() const override { return kkduiPointerModeGate; }
  virtual void Commit(const U2DPoint& inTile, int32_t inSegmentValue);

  int32_t mGateClassID = 0;
  int32_t mWallClassID = 0;
  U2DPoint mLastTile{-99, -99};
  int32_t mSegmentValue = 2;

 private:
  void RemovePreview();
};

/// The waypoints of a patrol for the selection, or a join of a patrol.
class KDUIPatrol : public KDUIPointerMode {
 public:
  using KDUIPointerMode::KDUIPointerMode;
  void Begin(uint32_t inPlayerIndex) override;
  void Update(const KDPointerInput& inInput) override;
  uint32_t GetModeNumber() const override { return kkduiPointerModePatrol; }
  /// Sends a move to every waypoint and the return to the selection's
  /// centre.
  void Commit();

  std::vector<U2DPoint> mWaypoints;
};

/// Guard or escort: a left click on a friendly mobile unit follows it; on
/// anything else the selection guards the spot (behaviour 2 and a move
/// there). A right click gives up.
class KDUIGuardEscort : public KDUIPointerMode {
 public:
  using KDUIPointerMode::KDUIPointerMode;
  void Cancel() override;
  void Begin(uint32_t inPlayerIndex) override;
  void Update(const KDPointerInput& inInput) override;
  uint32_t GetModeNumber() const override { return kkduiPointerModeGuardEscort; }
  void Commit();

  int32_t mTargetX = 0, mTargetY = 0;  ///< the target tile
  int32_t mTargetUnitID = -1;          ///< -1: none
};

/// Which improvement the player is about to give a unit, and the unit set
/// that may take it. The form does the targeting: this object only holds
/// the choice.
class KDUIUnitImprovement : public KDUIPointerMode {
 public:
  /// No unit set: any unit of the player may take the improvement.
  static constexpr int32_t kNoUnitSet = 0;

  using KDUIPointerMode::KDUIPointerMode;
  /// Begins again with the improvement already held.
  void Begin(uint32_t inPlayerIndex) override { Begin(inPlayerIndex, mImprovementID); }
  /// Holds inImprovementID; the unit set is the one the first effect of
  /// the improvement's research event names (none without such an effect).
  void Begin(uint32_t inPlayerIndex, int32_t inImprovementID);
  void Update(const KDPointerInput&) override {}
  uint32_t GetModeNumber() const override { return kkduiPointerModeUnitImprovement; }
  /// Whether a unit of class inClassID may take the improvement.
  bool AcceptsClass(int32_t inClassID) const;

  int32_t mTargetValue = kNoUnitSet;  ///< the unit set
  int32_t mImprovementID = kkdNoTechnology;
};
