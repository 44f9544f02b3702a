// A model node that the unit turns toward its target ("turret_…"), with its
// model-space transformation and the pivot it turns about.
#pragma once

#include "engine/um/UMTypes.h"

class GEModelNode;

class RTSTurret {
 public:
  RTSTurret(const UMVector3& inPivot, const UMMatrix& inTransformation, GEModelNode* inNode)
      : mTransformation(inTransformation), mPivot(inPivot), mNode(inNode) {}
  virtual ~RTSTurret() = default;

  const UMMatrix& GetTransformation() const { return mTransformation; }
  const UMVector3& GetPivot() const { return mPivot; }
  GEModelNode* GetNode() const { return mNode; }

 private:
  UMMatrix mTransformation;  ///< the node's model-space transformation at frame 0
  UMVector3 mPivot;          ///< the node's origin in model space
  GEModelNode* mNode;        ///< belongs to the descriptor's model; no reference
};
