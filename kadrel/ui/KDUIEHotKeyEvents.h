// The game screen's hot-key events of its own family: saved groups (make,
// extend, recall), unit-type and idle-unit selection, the closest aircraft,
// the next player event, the wheel zoom, the drag scroll, mouse look and the
// objectives toggle; and the
// two unit orderings offered to the group orders.
//
// Interface thread: the events run from the game form's hot keys, under the
// UI manager's lock (the form's keyboard update).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ge/GETypes.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class KDAScroll;
class KDComplexUnit;
class KDPlayer;
class UIForm;

/// Selection kind of a unit-type key that names a unit set (any other kind
/// names a civilization-specific unit define).
inline constexpr int32_t kkduiSelectByUnitSet = 42;
/// The kind that marks the town-centre case.
inline constexpr int32_t kkduiSelectTownCentre = 4;
/// The sound played when no aircraft answers an aircraft key.
inline constexpr int32_t kkduiNoAircraftSound = 962;
/// The player statistic counting hot-key selections.
inline constexpr uint32_t kkduiHotKeyStatistic = 20;

/// Recalls saved group mGroup (0..9); with the centre flag the camera moves to it.
class KDUIEHKSelectGroup : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEHKSelectGroup"; }
  KDUIEHKSelectGroup(uint8_t inGroup, bool inCentre) : mGroup(inGroup), mCentre(inCentre ? 1 : 0) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  uint8_t mGroup;
  uint8_t mCentre;
};

/// Adds the selection to saved group mGroup.
class KDUIEHKAddSelectionToGroup : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEHKAddSelectionToGroup"; }
  explicit KDUIEHKAddSelectionToGroup(uint8_t inGroup) : mGroup(inGroup) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  uint8_t mGroup;
};

/// Makes saved group mGroup of the selection.
class KDUIEHKCreateGroup : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEHKCreateGroup"; }
  explicit KDUIEHKCreateGroup(uint8_t inGroup) : mGroup(inGroup) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  uint8_t mGroup;
};

/// One candidate of a unit-type key: the unit and whether the selection
/// already holds it.
struct KDUISelectionCandidate {
  KDComplexUnit* mUnit = nullptr;
  uint32_t mUnitID = 0;
  bool mSelected = false;
};

/// The unit a single press of a unit-type key takes: among the unselected
/// candidates the smallest id above the largest selected one; else the
/// unselected one with the smallest id; when all are selected, the selected
/// one with the smallest id. -1 for no candidate.
int32_t KDChooseCyclingCandidate(const std::vector<KDUISelectionCandidate>& inCandidates);

/// Selects idle citizens, idle soldiers, or own units of a unit set or a
/// civilization-specific define (buildings by type, heroes).
class KDUIEHKUnitSelection : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEHKUnitSelection"; }
  KDUIEHKUnitSelection(int32_t inUnitSet, int32_t inKind, bool inIdleCitizens, bool inIdleMilitary, bool inAll)
      : mUnitSet(inUnitSet), mKind(inKind), mIdleCitizens(inIdleCitizens), mIdleMilitary(inIdleMilitary), mAll(inAll) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// The candidates among the player's units, in list order (a unit may
  /// come more than once when several rules hold).
  std::vector<KDUISelectionCandidate> CollectCandidates(KDPlayer& inPlayer) const;

  int32_t mUnitSet;
  int32_t mKind;
  bool mIdleCitizens;
  bool mIdleMilitary;
  bool mAll;
  /// Whether Shift is held (the keyboard's; tests replace it).
  static std::function<bool()> sShiftHeld;
};

/// Selects the player's aircraft of one type nearest to the view's
/// reference point (or all of them); plays sound 962 when none answers.
class KDUIESelectClosestAircraft : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIESelectClosestAircraft"; }
  KDUIESelectClosestAircraft(int32_t inType, bool inAll);
  ~KDUIESelectClosestAircraft() override;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// Whether the unit is an aircraft of type inType (0 bomber, 1 atomic
  /// bomber, 2 fighter, 3 paratrooper aircraft) ready to take orders.
  static bool IsAircraftOfType(KDComplexUnit& inUnit, int32_t inType, bool inAll);

  int32_t mType;
  bool mAll;
  /// Where the view looks (tests replace it): the ground point under the
  /// screen's reference position.
  static std::function<GE3DPoint()> sReferencePoint;
};

/// Queues the jump to the next player event.
class KDUIEHKPlayerEvent : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEHKPlayerEvent"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The mouse wheel zooms the camera, within 0..1.
class KDUIEWheelZoom : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEWheelZoom"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// The zoom a wheel delta of inDelta gives from inZoom.
  static float ZoomAfterWheel(float inZoom, float inDelta);
};

/// The drag scroll of a map form: while the middle button is held the
/// pointer stands still and its movement scrolls the camera through the
/// form's scroll action. The event is the form's middle-button press and
/// release event, and while it grabs, the form's mouse-move event too (the
/// one it replaced comes back on release).
class KDUIEGrabScroll : public KDUINamedEvent {
 public:
  /// inScroll: the form's scroll action (a reference is held).
  explicit KDUIEGrabScroll(KDAScroll* inScroll);
  ~KDUIEGrabScroll() override;
  const char* GetClassName() const override { return "KDUIEGrabScroll"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// The scroll (x, y) of a pointer movement of (inX, inY) at camera zoom
  /// inZoom with the grab scroll speed preference inSpeed (0..1).
  static void ScrollOfMovement(int32_t inX, int32_t inY, float inZoom, float inSpeed, float& outX, float& outY);
  bool IsGrabbing() const { return mGrabbing; }

 private:
  KDAScroll* mScroll;
  UIEventReference mKeptMoveEvent;
  bool mGrabbing = false;
};

/// Mouse look: the pointer's sideways movement turns the camera about the
/// vertical, its movement up and down zooms, within 0..1.
class KDUIEMouseLookCamera : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMouseLookCamera"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// The turn (radians) and the zoom after it for a movement of (inX, inY).
  static float YawOfMovement(int32_t inX);
  static float ZoomAfterMovement(float inZoom, int32_t inY);
};

/// Shows or hides the objectives list.
class KDUIEMGToggleObjectives : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGToggleObjectives"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Same upgrade record: fewer hit points first; else the slower unit first
/// (b faster than a). Not a strict weak ordering across records: sort with
/// KDSortUnitsBounded.
bool CompareByGroupThenHitPoints(const KDComplexUnit& inA, const KDComplexUnit& inB);

/// Nearer to the reference point first (3-D distance).
class CompareByDistance {
 public:
  explicit CompareByDistance(const GE3DPoint& inPoint) : mPoint(inPoint) {}
  bool operator()(const KDComplexUnit& inA, const KDComplexUnit& inB) const;

 private:
  GE3DPoint mPoint;
};

/// A stable insertion sort that never leaves the range, whatever the
/// predicate answers (a cyclic predicate gives some order, never a fault).
template <class T, class Less>
void KDSortUnitsBounded(std::vector<T>& ioItems, Less&& inLess) {
  for (size_t i = 1; i < ioItems.size(); ++i) {
    size_t j = i;
    while (j > 0 && inLess(ioItems[j], ioItems[j - 1])) {
      std::swap(ioItems[j], ioItems[j - 1]);
      --j;
    }
  }
}
