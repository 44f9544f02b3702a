// The minimap's unit dots and reveal circles, and the overlay pixel they
// and the sight counts make.
#include <algorithm>
#include <cmath>

#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "rts/map/RTSMap.h"

namespace {

// Decides which dots stand in which minimap pixel and what colour that pixel gets. Unit moves,
// remembered images and selection changes edit the per-pixel dot lists, reveal circles go into a
// list of their own, and the affected pixels are queued so that a later flush recomputes them.
// ComputeWorldPixel then walks a pixel's list from the front and takes the first dot that sight,
// detection or a circle lets through, so list order decides what covers what. Removal finds its
// pixels by repeating the insertion's arithmetic, so both must be given the same tile and
// footprint.
constexpr uint32_t kMiniMapWhite = 0xFFFFFFFFu;
/// Class ids drawn above other dots.
constexpr int32_t kMiniMapMarkedClassA = 264;
constexpr int32_t kMiniMapMarkedClassB = 1511;
constexpr int32_t kMiniMapTownCentreClass = 55;
/// The class flag of line objects (wall pieces).
constexpr uint32_t kMiniMapLineFlag = 26;

/// The second colour of the class's colour table entry (white for an
/// index outside the table).
uint32_t MiniMapTableColor(int32_t inIndex) {
  const KDColorTable* theEntry = KDColorTable::Get(inIndex);
  return theEntry != nullptr ? (theEntry->GetPackedColorAt(1) | 0xFF000000u) : kMiniMapWhite;
}

/// A remembered image's colour: the table colour at six tenths.
uint32_t MiniMapDarkColor(uint32_t inColor) {
  // Starts from full alpha and adds the three colour channels, so the input's own alpha is
  // dropped. Scaling each channel apart keeps one from spilling into the next: 0xFF6432 has 255,
  // 100 and 50, which become 153, 60 and 30, giving 0xFF993C1E.
  uint32_t theResult = 0xFF000000u;
  for (const uint32_t theShift : {0u, 8u, 16u}) {
    const auto theChannel = static_cast<float>((inColor >> theShift) & 0xFFu) * 0.6f;
    theResult |= static_cast<uint32_t>(std::lround(theChannel)) << theShift;
  }
  return theResult;
}

// A unit without a class gets index 0, which UpdateUnitPosition leaves undrawn when the unit has
// no owner either.
int32_t MiniMapColorIndexOf(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mMinimapValue : 0;
}

int32_t MiniMapUnitRound(float inValue) { return static_cast<int32_t>(std::lround(inValue)); }

}  // namespace

// The reference keeps the unit alive as long as a pixel lists this record, because
// ComputeWorldPixel reads the unit's tile, class and owner long after the dot was inserted.
MMMapUnit::MMMapUnit(KDUnit* inUnit, uint32_t inFlags, uint32_t inColor)
    : mUnit(inUnit), mFlags(inFlags), mColor(inColor) {
  if (mUnit != nullptr) mUnit->Reference();
}

// Runs when the last holder lets go, normally the last pixel whose list still had the dot.
MMMapUnit::~MMMapUnit() {
  if (mUnit != nullptr) mUnit->Dereference();
}

// An ownerless unit counts as player 0. A result other than 0 therefore proves that GetOwner() is
// not null, and the colour code relies on this when it reads the owner without a check of its own.
uint32_t KDMiniMap::PlayerIndexOf(const KDUnit& inUnit) const {
  const KDPlayer* theOwner = inUnit.GetOwner();
  return theOwner != nullptr ? theOwner->GetNumber() : 0;
}

bool KDMiniMap::IsLocal(const KDUnit& inUnit) const { return mPlayer != nullptr && inUnit.GetOwner() == mPlayer; }

