// Blend format of a terrain vertex from the terrain its neighbours show.
#include "engine/ge/GETextureSet.h"

#include "engine/ge/GETerrainMesh.h"

// Compares a vertex's drawn terrain byte with those of its neighbours and stores the differences
// as one byte on the mesh; the result is out of date once any of these bytes changes.
void GETextureSet::SetTextureFormat(GETerrainMesh& ioMesh, int32_t inColumn, int32_t inRow) {
  if (!ioMesh.GetIsValidVertex(inColumn, inRow)) return;
  const uint8_t theOwn = ioMesh.GetTerrainByte(inColumn, inRow, 0);
  uint8_t theFormat = 0;
  uint32_t theBit = 0;
  for (int32_t theRow = inRow - 1; theRow <= inRow + 1; ++theRow) {
    for (int32_t theColumn = inColumn - 1; theColumn <= inColumn + 1; ++theColumn) {
      if (theRow == inRow && theColumn == inColumn) continue;
      if (ioMesh.GetIsValidVertex(theColumn, theRow) && ioMesh.GetTerrainByte(theColumn, theRow, 0) != theOwn) {
        theFormat = static_cast<uint8_t>(theFormat | (1u << theBit));
      }
      // Neighbours outside the mesh use up their bit too, so bit 3 stays the left one and bit 4
      // the right one. At (0, 0) only bits 4, 6 and 7 can be set.
      ++theBit;
    }
  }
  ioMesh.SetTextureFormatByte(inColumn, inRow, theFormat);
}
