// The saved layout of the sub-sectors and path areas: a running game's
// repairs reuse freed ids and append neighbours in repair order, a whole
// analysis numbers and links in scan order. A loaded game renumbers its
// analysis to the saved layout so that its searches match the saved game's.
#include <algorithm>
#include <tuple>
#include <utility>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathArea.h"

namespace {

using LinkTriple = std::tuple<uint16_t, const KDAIPathSubSector*, const KDAIPathSubSector*>;

// Null becomes 0, so a 0 in a saved link means no sub-sector flanks that side; ApplyLayout reads
// it back as a null flank.
uint16_t SubSectorIdOf(const KDAIPathSubSector* inSubSector) { return inSubSector != nullptr ? inSubSector->GetId() : 0; }

/// A sub-sector's distinct links as neighbour id and flanking sub-sectors,
/// sorted. (A repair that links one contact again lists its link twice; a
/// whole analysis lists it once.)
std::vector<LinkTriple> SortedLinks(const KDAIPathSubSector& inSubSector) {
  std::vector<LinkTriple> theLinks;
  for (const auto& [theId, thePair] : inSubSector.GetBorderLinks()) theLinks.emplace_back(theId, thePair.first, thePair.second);
  // The flanking sub-sectors sort by address, an order that holds only within one run. That is
  // enough, because ApplyLayout sorts its own triples the same way before comparing.
  std::sort(theLinks.begin(), theLinks.end());
  theLinks.erase(std::unique(theLinks.begin(), theLinks.end()), theLinks.end());
  return theLinks;
}

}  // namespace

// Neighbours and links are copied in their stored order, which ApplyLayout restores. Pointers
// become ids, and each entry also carries a tile and a tile count by which an analysis with other
// ids can find the same object.
KDAIAnalysisLayout KDAIContinentManager::GetLayout() const {
  KDAIAnalysisLayout theLayout;
  // Empty slots get no entry, so the size is kept apart: 6 slots with slots 0 and 3 null give size
  // 6 and 4 entries.
  theLayout.mSubSectorTableSize = static_cast<uint32_t>(mPathSubSectors.size());
  theLayout.mNextSubSectorId = mNextSubSectorId;
  theLayout.mFreeSubSectorIds = mFreeSubSectorIds;
  for (const KDAIPathSubSector* theSubSector : mPathSubSectors) {
    if (theSubSector == nullptr) continue;
    KDAISubSectorLayout theEntry;
    theEntry.mId = theSubSector->GetId();
    theEntry.mKeyTile = theSubSector->GetKeyTile();
    theEntry.mTileCount = theSubSector->GetTileCount();
    for (const KDAIPathSubSector* theNeighbour : theSubSector->GetNeighbours()) {
      theEntry.mNeighbours.push_back(SubSectorIdOf(theNeighbour));
    }
    for (const auto& [theId, thePair] : theSubSector->GetBorderLinks()) {
      theEntry.mLinks.push_back({theId, SubSectorIdOf(thePair.first), SubSectorIdOf(thePair.second)});
    }
    theLayout.mSubSectors.push_back(std::move(theEntry));
  }
  theLayout.mPathAreaTableSize = static_cast<uint32_t>(mPathAreas.size());
  theLayout.mNextPathAreaId = mNextPathAreaId;
  theLayout.mFreePathAreaIds = mFreePathAreaIds;
  for (const KDAIPathArea* theArea : mPathAreas) {
    // An area without points has no tile to be found by.
    if (theArea == nullptr || theArea->GetPointCount() == 0) continue;
    KDAIPathAreaLayout theEntry;
    theEntry.mId = theArea->GetPathAreaId();
    // Returning false ends the visit after the first point; one tile is enough to find the area
    // again.
    theArea->GetPointSet().VisitUntil([&theEntry](const U2DPoint& inPoint) {
      theEntry.mTile = inPoint;
      return false;
    });
    theEntry.mTileCount = theArea->GetPointCount();
    theLayout.mPathAreas.push_back(theEntry);
  }
  return theLayout;
}