// Gives the pixel of the footprint's middle, not of its first tile: a unit of size 4 on tile 10 is
// centred at 10 + 1.5 = 11.5. False means off the map, and the outputs are then left as they were.
// Negative results are raised to 0, while the upper bounds are left to DotSquare.
bool KDMiniMap::UnitPixel(const KDUnit& inUnit, int32_t inX, int32_t inY, int32_t& outPX, int32_t& outPY) const {
  if (inX == kRTSOffMap || inY == kRTSOffMap) return false;
  const int32_t theSize = inUnit.mUnitClass != nullptr ? std::max(inUnit.mUnitClass->mFootprintSize, 1) : 1;
  const float theCentre = static_cast<float>(theSize - 1) * 0.5f;
  const GE2DPoint thePixel =
      mMapToPixel.Apply(static_cast<float>(inX) + theCentre, static_cast<float>(inY) + theCentre);
  outPX = MiniMapUnitRound(std::max(thePixel.x, 0.0f));
  outPY = MiniMapUnitRound(std::max(thePixel.y, 0.0f));
  return true;
}

void KDMiniMap::DotSquare(int32_t inPX, int32_t inPY, int32_t& outX0, int32_t& outX1, int32_t& outY0,
                          int32_t& outY1) const {
  // A centre outside the area draws at its last pixel.
  const int32_t px = std::clamp(inPX, 0, mWidth - 1), py = std::clamp(inPY, 0, mHeight - 1);
  // Integer halving puts the centre pixel in the middle: size 3 gives a half of 1 and a square of
  // 3 by 3 pixels. At the area's edge the square is cut, so a centre at pixel 0 covers just 0 and
  // 1 on that axis.
  const int32_t theHalf = mDotSize / 2;
  outX0 = std::max(px - theHalf, 0);
  outX1 = std::min(px + theHalf, mWidth - 1);
  outY0 = std::max(py - theHalf, 0);
  outY1 = std::min(py + theHalf, mHeight - 1);
}

// Lists are read from the front, so an earlier entry covers a later one. A unit's dot goes before
// the first entry whose priority is not higher than its own: a local dot of priority 1 joining
// priorities 3 and 1 lands between them. A remembered image skips the search and goes to the end.
void KDMiniMap::InsertDotInPixel(MMMapUnit* inDot, int32_t inX, int32_t inY) {
  if (!InArea(inX, inY)) return;
  const bool theImage = (inDot->mFlags & MMMapUnit::kImage) != 0;
  const bool theLocal = inDot->mUnit != nullptr && IsLocal(*inDot->mUnit);
  std::deque<MMMapUnit*>& theDots = mDots[Index(inX, inY)];
  auto theAt = theDots.end();
  if (!theImage) {
    // The local player's dots go before others of equal priority.
    theAt = std::find_if(theDots.begin(), theDots.end(), [&](const MMMapUnit* inOther) {
      if (inOther->GetPriority() > inDot->GetPriority()) return false;
      // A dot of another player must also pass over the local player's entries, which is what
      // keeps those in front at equal priority.
      return theLocal || inOther->mUnit == nullptr || !IsLocal(*inOther->mUnit);
    });
  }
  // Each list entry counts as one reference, which RemoveDotInPixel or ReleaseAllDots gives back.
  inDot->Reference();
  theDots.insert(theAt, inDot);
  QueuePixel(inX, inY, false);
}

void KDMiniMap::InsertDot(MMMapUnit* inDot, int32_t inPX, int32_t inPY) {
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  DotSquare(inPX, inPY, x0, x1, y0, y1);
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) InsertDotInPixel(inDot, x, y);
  }
}

// Takes out at most one entry, the first that matches both the unit and the kind asked for. A
// pixel without such an entry is left alone and not queued, so removing a dot that was never drawn
// costs nothing.
void KDMiniMap::RemoveDotInPixel(const KDUnit* inUnit, int32_t inX, int32_t inY, bool inImage) {
  if (!InArea(inX, inY)) return;
  std::deque<MMMapUnit*>& theDots = mDots[Index(inX, inY)];
  const auto theFound = std::find_if(theDots.begin(), theDots.end(), [&](const MMMapUnit* inDot) {
    return inDot->mUnit == inUnit && ((inDot->mFlags & MMMapUnit::kImage) != 0) == inImage;
  });
  if (theFound == theDots.end()) return;
  MMMapUnit* const theDot = *theFound;
  // The entry leaves the list before its reference is dropped, since that drop may destroy the
  // record and the list must not keep a pointer to it.
  theDots.erase(theFound);
  theDot->Dereference();
  QueuePixel(inX, inY, false);
}

