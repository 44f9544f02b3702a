// A model node whose texture scrolls: a track ("tread_", follows the unit's
// movement) or a conveyor ("scroll_", always runs). The speed is the number
// after the name's last "_".
#pragma once

#include <cstdint>

class GEModelNode;

class RTSTread {
 public:
  explicit RTSTread(GEModelNode* inNode);
  virtual ~RTSTread() = default;

  GEModelNode* GetNode() const { return mNode; }
  float GetScrollSpeed() const { return mScrollSpeed; }
  /// The node's length along the unit's forward axis (the y extent of its box).
  float GetLength() const { return mLength; }
  /// 1 for a "tread_" node, 0 for a "scroll_" node.
  uint8_t GetIsTread() const { return mIsTread; }

 private:
  GEModelNode* mNode;  ///< belongs to the descriptor's model; no reference
  float mScrollSpeed = 0.0f;
  float mLength = 0.0f;
  uint8_t mIsTread = 0;
};
