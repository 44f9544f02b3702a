// Tread scroll speed from the node name: the number after its last "_".
#include "rts/units/RTSTread.h"

#include "engine/ge/GEModel.h"
#include "rts/units/RTSSubPartName.h"

RTSTread::RTSTread(GEModelNode* inNode) : mNode(inNode) {
  const UWideString& theName = mNode->GetName();
  const uint32_t theLast = theName.FindBackwards("_");
  if (theLast != UWideString::kNotFound) mScrollSpeed = RTSParseDecimal(theName.GetSubstring(theLast + 1));
  mIsTread = RTSStartsWithNoCase(theName, "tread_") ? 1 : 0;
  mLength = mNode->GetBoundingBox().GetExtent().y;
}
