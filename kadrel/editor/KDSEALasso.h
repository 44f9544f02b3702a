// The editor's rectangle selection: the game's rectangle message ids, read
// when the action is performed, change the editor selection; units of the
// camera class are never added by a rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "kadrel/ui/KDAction.h"

class KDSEALasso : public KDAction {
 public:
  KDSEALasso() : KDAction(false) {}
  /// A rectangle selection of message id inMessageID (0x4E replace, 0x4F
  /// add, 0x50 toggle) over the screen rectangle, queued.
  void BuildSelection(uint8_t inMessageID, const GERectangle& inRectangle, int32_t inClassFilter);
  /// The game's choice of rectangle message, built on this action: with a
  /// count above 2047 (a dragged box) modifier bit 0 adds (0x4F), else the
  /// box replaces (0x4E); with a class given (count 2047 or less) bit 1
  /// toggles (0x50), bit 0 adds, else replaces; inClassFilter 0 is any.
  void BuildSelectionMessage(const GERectangle& inRectangle, uint32_t inModifiers, uint32_t inCount,
                             int32_t inClassFilter);
  /// The right-drag of the map controls: every unit in the rectangle
  /// leaves the selection when the action is performed (the selection is
  /// changed by the action runner, under the world write lock).
  void Prepare(const GERectangle& inRectangle);
  /// The units of the rectangle (the picker's; class 0 any) join or leave.
  virtual void SelectInRectangle(const GERectangle& inRectangle, int32_t inClassFilter, bool inRemove, bool inNoAdd);
  /// The same for units already listed by id.
  /// Camera units join only with inCameras set.
  static void SelectUnits(const std::vector<uint32_t>& inIDs, bool inRemove, bool inNoAdd, bool inCameras = false);
  void Perform() override;
  void Undo() override {}

 private:
  uint8_t mMessageID = 0;  ///< 0: none; 1: the removing rectangle of Prepare
  GERectangle mRectangle{};
  int32_t mClassFilter = 0;
};
