// The unit picker: registration of the drawn models, the ray pick and the
// rectangle picks.
#include "kadrel/graphics/KDUnitPicker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ge/GE3DPlane.h"
#include "engine/ge/GERasterizer.h"
#include "engine/tm/TMTime.h"
#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/graphics/KDUPSelectCandidate.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

// Answers which units lie under a screen point or inside a screen rectangle, using the models
// registered for the current frame. A frame calls BeginFrame, which empties the entries and takes
// the viewport, and then AddModel for what it draws; picks test those entries with a ray or with
// the side planes of a frustum. Point picks are rated by a strategy and kept as a first and a
// second pick until a short delay has passed. Until SetReady(true) has been called, picks can fall
// back to ground positions instead of models. Entries, picks and flags share mLock, which is
// entered again by nested calls and so must be re-entrant.
KDUnitPicker sGamePicker;

// Models drawn with a smaller display factor are not registered by AddModel and so cannot be
// picked.
constexpr float kPickMinimumDisplayFactor = 0.35f;
/// Scale of a model whose rating needs a hit on the mesh: a slightly smaller
/// model, so that a ray grazing its edge does not count.
constexpr float kPickFinalScale = 0.9f;
/// Above this share of the screen's width a model hit only by its box is
/// not taken: its box holds too much empty space.
constexpr float kPickLargeShare = 0.14f;
// Units of this class stay pickable by their box however large they appear on screen.
constexpr int32_t kPickLargeExemptClass = 315;
constexpr float kPickEditorWidth = 800.0f;
constexpr uint32_t kPickRepickDelay = 200;  ///< ms of frame time
constexpr int32_t kPickAirKind = 28;
// These two classes are picked together: a filter for one also accepts the other.
constexpr int32_t kPickClassA = 32;
constexpr int32_t kPickClassB = 480;
constexpr uint32_t kPickFarmFlag = 53;

// No player counts as player 0, which lets IsSkyScenery treat unowned units as player 0's.
uint32_t PickOwner(const KDUnit& inUnit) { return inUnit.mPlayer != nullptr ? inUnit.mPlayer->GetIndex() : 0; }

bool IsPickAirborne(const KDUnitClass& inClass) { return (inClass.mMovementDomain & kkdmdAir) != 0; }

/// Airborne objects of player 0 other than kind 28 are scenery in the sky.
bool IsSkyScenery(const KDUnit& inUnit) {
  return PickOwner(inUnit) == 0 && inUnit.mUnitClass != nullptr && IsPickAirborne(*inUnit.mUnitClass) &&
         inUnit.mUnitClass->mKind != kPickAirKind;
}

// Filter 0 accepts all classes. Otherwise the ids must be equal or form the pair, so filter 32
// accepts 480 and the reverse, while filter 32 refuses 33.
bool MatchesPickClass(int32_t inFilter, int32_t inClassID) {
  if (inFilter == 0 || inFilter == inClassID) return true;
  return (inFilter == kPickClassA && inClassID == kPickClassB) || (inFilter == kPickClassB && inClassID == kPickClassA);
}

/// The first model the unit's descriptor has loaded, or null.
GEModel* FindDescriptorModel(const KDUnit& inUnit) {
  const RTSUnitDescriptor* const theDescriptor = KDGetUnitDescriptor(inUnit);
  if (theDescriptor == nullptr) return nullptr;
  // Media without loaded data and empty model slots are passed over, so the result depends on what
  // is loaded at the moment of the call. The pointer is borrowed; no reference is taken here.
  for (const RTSUnitDescriptor::AnimationMedia& theMedia : theDescriptor->mAnimationMedia) {
    if (theMedia.mModelData == nullptr) continue;
    for (GEModel* theModel : theMedia.mModelData->mModels) {
      if (theModel != nullptr) return theModel;
    }
  }
  return nullptr;
}

/// A solid box one tile wide and high standing on its origin: what the
/// picker tests for a unit whose descriptor has no model loaded, so that
/// such units stay pickable (scaled by their footprint).
GEModel* MakeStandInModel() {
  GEModelNodeData theNode;
  theNode.mName = "stand-in";
  theNode.mTransformations = {UMMatrix{}};
  theNode.mMaterials = {0};
  theNode.mBox = {{-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}};
  // The bits of the corner number choose the coordinates: bit 0 is x, bit 1 is y, bit 2 is z.
  // Corner 5 (binary 101) is therefore (0.5, -0.5, 1). The face table below relies on this
  // numbering.
  for (uint32_t theCorner = 0; theCorner < 8; ++theCorner) {
    const UMVector3 thePoint{(theCorner & 1) != 0 ? 0.5f : -0.5f, (theCorner & 2) != 0 ? 0.5f : -0.5f,
                             (theCorner & 4) != 0 ? 1.0f : 0.0f};
    theNode.mVertices.push_back({thePoint, {0, 0, 1}, {0, 0}});
  }
  // Two triangles for each side of the box, given as corner numbers. The first pair uses corners
  // 0, 2, 4 and 6, the side at x = -0.5.
  static constexpr uint32_t kStandInFaces[12][3] = {{0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}, {0, 4, 5}, {0, 5, 1},
                                                    {2, 3, 7}, {2, 7, 6}, {0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}};
  for (const auto& theFace : kStandInFaces) theNode.mTriangles.push_back({{theFace[0], theFace[1], theFace[2]}, 0});
  std::vector<GEModelNodeData> theNodes;
  theNodes.push_back(std::move(theNode));
  auto* theModel = new GEModel();
  if (theModel->Build("stand-in", 1, {GEMaterial("stand-in")}, std::move(theNodes)) != keseOK) {
    theModel->Dereference();
    return nullptr;
  }
  return theModel;
}

