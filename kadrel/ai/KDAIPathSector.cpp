// Sector grid dimensions, path sectors and sub-sectors: id lists, border
// links and the gate test.
#include "kadrel/ai/KDAIPathSector.h"

#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIAStarPathGraphGoal.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAITileObjects.h"
#include "kadrel/map/KDMap.h"

// Sizes the sector grid and keeps the books of sectors and their sub-sectors, which form the
// coarse route graph. A sector owns its sub-sectors by id, while neighbour lists and border links
// are plain pointers, each stored on one side only, so both sides have to be maintained by the
// caller. Route questions then read those links to decide whether a corner contact may be crossed,
// and read the map's tile objects to decide whether a gate lets a player through.
void KDAIPathSectorRegionInformation::SetUp(int32_t inTilesPerSide, int32_t inSide) {
  mSide = inSide;
  mArea = inSide * inSide;
  // Guards the division below; a side of 0 or less leaves a grid without sectors.
  if (inSide <= 0) {
    mPerRow = mPerColumn = 0;
    return;
  }
  const float theQuotient = static_cast<float>(inTilesPerSide) / static_cast<float>(inSide);
  int32_t theCount = static_cast<int32_t>(std::lround(theQuotient));
  // Rounding to nearest can fall short, so it is raised to the ceiling: 100 tiles at side 16 give
  // 6.25, rounded to 6, then 7, the last sector being partial. 96 tiles give exactly 6.
  if (static_cast<float>(theCount) < theQuotient) ++theCount;
  mPerRow = mPerColumn = theCount;
}

KDAIPathSector::~KDAIPathSector() { DeleteSubSectors(); }

void KDAIPathSector::DeleteSubSectors() {
  // Pointers to these sub-sectors in other neighbour lists and links are not cleared here, so they
  // must not be followed afterwards.
  for (auto& [theId, theSubSector] : mSubSectors) delete theSubSector;
  mSubSectors.clear();
}

void KDAIPathSector::AddContinent(KDAIContinent* inContinent) {
  if (std::find(mContinents.begin(), mContinents.end(), inContinent) == mContinents.end()) {
    mContinents.push_back(inContinent);
  }
}

void KDAIPathSector::AddPathArea(uint16_t inId) {
  // The binary search relies on the ids staying in ascending order, so ids may enter the list only
  // at the place found here.
  const auto theAt = std::lower_bound(mPathAreaIds.begin(), mPathAreaIds.end(), inId);
  if (theAt == mPathAreaIds.end() || *theAt != inId) mPathAreaIds.insert(theAt, inId);
}

void KDAIPathSector::RemovePathArea(uint16_t inId) {
  const auto theAt = std::lower_bound(mPathAreaIds.begin(), mPathAreaIds.end(), inId);
  if (theAt != mPathAreaIds.end() && *theAt == inId) mPathAreaIds.erase(theAt);
}

KDAIPathArea* KDAIPathSector::FindPathAreaAt(const U2DPoint& inPoint) const {
  // Running from the back means that the highest id wins if several areas hold the point.
  for (size_t i = mPathAreaIds.size(); i-- > 0;) {
    KDAIPathArea* theArea = gContinentManager.GetPathAreaById(mPathAreaIds[i]);
    if (theArea != nullptr && theArea->ContainsPoint(inPoint)) return theArea;
  }
  return nullptr;
}

void KDAIPathSector::AddSubSector(KDAIPathSubSector* inSubSector) {
  if (inSubSector == nullptr) return;
  inSubSector->SetSector(this);
  // The id is the key, so it must be set before the sub-sector is handed over. Adding the same
  // object again changes nothing; a different one with the same id destroys and replaces the old.
  auto [theAt, theInserted] = mSubSectors.try_emplace(inSubSector->GetId(), inSubSector);
  if (!theInserted && theAt->second != inSubSector) {
    delete theAt->second;
    theAt->second = inSubSector;
  }
}

bool KDAIPathSubSector::IsNeighbour(const KDAIPathSubSector* inOther) const {
  return std::find(mNeighbours.begin(), mNeighbours.end(), inOther) != mNeighbours.end();
}

void KDAIPathSubSector::AddNeighbour(KDAIPathSubSector* inOther) {
  // Links one way only: the other sub-sector does not learn of it.
  if (inOther != nullptr && inOther != this && !IsNeighbour(inOther)) mNeighbours.push_back(inOther);
}

