// The attack formation: buckets, rings and the goals at their slots.
#include "kadrel/ai/KDCPAttackFormation.h"

#include <algorithm>

#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "rts/physics/RTSPhysics.h"

namespace {
// These three numbers are compared with mUnitType from the player's class values. AnalyzeUnits
// uses them to send a unit to a bucket or to keep it out of one.
constexpr int32_t kAFRearRole = 27;
constexpr int32_t kAFNoFastRole = 24;
constexpr int32_t kAFRangedRole = 6;
// The flag alone does not make a unit fast; AnalyzeUnits also wants a speed above 1.0 and a role
// other than kAFNoFastRole.
constexpr uint32_t kAFFastFlag = 3;

int32_t AFRole(const KDComplexUnit& inUnit) { return KDGetPlayerClassValues(inUnit.mUnitClass).mUnitType; }
int32_t AFType(const KDComplexUnit& inUnit) { return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mClassID : 0; }

/// The unit's share of its health; a maximum of 0 counts as full health.
float AFHealth(const KDComplexUnit& inUnit) {
  const int32_t theMax = inUnit.GetMaxHitPoints();
  return theMax > 0 ? static_cast<float>(inUnit.mHitPoints) / static_cast<float>(theMax) : 1.0f;
}

// Each call takes a number from the synchronized generator, so it must run on every machine or on
// none. A failed draw counts as no flip.
bool AFDrawFlip() {
  float theDraw = 0.0f;
  if (!KDDrawSynchronizedRandom(theDraw)) return false;
  return RTSPhysics::RandomIntFromDraw(theDraw, 0, 1) != 0;
}
}  // namespace

KDCPAttackFormationNode::~KDCPAttackFormationNode() {
  // The node owns one reference to its formation. ApplyNode gives up that reference before it
  // stores another formation, so the count stays even.
  if (mFormation != nullptr) mFormation->Dereference();
}

KDCPAttackFormation::~KDCPAttackFormation() { ClearNodes(); }

// Node pointers returned by CreateRingNode, and the parent links between nodes, are dead after
// this.
void KDCPAttackFormation::ClearNodes() { mNodes.clear(); }

// Each unit lands in the first bucket whose test it passes, so the order of the tests matters: a
// priest with range 9 goes to mE and never reaches the range test. Units without a class get no
// bucket. The results are added to outAnalysis, which Arrange passes in empty.
void KDCPAttackFormation::AnalyzeUnits(KDCPAttackFormationUnitAnalysis& outAnalysis) const {
  if (mSubGroup == nullptr) return;
  for (KDComplexUnit* theUnit : mSubGroup->GetUnits()) {
    const KDUnitClass* const theClass = theUnit->mUnitClass;
    if (theClass == nullptr) continue;
    const int32_t theType = AFType(*theUnit);
    // Only the subgroup's lead is moved to mE for low health; other hurt units are sorted by role,
    // speed and range as usual.
    const bool theLeadHurt = mSubGroup->IsLead(theUnit) && AFHealth(*theUnit) < kRearHealth;
    if (theClass->mIsPriest != 0 || AFRole(*theUnit) == kAFRearRole || theLeadHurt) {
      outAnalysis.mE.emplace(theType, theUnit);
    } else if (theClass->TestFlag(kAFFastFlag) && theUnit->GetMoveSpeed() > 1.0f && AFRole(*theUnit) != kAFNoFastRole) {
      outAnalysis.mB.emplace(theType, theUnit);
    } else if (const float theRange = theUnit->GetAttackRange(); theRange > 1.0f) {
      if (AFRole(*theUnit) == kAFRangedRole) {
        outAnalysis.mA.emplace(theType, theUnit);
      } else {
        // mD is keyed by range, while the other buckets are keyed by class id.
        outAnalysis.mD.emplace(theRange, theUnit);
      }
    } else {
      outAnalysis.mC.emplace(theType, theUnit);
    }
  }
  // A lone unit of its bucket joins the wider ring.
  if (outAnalysis.mB.size() == 1) {
    outAnalysis.mC.insert(*outAnalysis.mB.begin());
    outAnalysis.mB.clear();
  }
  if (outAnalysis.mA.size() == 1) {
    // The unit is fetched before the clear, and its key changes from class id to range because mD
    // is keyed that way.
    KDComplexUnit* const theUnit = outAnalysis.mA.begin()->second;
    outAnalysis.mD.emplace(theUnit->GetAttackRange(), theUnit);
    outAnalysis.mA.clear();
  }
}

