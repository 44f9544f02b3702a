// The command panel's status box: layout of the attribute slots for an
// object, and its per-frame values.
#include "kadrel/ui/KDUIFMGStatusBox.h"

#include <cmath>
#include <cstdio>

#include "engine/es/ESVerify.h"
#include "engine/ui/UIForm.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUIFMGStatusBar.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kkduiHitPointBar = 30, kkduiSecondBar = 31, kkduiNameLabel = 43, kkduiOwnerLabel = 100;
constexpr uint32_t kkduiFirstAttribute = 69, kkduiFirstValueLabel = 32;
/// Class flag bits (record bytes 440..448 become bits 13..21).
constexpr uint32_t kkduiRateFlag = 13, kkduiKind12Flag = 14, kkduiRangeFlag = 21;
/// The six armour flags in slot order with (kind, atlas pair).
struct KDArmourSlot {
  uint32_t mFlag;
  int32_t mKind, mPair;
};
constexpr std::array<KDArmourSlot, 6> kkduiArmour = {{{15, 7, 8}, {16, 6, 10}, {17, 2, 12}, {19, 3, 14}, {20, 5, 16}, {18, 4, 18}}};
/// Resource types 2..6 with their atlas pairs.
constexpr std::array<int32_t, 7> kkduiResourcePair = {-1, -1, 34, 32, 28, 30, 36};
/// The box's own text ids: sweat shop and super siege.
constexpr int32_t kkduiSweatShopText = 6501, kkduiSuperSiegeText = 32858;

std::string FormatValue(const char* inFormat, int32_t inA) {
  char theText[32];
  std::snprintf(theText, sizeof theText, inFormat, inA);
  return theText;
}

std::string FormatPair(int32_t inA, int32_t inB) {
  char theText[48];
  std::snprintf(theText, sizeof theText, "%d/%d", inA, inB);
  return theText;
}
}  // namespace

void KDUIFMGAttribute::SetAttribute(int32_t inKind, int32_t inPair) {
  mAttributeKind = inKind;
  mPair = inPair;
  Invalidate();
}

bool KDUIFMGAttribute::SetNumber(int32_t inNumber) {
  if (inNumber == mNumber) return false;
  mNumber = inNumber;
  Invalidate();
  return true;
}

void KDUIFMGAttribute::CopyData(UIDrawList& outItems) const {
  KDUIBUpgrade::CopyData(outItems);
  if (mNumber >= 1) AppendText(outItems, std::to_string(mNumber), mRectangle);
}

int32_t KDRoundAttributeValue(float inBase, float inDifference) {
  const float theNudge = inDifference < 0.0f ? -0.0001f : 0.0001f;
  return static_cast<int32_t>(std::floor(inBase + inDifference + theNudge + 0.5f));
}

std::string KDFormatTimer(int32_t inMilliseconds) {
  char theText[32];
  std::snprintf(theText, sizeof theText, "%d:%.2d", inMilliseconds / 60000, inMilliseconds % 60000 / 1000);
  return theText;
}

void KDUIFMGStatusBox::AttachControls() {
  mHitPoints = mForm.GetControl<KDUIFMGStatusBar>(kkduiHitPointBar);
  mSecondBar = mForm.GetControl<KDUIFMGStatusBar>(kkduiSecondBar);
  mNameLabel = mForm.GetControl<UITextLabel>(kkduiNameLabel);
  mOwnerLabel = mForm.GetControl<UITextLabel>(kkduiOwnerLabel);
  for (uint32_t i = 0; i < kkduifmgsbMaxAttributes; ++i) {
    mButtons[i] = mForm.GetControl<KDUIFMGAttribute>(kkduiFirstAttribute + i);
    mLabels[i] = mForm.GetControl<UITextLabel>(kkduiFirstValueLabel + i);
  }
}

bool KDUIFMGStatusBox::GetHitPointBarShown() const { return mHitPoints != nullptr && mHitPoints->IsShown(); }

int32_t KDUIFMGStatusBox::GetSlotOfKind(int32_t inKind) const {
  for (uint32_t i = 0; i < mAttributeCount; ++i) {
    if (mButtons[i] != nullptr && mButtons[i]->GetAttributeKind() == inKind) return static_cast<int32_t>(i);
  }
  return -1;
}

std::string KDUIFMGStatusBox::GetSlotText(uint32_t inSlot) const {
  return inSlot < kkduifmgsbMaxAttributes && mLabels[inSlot] != nullptr ? mLabels[inSlot]->GetText() : std::string();
}

