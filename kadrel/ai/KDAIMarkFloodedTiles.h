// The two finishing steps that every map-analysis flood shares: writing the
// flood's result into the storage's result grid for every tile it reached,
// and handing the reached tiles to the new area.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "kadrel/ai/KDAIArea.h"

/// For every node on the closed list and then on the open list: the tile's
/// result-grid entry := inValue and the tile is appended to outPoints (which
/// first gets room for inTileCount tiles).
template <class Storage>
void MarkFloodedTiles(Storage& ioStorage, const typename Storage::ResultType& inValue, uint32_t inTileCount,
                      std::vector<U2DPoint>& outPoints) {
  outPoints.reserve(outPoints.size() + inTileCount);
  ioStorage.ForEachClosedThenOpenListNode([&](const typename Storage::Node& inNode) {
    ioStorage.ResultAt(inNode.mX, inNode.mY) = inValue;
    outPoints.push_back(U2DPoint{inNode.mX, inNode.mY});
  });
}

/// Gives the area the flooded tiles (its outline and sector bounds follow),
/// lets the storage's next set-up clear only the area's bounds, and empties
/// the flood's point list.
template <class Storage>
void KDAIHandOverFloodedTiles(KDAIArea& ioArea, Storage* ioStorage, std::vector<U2DPoint>& ioPoints) {
  ioArea.SetPoints(ioPoints);
  if (ioStorage != nullptr) ioStorage->SetAreaRectangle(ioArea.GetBounds());
  ioPoints.clear();
}
