// The minimap control's input, its area and the copy of its picture.
#include "kadrel/ui/KDUIMiniMap.h"

#include <algorithm>
#include <cmath>

#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/is/ISKeyboard.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstancePackage.h"

namespace {

// The left button acts on release, in MouseUp, and the right one on press, in MouseDown.
constexpr uint32_t kMiniMapLeftButton = 0;
constexpr uint32_t kMiniMapRightButton = 1;
// One 800th and one 600th: multiplied by the window's size they give the control's scale. A 1600 x
// 1200 window gives 2.0 on both axes, an 800 x 600 one 1.0.
constexpr float kMiniMapDesignScaleX = 0.00125f;
constexpr float kMiniMapDesignScaleY = 0.0016666667f;

/// Gives the game's minimap its area under the world's write lock (the
/// simulation fills the minimap's pixels).
class KDAMiniMapArea : public KDAction {
 public:
  explicit KDAMiniMapArea(const GERectangle& inArea) : KDAction(false), mArea(inArea) {}
  void Perform() override {
    // Tested here as well as in Refresh, because a queued action runs later and the minimap may be
    // gone by then.
    if (gMiniMap != nullptr) gMiniMap->SetMapArea(mArea);
  }
  void Undo() override {}

 private:
  GERectangle mArea;
};

/// Pointer modes whose right press on the minimap orders the selection there.
bool MiniMapOrdersInMode(int32_t inMode) {
  // The two range tests rely on the order of the pointer mode numbers: a mode inserted between the
  // ends of a range becomes an ordering mode too.
  return inMode == kkdpmNormal || inMode == kkdpmRallyPoint || (inMode >= kkdpmFighterRally && inMode <= kkdpmAtomicRally) ||
         (inMode >= kkdpmTimedAtomicRally && inMode <= kkdpmTimedGlobalRally);
}

uint32_t MiniMapModifiers() { return gISKeyboard != nullptr ? gISKeyboard->GetModifierState() : 0; }

}  // namespace

// One action object serves all camera jumps and orders of this control: its fields are overwritten
// before each queueing, and the control holds its reference until the destructor.
KDUIMiniMap::KDUIMiniMap(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle), mAction(new KDAMiniMap) {}

KDUIMiniMap::~KDUIMiniMap() { mAction->Dereference(); }

// Both scales are divisors in GetMiniMapArea and ToMiniMap, so zero, negative or NaN input falls
// back to 1.
void KDUIMiniMap::SetScale(float inX, float inY) {
  mScaleX = inX > 0.0f ? inX : 1.0f;
  mScaleY = inY > 0.0f ? inY : 1.0f;
}

// The area in unscaled minimap pixels with inclusive corners: a control 200 wide at scale 1.25 is
// 160 pixels, so mRight is 159. The lower bound of 0 keeps a tiny control from giving a negative
// corner.
GERectangle KDUIMiniMap::GetMiniMapArea() const {
  const auto theWidth = static_cast<int32_t>(std::lround(mRectangle.mWidth / mScaleX));
  const auto theHeight = static_cast<int32_t>(std::lround(mRectangle.mHeight / mScaleY));
  return {0, 0, std::max(theWidth - 1, 0), std::max(theHeight - 1, 0)};
}

// Takes the valid corners and the pixel-to-map matrix as they are now, so it must run again after
// the area changes. The pointer is kept to recognise a replaced minimap.
void KDUIMiniMap::AttachMiniMap(const KDMiniMap& inMiniMap) {
  inMiniMap.GetValidArea(mValidTopLeft, mValidBottomRight);
  mAction->mMiniMapToWorld = inMiniMap.GetPixelToMapMatrix();
  mAttached = &inMiniMap;
  mValid = true;
}

