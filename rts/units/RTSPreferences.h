// What the unit descriptors ask of the graphics preferences while they load
// media and choose the model to draw. The game's graphics preferences and
// the three-dimensional menu scenes answer it.
#pragma once

#include <cstdint>

class RTSPreferences {
 public:
  virtual ~RTSPreferences() = default;
  /// 0 full models, 1 reduced models.
  virtual uint32_t GetModelDetail() const = 0;
  /// Set: every unit keeps its full-detail model whatever its size on screen.
  virtual uint8_t GetFullDetailSwitch() const = 0;
  /// 0 to 100.
  virtual uint32_t GetGraphicsQuality() const = 0;
};