/// The rasterizer that measures a model's size on screen: the graphics
/// thread's, else a plain one (the measure draws nothing).
const GERasterizer& MeasuringRasterizer() {
  if (gGraphicsThread != nullptr && gGraphicsThread->GetRasterizer() != nullptr) return *gGraphicsThread->GetRasterizer();
  // Built on the first call that finds no rasterizer of the graphics thread, and shared by later
  // calls.
  static const GERasterizer sPlain("unit picker");
  return sPlain;
}

/// The sphere around the node's box (the model's box for a node without
/// triangles) in world space.
void NodeSphere(const GEPhysicalModel& inModel, const GEModelNode& inNode, GE3DPoint& outCentre, float& outRadius) {
  // The box and the placement must come from the same source: the node's box goes with the node's
  // placement, the model's box with the model's placement.
  const bool theOwnBox = !inNode.GetVertices().empty();
  const GEModelBox theBox = theOwnBox ? inNode.GetBoundingBox() : inModel.GetModel()->GetBoundingBox();
  const UMVector3 theCentre = (theBox.mMin + theBox.mMax) * 0.5f;
  outCentre = UMVec3TransformCoord(theCentre, theOwnBox ? inModel.GetNodePlacement(inNode) : inModel.GetPlacement());
  outRadius = UMVec3Length(theBox.GetExtent()) * 0.5f * std::fabs(inModel.GetScale());
}

// Tests planes 2 to 5 only; planes 0 and 1 play no part in these picks. The small tolerance counts
// a point on a plane as inside despite rounding. inSkip names a plane to leave out, and -1 leaves
// out none.
bool OnOrAboveSides(const GE3DPlane (&inPlanes)[6], const GE3DPoint& inPoint, int inSkip) {
  for (int p = 2; p < 6; ++p) {
    if (p != inSkip && inPlanes[p].GetDistance(inPoint) < -1e-4f) return false;
  }
  return true;
}

// Looks for a triangle with a corner inside the side planes, or with an edge that crosses one of
// them at a point inside the others. Only geometry at or above inBase counts. The node's children
// are searched the same way, with the same base, and the first find ends the search.
bool NodeMeshInFrustum(const GEPhysicalModel& inModel, const GEModelNode& inNode, const GE3DPlane (&inPlanes)[6],
                       float inBase) {
  const std::vector<GEModelVertex>& theVertices = inNode.GetVertices();
  const UMMatrix thePlacement = inModel.GetNodePlacement(inNode);
  for (const GEModelTriangle& theTriangle : inNode.GetTriangles()) {
    GE3DPoint theCorners[3];
    bool theValid = true;
    for (int k = 0; k < 3; ++k) {
      // A triangle that refers to a vertex the node does not have is skipped, so a damaged model
      // cannot cause a read past the vertices.
      if (theTriangle.mVertex[k] >= theVertices.size()) {
        theValid = false;
        break;
      }
      theCorners[k] = UMVec3TransformCoord(theVertices[theTriangle.mVertex[k]].mPosition, thePlacement);
    }
    if (!theValid) continue;
    for (const GE3DPoint& theCorner : theCorners) {
      if (theCorner.z >= inBase && OnOrAboveSides(inPlanes, theCorner, -1)) return true;
    }
    for (int k = 0; k < 3; ++k) {
      const GE3DPoint& theFrom = theCorners[k];
      const GE3DPoint& theTo = theCorners[(k + 1) % 3];
      // Edges that reach below the base are left out, and an edge whose ends coincide has no
      // direction to build a line from.
      if (theFrom.z < inBase || theTo.z < inBase || theFrom.DistanceToSquared(theTo) == 0.0f) continue;
      const GELine theEdge(theFrom, theTo);
      // A long edge can pass through the frustum with both ends outside, which the corner test
      // misses.
      for (int p = 2; p < 6; ++p) {
        float theT = 0.0f;
        // The intersection is with the endless line, so only a parameter from 0 to 1 lies on the
        // edge itself. At 1.5, for example, the plane is met half an edge length past the end.
        if (!inPlanes[p].Intersects(theEdge, theT) || theT < 0.0f || theT > 1.0f) continue;
        // The crossing point lies on plane p by construction, so p is skipped; rounding could
        // otherwise put the point just outside it.
        if (OnOrAboveSides(inPlanes, theEdge.GetPoint(theT), p)) return true;
      }
    }
  }
  for (const GEModelNode* theChild : inNode.GetChildren()) {
    if (theChild != nullptr && NodeMeshInFrustum(inModel, *theChild, inPlanes, inBase)) return true;
  }
  return false;
}

}  // namespace

KDUnitPicker* gUnitPicker = &sGamePicker;

// The capacity is fixed here: AddModel fills existing entries and ignores further models when they
// run out.
KDUnitPicker::KDUnitPicker(uint32_t inCapacity) : mEntries(inCapacity) {}

KDUnitPicker::~KDUnitPicker() {
  ClearModels();
  ReleasePicks();
  if (mStandIn != nullptr) mStandIn->Dereference();
}