// Fits the minimap to the control. When the sizes differ and the interface thread exists this
// takes two calls: the first queues the new area, and a later one, finding the sizes equal,
// attaches.
void KDUIMiniMap::Refresh() {
  if (GetForm() != nullptr && GetForm()->GetManager() != nullptr) {
    const UIManager& theManager = *GetForm()->GetManager();
    SetScale(static_cast<float>(theManager.GetWindowWidth()) * kMiniMapDesignScaleX,
             static_cast<float>(theManager.GetWindowHeight()) * kMiniMapDesignScaleY);
  }
  if (gMiniMap == nullptr) {
    mAttached = nullptr;
    mValid = false;
    return;
  }
  const GERectangle theArea = GetMiniMapArea();
  // The corners are inclusive, so the width and height are one more than mRight and mBottom.
  if (gMiniMap->GetWidth() == theArea.mRight + 1 && gMiniMap->GetHeight() == theArea.mBottom + 1) {
    AttachMiniMap(*gMiniMap);
  } else {
    // Until the next attach, camera jumps, orders, pings and the picture are all off, as the
    // stored corners and matrix belong to the old area.
    mValid = false;
    auto* theAction = new KDAMiniMapArea(theArea);
    if (gUserInterfaceThread != nullptr) {
      gUserInterfaceThread->QueueAction(theAction);
    } else {
      theAction->Perform();
    }
    // Gives up the creator's reference; a queued action has to be kept alive by the queue.
    theAction->Dereference();
    // Without the thread the area was set just above, so attaching is possible at once; with it
    // the change is still waiting.
    if (gUserInterfaceThread == nullptr) AttachMiniMap(*gMiniMap);
  }
}

// From window position to minimap pixel: with the control's left at 20 and a scale of 1.25, x =
// 120 gives 80. Camera jumps and selection orders clamp to the valid area; tile tests do not, so
// that a point off the map stays a miss.
GE2DPoint KDUIMiniMap::ToMiniMap(const UIPoint& inPoint, bool inClamp) const {
  GE2DPoint thePoint{(inPoint.mX - mRectangle.mLeft) / mScaleX, (inPoint.mY - mRectangle.mTop) / mScaleY};
  if (inClamp && mValid) {
    // std::clamp is undefined when its upper bound lies below the lower one, so the upper bound is
    // raised to at least the lower.
    thePoint.x = std::clamp(thePoint.x, mValidTopLeft.x, std::max(mValidTopLeft.x, mValidBottomRight.x));
    thePoint.y = std::clamp(thePoint.y, mValidTopLeft.y, std::max(mValidTopLeft.y, mValidBottomRight.y));
  }
  return thePoint;
}

// Null when the control sits on another kind of form; the input methods then act as in the normal
// pointer mode.
KDUIFMainGame* KDUIMiniMap::GetGameForm() const { return dynamic_cast<KDUIFMainGame*>(GetForm()); }

void KDUIMiniMap::QueueAction() {
  // Without a valid attachment the action's matrix does not fit the control, so the click is
  // dropped, not kept for later.
  if (!mValid) return;
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->QueueAction(mAction);
  } else {
    mAction->Perform();
  }
}

// Mode 0 moves the camera, mode 1 orders the selection. The modifiers are cleared because the
// shared action may still hold those of an earlier order.
void KDUIMiniMap::JumpCamera(const UIPoint& inPoint) {
  mAction->mMode = 0;
  mAction->mPoint = ToMiniMap(inPoint, true);
  mAction->mModifiers = 0;
  QueueAction();
}

// The map position under a window point. outPoint is also written when the point is off the map,
// so use it only after a true result.
bool KDUIMiniMap::MapPointAt(const UIPoint& inPoint, GE2DPoint& outPoint) const {
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  if (!mValid || theMap == nullptr) return false;
  const GE2DPoint theMini = ToMiniMap(inPoint, false);
  const UMVector3 theWorld = UMVec3TransformCoord({theMini.x, theMini.y, 0.0f}, mAction->mMiniMapToWorld);
  outPoint = {theWorld.x, theWorld.y};
  // Tiles are centred on whole coordinates: 12.6 belongs to tile 13 and 12.4 to tile 12. A plain
  // cast would turn -0.7 + 0.5 into tile 0; floor gives -1, which stays off the map.
  return theMap->GetTile(static_cast<int32_t>(std::floor(theWorld.x + 0.5f)), static_cast<int32_t>(std::floor(theWorld.y + 0.5f))) !=
         nullptr;
}

// Sends the selection to a map point and ends the pointer mode, so one click gives one order. The
// mode must be read before it is reset, since it tells a plain move from an attack move; a plain
// move sent on release also sets the message's third argument.
void KDUIMiniMap::SendGroundMove(const GE2DPoint& inPoint, bool inOnRelease) {
  KDUIFMainGame* theForm = GetGameForm();
  const bool thePlain = theForm != nullptr && theForm->GetPointerModeNumber() == kkdpmMove;
  KDSendToAllPlayers(new KDMPathTo(inPoint.x, inPoint.y, inOnRelease && thePlain, false, 0.0f, false, false, false, thePlain));
  if (theForm != nullptr) theForm->SetPointerMode(kkdpmNormal);
  KDSetMousePointer(0, 1.0f, -1);
}

