// The town a building belongs to, for the building's own questions.
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"

// Looks for the first of the owner's towns whose hull holds the tile, then falls back to the
// nearest town that has points; null without either.
KDTown* KDComplexUnit::FindOwnTown() const {
  const KDPlayer* const theOwner = GetOwner();
  if (theOwner == nullptr) return nullptr;
  const U2DPoint theTile{mTileX, mTileY};
  for (KDTown* theTown : theOwner->mTowns) {
    if (theTown->HullContains(theTile)) return theTown;
  }
  KDTown* theNearest = nullptr;
  int64_t theBest = 0;
  for (KDTown* theTown : theOwner->mTowns) {
    if (theTown->GetPointCount() == 0) continue;
    const int64_t theDistance = theTown->DistanceSquaredTo(theTile);
    // On equal distances the town that comes first in the list stays.
    if (theNearest == nullptr || theDistance < theBest) {
      theNearest = theTown;
      theBest = theDistance;
    }
  }
  return theNearest;
}