void KDMiniMap::RemoveDot(const KDUnit* inUnit, int32_t inPX, int32_t inPY, bool inImage) {
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  DotSquare(inPX, inPY, x0, x1, y0, y1);
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) RemoveDotInPixel(inUnit, x, y, inImage);
  }
}

bool KDMiniMap::IsLineClass(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->TestFlag(kMiniMapLineFlag);
}

void KDMiniMap::LinePixels(int32_t inX, int32_t inY, std::vector<std::pair<int32_t, int32_t>>& outPixels) const {
  outPixels.clear();
  if (!HasArea() || inX == kRTSOffMap || inY == kRTSOffMap) return;
  // A line object covers its tile and the tiles beside it along x: a thin
  // diagonal stroke on the turned map, one pixel wide.
  const auto x = static_cast<float>(inX), y = static_cast<float>(inY);
  // The ends may lie off the map by one tile. Negative coordinates are raised to 0 below, and
  // samples past the far edges are skipped by the InArea test.
  const GE2DPoint theFrom = mMapToPixel.Apply(x - 1.0f, y), theTo = mMapToPixel.Apply(x + 1.0f, y);
  const float ax = std::max(theFrom.x, 0.0f), ay = std::max(theFrom.y, 0.0f);
  const float bx = std::max(theTo.x, 0.0f), by = std::max(theTo.y, 0.0f);
  // Taking the longer of the two pixel distances as the step count leaves no gaps in the stroke.
  // From (10, 20) to (14, 18) there are 4 steps, giving (10, 20), (11, 20), (12, 19), (13, 19) and
  // (14, 18). The minimum of 1 avoids a division by zero when both ends share a pixel.
  const int32_t theSteps = std::max({std::abs(MiniMapUnitRound(bx) - MiniMapUnitRound(ax)),
                                     std::abs(MiniMapUnitRound(by) - MiniMapUnitRound(ay)), 1});
  for (int32_t i = 0; i <= theSteps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(theSteps);
    const int32_t px = MiniMapUnitRound(ax + (bx - ax) * t), py = MiniMapUnitRound(ay + (by - ay) * t);
    if (!InArea(px, py)) continue;
    // Rounding can yield the same pixel twice on a short stroke; the search keeps it from listing
    // one dot twice.
    if (std::find(outPixels.begin(), outPixels.end(), std::pair{px, py}) == outPixels.end()) outPixels.emplace_back(px, py);
  }
}

// The old stroke is removed before the new one goes in. The strokes of neighbouring tiles overlap,
// and removal takes the unit's first match, so in the other order it could take out the new dot.
void KDMiniMap::UpdateLineUnit(KDUnit* inUnit, int32_t inOldX, int32_t inOldY, int32_t inNewX, int32_t inNewY) {
  std::vector<std::pair<int32_t, int32_t>> thePixels;
  LinePixels(inOldX, inOldY, thePixels);
  for (const auto& [x, y] : thePixels) RemoveDotInPixel(inUnit, x, y, false);
  LinePixels(inNewX, inNewY, thePixels);
  // No pixels means the unit left the map or its stroke lies outside the area; the removal above
  // was then the whole job.
  if (thePixels.empty()) return;
  // Whoever owns it, a line object shows in its class's table colour.
  auto* const theDot = new MMMapUnit(inUnit, 0, MiniMapTableColor(MiniMapColorIndexOf(*inUnit)));
  for (const auto& [x, y] : thePixels) InsertDotInPixel(theDot, x, y);
  theDot->Dereference();  // the pixels hold it now
}