// Any button captures the pointer, which MouseMove and MouseUp later require. A left press does
// nothing more here.
bool KDUIMiniMap::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  mCaptured = true;
  if (inButton != kMiniMapRightButton) return true;
  const KDUIFMainGame* theForm = GetGameForm();
  const int32_t theMode = theForm != nullptr ? theForm->GetPointerModeNumber() : kkdpmNormal;
  if (theForm == nullptr || MiniMapOrdersInMode(theMode)) {
    mAction->mMode = 1;
    mAction->mPoint = ToMiniMap(inPoint, true);
    mAction->mModifiers = MiniMapModifiers();
    QueueAction();
  } else if (theMode == kkdpmAttackMove || theMode == kkdpmMove) {
    GE2DPoint theTarget;
    // A press off the map sends nothing and leaves the pointer mode on, so the player can try
    // again.
    if (MapPointAt(inPoint, theTarget)) SendGroundMove(theTarget, false);
  } else {
    JumpCamera(inPoint);
    Invalidate();
  }
  return true;
}

// The rectangle is tested first because MapPointAt does not clamp and could find a tile for a
// point outside the control. The rounding matches the one MapPointAt tests with.
bool KDUIMiniMap::TileAt(const UIPoint& inPoint, int32_t& outX, int32_t& outY) const {
  GE2DPoint thePoint;
  if (!mRectangle.Contains(inPoint) || !MapPointAt(inPoint, thePoint)) return false;
  outX = static_cast<int32_t>(std::floor(thePoint.x + 0.5f));
  outY = static_cast<int32_t>(std::floor(thePoint.y + 0.5f));
  return true;
}

void KDUIMiniMap::MouseMove(const UIPoint& inPoint, bool inLeftHeld) {
  KDUIFMainGame* theForm = GetGameForm();
  // The form's hover test: a power aimed over the minimap takes the tile
  // under the pointer as its target.
  bool theHoverTaken = false;
  // This part comes before the capture test, so aiming works without a button held.
  int32_t theX = 0, theY = 0;
  if (theForm != nullptr && TileAt(inPoint, theX, theY) && theForm->CanCastAtTile(theX, theY)) {
    theForm->GetCalamityAction().mTileX = theX;
    theForm->GetCalamityAction().mTileY = theY;
    theHoverTaken = true;
  }
  // A drag counts only when its press began on this control and the left button is still down.
  if (!mCaptured || !inLeftHeld) return;
  const int32_t theMode = theForm != nullptr ? theForm->GetPointerModeNumber() : kkdpmNormal;
  // Dragging over the minimap moves the camera, except while a move or a
  // flare waits for its point or a power has its target.
  if (theHoverTaken || theMode == kkdpmAttackMove || theMode == kkdpmMove || theMode == kkdpmFlare) return;
  JumpCamera(inPoint);
  Invalidate();
}

bool KDUIMiniMap::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (!mCaptured) return false;
  // Cleared before any of the returns below, so that no path leaves the control captured.
  mCaptured = false;
  if (inButton != kMiniMapLeftButton) return true;
  KDUIFMainGame* theForm = GetGameForm();
  // The form's click handler first: a power cast at the tile ends here.
  int32_t theX = 0, theY = 0;
  // The tests run left to right, so the cast is tried only for a release inside the control and on
  // a tile. A result of 0 ends the click; any other lets it go on to the pointer modes below.
  if (theForm != nullptr && inInside && TileAt(inPoint, theX, theY) && theForm->CastAtTile(theX, theY) == 0) {
    theForm->mModeClick = false;
    return true;
  }
  const int32_t theMode = theForm != nullptr ? theForm->GetPointerModeNumber() : kkdpmNormal;
  GE2DPoint theTarget;
  // theTarget holds a usable position only when theOnTile is true.
  const bool theOnTile = inInside && MapPointAt(inPoint, theTarget);
  if (theMode == kkdpmFlare) {
    // A flare released off the map is not sent and the mode stays, so the next click can still
    // place it.
    if (theOnTile) {
      KDSendToAllPlayers(new KDMSendFlare(static_cast<int32_t>(std::floor(theTarget.x + 0.5f)),
                                          static_cast<int32_t>(std::floor(theTarget.y + 0.5f))));
      if (theForm != nullptr) theForm->SetPointerMode(kkdpmNormal);
      KDSetMousePointer(0, 1.0f, -1);
    }
    return true;
  }
  if (theMode == kkdpmAttackMove || theMode == kkdpmMove) {
    if (theOnTile) SendGroundMove(theTarget, true);
    return true;
  }
  // Reached also when the release is outside the control: the point is clamped, so the camera goes
  // to the nearest valid edge.
  JumpCamera(inPoint);
  return true;
}

