// Wheel radius from the node's box carried to model space.
#include "rts/units/RTSWheel.h"

#include "engine/ge/GEModel.h"

RTSWheel::RTSWheel(GEModelNode* inNode) : mNode(inNode) {
  UMMatrix theMatrix = mNode->GetTransformation(0);
  for (const GEModelNode* theNode = mNode->GetParent(); theNode != nullptr; theNode = theNode->GetParent())
    theMatrix = theMatrix * theNode->GetTransformation(0);
  mRadius = 0.5f * mNode->GetBoundingBox().Transform(theMatrix).GetExtent().z;
}