// The old nodes go first, so arranging again does not leave a unit in two nodes. Units get no
// goals here; Apply issues them.
void KDCPAttackFormation::Arrange() {
  ClearNodes();
  KDCPAttackFormationUnitAnalysis theAnalysis;
  AnalyzeUnits(theAnalysis);
  BuildNodes(theAnalysis);
}

// Makes up to three rings: mE, then mD, then the remaining buckets together. Each ring's parent is
// the last one made before it, so with mD empty the merged ring hangs on the mE ring, and the
// first ring made has no parent.
void KDCPAttackFormation::BuildRings(KDCPAttackFormationUnitAnalysis& ioAnalysis) {
  // No number is drawn unless flipping is allowed, so arranging leaves the
  // synchronized generator alone.
  const bool theFlip = mAllowFlip != 0 && AFDrawFlip();
  float theRadius = 0.0f;
  KDCPAttackFormationNode* theLast = nullptr;
  if (!ioAnalysis.mE.empty()) {
    theLast = CreateRingNode(ioAnalysis.mE, nullptr, 0, 4, 7, 0.0f, false, theFlip);
    theRadius = (theLast != nullptr ? theLast->mRadius : 1.0f) + 1.5f;
  }
  if (!ioAnalysis.mD.empty()) {
    // CreateRingNode takes a map with integer keys, so mD is keyed anew by class id. The keys do
    // not decide the places, because the units are sorted again there.
    std::multimap<int32_t, KDComplexUnit*> theByType;
    for (const auto& [theRange, theUnit] : ioAnalysis.mD) theByType.emplace(AFType(*theUnit), theUnit);
    theLast = CreateRingNode(theByType, theLast, 0, 4, 7, theRadius, false, theFlip);
    theRadius = (theLast != nullptr ? theLast->mRadius : 1.0f) + 1.0f;
  }
  std::multimap<int32_t, KDComplexUnit*> theMerged;
  for (const auto* theBucket : {&ioAnalysis.mA, &ioAnalysis.mC, &ioAnalysis.mB}) {
    for (const auto& theEntry : *theBucket) theMerged.insert(theEntry);
  }
  if (!theMerged.empty()) CreateRingNode(theMerged, theLast, 0, 4, 7, theRadius, false, theFlip);
}

KDCPAttackFormationNode* KDCPAttackFormation::CreateRingNode(const std::multimap<int32_t, KDComplexUnit*>& inBucket,
                                                             KDCPAttackFormationNode* inParent, uint32_t inFlags,
                                                             int32_t inValue, int32_t inType, float inSpacing,
                                                             bool inPairSpecials, bool inQuarterTurn) {
  if (inBucket.empty()) return nullptr;
  std::vector<KDComplexUnit*> theUnits;
  for (const auto& theEntry : inBucket) theUnits.push_back(theEntry.second);
  // Greater reach first, then fewer hit points, then the unit id, so that
  // every machine sorts alike.
  std::sort(theUnits.begin(), theUnits.end(), [](const KDComplexUnit* a, const KDComplexUnit* b) {
    const float ra = a->GetAttackRange(), rb = b->GetAttackRange();
    if (ra != rb) return ra > rb;
    if (a->mHitPoints != b->mHitPoints) return a->mHitPoints < b->mHitPoints;
    // Unit ids settle the remaining ties. Without them std::sort could leave equal units in any
    // order, and the slots could differ between machines.
    return a->mUnitID < b->mUnitID;
  });
  auto theNode = std::make_unique<KDCPAttackFormationNode>();
  theNode->mRowValue = inValue;
  theNode->mFormationType = inType;
  theNode->mParent = inParent;
  // The two switches are added to the caller's flags as bits 4 and 8, so flags of 0 with only the
  // quarter turn give 8.
  theNode->mFlags = inFlags | (inPairSpecials ? 4u : 0u) | (inQuarterTurn ? 8u : 0u);
  theNode->mSpacing = inSpacing;
  theNode->mIndex = 0;
  theNode->mRadius = 1.0f;
  // The sorted list is stored backwards, so the greatest reach comes last. Units with range 7,
  // range 5 at 20 hit points and range 5 at 40 are stored as 5 at 40, 5 at 20, then 7.
  theNode->mControllers.assign(theUnits.rbegin(), theUnits.rend());
  mNodes.push_back(std::move(theNode));
  // The node lives on the heap, so this pointer stays good while further nodes are added.
  return mNodes.back().get();
}

