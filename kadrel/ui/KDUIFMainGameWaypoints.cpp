// The minimap's marks of where the selected units' queued orders lead: at
// most eight, taken level by level across the selection (every unit's last
// order before any unit's second-to-last), with close points merged.
#include <map>
#include <vector>

#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"

namespace {
/// The most marks shown.
constexpr size_t kkduiMaxWaypoints = 8;
/// Marks closer than this (squared map units) are one.
constexpr float kkduiWaypointMergeSquared = 36.0f;
/// The goal lists a unit can hold.
constexpr uint32_t kkduiMaxGoalLists = 5;

/// One unit's orders by level: 1 is the last order of each list.
using KDWaypointLevels = std::multimap<uint32_t, const KDUnitGoal*>;

/// An order whose target is a mark: active, not exploring, not a route's
/// own intermediate point.
bool IsMarkedOrder(const KDUnitGoal* inGoal) {
  return inGoal != nullptr && inGoal->mActive != 0 && inGoal->mGoalType != kkdugtExplore && !inGoal->IsAutoWaypointMove();
}

void AddWaypointMarker(const KDUnitGoal* inGoal, std::vector<GE2DPoint>& ioPoints) {
  if (ioPoints.size() >= kkduiMaxWaypoints || !IsMarkedOrder(inGoal)) return;
  GE3DPoint theTarget;
  inGoal->GetTargetPoint(theTarget);
  const GE2DPoint thePoint{theTarget.x, theTarget.y};
  for (const GE2DPoint& theListed : ioPoints) {
    if (theListed.DistanceToSquared(thePoint) <= kkduiWaypointMergeSquared) return;
  }
  ioPoints.push_back(thePoint);
  if (gMiniMap != nullptr) gMiniMap->AddWaypoint(thePoint);
}

void CollectUnitWaypoints(KDComplexUnit& inUnit, KDWaypointLevels& outLevels) {
  KDUnitClass* theClass = inUnit.mUnitClass;
  const bool theBuilding = theClass != nullptr && theClass->IsBuilding();
  const KDGoalQueueContainer* theFirstList = inUnit.GetGoalList(0);
  if (!theBuilding && (theFirstList == nullptr || theFirstList->GetCount() <= 1)) return;
  // A building's own list holds its work; its rally and mission lists are marked.
  const uint32_t theFirst = theBuilding ? 1 : 0;
  for (uint32_t theLevel = 1;; ++theLevel) {
    bool theAdded = false;
    for (uint32_t theList = theFirst; theList < kkduiMaxGoalLists; ++theList) {
      const KDGoalQueueContainer* theGoals = inUnit.GetGoalList(theList);
      if (theGoals == nullptr || theGoals->GetCount() < theLevel) continue;
      const KDUnitGoal* theGoal = theGoals->GetAt(theGoals->GetCount() - theLevel);
      if (theGoal == nullptr || theGoal->IsAutoWaypointMove()) continue;
      outLevels.emplace(theLevel, theGoal);
      theAdded = true;
    }
    if (!theAdded) return;
  }
}

/// Marks the unit's lowest level; true while later levels remain.
bool TakeNextWaypoints(KDWaypointLevels& ioLevels, std::vector<GE2DPoint>& ioPoints) {
  if (ioLevels.empty()) return false;
  auto theEntry = ioLevels.begin();
  const uint32_t theLevel = theEntry->first;
  AddWaypointMarker(theEntry->second, ioPoints);
  ioLevels.erase(theEntry);
  while (!ioLevels.empty()) {
    if (ioPoints.size() >= kkduiMaxWaypoints) return false;
    theEntry = ioLevels.begin();
    if (theEntry->first != theLevel) return true;
    AddWaypointMarker(theEntry->second, ioPoints);
    ioLevels.erase(theEntry);
  }
  return false;
}
}  // namespace

void KDUIFMainGame::RebuildWaypointMarkers() const {
  if (gMiniMap != nullptr) gMiniMap->ClearWaypoints();
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr || theSelection->GetMemberCount() == 0) return;
  std::vector<KDWaypointLevels> theLevels(theSelection->GetMemberCount());
  for (uint32_t i = 0; i < theSelection->GetMemberCount(); ++i) CollectUnitWaypoints(*theSelection->GetMember(i), theLevels[i]);
  std::vector<GE2DPoint> thePoints;
  for (bool theMore = true; theMore;) {
    theMore = false;
    for (KDWaypointLevels& theUnitLevels : theLevels) {
      if (thePoints.size() > kkduiMaxWaypoints) break;
      if (TakeNextWaypoints(theUnitLevels, thePoints)) theMore = true;
    }
  }
}