// Builds a new record for each move, so colour, priority and flags are those of the moment of the
// call. A change in ownership, hostility or camouflage without a move reaches the dot only through
// a call with inForce.
void KDMiniMap::UpdateUnitPosition(KDUnit* inUnit, int32_t inOldX, int32_t inOldY, int32_t inNewX, int32_t inNewY,
                                   bool inForce) {
  if (!HasArea() || inUnit == nullptr || inUnit->mUnitID == kRTSNoUnitID) return;
  // Line objects branch off before the colour index tests, so an index that hides other units does
  // not hide them.
  if (IsLineClass(*inUnit)) {
    UpdateLineUnit(inUnit, inOldX, inOldY, inNewX, inNewY);
    return;
  }
  const int32_t theColorIndex = MiniMapColorIndexOf(*inUnit);
  if (theColorIndex == kNeverShownColor) return;
  if (inOldX == inNewX && inOldY == inNewY && !inForce) return;
  const uint32_t theOwnerIndex = PlayerIndexOf(*inUnit);
  // Objects of player 0 need a colour index of at least 32 to get a dot: 31 is skipped, 32 is
  // drawn.
  if (theOwnerIndex == 0 && theColorIndex <= 31) return;
  const bool theLocal = IsLocal(*inUnit);
  const KDComplexUnit* theComplex = inUnit->mComplexUnit;
  const bool theHidden = theComplex != nullptr && theComplex->IsHidden();
  if (theHidden && !theLocal) return;

  const KDUnitClass* theClass = inUnit->mUnitClass;
  // Player 0's objects take the table colour of their class, other players' units the colour of
  // their owner. The owner is not null here, since its index is not 0.
  uint32_t theColor = theOwnerIndex == 0 ? MiniMapTableColor(theColorIndex) : (inUnit->GetOwner()->mPackedColor | 0xFF000000u);
  uint32_t thePriority = 0;
  if (theClass != nullptr && (theClass->mClassID == kMiniMapMarkedClassA || theClass->mClassID == kMiniMapMarkedClassB)) {
    thePriority = 2;
  } else if (theClass != nullptr && theClass->mKind == 1 &&
             (theClass->mClassID == kMiniMapTownCentreClass || (inUnit->mResourceType >= 4 && inUnit->mResourceType <= 6))) {
    thePriority = 1;
  }
  // Selection overrides the class priorities, so a selected unit that moves stays white and in
  // front, matching what MarkUnitSelected sets.
  if (theLocal && theComplex != nullptr && mPlayer->mSelection != nullptr && mPlayer->mSelection->Contains(theComplex)) {
    theColor = kMiniMapWhite;
    thePriority = 3;
  }
  uint32_t theFlags = thePriority << MMMapUnit::kPriorityShift;
  // Decides whether a reveal circle may show this dot where the land is out of sight: the unit
  // must belong to a player the local one is hostile toward, stand on the map, have hit points
  // left and not be hidden.
  if (theOwnerIndex != 0 && !theLocal && mPlayer != nullptr && mPlayer->IsHostileToward(theOwnerIndex) &&
      inUnit->mTileX != kRTSOffMap && inUnit->mHitPoints > 0 && !theHidden) {
    theFlags |= MMMapUnit::kInRevealCircles;
  }
  if (mPlayer != nullptr && !theLocal && KDIsUnitCamouflagedFrom(*inUnit, *mPlayer)) theFlags |= MMMapUnit::kCamouflaged;

  int32_t theOldX = 0, theOldY = 0, theNewX = 0, theNewY = 0;
  const bool theOld = UnitPixel(*inUnit, inOldX, inOldY, theOldX, theOldY);
  const bool theNew = UnitPixel(*inUnit, inNewX, inNewY, theNewX, theNewY);
  // On a small minimap neighbouring tiles can share a pixel. The old dot would then be replaced by
  // one in the same square, so the work is skipped unless a redraw is forced.
  if (theOld && theNew && theOldX == theNewX && theOldY == theNewY && !inForce) return;
  // The old dot must go first: where the two squares overlap, the pixel would hold two dots of
  // this unit, and RemoveDot takes whichever stands in front.
  if (theOld) RemoveDot(inUnit, theOldX, theOldY);
  if (theNew) {
    auto* const theDot = new MMMapUnit(inUnit, theFlags, theColor);
    InsertDot(theDot, theNewX, theNewY);
    theDot->Dereference();  // the pixels hold it now
  }
}

// Adding and removing an image both compute this list anew, so they reach the same pixels only if
// the unit's tiles ahead are the same at both calls.
void KDMiniMap::ImageTiles(const KDUnit& inUnit, int32_t inX, int32_t inY, bool inWithParts,
                           std::vector<std::pair<int32_t, int32_t>>& outTiles) {
  outTiles.clear();
  outTiles.emplace_back(inX, inY);
  if (!inWithParts) return;
  std::vector<U2DPoint> theAhead;
  KDGetTilesAheadOfUnit(inUnit, theAhead);
  for (const U2DPoint& thePoint : theAhead) outTiles.emplace_back(thePoint.mX, thePoint.mY);
}