// The new unit is referenced before the old one is released, so putting the unit already held in
// its own place cannot drop its last reference. A null inUnit just releases.
void KDUnitPicker::Replace(KDUnit*& ioHeld, KDUnit* inUnit) {
  if (inUnit != nullptr) inUnit->Reference();
  KDUnit* const theOld = ioHeld;
  ioHeld = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

// With a graphics thread, calls within one frame see the same time, so the repick delay is
// measured in frames' start times. Without one the plain clock serves.
uint32_t KDUnitPicker::GetFrameTime() {
  return gGraphicsThread != nullptr ? gGraphicsThread->GetFrameStartTime() : TMGetTime();
}

// The result is above zero in both branches, which PickAt needs because it divides by it. A
// display width of 0, as before a display is set up, gives 800.
float KDUnitPicker::GetScaleReference() {
  if (gWorld.mEditorGame) return kPickEditorWidth;
  const float theWidth = static_cast<float>(KDGetRenderSettings().mDisplayWidth);
  return theWidth > 0.0f ? theWidth : kPickEditorWidth;
}

// mNeverDrawn is only ever cleared here, not set. After the first SetReady(true), a later
// SetReady(false) therefore makes picks come back empty instead of returning to the ground
// fallback.
void KDUnitPicker::SetReady(bool inReady) {
  TSCriticalSectionGuard theGuard(mLock);
  mNotReady = !inReady;
  if (inReady) mNeverDrawn = false;
}

// Walks the unit lists of the players, player 0 included, and tests where a unit's position shows
// on screen, not its mesh. A position exactly on the rectangle's border counts as inside. A
// position that cannot be projected is left out.
void KDUnitPicker::PickUnitsInRectangleOnGround(const GERectangle& inRectangle, int32_t inClassID,
                                                std::vector<uint32_t>& outIDs) {
  outIDs.clear();
  const GEViewport& theViewport = KDRenderObject::GetGameViewport();
  for (uint32_t p = 0; p < RTSWorld::kMaxPlayers; ++p) {
    const RTSPlayer* thePlayer = gWorld.GetPlayer(p);
    if (thePlayer == nullptr) continue;
    for (RTSUnit* theNode = thePlayer->GetFirstUnit(); theNode != nullptr; theNode = theNode->mNextPlayerUnit) {
      auto* theUnit = static_cast<KDUnit*>(theNode);
      const KDUnitClass* theClass = theUnit->mUnitClass;
      if (theClass == nullptr || !theClass->mPlayerValues.mSelectable || theUnit->IsHidden() ||
          theUnit->mTileX == kRTSOffMap || IsSkyScenery(*theUnit) || !MatchesPickClass(inClassID, theClass->mClassID)) {
        continue;
      }
      GE2DPoint thePixel;
      if (!theViewport.ConvertWorldToPixel(theUnit->GetPosition(), thePixel)) continue;
      if (thePixel.x >= static_cast<float>(inRectangle.mLeft) && thePixel.x <= static_cast<float>(inRectangle.mRight) &&
          thePixel.y >= static_cast<float>(inRectangle.mTop) && thePixel.y <= static_cast<float>(inRectangle.mBottom)) {
        outIDs.push_back(theUnit->mUnitID);
      }
    }
  }
}

// The fallback for point picks: finds the ground under the point and rates units standing within
// one tile of it. It asks for no promotion of gatherable objects, so the first and the second pick
// are the same here. The caller gets a reference and must release it.
KDUnit* KDUnitPicker::PickOnGround(const GE2DPoint& inPoint, const KDUPSelectCandidate& inStrategy) {
  const auto* theMap = static_cast<KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return nullptr;
  GE3DPoint theGround;
  if (theMap->GetTileAtScreenPoint(KDRenderObject::GetGameViewport(), inPoint, theGround) == nullptr) return nullptr;
  // Tile centres lie on whole coordinates, so adding a half before rounding down finds the nearest
  // one: 12.4 gives column 12 and 12.6 gives 13.
  const auto theColumn = static_cast<int32_t>(std::floor(theGround.x + 0.5f));
  const auto theRow = static_cast<int32_t>(std::floor(theGround.y + 0.5f));
  KDUnit* theBest = nullptr;
  uint32_t theBestRating = 0;
  float theBestDistance = 0.0f;
  // A unit within one tile of the point can stand on a neighbouring tile, so the eight around it
  // are searched too.
  for (int32_t dy = -1; dy <= 1; ++dy) {
    for (int32_t dx = -1; dx <= 1; ++dx) {
      const RTSTile* theTile = theMap->GetTile(theColumn + dx, theRow + dy);
      if (theTile == nullptr) continue;
      for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
        auto* theUnit = static_cast<KDUnit*>(theNode->mUnit);
        if (theUnit == nullptr || theUnit->IsHidden()) continue;
        const GE2DPoint theAt = theUnit->GetPosition2D();
        const float theDistance =
            (theAt.x - theGround.x) * (theAt.x - theGround.x) + (theAt.y - theGround.y) * (theAt.y - theGround.y);
        // Both sides are squared distances; the limit of 1 is one tile.
        if (theDistance > 1.0f) continue;
        // Higher rated first, then nearer, then the lower id, so that equal
        // distances pick alike.
        const uint32_t theRating = inStrategy.RateCandidate(*theUnit, false);
        // The first unit is taken whatever its rating, so a unit rated 0 can still be the answer
        // when nothing better is near.
        if (theBest == nullptr || theRating > theBestRating ||
            (theRating == theBestRating &&
             (theDistance < theBestDistance || (theDistance == theBestDistance && theUnit->mUnitID < theBest->mUnitID)))) {
          theBest = theUnit;
          theBestRating = theRating;
          theBestDistance = theDistance;
        }
      }
    }
  }
  if (theBest != nullptr) theBest->Reference();
  return theBest;
}