void KDUIMiniMap::Tick(uint32_t inNow, const UIPoint&) {
  // mAttached is only compared, never followed, so it may outlive the minimap it names.
  const bool theShown = gMiniMap != nullptr && mValid && gMiniMap == mAttached;
  if (theShown) gMiniMap->UploadWorldImage();
  const bool theHadPings = !mPings.empty();
  // Passing null empties the pings, and the flag taken just before still gets the last rings
  // erased.
  CopyPings(theShown ? gMiniMap : nullptr, inNow);
  // The rings grow every pass; a ping that ended leaves its ring to erase.
  if (theHadPings || !mPings.empty()) Invalidate();
}

// Rebuilds the pings from the minimap's event markers on each tick, carrying over from the last
// pass only the time each effect was first seen.
void KDUIMiniMap::CopyPings(const KDMiniMap* inMiniMap, uint32_t inNow) {
  mPings.clear();
  if (inMiniMap == nullptr || gFXManager == nullptr) {
    mPingStarts.clear();
    return;
  }
  // Holds only the effects found in this pass; the swap at the end thereby forgets the ended ones,
  // and the map cannot grow without bound.
  std::map<int32_t, uint32_t> theStarts;
  for (const KDMiniMap::MMEventMarker& theMarker : inMiniMap->GetEventMarkers()) {
    const RTSEffect* const theDefinition = inMiniMap->GetPingEffect(theMarker.mType);
    if (theMarker.mEffect == -1 || theDefinition == nullptr) continue;
    // A ping started this tick is filed with the manager's next update; it
    // shows from then on, and not after its effect has ended.
    const RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(theMarker.mEffect, true);
    if (thePackage == nullptr || thePackage->GetInstanceCount() == 0) continue;
    const auto theKnown = mPingStarts.find(theMarker.mEffect);
    const uint32_t theStart = theKnown != mPingStarts.end() ? theKnown->second : inNow;
    theStarts[theMarker.mEffect] = theStart;
    // The phase runs from 0 to just under 1 and then starts again: a quarter of the way through
    // the period the side has grown by a quarter of the range. The unsigned subtraction stays
    // right when the clock wraps.
    const float thePhase = static_cast<float>((inNow - theStart) % kPingPeriodMs) / static_cast<float>(kPingPeriodMs);
    // Position and side are kept in unscaled minimap pixels; AppendPings applies the scale when
    // drawing.
    mPings.push_back({inMiniMap->MapToPixel(theMarker.mX, theMarker.mY), kPingSide + (kPingMaxSide - kPingSide) * thePhase,
                      UIColour{theDefinition->mColor1.mRed, theDefinition->mColor1.mGreen, theDefinition->mColor1.mBlue, 1.0f}});
  }
  mPingStarts.swap(theStarts);
}

void KDUIMiniMap::AppendPings(UIDrawList& outItems) const {
  // Each ring is four edges a pixel thick with a dot at its centre, cut to
  // the control so that a ring at the map's edge draws nothing outside.
  const auto Add = [&](float inLeft, float inTop, float inWidth, float inHeight, const UIColour& inColour) {
    // With the control's left at 100, an edge from 95 to 105 is cut to 100 to 105, and one wholly
    // outside is dropped by the test below.
    const float theLeft = std::max(inLeft, mRectangle.mLeft), theTop = std::max(inTop, mRectangle.mTop);
    const float theRight = std::min(inLeft + inWidth, mRectangle.mLeft + mRectangle.mWidth);
    const float theBottom = std::min(inTop + inHeight, mRectangle.mTop + mRectangle.mHeight);
    if (theRight <= theLeft || theBottom <= theTop) return;
    UIDrawItem theItem;
    theItem.mRectangle = {theLeft, theTop, theRight - theLeft, theBottom - theTop};
    theItem.mColour = inColour;
    outItems.push_back(theItem);
  };
  for (const Ping& thePing : mPings) {
    const float theCentreX = mRectangle.mLeft + thePing.mPixel.x * mScaleX, theCentreY = mRectangle.mTop + thePing.mPixel.y * mScaleY;
    const float theWidth = thePing.mSide * mScaleX, theHeight = thePing.mSide * mScaleY;
    const float theLeft = theCentreX - theWidth * 0.5f, theTop = theCentreY - theHeight * 0.5f;
    // Top and bottom take the full width and the sides fit between them, so no corner is drawn
    // twice. A side of 8 at scale 2 gives a 16 x 16 ring with edges 2 thick and side edges 12
    // high.
    Add(theLeft, theTop, theWidth, mScaleY, thePing.mColour);
    Add(theLeft, theTop + theHeight - mScaleY, theWidth, mScaleY, thePing.mColour);
    Add(theLeft, theTop + mScaleY, mScaleX, theHeight - 2.0f * mScaleY, thePing.mColour);
    Add(theLeft + theWidth - mScaleX, theTop + mScaleY, mScaleX, theHeight - 2.0f * mScaleY, thePing.mColour);
    Add(theCentreX - mScaleX, theCentreY - mScaleY, 2.0f * mScaleX, 2.0f * mScaleY, thePing.mColour);
  }
}