void KDMiniMap::AddDoppelgangerAt(KDDoppelganger* inImage, int32_t inX, int32_t inY, bool inWithParts) {
  KDUnit* const theUnit = inImage != nullptr ? inImage->GetUnit() : nullptr;
  if (!HasArea() || theUnit == nullptr) return;
  const int32_t theColorIndex = MiniMapColorIndexOf(*theUnit);
  const bool theLine = IsLineClass(*theUnit);
  if (theColorIndex == kNeverShownColor && !theLine) return;
  const KDPlayer* const theOwner = theUnit->GetOwner();
  // Images with an owner use the darker shade kept with the player. Line objects and player 0's
  // objects have no such shade, so their table colour is darkened here.
  const uint32_t theColor = PlayerIndexOf(*theUnit) != 0 && !theLine
                                ? (theOwner->mPackedDarkColor | 0xFF000000u)
                                : MiniMapDarkColor(MiniMapTableColor(theColorIndex));
  const KDUnitClass* const theClass = theUnit->mUnitClass;
  uint32_t thePriority = 0;
  if (theClass != nullptr && theClass->mKind == 1 &&
      (theClass->mClassID == kMiniMapTownCentreClass || (theClass->mResourceType >= 4 && theClass->mResourceType <= 6))) {
    thePriority = 1;
  }
  std::vector<std::pair<int32_t, int32_t>> theTiles;
  ImageTiles(*theUnit, inX, inY, inWithParts, theTiles);
  // One record serves all the tiles of the image. Where the squares of neighbouring tiles overlap,
  // it stands in a pixel once per tile, and RemoveDoppelgangerAt takes one entry out per tile, so
  // the counts match.
  auto* const theDot = new MMMapUnit(theUnit, (thePriority << MMMapUnit::kPriorityShift) | MMMapUnit::kImage, theColor);
  std::vector<std::pair<int32_t, int32_t>> thePixels;
  for (const auto& [x, y] : theTiles) {
    int32_t px = 0, py = 0;
    if (theLine) {
      LinePixels(x, y, thePixels);
      for (const auto& [lx, ly] : thePixels) InsertDotInPixel(theDot, lx, ly);
    } else if (UnitPixel(*theUnit, x, y, px, py)) {
      InsertDot(theDot, px, py);
    }
  }
  theDot->Dereference();  // the pixels hold it now
}

void KDMiniMap::RemoveDoppelgangerAt(KDDoppelganger* inImage, int32_t inX, int32_t inY, bool inWithParts) {
  const KDUnit* const theUnit = inImage != nullptr ? inImage->GetUnit() : nullptr;
  if (!HasArea() || theUnit == nullptr) return;
  std::vector<std::pair<int32_t, int32_t>> theTiles;
  ImageTiles(*theUnit, inX, inY, inWithParts, theTiles);
  // The line or square choice has to follow AddDoppelgangerAt, or entries would remain in pixels
  // that are not visited here. Passing true for images leaves the live unit's own dot in place.
  const bool theLine = IsLineClass(*theUnit);
  std::vector<std::pair<int32_t, int32_t>> thePixels;
  for (const auto& [x, y] : theTiles) {
    int32_t px = 0, py = 0;
    if (theLine) {
      LinePixels(x, y, thePixels);
      for (const auto& [lx, ly] : thePixels) RemoveDotInPixel(theUnit, lx, ly, true);
    } else if (UnitPixel(*theUnit, x, y, px, py)) {
      RemoveDot(theUnit, px, py, true);
    }
  }
}

// Yields 0 when the power has no record, so a caller gets no reach rather than an undefined value.
float KDMiniMap::GetRadarRadius() {
  KDCivPowerRecord thePower;
  return gCivPowersManager.GetPowerInfo(kRadarPower, thePower) ? thePower.mValue : 0.0f;
}