// Has to come before the frame's AddModel calls, since it drops the entries. The viewport is
// stored with them so that picks made between frames use the view the models were registered for.
// The held picks are not touched.
void KDUnitPicker::BeginFrame(const GEViewport& inViewport) {
  TSCriticalSectionGuard theGuard(mLock);
  ClearModels();
  mViewport = inViewport;
}

void KDUnitPicker::ClearModels() {
  TSCriticalSectionGuard theGuard(mLock);
  while (mCount > 0) {
    // The count goes down first, so it doubles as the index of the last used entry: with 3
    // entries, slots 2, 1 and 0 are emptied. The slots stay allocated for the next frame.
    Entry& theEntry = mEntries[--mCount];
    theEntry.mModel.SetModel(nullptr);
    Replace(theEntry.mUnit, nullptr);
  }
}

// Registers one drawn model for this frame's picks and holds a reference to its unit until
// ClearModels. inHeight is used only for an incomplete, visible unit, whose given transformation
// has another z. Calls that do not qualify are ignored without a sign to the caller.
void KDUnitPicker::AddModel(KDUnit* inUnit, const GETransformation& inTransformation, float inDisplayFactor,
                            float inHeight) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return;
  TSCriticalSectionGuard theGuard(mLock);
  if (mCount >= mEntries.size() || inDisplayFactor < kPickMinimumDisplayFactor) return;
  // Units of kind 0 can be picked only in the editor.
  if (!gWorld.mEditorGame && inUnit->mUnitClass->mKind == 0) return;
  Entry& theEntry = mEntries[mCount++];
  Replace(theEntry.mUnit, inUnit);
  GEModel* theModel = FindDescriptorModel(*inUnit);
  float theStandInScale = 0.0f;
  if (theModel == nullptr) {
    // Made on first need and then shared by the entries that lack a model; their differing sizes
    // come from the entry's scale.
    if (mStandIn == nullptr) mStandIn = MakeStandInModel();
    theModel = mStandIn;
    theStandInScale = static_cast<float>(std::max(inUnit->mUnitClass->mFootprintSize, 1));
  }
  theEntry.mModel.SetModel(theModel);
  theEntry.mModel.SetNode(0);
  GETransformation thePlacement = inTransformation;
  const KDComplexUnit* const theComplex = inUnit->mComplexUnit;
  if (theComplex != nullptr) {
    // A building under construction is drawn sunk; it is picked whole.
    if (theComplex->mIsComplete == 0 && !theComplex->IsHidden()) {
      GE3DPoint thePosition = thePlacement.GetPosition();
      thePosition.z = inHeight;
      thePlacement.SetPosition(thePosition);
    }
  }
  const float theScale = theComplex != nullptr ? theComplex->mModelScale : inUnit->mUnitClass->GetModelScale();
  // A class without a scale of its own is drawn at its model's size.
  theEntry.mModel.SetScale(theStandInScale > 0.0f ? theStandInScale : theScale > 0.0f ? theScale : 1.0f);
  theEntry.mModel.SetTransformation(thePlacement);
}

// Follows the containers outward: for a unit inside A, with A inside B, the result is B. A unit
// that is in no container is returned itself, and null gives null. No reference is taken, so
// callers that hand the unit on must add one.
KDUnit* KDUnitPicker::GetOutermostHolder(KDUnit* inUnit) {
  KDUnit* theUnit = inUnit;
  // A chain of containers is short; the bound only guards a damaged one.
  for (int theDepth = 0; theDepth < 64 && theUnit != nullptr && theUnit->mComplexUnit != nullptr &&
                         theUnit->mComplexUnit->mContainer != nullptr;
       ++theDepth) {
    theUnit = theUnit->mComplexUnit->mContainer;
  }
  return theUnit;
}

