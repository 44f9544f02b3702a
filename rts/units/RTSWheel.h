// A model node that rolls with the unit's movement ("wheel…").
#pragma once

class GEModelNode;

class RTSWheel {
 public:
  explicit RTSWheel(GEModelNode* inNode);
  virtual ~RTSWheel() = default;

  GEModelNode* GetNode() const { return mNode; }
  /// Half the height (z extent) of the node's box in model space.
  float GetRadius() const { return mRadius; }

 private:
  GEModelNode* mNode;  ///< belongs to the descriptor's model; no reference
  float mRadius = 0.0f;
};