void KDMiniMap::MarkBattle(int32_t inX, int32_t inY) {
  if (!HasArea() || inX == kRTSOffMap || inY == kRTSOffMap) return;
  const GE2DPoint thePixel = mMapToPixel.Apply(static_cast<float>(inX), static_cast<float>(inY));
  // The conversion cuts off the fraction instead of rounding as the dots do, so 12.9 becomes pixel
  // 12.
  const auto px = static_cast<int32_t>(thePixel.x), py = static_cast<int32_t>(thePixel.y);
  // Positions are kept as bytes: a pixel past 255 has no place among them.
  if (!InArea(px, py) || px > 255 || py > 255) return;
  uint8_t& theFlag = mBattleFlags[Index(px, py)];
  // The flag doubles as the test for a known position: repeated damage on one pixel adds it to the
  // list just once.
  if (theFlag == 0) mBattlePositions.push_back({static_cast<uint8_t>(px), static_cast<uint8_t>(py)});
  theFlag = 8;
}

uint8_t KDMiniMap::GetBattleFlag(int32_t inX, int32_t inY) const {
  return InArea(inX, inY) && !mBattleFlags.empty() ? mBattleFlags[Index(inX, inY)] : 0;
}

// Changes the existing record in place instead of making a new one, so the dot keeps its position
// in the lists. The pixels are found from the unit's current tile, which has to be the tile the
// dot was last drawn for.
void KDMiniMap::RecolorUnitDots(KDUnit* inUnit, uint32_t inColor, uint32_t inPriority) {
  if (!HasArea() || inUnit == nullptr) return;
  int32_t px = 0, py = 0;
  if (!UnitPixel(*inUnit, inUnit->mTileX, inUnit->mTileY, px, py)) return;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  DotSquare(px, py, x0, x1, y0, y1);
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      for (MMMapUnit* theDot : mDots[Index(x, y)]) {
        if (theDot->mUnit != inUnit) continue;
        // The record is shared by the square, so the first pixel already changes it for the
        // others. The loop still visits them because each pixel has to be queued to be redrawn.
        theDot->mColor = inColor;
        theDot->mFlags = (theDot->mFlags & ~MMMapUnit::kPriorityMask) | (inPriority << MMMapUnit::kPriorityShift);
        break;
      }
      QueuePixel(x, y, false);
    }
  }
  // Makes the next flush due at once, so that a selection shows without waiting out the refresh
  // interval.
  mNextRefreshTime = 0;
}

void KDMiniMap::MarkUnitSelected(KDUnit* inUnit) { RecolorUnitDots(inUnit, kMiniMapWhite, 3); }

void KDMiniMap::MarkUnitUnselected(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  // Restores the colour UpdateUnitPosition would choose for an unselected unit: the owner's, or
  // the class's table colour for player 0 and ownerless units.
  const uint32_t theColor = inUnit->GetOwner() != nullptr && PlayerIndexOf(*inUnit) != 0
                                ? (inUnit->GetOwner()->mPackedColor | 0xFF000000u)
                                : MiniMapTableColor(MiniMapColorIndexOf(*inUnit));
  RecolorUnitDots(inUnit, theColor, 0);
}

void KDMiniMap::RecolorUnits() {
  for (int32_t y = 0; y < mHeight; ++y) {
    for (int32_t x = 0; x < mWidth; ++x) {
      bool theChanged = false;
      for (MMMapUnit* theDot : mDots[Index(x, y)]) {
        const KDPlayer* theOwner = theDot->mUnit != nullptr ? theDot->mUnit->GetOwner() : nullptr;
        // Priority 3 marks a selected unit, whose white must survive the change. Player 0's dots
        // use table colours, which a player's new colour does not affect.
        if (theOwner == nullptr || theOwner->GetNumber() == 0 || theDot->GetPriority() == 3) continue;
        if (IsLineClass(*theDot->mUnit)) continue;  // table colours belong to no player
        const uint32_t theColor =
            ((theDot->mFlags & MMMapUnit::kImage) != 0 ? theOwner->mPackedDarkColor : theOwner->mPackedColor) |
            0xFF000000u;
        theChanged = theChanged || theColor != theDot->mColor;
        theDot->mColor = theColor;
      }
      if (theChanged) QueuePixel(x, y, false);
    }
  }
}