// Casts a ray through the pixel in three passes: collect the entries whose box it hits, look for
// mesh hits and reject doubtful box hits, then choose the best. Not ready, no entries or a failed
// conversion gives null. The unit comes back with a reference the caller must release.
KDUnit* KDUnitPicker::PickAt(const GE2DPoint& inPoint, bool inFlag, const KDUPSelectCandidate& inStrategy) {
  TSCriticalSectionGuard theGuard(mLock);
  if (mNotReady || mCount == 0) return nullptr;
  const float theReference = GetScaleReference();
  GE2DPoint theNormalized;
  GE3DPoint theNear, theFar;
  // The pixel is converted at depths 0 and 1, which gives the two ends of the line of sight
  // through it.
  if (!mViewport.ConvertPixelToNormalizedXY(inPoint, theNormalized) ||
      !mViewport.ConvertNormalizedToWorld({theNormalized.x, theNormalized.y, 0.0f}, theNear) ||
      !mViewport.ConvertNormalizedToWorld({theNormalized.x, theNormalized.y, 1.0f}, theFar)) {
    return nullptr;
  }
  const GELine theRay(theNear, theFar);

  std::vector<Candidate> theCandidates;
  for (uint32_t i = mCount; i-- > 0;) {
    Entry& theEntry = mEntries[i];
    const KDUnit& theUnit = *theEntry.mUnit;
    if (theUnit.IsHidden() || theUnit.mTileX == kRTSOffMap || IsSkyScenery(theUnit)) continue;
    Candidate theCandidate;
    theCandidate.mRating = inStrategy.RateCandidate(theUnit, inFlag);
    theCandidate.mIndex = i;
    const float theScale = theEntry.mModel.GetScale();
    // The smaller scale is set on the shared entry only for this test and has to be restored
    // below; otherwise the model would shrink with each pick. A scale of 2 is tested as 1.8.
    if (inStrategy.IsFinalRating(theCandidate.mRating)) theEntry.mModel.SetScale(theScale * kPickFinalScale);
    float theEntryT = 0.0f, theExitT = 0.0f;
    const bool theBoxHit = theEntry.mModel.IntersectsBoundingBox(theRay, theEntryT, theExitT);
    if (theBoxHit) {
      const GEModelBox theBox = theEntry.mModel.ComputeBoundingBox();
      const GE3DPoint theCentre((theBox.mMin + theBox.mMax) * 0.5f);
      const GE3DPoint theIn = theRay.GetPoint(theEntryT), theOut = theRay.GetPoint(theExitT);
      // How far the part of the ray inside the box passes from the box's centre, so a ray through
      // the middle beats one near a corner. When the ray only touches the box, entry and exit
      // coincide and there is no segment, so the distance to that point is used.
      theCandidate.mDistance = theEntryT == theExitT ? theIn.DistanceTo(theCentre)
                                                     : GEComputeClosestDistanceToLine(theCentre, theIn, theOut);
    }
    theEntry.mModel.SetScale(theScale);
    if (theBoxHit) theCandidates.push_back(theCandidate);
  }

  // Registered order: the candidates were appended last entry first.
  const GERasterizer& theMeasure = MeasuringRasterizer();
  for (auto theAt = theCandidates.rbegin(); theAt != theCandidates.rend(); ++theAt) {
    Candidate& theCandidate = *theAt;
    Entry& theEntry = mEntries[theCandidate.mIndex];
    const bool theFinal = inStrategy.IsFinalRating(theCandidate.mRating);
    const float theScale = theEntry.mModel.GetScale();
    if (theFinal) theEntry.mModel.SetScale(theScale * kPickFinalScale);
    float theT = 0.0f;
    // A mesh hit replaces the distance to the centre with the position along the ray. The two
    // measures cannot be compared, which is why mesh hits and box hits are ranked separately
    // below.
    if (theEntry.mModel.Intersects(theRay, 2, theT)) {
      theCandidate.mMeshHit = true;
      theCandidate.mDistance = theT;
    }
    theEntry.mModel.SetScale(theScale);
    if (theCandidate.mMeshHit || theCandidate.mClassHit) continue;
    const GEModel* const theModel = theEntry.mModel.GetModel();
    // Measured at the full scale, which was restored just above, so the share of the screen does
    // not depend on the strategy. Without a model the size is 0 and never too large.
    const float theSize = theModel != nullptr ? theMeasure.GetPixelSize(*theModel, theEntry.mModel.GetTransformation(),
                                                                          theScale, mViewport)
                                              : 0.0f;
    const int32_t theClassID = theEntry.mUnit->mUnitClass != nullptr ? theEntry.mUnit->mUnitClass->mClassID : 0;
    // With a reference width of 1000 the limit is 140 pixels: a model of 150 hit only by its box
    // is rejected, one of 100 stays. A rating that needs the mesh is rejected at any size.
    if ((theSize / theReference > kPickLargeShare && theClassID != kPickLargeExemptClass) || theFinal) {
      theCandidate.mRejected = true;
    }
  }

  const Candidate* theBestMesh = nullptr;
  const Candidate* theBestOther = nullptr;
  // A higher rating wins, then a smaller distance. Both comparisons are strict, so on a full tie
  // the candidate registered earlier is kept.
  const auto Better = [](const Candidate& inCandidate, const Candidate* inBest) {
    return inBest == nullptr || inCandidate.mRating > inBest->mRating ||
           (inCandidate.mRating == inBest->mRating && inCandidate.mDistance < inBest->mDistance);
  };
  for (auto theAt = theCandidates.rbegin(); theAt != theCandidates.rend(); ++theAt) {
    if (theAt->mRejected) continue;
    // Binds to one of the two pointers, so the assignment below updates the best of the
    // candidate's own group.
    const Candidate*& theBest = theAt->mMeshHit ? theBestMesh : theBestOther;
    if (Better(*theAt, theBest)) theBest = &*theAt;
  }
  const Candidate* theResult = theBestMesh;
  // A box hit wins over a mesh hit only with a strictly higher rating. A box hit rated 5 beats a
  // mesh hit rated 4, but against a mesh hit also rated 5 it loses.
  if (theBestOther != nullptr && (theResult == nullptr || theBestOther->mRating > theResult->mRating)) {
    theResult = theBestOther;
  }
  if (theResult == nullptr) return nullptr;
  // The holder is looked up only after the choice: the contained unit's rating decides, but its
  // outermost container is the answer.
  KDUnit* const theUnit = GetOutermostHolder(mEntries[theResult->mIndex].mUnit);
  if (theUnit != nullptr) theUnit->Reference();
  return theUnit;
}

