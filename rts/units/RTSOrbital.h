// A model node that turns on its own (a rotor, a radar dish), marked by a
// name starting "orbital_cw_" or "orbital_ccw_" followed by degrees per second.
#pragma once

class GEModelNode;

class RTSOrbital {
 public:
  explicit RTSOrbital(GEModelNode* inNode);
  virtual ~RTSOrbital() = default;

  GEModelNode* GetNode() const { return mNode; }
  /// Radians per second; negative turns clockwise.
  float GetAngularSpeed() const { return mAngularSpeed; }

 private:
  GEModelNode* mNode;  ///< belongs to the descriptor's model; no reference
  float mAngularSpeed = 0.0f;
};