KDUIMiniMapDrawing::KDUIMiniMapDrawing(GETexture* inTerrain, GETexture* inOverlay) {
  // The drawing runs on the graphics thread after the area may have
  // changed: it keeps its textures alive itself.
  if (inTerrain != nullptr) inTerrain->Reference();
  if (inOverlay != nullptr) inOverlay->Reference();
  mTerrain.SetTexture(inTerrain);
  mOverlay.SetTexture(inOverlay);
}

// Releases the references taken in the constructor, which is why the textures must not be changed
// in between.
KDUIMiniMapDrawing::~KDUIMiniMapDrawing() {
  if (mTerrain.GetTexture() != nullptr) mTerrain.GetTexture()->Dereference();
  if (mOverlay.GetTexture() != nullptr) mOverlay.GetTexture()->Dereference();
}

// The terrain goes first, as the overlay lies on top of it.
void KDUIMiniMapDrawing::Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  if (mTerrain.GetTexture() != nullptr) ioRasterizer.DrawBitmap(mTerrain, inScreen);
  if (mOverlay.GetTexture() != nullptr) ioRasterizer.DrawBitmap(mOverlay, inScreen);
}

// Items are appended from back to front: background, the two textures, view frame, way-points,
// flares, pings. Although const, it advances the flare blink and records the number of flares
// shown.
void KDUIMiniMap::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  const KDMiniMap* theMiniMap = gMiniMap;
  if (theMiniMap == nullptr || !mValid || theMiniMap != mAttached || theMiniMap->GetWidth() <= 0) {
    mShownFlares = 0;
    return;
  }
  // The terrain and the overlay are the minimap's two textures, each drawn
  // whole over the control: the area's pixel and the terrain's texel come
  // from fits of the same shape, and the overlay holds one pixel per pixel
  // of the area.
  const float theTexelsX = static_cast<float>(KDMiniMap::kTerrainSide - 1) / static_cast<float>(std::max(theMiniMap->GetWidth() - 1, 1));
  const float theTexelsY = static_cast<float>(KDMiniMap::kTerrainSide - 1) / static_cast<float>(std::max(theMiniMap->GetHeight() - 1, 1));
  auto theDrawing = std::make_shared<KDUIMiniMapDrawing>(theMiniMap->GetTerrainTexture(), theMiniMap->GetWorldTexture());
  theDrawing->mTerrain.SetRectangle(mRectangle.mLeft, mRectangle.mTop, mRectangle.mWidth, mRectangle.mHeight);
  theDrawing->mTerrain.ComputeCoords(KDMiniMap::kTerrainSide, KDMiniMap::kTerrainSide,
                                     static_cast<float>(theMiniMap->GetHeight()) * theTexelsY, 0.0f,
                                     static_cast<float>(theMiniMap->GetWidth()) * theTexelsX, 0.0f);
  const auto theSide = static_cast<uint32_t>(std::max(theMiniMap->GetImageSide(), 1));
  // The overlay's image may be smaller than the area. With an area 200 wide and an image side of
  // 128, only the first 128 pixels are covered, at the same scale, instead of being stretched.
  const float theShownX = static_cast<float>(std::min(theMiniMap->GetWidth(), theMiniMap->GetImageSide()));
  const float theShownY = static_cast<float>(std::min(theMiniMap->GetHeight(), theMiniMap->GetImageSide()));
  theDrawing->mOverlay.SetRectangle(mRectangle.mLeft, mRectangle.mTop, theShownX * mScaleX, theShownY * mScaleY);
  theDrawing->mOverlay.ComputeCoords(theSide, theSide, theShownY, 0.0f, theShownX, 0.0f);
  outItems.push_back(UIMakeHookItem(std::move(theDrawing), mRectangle));
  // The view frame: its corners are terrain texels; each edge runs to the
  // next corner, the last back to the first, drawn as a row of dots.
  const int theOrder[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i) {
    const GE2DPoint& theFrom = theMiniMap->mViewFrame[theOrder[i]];
    const GE2DPoint& theTo = theMiniMap->mViewFrame[theOrder[(i + 1) % 4]];
    constexpr int kDots = 24;
    for (int j = 0; j < kDots; ++j) {
      // t stops at 23/24, leaving the end corner to the first dot of the next edge.
      const float t = static_cast<float>(j) / kDots;
      // From texel to pixel to window units: texel 128 at 2 texels a pixel is pixel 64, which at
      // scale 1.25 lies 80 from the control's left.
      const float theX = (theFrom.x + (theTo.x - theFrom.x) * t) / theTexelsX * mScaleX;
      const float theY = (theFrom.y + (theTo.y - theFrom.y) * t) / theTexelsY * mScaleY;
      // Dots are dropped one by one, so a view frame partly off the map keeps the part that is on
      // it.
      if (theX < 0.0f || theY < 0.0f || theX >= mRectangle.mWidth || theY >= mRectangle.mHeight) continue;
      UIDrawItem theDot;
      theDot.mRectangle = {mRectangle.mLeft + theX, mRectangle.mTop + theY, 1.5f, 1.5f};
      theDot.mColour = {1.0f, 1.0f, 1.0f, 1.0f};
      outItems.push_back(theDot);
    }
  }
  // Where the selection's queued orders lead: a yellow square on a dark
  // rim for each point of the minimap's way-point list (at most eight, kept
  // by the game form).
  for (const GE2DPoint& thePoint : theMiniMap->GetWaypoints()) {
    const GE2DPoint thePixel = theMiniMap->MapToPixel(thePoint.x, thePoint.y);
    const float theCentreX = mRectangle.mLeft + thePixel.x * mScaleX, theCentreY = mRectangle.mTop + thePixel.y * mScaleY;
    // The rim is one minimap pixel wider than the mark on each side and is appended first, so the
    // mark covers its middle.
    const float theRimX = (kWaypointSide + 2.0f) * mScaleX, theRimY = (kWaypointSide + 2.0f) * mScaleY;
    UIDrawItem theRim;
    theRim.mRectangle = {theCentreX - theRimX * 0.5f, theCentreY - theRimY * 0.5f, theRimX, theRimY};
    theRim.mColour = {0.0f, 0.0f, 0.0f, 1.0f};
    outItems.push_back(theRim);
    UIDrawItem theMark;
    theMark.mRectangle = {theCentreX - kWaypointSide * mScaleX * 0.5f, theCentreY - kWaypointSide * mScaleY * 0.5f,
                          kWaypointSide * mScaleX, kWaypointSide * mScaleY};
    theMark.mColour = {1.0f, 0.85f, 0.0f, 1.0f};
    outItems.push_back(theMark);
  }
  // The flares, the first eight of the list, blinking red and white.
  mFlareWhite = !mFlareWhite;
  const std::vector<KDMiniMap::MMFlare> theFlares = theMiniMap->GetFlares(TMGetTime());
  uint32_t theShown = 0;
  // The limit counts list entries, not drawn flares: an entry skipped for its state still uses up
  // a place.
  for (size_t i = 0; i < std::min<size_t>(theFlares.size(), kFlareSlots); ++i) {
    const KDMiniMap::MMFlare& theFlare = theFlares[i];
    if (theFlare.mState != -1) continue;
    const GE2DPoint thePixel = theMiniMap->MapToPixel(theFlare.mX, theFlare.mY);
    const float theWidth = 0.75f * mScaleX * kFlareSide, theHeight = 0.75f * mScaleY * kFlareSide;
    UIDrawItem theItem;
    theItem.mRectangle = {mRectangle.mLeft + thePixel.x * mScaleX - theWidth * 0.5f,
                          mRectangle.mTop + thePixel.y * mScaleY - theHeight * 0.5f, theWidth, theHeight};
    theItem.mColour = mFlareWhite ? UIColour{1.0f, 1.0f, 1.0f, 1.0f} : UIColour{1.0f, 0.0f, 0.0f, 1.0f};
    outItems.push_back(theItem);
    ++theShown;
  }
  mShownFlares = theShown;
  // The pings last, so that a flare's blink never hides its own ping.
  AppendPings(outItems);
}