bool KDUIFMGStatusBox::TakeSlot(int32_t inKind, int32_t inPair) {
  ++mRequested;
  // Nine buttons and labels: a class asking for more is reported and the
  // extra attributes are left out rather than written past the ninth slot.
  if (!ESVerify(mAttributeCount < kkduifmgsbMaxAttributes)) return false;
  const uint32_t theSlot = mAttributeCount++;
  if (KDUIFMGAttribute* theButton = mButtons[theSlot]) {
    theButton->SetAttribute(inKind, inPair);
    theButton->SetNumber(0);
    theButton->SetDisplayMode(1);
  }
  if (mLabels[theSlot] != nullptr) mLabels[theSlot]->SetDisplayMode(1);
  return true;
}

void KDUIFMGStatusBox::SetSlotText(int32_t inSlot, const std::string& inText) {
  if (inSlot < 0 || inSlot >= static_cast<int32_t>(kkduifmgsbMaxAttributes)) return;
  UITextLabel* theLabel = mLabels[static_cast<uint32_t>(inSlot)];
  if (theLabel != nullptr && theLabel->GetText() != inText) theLabel->SetText(inText);
}

std::string KDUIFMGStatusBox::BuildName(const KDUnit& inObject, bool inLeadingBlank) const {
  const KDUnitClass* theClass = inObject.mUnitClass;
  std::string theName = theClass != nullptr ? theClass->GetNameString().ToUTF8() : std::string();
  if (theName.empty() && theClass != nullptr) theName = theClass->mName.ToUTF8();
  if (const auto* theComplex = dynamic_cast<const KDComplexUnit*>(&inObject)) {
    const char* theOpen = inLeadingBlank ? " (" : "(";
    if (theComplex->mSweatShop != 0) theName += theOpen + KDGetDBText(kkduiSweatShopText) + ")";
    if (theComplex->mSuperSiege != 0) theName += theOpen + KDGetDBText(kkduiSuperSiegeText) + ")";
  }
  return theName;
}

void KDUIFMGStatusBox::ShowObject(KDUnit* inObject) {
  if (mHitPoints != nullptr) mHitPoints->SetDisplayMode(0);
  if (mSecondBar != nullptr) mSecondBar->SetDisplayMode(0);
  if (mNameLabel != nullptr) mNameLabel->SetDisplayMode(0);
  if (mOwnerLabel != nullptr) mOwnerLabel->SetDisplayMode(0);
  for (uint32_t i = 0; i < kkduifmgsbMaxAttributes; ++i) {
    if (mButtons[i] != nullptr) {
      mButtons[i]->SetDisplayMode(0);
      mButtons[i]->SetAttribute(-1, -1);
    }
    if (mLabels[i] != nullptr) mLabels[i]->SetDisplayMode(0);
  }
  mAttributeCount = 0;
  mRequested = 0;
  mResourceShown = false;
  mName.clear();
  if (inObject == nullptr || inObject->mUnitClass == nullptr) return;
  const KDUnitClass& theClass = *inObject->mUnitClass;
  mName = BuildName(*inObject, true);
  if (mNameLabel != nullptr) {
    mNameLabel->SetText(mName);
    mNameLabel->SetDisplayMode(1);
  }
  const KDPlayer* theOwner = inObject->GetOwner();
  if (mOwnerLabel != nullptr && theOwner != nullptr && theOwner->GetNumber() != 0) {
    mOwnerLabel->SetText(theOwner->mName.ToUTF8());
    mOwnerLabel->SetDisplayMode(1);
  }
  if (mHitPoints != nullptr && theClass.mBaseHitPoints > 0 && theClass.mKind != 1) mHitPoints->SetDisplayMode(1);
  if (theClass.mBaseAttack > 0 && theClass.mKind != 22) TakeSlot(kkdsaAttack, 0);
  if (theClass.TestFlag(kkduiRangeFlag)) TakeSlot(kkdsaRange, 2);
  if (theClass.mMaxVelocity > 0.0f) TakeSlot(kkdsaSpeed, 4);
  if (theClass.TestFlag(kkduiRateFlag)) TakeSlot(kkdsaRate, 6);
  if (theClass.TestFlag(kkduiKind12Flag)) TakeSlot(kkdsaKind12, 20);
  for (const KDArmourSlot& theArmour : kkduiArmour) {
    if (theClass.TestFlag(theArmour.mFlag)) TakeSlot(theArmour.mKind, theArmour.mPair);
  }
  const bool theForeign = theOwner != nullptr && gWorld.GetLocalPlayer() != nullptr && theOwner != gWorld.GetLocalPlayer() &&
                          theOwner->IsHostileToward(gWorld.GetLocalPlayer()->GetNumber());
  if ((theClass.mBaseMaxObjectCarry > 0 || theClass.mContainerValues.mPassengerCapacity > 0) && !theForeign) {
    TakeSlot(kkdsaCapacity, 46);
  }
  RefreshValues(inObject);
}