bool KDAIPathSubSector::RemoveNeighbour(const KDAIPathSubSector* inOther) {
  for (auto theAt = mBorderLinks.begin(); theAt != mBorderLinks.end();) {
    // Reads the other's id, so it must still exist. Links that merely have it as a flank go too,
    // even when it is no neighbour and the answer is false.
    const bool theNames = inOther != nullptr && (theAt->first == inOther->mId || theAt->second.first == inOther ||
                                                 theAt->second.second == inOther);
    theAt = theNames ? mBorderLinks.erase(theAt) : std::next(theAt);
  }
  const auto theFound = std::find(mNeighbours.begin(), mNeighbours.end(), inOther);
  if (theFound == mNeighbours.end()) return false;
  mNeighbours.erase(theFound);
  return true;
}

bool KDAIPathSubSector::GetLinksTo(uint16_t inId, std::vector<FlankingPair>& outLinks) const {
  const auto [theFirst, theLast] = mBorderLinks.equal_range(inId);
  for (auto theAt = theFirst; theAt != theLast; ++theAt) outLinks.push_back(theAt->second);
  return false;
}

bool KDAIPathSubSector::IsBorderPassable(const KDAIPathSubSector* inOther, const KDAIPassableKinds& inTable) const {
  if (inOther == nullptr || inOther == this || !IsNeighbour(inOther)) return true;
  std::vector<FlankingPair> theLinks;
  // Asks for the links stored at the other under this one's id, the opposite direction to
  // GetLinkEndKindsTo.
  inOther->GetLinksTo(mId, theLinks);
  if (theLinks.empty()) return true;
  for (size_t i = theLinks.size(); i-- > 0;) {
    const FlankingPair& theLink = theLinks[i];
    // One allowed flank of one link is enough: if the first flank's kind is barred and the
    // second's allowed, the corner can be crossed. A null flank never helps.
    if ((theLink.first != nullptr && inTable.Allows(theLink.first->GetKind())) ||
        (theLink.second != nullptr && inTable.Allows(theLink.second->GetKind()))) {
      return true;
    }
  }
  return false;
}

void KDAIPathSubSector::GetLinkEndKindsTo(const KDAIPathSubSector& inOther, std::vector<int32_t>& outKinds) const {
  const auto [theFirst, theLast] = mBorderLinks.equal_range(inOther.mId);
  for (auto theAt = theFirst; theAt != theLast; ++theAt) {
    // Kinds are appended in one flat list and null flanks are left out, so the entries cannot be
    // paired up again by position.
    if (theAt->second.first != nullptr) outKinds.push_back(theAt->second.first->GetKind());
    if (theAt->second.second != nullptr) outKinds.push_back(theAt->second.second->GetKind());
  }
}

void KDAIPathSubSector::SetTiles(const std::vector<U2DPoint>& inPoints) { mTiles.Create(inPoints); }

// Without a sector the answer is 0, which looks the same as the first column.
int32_t KDAIPathSubSector::GetSectorX() const { return mSector != nullptr ? mSector->GetGridX() : 0; }
int32_t KDAIPathSubSector::GetSectorY() const { return mSector != nullptr ? mSector->GetGridY() : 0; }

bool KDAIPathSubSector::IsGatePassableFor(int32_t inPlayer) const {
  const KDMap* theMap = gContinentManager.GetMap();
  std::vector<U2DPoint> theTiles;
  mTiles.BuildPointList(theTiles);
  std::vector<KDAITileObject> theObjects;
  KDAITileObject theGate;
  bool theHasGate = false;
  for (size_t i = theTiles.size(); i-- > 0;) {
    const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(theTiles[i].mX, theTiles[i].mY) : nullptr;
    // Tiles off the map are passed over; if none is left, or there is no map, the answer is false.
    if (theTile == nullptr) continue;
    gContinentManager.GetTileObjects(theTile, theObjects);
    const auto theFound =
        std::find_if(theObjects.begin(), theObjects.end(), [](const KDAITileObject& inObject) { return inObject.IsGate(); });
    if (theFound != theObjects.end()) {
      // The gate is remembered across tiles, so a later tile without one is judged by the last
      // gate found.
      theGate = *theFound;
      theHasGate = true;
    }
    // A destroyed gate, or none at all, lets everyone through.
    if (!theHasGate || theGate.mHitPoints <= 0) return true;
    if (theGate.mGateLinked) continue;
    // A closed gate opens to its owner alone, and not even to him when locked: with owner 2 and no
    // lock, player 2 passes and player 3 does not. The lock has no effect on a gate that stands
    // open.
    if (theGate.mGateClosed && ((inPlayer != theGate.mOwner) || theGate.mGateLocked)) continue;
    return true;
  }
  return false;
}
