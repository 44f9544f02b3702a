// Named shaders: handles handed out by name, once per name.
#include <algorithm>

#include "engine/ge/GERasterizer.h"

namespace {

using ShaderList = std::vector<std::pair<std::string, uint32_t>>;

// Handles are one-based positions in the list, so 0 is free to mean "not found": the third entry
// has index 2 and handle 3. Entries must therefore keep their places, since removing or reordering
// one would change handles already given out.
uint32_t Find(const ShaderList& inList, const std::string& inName) {
  const auto theFound =
      std::find_if(inList.begin(), inList.end(), [&](const auto& inEntry) { return inEntry.first == inName; });
  return theFound == inList.end() ? 0u : static_cast<uint32_t>(theFound - inList.begin()) + 1u;
}

uint32_t Register(ShaderList& ioList, const std::string& inName, uint32_t inKind) {
  // A name seen before keeps its first handle and its first kind; inKind is then ignored.
  if (const uint32_t theHandle = Find(ioList, inName); theHandle != 0) return theHandle;
  ioList.emplace_back(inName, inKind);
  // After the append the size equals the new entry's position plus one, the same handle Find gives
  // for it later.
  return static_cast<uint32_t>(ioList.size());
}

}  // namespace

// One lock covers both search and append, so two threads registering the same name cannot both add
// it. Vertex and pixel shaders are numbered separately, so handle 1 can exist in both lists.
uint32_t GERasterizer::RegisterVertexShader(const std::string& inName, uint32_t inKind) {
  const std::lock_guard theGuard(mShaderLock);
  return Register(mVertexShaders, inName, inKind);
}

uint32_t GERasterizer::RegisterPixelShader(const std::string& inName, uint32_t inKind) {
  const std::lock_guard theGuard(mShaderLock);
  return Register(mPixelShaders, inName, inKind);
}

// Gives 0 for a name not registered and never adds it. The lock keeps the list from being
// reallocated by a registration during the search.
uint32_t GERasterizer::FindVertexShader(const std::string& inName) const {
  const std::lock_guard theGuard(mShaderLock);
  return Find(mVertexShaders, inName);
}

uint32_t GERasterizer::FindPixelShader(const std::string& inName) const {
  const std::lock_guard theGuard(mShaderLock);
  return Find(mPixelShaders, inName);
}

// The size of a model on screen, for choosing its level of detail.
#include <limits>

#include "engine/ge/GEModel.h"
#include "engine/ge/GETransformation.h"
#include "engine/ge/GEViewport.h"

// Projects the eight corners of the scaled, placed bounding box and returns the longer side of the
// pixel rectangle around them. Corners spanning 100 to 180 across and 50 to 90 down give max(80,
// 40) = 80.
float GERasterizer::GetPixelSize(const GEModel& inModel, const GETransformation& inPlacement, float inScale,
                                 const GEViewport& inViewport) const {
  const GEModelBox theBox = inModel.GetBoundingBox();
  // The bounds start inside out, so the first corner sets all four.
  float theLeft = std::numeric_limits<float>::max(), theTop = theLeft;
  float theRight = -theLeft, theBottom = -theLeft;
  for (uint32_t theCorner = 0; theCorner < 8; ++theCorner) {
    // Each bit of the corner number picks the maximum or minimum on one axis: corner 5 (binary
    // 101) takes maximum x, minimum y and maximum z.
    const GE3DPoint thePoint((theCorner & 1) != 0 ? theBox.mMax.x : theBox.mMin.x,
                             (theCorner & 2) != 0 ? theBox.mMax.y : theBox.mMin.y,
                             (theCorner & 4) != 0 ? theBox.mMax.z : theBox.mMin.z);
    GE2DPoint thePixel;
    // Scaling comes before the placement, so it is about the model's own origin. A single corner
    // that cannot be converted makes the whole size 0.
    if (!inViewport.ConvertWorldToPixel(
            inPlacement.Apply(GE3DPoint(thePoint.x * inScale, thePoint.y * inScale, thePoint.z * inScale)),
            thePixel)) {
      return 0.0f;
    }
    theLeft = std::min(theLeft, thePixel.x);
    theRight = std::max(theRight, thePixel.x);
    theTop = std::min(theTop, thePixel.y);
    theBottom = std::max(theBottom, thePixel.y);
  }
  return std::max(theRight - theLeft, theBottom - theTop);
}