// Matches the saved entries with the present objects in local tables, then renumbers. A false
// return leaves the manager as it was. No sub-sector or area is created or deleted; the same
// objects get other ids and table slots.
bool KDAIContinentManager::ApplyLayout(const KDAIAnalysisLayout& inLayout) {
  // Every check comes before the first change.
  const size_t theSubCount = static_cast<size_t>(
      std::count_if(mPathSubSectors.begin(), mPathSubSectors.end(), [](const auto* p) { return p != nullptr; }));
  const size_t theAreaCount = static_cast<size_t>(
      std::count_if(mPathAreas.begin(), mPathAreas.end(), [](const auto* p) { return p != nullptr; }));
  // Equal counts, together with the rule below that no object is matched twice, leave no present
  // object without a saved entry.
  if (theSubCount != inLayout.mSubSectors.size() || theAreaCount != inLayout.mPathAreas.size()) return false;

  // The sub-sectors, found by their key tiles.
  std::vector<KDAIPathSubSector*> theSubById(inLayout.mSubSectorTableSize, nullptr);
  // Indexed by the present id, while theSubById is indexed by the saved one.
  std::vector<uint8_t> theTaken(mPathSubSectors.size(), 0);
  for (const KDAISubSectorLayout& theEntry : inLayout.mSubSectors) {
    KDAIPathSubSector* theSub = GetPathSubSectorAtPoint(theEntry.mKeyTile);
    if (theSub == nullptr || theSub->GetKeyTile() != theEntry.mKeyTile || theSub->GetTileCount() != theEntry.mTileCount ||
        theSub->GetId() >= theTaken.size() || theTaken[theSub->GetId()] != 0) {
      return false;
    }
    theTaken[theSub->GetId()] = 1;
    theSubById[theEntry.mId] = theSub;
  }
  // The same neighbours and links, only in another order.
  std::vector<std::vector<KDAIPathSubSector*>> theNeighbours(inLayout.mSubSectors.size());
  // A multimap keeps equal keys in insertion order, so adding links in saved order also restores
  // the order among several links to one neighbour.
  std::vector<std::multimap<uint16_t, KDAIPathSubSector::FlankingPair>> theLinks(inLayout.mSubSectors.size());
  for (size_t i = 0; i < inLayout.mSubSectors.size(); ++i) {
    const KDAISubSectorLayout& theEntry = inLayout.mSubSectors[i];
    const KDAIPathSubSector* theSub = theSubById[theEntry.mId];
    for (uint16_t theId : theEntry.mNeighbours) {
      KDAIPathSubSector* theNeighbour = theSubById[theId];
      if (theNeighbour == nullptr || !theSub->IsNeighbour(theNeighbour)) return false;
      theNeighbours[i].push_back(theNeighbour);
    }
    std::vector<KDAIPathSubSector*> theUnique = theNeighbours[i];
    std::sort(theUnique.begin(), theUnique.end());
    // Distinct entries that are all real neighbours, in equal number, must be the same set.
    // Without the duplicate test, saved 5, 9, 9 would pass against neighbours 5, 7, 9.
    if (std::adjacent_find(theUnique.begin(), theUnique.end()) != theUnique.end() ||
        theUnique.size() != theSub->GetNeighbours().size()) {
      return false;
    }
    std::vector<LinkTriple> theSaved;
    for (const KDAISubSectorLayout::Link& theLink : theEntry.mLinks) {
      KDAIPathSubSector* const theTo = theSubById[theLink.mNeighbour];
      KDAIPathSubSector* const theFirst = theSubById[theLink.mFirst];
      KDAIPathSubSector* const theSecond = theSubById[theLink.mSecond];
      if (theTo == nullptr || (theLink.mFirst != 0 && theFirst == nullptr) ||
          (theLink.mSecond != 0 && theSecond == nullptr)) {
        return false;
      }
      // Compared under the fresh ids, kept under the saved ones.
      theSaved.emplace_back(theTo->GetId(), theFirst, theSecond);
      theLinks[i].emplace(theLink.mNeighbour, KDAIPathSubSector::FlankingPair{theFirst, theSecond});
    }
    std::sort(theSaved.begin(), theSaved.end());
    // Repeats are dropped only for the comparison; theLinks keeps them, so a link that was saved
    // twice is restored twice.
    theSaved.erase(std::unique(theSaved.begin(), theSaved.end()), theSaved.end());
    if (theSaved != SortedLinks(*theSub)) return false;
  }

  // The path areas, found by one of their tiles.
  std::vector<uint16_t> theAreaIdByOld(mPathAreas.size(), 0);
  std::vector<KDAIPathArea*> theAreaById(inLayout.mPathAreaTableSize, nullptr);
  for (const KDAIPathAreaLayout& theEntry : inLayout.mPathAreas) {
    KDAIPathArea* theArea = GetPathAreaAtPoint(theEntry.mTile);
    // The look-up can answer from the sub-sector's area id alone, so the area itself is asked
    // whether it holds the tile.
    if (theArea == nullptr || theArea->GetPointCount() != theEntry.mTileCount || !theArea->ContainsPoint(theEntry.mTile) ||
        theArea->GetPathAreaId() >= theAreaIdByOld.size() || theAreaIdByOld[theArea->GetPathAreaId()] != 0) {
      return false;
    }
    theAreaIdByOld[theArea->GetPathAreaId()] = theEntry.mId;
    theAreaById[theEntry.mId] = theArea;
  }

  // Sub-sectors: ids, table, order of neighbours and links, sector keys.
  for (const KDAISubSectorLayout& theEntry : inLayout.mSubSectors) theSubById[theEntry.mId]->SetId(theEntry.mId);
  for (size_t i = 0; i < inLayout.mSubSectors.size(); ++i) {
    KDAIPathSubSector* theSub = theSubById[inLayout.mSubSectors[i].mId];
    theSub->SetNeighbours(std::move(theNeighbours[i]));
    theSub->SetBorderLinks(std::move(theLinks[i]));
  }
  // Sectors hold their sub-sectors keyed by id, so the keys are renewed once SetId has run.
  for (KDAIPathSector* theSector : mPathSectors) {
    if (theSector != nullptr) theSector->RekeySubSectors();
  }
  mPathSubSectors = std::move(theSubById);
  mFreeSubSectorIds = inLayout.mFreeSubSectorIds;
  mNextSubSectorId = inLayout.mNextSubSectorId;
  // The grid stores ids, which would now point into the wrong slots of the new table. An empty
  // grid needs nothing, as look-ups then search the sectors.
  if (!mSubSectorGrid.empty()) {
    for (const KDAIPathSubSector* theSub : mPathSubSectors) {
      if (theSub == nullptr) continue;
      theSub->GetTiles().VisitUntil([this, theSub](const U2DPoint& inTile) {
        mSubSectorGrid[static_cast<size_t>(inTile.mX) * static_cast<size_t>(mGridWidth) + static_cast<size_t>(inTile.mY)] =
            theSub->GetId();
        return true;
      });
    }
  }

  // Path areas: ids, table, and every list that names them.
  for (KDAIPathSubSector* theSub : mPathSubSectors) {
    // The map takes old ids, so it must be applied once to each holder; a second pass would
    // translate an id that is already new.
    if (theSub != nullptr && theSub->GetPathAreaId() < theAreaIdByOld.size()) {
      theSub->SetPathAreaId(theAreaIdByOld[theSub->GetPathAreaId()]);
    }
  }
  for (KDAIPathSector* theSector : mPathSectors) {
    if (theSector != nullptr) theSector->RenumberPathAreas(theAreaIdByOld);
  }
  for (KDAIContinent* theContinent : mContinents) {
    if (theContinent != nullptr) theContinent->RenumberPathAreas(theAreaIdByOld);
  }
  // Has to precede the move below, which empties theAreaById.
  for (const KDAIPathAreaLayout& theEntry : inLayout.mPathAreas) theAreaById[theEntry.mId]->SetPathAreaId(theEntry.mId);
  mPathAreas = std::move(theAreaById);
  mFreePathAreaIds = inLayout.mFreePathAreaIds;
  mNextPathAreaId = inLayout.mNextPathAreaId;
  return true;
}