// The circle is fixed where the unit stands now and does not follow it; a moving unit needs its
// circle removed and added again.
void KDMiniMap::AddRevealCircle(KDUnit* inUnit, float inRadius) {
  if (!HasArea() || inUnit == nullptr) return;
  const auto x = static_cast<float>(inUnit->mTileX), y = static_cast<float>(inUnit->mTileY);
  const GE2DPoint theCentre = mMapToPixel.Apply(x, y);
  // Converts the radius to pixels by mapping a point that many tiles away along x and measuring
  // the distance on the turned map.
  const GE2DPoint theEdge = mMapToPixel.Apply(x - inRadius, y);
  const float dx = theEdge.x - theCentre.x, dy = theEdge.y - theCentre.y;
  const float theRadius = std::sqrt(dx * dx + dy * dy);
  inUnit->Reference();
  mRevealCircles.push_back({inUnit, theCentre, theRadius});
  // Queues the circle's bounding box, cut to the area. A centre of (50, 40) with radius 6.4 queues
  // x from 44 to 56 and y from 34 to 46. The corners outside the circle are merely recomputed to
  // what they were.
  for (int32_t py = std::max(MiniMapUnitRound(theCentre.y - theRadius), 0); py <= std::min(MiniMapUnitRound(theCentre.y + theRadius), mHeight - 1); ++py) {
    for (int32_t px = std::max(MiniMapUnitRound(theCentre.x - theRadius), 0); px <= std::min(MiniMapUnitRound(theCentre.x + theRadius), mWidth - 1); ++px) {
      QueuePixel(px, py, false);
    }
  }
}

// The radius argument is ignored, because the stored circle knows its size in pixels. Matching is
// by unit number, and one circle is removed per call, the oldest of that unit.
void KDMiniMap::RemoveRevealCircle(KDUnit* inUnit, float) {
  if (!HasArea() || inUnit == nullptr) return;
  const auto theFound = std::find_if(mRevealCircles.begin(), mRevealCircles.end(), [&](const RevealCircle& inCircle) {
    return inCircle.mUnit->mUnitID == inUnit->mUnitID;
  });
  if (theFound == mRevealCircles.end()) return;
  // The copy keeps centre, radius and unit usable after the erase. The circle must leave the list
  // before the pixels are queued, because a full queue is flushed at once and would draw them as
  // still revealed.
  const RevealCircle theCircle = *theFound;
  mRevealCircles.erase(theFound);
  for (int32_t py = std::max(MiniMapUnitRound(theCircle.mCentre.y - theCircle.mRadius), 0);
       py <= std::min(MiniMapUnitRound(theCircle.mCentre.y + theCircle.mRadius), mHeight - 1); ++py) {
    for (int32_t px = std::max(MiniMapUnitRound(theCircle.mCentre.x - theCircle.mRadius), 0);
         px <= std::min(MiniMapUnitRound(theCircle.mCentre.x + theCircle.mRadius), mWidth - 1); ++px) {
      QueuePixel(px, py, false);
    }
  }
  theCircle.mUnit->Dereference();
}

// A point exactly on the edge counts as inside. Comparing squares saves a square root, which
// matters since this runs for each pixel recomputed.
bool KDMiniMap::InRevealCircle(int32_t inX, int32_t inY) const {
  return std::any_of(mRevealCircles.begin(), mRevealCircles.end(), [&](const RevealCircle& inCircle) {
    const float dx = static_cast<float>(inX) - inCircle.mCentre.x, dy = static_cast<float>(inY) - inCircle.mCentre.y;
    return dx * dx + dy * dy <= inCircle.mRadius * inCircle.mRadius;
  });
}

// Measures how well the local player sees the unit itself, apart from the pixel its dot lies in.
// The best tile of the footprint counts, so a large building with one tile in view is treated as
// seen. A result above 0 also proves that both map and player are set.
uint32_t KDMiniMap::UnitSightCounter(const KDUnit& inUnit) const {
  if (mPlayer == nullptr || mMap == nullptr) return 0;
  // A player who sees everything gets 2, the lowest value that passes the "above 1" test for live
  // units in ComputeWorldPixel.
  if (mPlayer->mSeesAll != 0) return 2;
  if (inUnit.mTileX == kRTSOffMap || inUnit.mTileY == kRTSOffMap) return 0;
  const int32_t theSize = inUnit.mUnitClass != nullptr ? std::max(inUnit.mUnitClass->mFootprintSize, 1) : 1;
  uint32_t theBest = 0;
  for (int32_t y = inUnit.mTileY; y < inUnit.mTileY + theSize; ++y) {
    for (int32_t x = inUnit.mTileX; x < inUnit.mTileX + theSize; ++x) {
      theBest = std::max(theBest, KDGetTileVisibilityEntry(*mMap, mMap->GetTile(x, y), mPlayer->GetNumber()) & 0xFFFu);
    }
  }
  return theBest;
}

