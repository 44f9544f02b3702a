// The mouse-click action: what a right click means for the local player's
// selection (move, attack, gather, repair, heal, load, rally, …) and what a
// plain left click selects. It holds at most one prepared game message,
// queues itself, and its Perform sends the message to all players; a click
// while a message waits for the next interface pass is ignored.
//
// Interface thread: Select and Prepare run under the world read lock of the
// form update, Perform in the action runner under the world write lock.
#pragma once

#include <array>
#include <cstdint>

#include "engine/ge/GETypes.h"
#include "kadrel/ui/KDAction.h"

class KDComplexUnit;
class KDMessage;
class KDUnit;
class RTSEffect;

/// The modifier bits the actions read of the keyboard's modifier word.
inline constexpr uint32_t kkdModifierQueue = 1u;   ///< bit 0: queue the order / add to the selection
inline constexpr uint32_t kkdModifierForce = 2u;   ///< bit 1: attack box / toggle

class KDAMouseClick : public KDAction {
 public:
  KDAMouseClick() : KDAction(false) {}
  ~KDAMouseClick() override;
  KDAMouseClick(const KDAMouseClick&) = delete;
  KDAMouseClick& operator=(const KDAMouseClick&) = delete;

  /// Takes the unit-target and ground marker effects (entries 20 and 21 of
  /// the graphic-effect table).
  void LoadMarkers();
  /// Removes a shown marker and forgets both effects (the form closing).
  void ReleaseMarkers();

  /// Left click: selects inUnit, or the unit under the mouse when none is
  /// given; nothing under the mouse and no flags unselects all.
  void Select(uint32_t inFlags, KDUnit* inUnit);
  /// Right click at ground (inX, inY) (tile units); inHit: the ground pick
  /// found a tile. Builds and queues the order the target calls for.
  void Prepare(float inX, float inY, bool inHit, uint32_t inModifiers, bool inFacingSet, float inFacingAngle,
               bool inFacingDragged);
  void Perform() override;
  void Undo() override {}

  KDMessage* GetMessage() const { return mMessage; }
  int32_t GetMarkerInstance(uint32_t inIndex) const { return mMarkerInstance[inIndex & 1u]; }
  /// Where the ground marker was started last (presentation only).
  float mMarkerX = 0.0f, mMarkerY = 0.0f, mMarkerZ = 0.0f;

 private:
  /// The rules for a usable target T (step 6); null: no message.
  KDMessage* OrderOnTarget(KDUnit& inTarget, KDUnit* inSecond, float inX, float inY, uint32_t inModifiers,
                           bool inFacingSet, float inFacingAngle);
  /// The rules for a missing or excluded target and the two special
  /// classes (step 5); null: no message.
  KDMessage* OrderWithoutTarget(KDUnit* inTarget, float inX, float inY, bool inHit, uint32_t inModifiers,
                                bool inFacingSet, float inFacingAngle);
  /// The rally rule: true when the selection rallies (and the rally was
  /// sent at once).
  bool SendRally(float inX, float inY, bool inHit, uint32_t inModifiers);
  void ShowMarker(KDUnit* inTarget, float inX, float inY);
  void Hold(KDMessage* inMessage);

  // Presentation: effect instance numbers ([0] unit target, [1] ground)
  // and their definitions; never saved.
  std::array<int32_t, 2> mMarkerInstance{-1, -1};
  std::array<RTSEffect*, 2> mMarkerEffect{};
  KDMessage* mMessage = nullptr;
};

/// The facing that turns the +y axis towards (inToX, inToY) from
/// (inFromX, inFromY): atan2(-dx, dy), radians.
float KDComputeFacingAngle(float inFromX, float inFromY, float inToX, float inToY);
/// The mouse's current point in the game window, pixels.
GE2DPoint KDGetMousePoint();
/// Queues an action on the interface thread (nothing without one).
void KDQueueInterfaceAction(KDAction* inAction);