// Makes both picks anew: the first without and the second with the promotion of gatherable
// objects. When the picker is not ready, the old picks and their time stay as they are.
void KDUnitPicker::PickUnderCursor(const GE2DPoint& inPoint, const KDUPSelectCandidate& inStrategy) {
  constexpr int32_t kMiningBuildingKind = 24;
  TSCriticalSectionGuard theGuard(mLock);
  if (mNotReady) return;
  KDUnit* const theFirst = PickAt(inPoint, false, inStrategy);
  // A hidden mining building (its gatherers inside) answers both picks.
  KDUnit* theSecond = nullptr;
  if (theFirst != nullptr && theFirst->mUnitClass != nullptr && theFirst->mUnitClass->mKind == kMiningBuildingKind &&
      theFirst->mComplexUnit != nullptr && theFirst->mComplexUnit->IsHidden()) {
    theSecond = theFirst;
    // Both local pointers are released separately at the end, so the shared unit needs a second
    // reference.
    theSecond->Reference();
  } else {
    theSecond = PickAt(inPoint, true, inStrategy);
  }
  // Replace takes a reference of its own for the member; the one PickAt handed out is then
  // released below, which leaves one per held pick.
  Replace(mFirstPick, theFirst);
  Replace(mSecondPick, theSecond);
  if (theFirst != nullptr) theFirst->Dereference();
  if (theSecond != nullptr) theSecond->Dereference();
  mHavePicks = true;
  // Set even when nothing was found, so an empty result is also kept for the delay.
  mRepickTime = GetFrameTime() + kPickRepickDelay;
}

// Returns one of the held picks, renewing them first if needed. While they are fresh, inPoint and
// inStrategy have no effect, so a caller that needs the answer for exactly this point must pass
// inForce. The result carries a reference for the caller, or is null.
KDUnit* KDUnitPicker::GetPickedUnit(const GE2DPoint& inPoint, bool inSecond, const KDUPSelectCandidate& inStrategy,
                                    bool inForce) {
  TSCriticalSectionGuard theGuard(mLock);
  // A run whose unit layer never started draws no units to pick from.
  if (mNeverDrawn) return PickOnGround(inPoint, inStrategy);
  if (mNotReady) return nullptr;
  // The unsigned difference read as signed stays right when the clock wraps: a repick time of 50
  // with the clock 6 ms before the wrap gives 56, not yet due.
  if (inForce || !mHavePicks || static_cast<int32_t>(mRepickTime - GetFrameTime()) < 0) {
    PickUnderCursor(inPoint, inStrategy);
  }
  KDUnit* const theUnit = inSecond ? mSecondPick : mFirstPick;
  if (theUnit != nullptr) theUnit->Reference();
  return theUnit;
}

// Renews the held picks only when they are missing or past their time, and returns true only when
// it did. The ground fallback keeps no picks, so there is nothing to renew then.
bool KDUnitPicker::RefreshPicks(const GE2DPoint& inPoint, const KDUPSelectCandidate& inStrategy) {
  TSCriticalSectionGuard theGuard(mLock);
  if (mNeverDrawn || mNotReady) return false;
  if (mHavePicks && static_cast<int32_t>(mRepickTime - GetFrameTime()) >= 0) return false;
  PickUnderCursor(inPoint, inStrategy);
  return true;
}

// Turns the strategy number into an object that lives for the duration of the call. Numbers other
// than the two named ones select the local strategy.
KDUnit* KDUnitPicker::GetPickedUnit(const GE2DPoint& inPoint, bool inSecond, int32_t inStrategy, bool inForce) {
  switch (inStrategy) {
    case kkdUPCPSTarget:
      return GetPickedUnit(inPoint, inSecond, KDUPCPSTarget(), inForce);
    case kkdUPCPSMouseOver:
      return GetPickedUnit(inPoint, inSecond, KDUPCPSMouseOver(), inForce);
    default:
      return GetPickedUnit(inPoint, inSecond, KDUPCPSLocal(), inForce);
  }
}

// Besides releasing the units, this clears mHavePicks, so the next request picks again even if the
// delay has not passed.
void KDUnitPicker::ReleasePicks() {
  TSCriticalSectionGuard theGuard(mLock);
  Replace(mFirstPick, nullptr);
  Replace(mSecondPick, nullptr);
  mHavePicks = false;
}

// A quick test with the node's sphere before the costly one with its mesh. It can accept or refuse
// outright, and leaves the cases between to MeshInFrustum. A missing model or a node index out of
// range is refused.
bool KDUnitPicker::ModelInFrustum(const GEPhysicalModel& inModel, const GE3DPlane (&inPlanes)[6]) {
  const GEModel* const theModel = inModel.GetModel();
  if (theModel == nullptr || inModel.GetNode() >= theModel->GetNodeCount()) return false;
  const GEModelNode& theNode = *theModel->GetNode(inModel.GetNode());
  GE3DPoint theCentre;
  float theRadius = 0.0f;
  NodeSphere(inModel, theNode, theCentre, theRadius);
  bool theOutside[6] = {false, false, false, false, false, false};
  bool theAnyOutside = false;
  for (int p = 2; p < 6; ++p) {
    theOutside[p] = inPlanes[p].GetDistance(theCentre) < 0.0f;
    theAnyOutside = theAnyOutside || theOutside[p];
  }
  // A centre inside all four sides is accepted without looking at the mesh.
  if (!theAnyOutside) return true;
  for (int p = 2; p < 6; ++p) {
    // A centre behind a plane by more than the radius: the whole sphere is.
    if (theOutside[p] && -inPlanes[p].GetDistance(theCentre) > theRadius) return false;
  }
  return MeshInFrustum(inModel, inPlanes);
}