// Centres every ring on the same point and may be called again for a new point without arranging
// anew. The centre must be set before ApplyNode, which takes the formation's centre and the
// starting bounds from it.
void KDCPAttackFormation::Apply(const U2DPoint& inPoint, float inHeading, bool inAllowFlip) {
  mAllowFlip = inAllowFlip ? 1 : 0;
  for (const auto& theNode : mNodes) {
    theNode->mCentre = {static_cast<float>(inPoint.mX), static_cast<float>(inPoint.mY), 0.0f};
    OrientNode(*theNode, inHeading);
    ApplyNode(*theNode);
    theNode->mApplied = 1;
  }
}

void KDCPAttackFormation::ApplyNode(KDCPAttackFormationNode& ioNode) {
  if (ioNode.mControllers.empty()) return;
  if (ioNode.mFormation != nullptr) ioNode.mFormation->Dereference();
  // If no formation can be made, the member is null here, so the destructor does not drop the old
  // reference a second time.
  ioNode.mFormation = KDCreateFormation(ioNode.mFormationType);
  if (ioNode.mFormation == nullptr) return;
  // Only a circle has a minimum radius to set; other formation types go on unchanged.
  if (auto* const theCircle = dynamic_cast<KDFCircle*>(ioNode.mFormation)) {
    // The ring's own start angle is fixed by the circle; the quarter turn
    // flag stays on the node.
    theCircle->mMinimumRadius = ioNode.mRadius;
  }
  // The bounds hold the greatest y, least x, greatest x and least y, all starting at the centre,
  // so the box contains it. With centre (10, 10) and slots at (12, 9) and (8, 13) they end as 13,
  // 8, 12, 9.
  ioNode.mBounds = {ioNode.mCentre[1], ioNode.mCentre[0], ioNode.mCentre[0], ioNode.mCentre[1]};
  ioNode.mFormation->SetCentre(GE3DPoint{ioNode.mCentre[0], ioNode.mCentre[1], ioNode.mCentre[2]});
  std::vector<KDFormationSlot> theSlots;
  ioNode.mFormation->ComputeSlots(ioNode.mControllers, theSlots, false);
  KDCPAttackCommander* const theCommander =
      mSubGroup != nullptr && mSubGroup->GetGroup() != nullptr ? mSubGroup->GetGroup()->GetCommander() : nullptr;
  // The slots count as work in the commander's current update, so a large formation leaves less of
  // the budget for the groups still waiting.
  if (theCommander != nullptr) theCommander->AddWork(static_cast<int32_t>(theSlots.size()));
  for (const KDFormationSlot& theSlot : theSlots) {
    auto theGoal = std::make_unique<KDUGLocation>(GE2DPoint{theSlot.mPosition.x, theSlot.mPosition.y}, uint8_t{1},
                                                  static_cast<uint8_t>(mArrived == 0 ? 1 : 0), uint8_t{1},
                                                  theSlot.mFacing, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0},
                                                  uint8_t{0});
    // A refused goal is dropped here; its slot still counts for the bounds.
    if (mSubGroup != nullptr) mSubGroup->IssueGoal(theSlot.mUnit, std::move(theGoal), 0, 8000);
    ioNode.mBounds[0] = std::max(ioNode.mBounds[0], theSlot.mPosition.y);
    ioNode.mBounds[1] = std::min(ioNode.mBounds[1], theSlot.mPosition.x);
    ioNode.mBounds[2] = std::max(ioNode.mBounds[2], theSlot.mPosition.x);
    ioNode.mBounds[3] = std::min(ioNode.mBounds[3], theSlot.mPosition.y);
  }
  ioNode.mApplied = 1;
}