void KDUIFMGStatusBox::RefreshValues(KDUnit* inObject) {
  if (inObject == nullptr || inObject->mUnitClass == nullptr) return;
  const KDUnitClass& theClass = *inObject->mUnitClass;
  const auto* theComplex = dynamic_cast<const KDComplexUnit*>(inObject);
  const std::string theName = BuildName(*inObject, false);
  if (mNameLabel != nullptr && mNameLabel->GetText() != theName) {
    mNameLabel->SetText(theName);
    mName = theName;
  }
  if (mHitPoints != nullptr && mHitPoints->IsShown()) {
    const int32_t theMaximum = inObject->GetMaxHitPoints();
    const std::string theText = FormatPair(inObject->mHitPoints, theMaximum);
    if (mHitPoints->GetText() != theText) {
      mHitPoints->SetText(theText);
      mHitPoints->SetValue(theMaximum > 0 ? inObject->mHitPoints * 100 / theMaximum : 0);
    }
  }
  SetSlotText(GetSlotOfKind(kkdsaAttack), FormatValue("%d", KDRoundAttributeValue(static_cast<float>(theClass.mBaseAttack), 0.0f)));
  SetSlotText(GetSlotOfKind(kkdsaRange), FormatValue("%d", KDRoundAttributeValue(theClass.mBaseRange, 0.0f)));
  SetSlotText(GetSlotOfKind(kkdsaSpeed), FormatValue("%d", KDRoundAttributeValue(20.0f * theClass.mMaxVelocity, 0.0f)));
  SetSlotText(GetSlotOfKind(kkdsaRate),
              FormatValue("%d", KDRoundAttributeValue(10.0f * static_cast<float>(theClass.mBaseReloadTime) / 1000.0f, 0.0f)));
  for (uint32_t i = 0; i < kkduiArmour.size(); ++i) {
    SetSlotText(GetSlotOfKind(kkduiArmour[i].mKind),
                FormatValue("%d", KDRoundAttributeValue(static_cast<float>(theClass.mStatusAttributes[i]), 0.0f)));
  }
  const int32_t theCapacitySlot = GetSlotOfKind(kkdsaCapacity);
  if (theComplex != nullptr && theCapacitySlot >= 0 && !mResourceShown) {
    SetSlotText(theCapacitySlot, theClass.mBaseMaxObjectCarry > 0
                                     ? FormatPair(theComplex->GetCargoCount(), theClass.mBaseMaxObjectCarry)
                                     : FormatPair(theComplex->GetCargoCount(), theClass.mContainerValues.mPassengerCapacity));
  }
  // The resource held takes the slot after the counted attributes, when
  // there is one left.
  const int32_t theType = inObject->mResourceType;
  const bool theHolds = theType >= 2 && theType <= 6 && inObject->mResourceAmount >= 1;
  const uint32_t theSlot = mAttributeCount;
  if (theHolds && theSlot < kkduifmgsbMaxAttributes) {
    if (KDUIFMGAttribute* theButton = mButtons[theSlot]) {
      if (theButton->GetAtlasPair() != kkduiResourcePair[static_cast<size_t>(theType)]) {
        theButton->SetAttribute(kkdsaCapacity, kkduiResourcePair[static_cast<size_t>(theType)]);
      }
      theButton->SetDisplayMode(1);
    }
    if (mLabels[theSlot] != nullptr) mLabels[theSlot]->SetDisplayMode(1);
    mResourceShown = true;
    std::string theText;
    const int32_t theMarker = gWorld.GetUnitMarker(inObject);
    if (theClass.mKind == 6 || theClass.mKind == 22) {
      theText = FormatPair(inObject->mResourceAmount, theClass.mResourceAmount);
    } else if (theMarker != 0) {
      theText = FormatValue("%d*", theMarker);
    } else {
      theText = FormatValue("%d", inObject->mResourceAmount);
    }
    SetSlotText(static_cast<int32_t>(theSlot), theText);
  } else if (mResourceShown) {
    if (theSlot < kkduifmgsbMaxAttributes) {
      if (mButtons[theSlot] != nullptr) mButtons[theSlot]->SetDisplayMode(0);
      if (mLabels[theSlot] != nullptr) mLabels[theSlot]->SetDisplayMode(0);
    }
    mResourceShown = false;
  }
}

void KDUIFMGStatusBox::RefreshUpgradeCounts(KDUnit* inObject) {
  if (inObject == nullptr || inObject->mUnitClass == nullptr) return;
  const KDPlayer* theOwner = inObject->GetOwner();
  for (uint32_t i = 0; i < mAttributeCount; ++i) {
    KDUIFMGAttribute* theButton = mButtons[i];
    if (theButton == nullptr || theOwner == nullptr || !theButton->IsShown()) continue;
    const int32_t theLevel = theOwner->GetImprovementLevel(inObject->mUnitClass->mClassID, theButton->GetAttributeKind());
    theButton->SetNumber(theLevel > 0 ? theLevel : 0);
  }
}