// The caller must pass a pixel inside the area, as nothing is checked here. The result is either
// an opaque dot colour or black whose alpha darkens the terrain beneath.
uint32_t KDMiniMap::ComputeWorldPixel(int32_t inX, int32_t inY) const {
  const size_t i = Index(inX, inY);
  const bool theInCircle = InRevealCircle(inX, inY);
  const bool theNoFog = gScenarioEditorOpen || KDGetRenderSettings().mFogOfWarOff;
  const uint32_t theCounter = mSightCounter[i];
  // Brightness turns into the alpha of black: 1 gives 0, fully clear, and 0.25 gives 191, or
  // 0xBF000000. The clamp keeps the value within 0 to 255, so the shift cannot lose bits.
  const uint32_t theDark = static_cast<uint32_t>(std::lround((1.0f - std::clamp(mBrightness[i], 0.0f, 1.0f)) * 255.0f))
                           << 24;
  // With no sight, no circle and fog on, no dot could pass the tests below, so the list is not
  // walked.
  if (theCounter == 0 && !theInCircle && !theNoFog) return theDark;
  for (const MMMapUnit* theDot : mDots[i]) {
    const KDUnit* theUnit = theDot->mUnit;
    if (theUnit == nullptr) continue;
    const uint32_t f = UnitSightCounter(*theUnit);
    const bool theHasTile = theUnit->mTileX != kRTSOffMap;
    // Live units need a count above 1 for both the pixel and the unit. A camouflaged unit fails
    // here but can still show through the detection test further down.
    if (theCounter > 1 && theHasTile && f > 1 && (theDot->mFlags & MMMapUnit::kCamouflaged) == 0) return theDot->mColor;
    // At a count of 1 just three kinds of dot pass: remembered images, resources of player 0 with
    // something left, and units on a detected tile. The map pointer is safe to follow because f is
    // above 0.
    if (theCounter > 0 && f > 0) {
      const bool theImage = (theDot->mFlags & MMMapUnit::kImage) != 0;
      const KDUnitClass* theClass = theUnit->mUnitClass;
      const bool theFreeResource = PlayerIndexOf(*theUnit) == 0 && theClass != nullptr && theClass->mKind != 6 &&
                                   theClass->mKind != 22 && theUnit->mComplexUnit != nullptr &&
                                   theUnit->mResourceType == 2 && theUnit->mResourceAmount > 0;
      const bool theDetected = mPlayer != nullptr && theHasTile &&
                               KDTileIsDetectedBy(*mMap, mMap->GetTile(theUnit->mTileX, theUnit->mTileY), *mPlayer);
      if (theImage || theFreeResource || theDetected) return theDot->mColor;
    }
    if (theInCircle && (theDot->mFlags & MMMapUnit::kInRevealCircles) != 0) return theDot->mColor;
    // Without fog the first dot that has a unit wins, whatever its sight count.
    if (theNoFog) return theDot->mColor;
  }
  return theDark;
}

// Drops one reference per list entry, so a dot covering nine pixels is released nine times and
// destroyed with the last. The lists stay in place, empty, ready for new dots.
void KDMiniMap::ReleaseAllDots() {
  for (std::deque<MMMapUnit*>& theDots : mDots) {
    for (MMMapUnit* theDot : theDots) theDot->Dereference();
    theDots.clear();
  }
}

// Queues no pixels, so the revealed areas keep their old colours until something else has them
// recomputed.
void KDMiniMap::ClearRevealCircles() {
  for (const RevealCircle& theCircle : mRevealCircles) theCircle.mUnit->Dereference();
  mRevealCircles.clear();
}
