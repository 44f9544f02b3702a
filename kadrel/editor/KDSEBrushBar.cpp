// The brush bar.
#include "kadrel/editor/KDSEBrushBar.h"

#include <cmath>

#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDRenderLayers.h"

namespace {
// Builds the brush title and buttons, keeps one size chosen and tracks the outline. A click runs
// from MouseUp through Check to SetBrushSize; ComputeRectangle turns the current size into tile
// bounds, which PublishOutline passes to the terrain layer. A new size reaches the bounds only at
// the next ComputeRectangle.
constexpr UIColour kBBText{0.996f, 0.969f, 0.125f, 1.0f};
constexpr UIColour kBBBack{0.0f, 0.0f, 0.0f, 0.4f};
// Brush i takes ID 2 + i, so five brushes use 2 to 6 and a sixth would collide with the title's 7.
constexpr uint32_t kBBTitle = 7, kBBFirstBrush = 2, kBBTitleString = 20500, kBBFirstBrushString = 20501;

UIControlRecord BBRecord(uint32_t inID, uint32_t inType, uint32_t inString) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = KDGetString(inString).ToUTF8();
  theRecord.mColour = kBBText;
  theRecord.mBackColour = kBBBack;
  return theRecord;
}
}  // namespace

void KDUIFSERBBrush::Check() {
  mBar->SetBrushSize(mBrushIndex);
}

bool KDUIFSERBBrush::MouseUp(const UIPoint&, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside) return false;
  Check();
  return true;
}

KDSEBrushBar::KDSEBrushBar(KDUIFScenarioEditor* inForm) : mForm(inForm) {
  mTitle = new UITextLabel(inForm, BBRecord(kBBTitle, kuictTextLabel, kBBTitleString), UIRectangle{5, 441, 100, 15});
  mTitle->SetAlignment(3);
  mForm->AddDesignControl(mTitle);
  mForm->AddToEntityGroup(mTitle, 0, false);
  for (uint32_t i = 0; i < kBrushCount; ++i) {
    // Rows are 18 apart and 16 high, leaving a gap of 2; the tops run from 458 to 530.
    const float theTop = 458.0f + static_cast<float>(i) * 18.0f;
    mBrushes[i] = new KDUIFSERBBrush(inForm, BBRecord(kBBFirstBrush + i, kuictCheckBox, kBBFirstBrushString + i),
                                     UIRectangle{5, theTop, 100, 16}, this, static_cast<int32_t>(i));
    mForm->AddDesignControl(mBrushes[i]);
    mForm->AddToEntityGroup(mBrushes[i], 0, false);
  }
  // Must follow the loop, since it calls SetChecked on each button.
  SetBrushSize(0);
}

void KDSEBrushBar::SetBrushSize(int32_t inSize) {
  // An index out of range leaves the size and the check marks as they were.
  if (inSize < 0 || static_cast<uint32_t>(inSize) >= kBrushCount) return;
  mBrushSize = inSize;
  for (uint32_t i = 0; i < kBrushCount; ++i) mBrushes[i]->SetChecked(static_cast<int32_t>(i) == inSize);
}

void KDSEBrushBar::ComputeRectangle(float inX, float inY) {
  const auto s = static_cast<float>(mBrushSize);
  // Both edges are inclusive tile numbers: at x = 10.3 with size 2, left is floor(8.8) = 8 and
  // right is floor(12.8) = 12, five columns.
  mBrushLeft = static_cast<int32_t>(std::floor(inX - s + 0.5f));
  mBrushRight = static_cast<int32_t>(std::floor(inX + s + 0.5f));
  mBrushBottom = static_cast<int32_t>(std::floor(inY - s + 0.5f));
  mBrushTop = static_cast<int32_t>(std::floor(inY + s + 0.5f));
}

void KDSEBrushBar::PublishOutline() const {
  KDROTerrain::SetEditorBrushArea(mVisible != 0, static_cast<float>(mBrushLeft), static_cast<float>(mBrushBottom),
                                  static_cast<float>(mBrushRight), static_cast<float>(mBrushTop));
}

void KDSEBrushBar::SetShown(bool inShown) {
  mForm->SetControlShown(mTitle, inShown);
  for (KDUIFSERBBrush* theBrush : mBrushes) mForm->SetControlShown(theBrush, inShown);
  // Hiding clears the outline flag, but showing does not set it; the outline stays off until
  // mVisible is set elsewhere.
  mVisible = inShown ? mVisible : 0;
}