bool KDUnitPicker::MeshInFrustum(const GEPhysicalModel& inModel, const GE3DPlane (&inPlanes)[6]) {
  const GEModel* const theModel = inModel.GetModel();
  if (theModel == nullptr || inModel.GetNode() >= theModel->GetNodeCount()) return false;
  // The height of the model's origin is the base, so parts of the mesh below it cannot make the
  // model picked.
  return NodeMeshInFrustum(inModel, *theModel->GetNode(inModel.GetNode()), inPlanes,
                           inModel.GetTransformation().GetPosition().z);
}

// Collects the ids of selectable, visible units whose models reach into the rectangle, last
// registered first. Unlike a point pick it rates nothing and holds no references; ids remain valid
// to look up after the lock is released, though the unit may be gone by then.
void KDUnitPicker::PickUnitsInRectangle(const GERectangle& inRectangle, int32_t inClassID, std::vector<uint32_t>& outIDs,
                                        bool inAirborneOnly) {
  TSCriticalSectionGuard theGuard(mLock);
  if (mNeverDrawn) {
    PickUnitsInRectangleOnGround(inRectangle, inClassID, outIDs);
    return;
  }
  if (mNotReady) return;
  outIDs.clear();
  GE3DPlane thePlanes[6];
  // The rectangle becomes a frustum in world space once, and the entries are tested against its
  // planes. If that fails the list stays empty.
  if (!mViewport.GetFrustrumWorldPlanes(inRectangle, thePlanes)) return;
  for (uint32_t i = mCount; i-- > 0;) {
    const Entry& theEntry = mEntries[i];
    KDUnit* const theUnit = theEntry.mUnit;
    KDUnitClass* const theClass = theUnit->mUnitClass;
    if (theClass == nullptr || !theClass->mPlayerValues.mSelectable || theUnit->IsHidden()) continue;
    if (inAirborneOnly && !IsPickAirborne(*theClass)) continue;
    if (IsSkyScenery(*theUnit)) continue;
    if (!MatchesPickClass(inClassID, theClass->mClassID)) continue;
    if (!ModelInFrustum(theEntry.mModel, thePlanes)) continue;
    // A contained unit is tested by its own class and model but reported as its outermost
    // container, so several units in one container can add the same id.
    const KDUnit* const theHolder = GetOutermostHolder(theUnit);
    outIDs.push_back(theHolder->mUnitID);
  }
}

// Collects units of one owner and class, or of any when these are null or 0. The list is emptied
// once here and the helpers append to it, which lets the paired classes run as two passes. The
// pointers carry no references, unlike the unit of a point pick.
void KDUnitPicker::PickUnitsOfClassInRectangle(const GERectangle& inRectangle, const GE2DPoint& inPoint,
                                               const KDPlayer* inOwner, int32_t inClassID,
                                               std::vector<KDUnit*>& outUnits, bool inAirborneOnly) {
  TSCriticalSectionGuard theGuard(mLock);
  outUnits.clear();
  if (mNeverDrawn) {
    if (inClassID == kPickClassA || inClassID == kPickClassB) {
      CollectUnitsOnGround(inRectangle, inPoint, inOwner, kPickClassA, outUnits, inAirborneOnly);
      CollectUnitsOnGround(inRectangle, inPoint, inOwner, kPickClassB, outUnits, inAirborneOnly);
      return;
    }
    CollectUnitsOnGround(inRectangle, inPoint, inOwner, inClassID, outUnits, inAirborneOnly);
    return;
  }
  if (mNotReady) return;
  GE3DPlane thePlanes[6];
  if (!mViewport.GetFrustrumWorldPlanes(inRectangle, thePlanes)) return;
  // IsCollected does not know the pair, so asking for either class runs both, and the units of 32
  // come before those of 480 whichever was asked for.
  if (inClassID == kPickClassA || inClassID == kPickClassB) {
    CollectUnitsInRectangle(thePlanes, inPoint, inOwner, kPickClassA, outUnits, inAirborneOnly);
    std::vector<KDUnit*> theOthers;
    CollectUnitsInRectangle(thePlanes, inPoint, inOwner, kPickClassB, theOthers, inAirborneOnly);
    outUnits.insert(outUnits.end(), theOthers.begin(), theOthers.end());
    return;
  }
  CollectUnitsInRectangle(thePlanes, inPoint, inOwner, inClassID, outUnits, inAirborneOnly);
}

// The tests that need no geometry, shared by the model and the ground collectors. A null inOwner
// accepts units of any player, and class 0 accepts any class that got past the tests before it.
bool KDUnitPicker::IsCollected(const KDUnit& inUnit, const KDPlayer* inOwner, int32_t inClassID,
                               bool inAirborneOnly) {
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr || !theClass->mPlayerValues.mSelectable || inUnit.mHitPoints <= 0) return false;
  if (inAirborneOnly && !IsPickAirborne(*theClass)) return false;
  const int32_t theKind = theClass->mKind;
  if (theKind == 9 || theKind == 11 || theKind == 12 || theKind == 20) return false;
  if (inOwner != nullptr && inUnit.mPlayer != inOwner) return false;
  if (inClassID == 0 || theClass->mClassID == inClassID) return true;
  // A filter class with the farm flag also accepts other classes with that flag, so different
  // farms are collected together. An id without a class matches nothing here.
  const KDUnitClass* const theFilter = KDGetUnitClass(inClassID);
  return theFilter != nullptr && theFilter->TestFlag(kPickFarmFlag) && theClass->TestFlag(kPickFarmFlag);
}

