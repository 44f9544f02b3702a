// Polygon clipping against one plane (one pass of Sutherland and Hodgman).
#include "engine/ge/GE3DPlane.h"

// Walks the polygon's edges, the last one closing back to the first vertex, keeping vertices on
// the kept side and adding a point where an edge changes sides.
void GE3DPlane::ClipVertices(std::vector<GE3DPoint>& ioVertices) const {
  if (ioVertices.empty()) return;
  std::vector<GE3DPoint> theKept;
  theKept.reserve(ioVertices.size() + 1);
  for (std::size_t i = 0; i < ioVertices.size(); ++i) {
    const GE3DPoint& theFrom = ioVertices[i];
    const GE3DPoint& theTo = ioVertices[(i + 1) % ioVertices.size()];
    const float theFromDistance = GetDistance(theFrom);
    const float theToDistance = GetDistance(theTo);
    if (theFromDistance >= 0.0f) theKept.push_back(theFrom);
    if ((theFromDistance >= 0.0f) != (theToDistance >= 0.0f)) {
      // The signs differ here, so the divisor is not zero: distances 3 and -1 give 3 / 4 = 0.75.
      const float theT = theFromDistance / (theFromDistance - theToDistance);
      theKept.push_back(theFrom.InterpolateTo(theTo, theT));
    }
  }
  if (theKept.size() < 3) theKept.clear();
  ioVertices.swap(theKept);
}

bool GE3DPlane::Intersects(const GELine& inLine, float& outT) const {
  const float theAlong = UMVec3Dot(mNormal, inLine.mDirection);
  if (theAlong == 0.0f) return false;
  // Counted in lengths of mDirection and not limited to a range; a negative value lies behind the
  // origin.
  outT = -GetDistance(inLine.mOrigin) / theAlong;
  return true;
}
