// The editor's click selection: the game's click message ids, read when the
// action is performed, change the editor selection instead of being sent.
// Prepare runs during the interface update; Perform in the action runner.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "kadrel/ui/KDAction.h"

/// The selection messages' ids the editor reads.
inline constexpr uint8_t kSEMSelectUnit = 0x48, kSEMToggleUnit = 0x49, kSEMUnselectAll = 0x4B,
                         kSEMAlwaysAdd = 0x76, kSEMSelectUnits = 0x4E, kSEMAddUnits = 0x4F,
                         kSEMAddAndRemoveUnits = 0x50;

class KDSEAMouseClick : public KDAction {
 public:
  KDSEAMouseClick() : KDAction(false) {}
  /// A click built for (message id, unit id) and queued; a click already
  /// waiting keeps its place and this one is dropped.
  void BuildClick(uint8_t inMessageID, uint32_t inUnitID);
  /// The game's left-click selection built on this action for the unit
  /// under inPoint (local pick): modifier bit 0 -> always add (0x76), bit 1
  /// -> toggle (0x49), else select (0x48); class 780, and nature units of a
  /// flagged class other than kind 28, are never picked. Nothing picked
  /// clears the selection (0x4B) only without modifiers.
  void BuildClickSelection(uint32_t inModifiers, const GE2DPoint& inPoint);
  /// The right-button click of the editor's map controls: a picked unit
  /// that is selected leaves the selection, nothing picked clears it.
  void Prepare(float inX, float inY, bool inHit, uint32_t inModifiers, bool inOrienting, float inFacing,
               bool inWasOrienting);
  void Perform() override;
  void Undo() override {}
  bool HasMessage() const { return mMessageID != 0; }

 private:
  uint8_t mMessageID = 0;  ///< 0: none
  uint32_t mUnitID = 0;
};