// Replaces the found units by their outermost holders and appends them to outUnits in order. With
// a class filter, units come first and buildings after; without one, buildings are added only if
// no other unit was found.
void KDUnitPicker::SortCollected(const std::vector<KDUnit*>& inFound, int32_t inClassID, const GE2DPoint& inPoint,
                                 const GEViewport& inViewport, std::vector<KDUnit*>& outUnits) {
  std::vector<KDUnit*> theUnits;
  std::vector<KDUnit*> theBuildings;
  for (KDUnit* theFound : inFound) {
    KDUnit* const theHolder = GetOutermostHolder(theFound);
    // It is the holder that is sorted, so a unit inside a building counts as a building here.
    if (theHolder->mUnitClass != nullptr && theHolder->mUnitClass->IsBuilding()) {
      theBuildings.push_back(theHolder);
    } else {
      theUnits.push_back(theHolder);
    }
  }
  if (inClassID != 0) {
    outUnits.insert(outUnits.end(), theUnits.begin(), theUnits.end());
    outUnits.insert(outUnits.end(), theBuildings.begin(), theBuildings.end());
    return;
  }
  // One unit among ten buildings gives just that unit.
  if (!theUnits.empty()) {
    outUnits.insert(outUnits.end(), theUnits.begin(), theUnits.end());
    return;
  }
  // Only buildings: those of the class of the building drawn nearest to
  // the point, so that a drag over a town picks one kind of building.
  const KDUnit* theNearest = nullptr;
  float theNearestDistance = std::numeric_limits<float>::max();
  for (KDUnit* theBuilding : theBuildings) {
    GE2DPoint thePixel;
    if (!inViewport.ConvertWorldToPixel(theBuilding->GetPosition(), thePixel)) continue;
    const float theDistance = thePixel.DistanceToSquared(inPoint);
    // Strictly nearer, so at equal distances the building found first decides. Buildings that
    // cannot be projected do not take part in this choice.
    if (theDistance < theNearestDistance) {
      theNearestDistance = theDistance;
      theNearest = theBuilding;
    }
  }
  // None of the buildings could be projected, or there were none; nothing is added.
  if (theNearest == nullptr) return;
  for (KDUnit* theBuilding : theBuildings) {
    // With two buildings of one class and one of another, and the nearest belonging to the first
    // class, the result is the two. This also takes buildings that could not be projected above.
    if (theBuilding->mUnitClass == theNearest->mUnitClass) outUnits.push_back(theBuilding);
  }
}

// Tests the registered models against planes made from the rectangle by the caller. IsCollected
// runs first because it is far cheaper than the mesh test that ModelInFrustum may need.
void KDUnitPicker::CollectUnitsInRectangle(const GE3DPlane (&inPlanes)[6], const GE2DPoint& inPoint,
                                           const KDPlayer* inOwner, int32_t inClassID, std::vector<KDUnit*>& outUnits,
                                           bool inAirborneOnly) {
  TSCriticalSectionGuard theGuard(mLock);
  std::vector<KDUnit*> theFound;
  for (uint32_t i = mCount; i-- > 0;) {
    const Entry& theEntry = mEntries[i];
    if (!IsCollected(*theEntry.mUnit, inOwner, inClassID, inAirborneOnly)) continue;
    if (!ModelInFrustum(theEntry.mModel, inPlanes)) continue;
    theFound.push_back(theEntry.mUnit);
  }
  SortCollected(theFound, inClassID, inPoint, mViewport, outUnits);
}

void KDUnitPicker::CollectUnitsOnGround(const GERectangle& inRectangle, const GE2DPoint& inPoint,
                                        const KDPlayer* inOwner, int32_t inClassID, std::vector<KDUnit*>& outUnits,
                                        bool inAirborneOnly) {
  // Nothing was ever drawn (a run without a display): the units whose
  // ground position shows inside the rectangle of the game view, met once
  // each on the tile they stand on.
  const GEViewport& theViewport = KDRenderObject::GetGameViewport();
  std::vector<KDUnit*> theFound;
  const auto* const theMap = static_cast<const KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return;
  const int32_t theSide = theMap->GetTilesPerSide();
  for (int32_t y = 0; y < theSide; ++y) {
    for (int32_t x = 0; x < theSide; ++x) {
      const RTSTile* const theTile = theMap->GetTile(x, y);
      if (theTile == nullptr) continue;
      for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
        auto* const theUnit = static_cast<KDUnit*>(theNode->mUnit);
        // A unit can be listed on more tiles than the one it stands on; comparing the tile's
        // position with the unit's own keeps it from being added twice.
        if (theUnit == nullptr || theUnit->mTileX != x || theUnit->mTileY != y || theUnit->IsHidden()) continue;
        if (!IsCollected(*theUnit, inOwner, inClassID, inAirborneOnly)) continue;
        GE2DPoint thePixel;
        if (!theViewport.ConvertWorldToPixel(theUnit->GetPosition(), thePixel)) continue;
        if (thePixel.x >= static_cast<float>(inRectangle.mLeft) && thePixel.x <= static_cast<float>(inRectangle.mRight) &&
            thePixel.y >= static_cast<float>(inRectangle.mTop) && thePixel.y <= static_cast<float>(inRectangle.mBottom)) {
          theFound.push_back(theUnit);
        }
      }
    }
  }
  // The distance to the point has to be measured in the same view that placed the units in the
  // rectangle, so the game viewport is passed on instead of mViewport.
  SortCollected(theFound, inClassID, inPoint, theViewport, outUnits);
}
