// The command panel's status box: layout of the attribute slots for an
// object, and its per-frame values.
#include "kadrel/ui/KDUIFMGStatusBox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/es/ESVerify.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIPictureDrawing.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/units/KDUnitClassImprovement.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUIFMGStatusBar.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The hint's help: plain, and with "Use Advanced Help".
constexpr int32_t kkduiHintHelp = 26800, kkduiHintAdvancedHelp = 26801;
/// Improvement kinds of the class improvement table (0 .. 14).
constexpr int32_t kkduiImprovementKinds = 15;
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
/// The deck building fights with its deck unit; class 1570 names a weapon
/// class without showing it.
constexpr int32_t kkduiDeckBuildingClass = 507, kkduiQuietWeaponClass = 1570;
/// The ability that makes a class fight with its weapon class's attack.
constexpr uint32_t kkduiWeaponAttackAbility = 36;
/// The kind whose attack grows with its passengers; the kind whose flight
/// time is no timed value of the box.
constexpr int32_t kkduiPassengerGainKind = 30, kkduiUntimedKind = 28;
/// The improvement kinds of the two bars: hit points; flight time or
/// special energy.
constexpr int32_t kkduiHitPointKind = 9, kkduiSecondBarKind = 8;
/// Classes whose hit-point bar keeps no "%d/%d" text.
constexpr std::array<int32_t, 4> kkduiNoHitPointText = {182, 366, 660, 957};
/// The class whose timed bar counts to a fixed 1000 s while its unit waits
/// to act.
constexpr int32_t kkduiWaitingTimedClass = 979, kkduiWaitingTimedMaximum = 1000000;
/// The gate kind and the texts of its lock.
constexpr int32_t kkduiGateKind = 25, kkduiLockedText = 31868, kkduiUnlockedText = 31869;
/// Yellow for the timed bar, blue for the energy bar.
constexpr UIColour kkduiTimedColour{1.0f, 1.0f, 0.0f, 1.0f}, kkduiEnergyColour{0.0f, 0.0f, 1.0f, 1.0f};

// ---- The icon atlas
/// One atlas entry: its texture (0 .. 2) and its source corners in pixels.
struct KDAtlasEntry {
  uint8_t mTexture;
  uint8_t mX0, mY0, mX1, mY1;
};
constexpr std::array<const char*, 3> kkduiAtlasTextures = {"textures\\unit improvements_01", "textures\\unit improvements_02",
                                                           "textures\\unit upgrades_03"};
constexpr uint32_t kkduiAtlasSize = 48;
constexpr std::array<KDAtlasEntry, kkduiAtlasSize> kkduiAtlas = {{
    {0, 1, 1, 80, 80},       {0, 0, 0, 79, 79},       // attack
    {0, 161, 1, 240, 80},    {0, 160, 0, 239, 79},    // range
    {0, 81, 1, 160, 80},     {0, 80, 0, 159, 79},     // speed
    {0, 161, 161, 240, 240}, {0, 160, 160, 239, 239}, // rate
    {0, 1, 81, 80, 160},     {0, 0, 80, 79, 159},     // armour kind 7
    {0, 161, 81, 240, 160},  {0, 160, 80, 239, 159},  // armour kind 6
    {0, 81, 81, 160, 160},   {0, 80, 80, 159, 159},   // armour kind 2
    {0, 1, 161, 80, 240},    {0, 0, 160, 79, 239},    // armour kind 3
    {0, 0, 40, 35, 57},      {0, 35, 40, 70, 57},     // armour kind 5
    {0, 81, 161, 160, 240},  {0, 80, 160, 159, 239},  // armour kind 4
    {0, 96, 0, 131, 17},     {0, 131, 0, 166, 17},    // the kind-12 value
    {0, 96, 0, 131, 17},     {0, 131, 0, 166, 17},
    {1, 1, 81, 63, 143},     {1, 0, 80, 62, 142},
    {1, 1, 144, 63, 206},    {1, 0, 143, 62, 205},
    {2, 160, 1, 239, 80},    {2, 160, 1, 239, 80},    // resource type 4
    {2, 1, 80, 80, 159},     {2, 1, 80, 80, 159},     // resource type 5
    {2, 81, 1, 160, 80},     {2, 81, 1, 160, 80},     // resource type 3
    {2, 1, 1, 80, 80},       {2, 1, 1, 80, 80},       // resource type 2
    {2, 81, 80, 160, 159},   {2, 81, 80, 160, 159},   // resource type 6
    {0, 196, 143, 218, 160}, {0, 196, 143, 218, 160},
    {0, 196, 41, 218, 58},   {0, 196, 41, 218, 58},
    {1, 81, 1, 160, 81},     {1, 80, 0, 159, 80},
    {1, 1, 1, 80, 81},       {1, 0, 0, 79, 80},
    {1, 1, 1, 80, 81},       {1, 0, 0, 79, 80},       // capacity
}};

/// The atlas's state, read by the graphics thread's data copies and changed
/// by the interface thread at start-up, device resets and shutdown.
struct KDIconAtlas {
  std::mutex mLock;
  std::array<GETexture*, 3> mTextures{};
  std::array<KDStatusIcon, kkduiAtlasSize> mIcons{};
  bool mLoaded = false;
};
KDIconAtlas& IconAtlas() {
  static KDIconAtlas sAtlas;
  return sAtlas;
}

/// The form's control inID of type T; id 0 names none.
template <class T>
T* BoxControl(const UIForm& inForm, uint32_t inID) {
  return inID != 0 ? inForm.GetControl<T>(inID) : nullptr;
}

/// The energy maximum a complex object's bar shows: its upgrade's, when its
/// class has special energy; 0 for none.
int32_t EnergyMaximum(const KDUnit& inObject) {
  const KDUnitClass* theClass = inObject.mUnitClass;
  if (dynamic_cast<const KDComplexUnit*>(&inObject) == nullptr || theClass == nullptr || inObject.mClassUpgrade == nullptr) return 0;
  if (theClass->mBaseMaxEnergy <= 0 && theClass->mUsesSpecialEnergy == 0) return 0;
  return std::max(inObject.mClassUpgrade->mMaxEnergy, 0);
}

/// A class of flight time (other than kind 28) shows it on the second bar.
bool HasTimedBar(const KDUnit& inObject) {
  const KDUnitClass* theClass = inObject.mUnitClass;
  return dynamic_cast<const KDComplexUnit*>(&inObject) != nullptr && theClass != nullptr && theClass->mBaseFlightTime > 0 &&
         theClass->mKind != kkduiUntimedKind;
}

/// A share of a maximum in percent, in 64 bits: values from data may
/// overflow the product.
int32_t Percent(int32_t inValue, int32_t inMaximum) {
  const int64_t theShare = inMaximum > 0 ? int64_t{inValue} * 100 / inMaximum : 0;
  return static_cast<int32_t>(std::clamp<int64_t>(theShare, 0, 100));
}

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

KDAttackSource KDFindAttackSource(const KDUnit& inObject) {
  KDAttackSource theSource;
  const KDUnitClass* theClass = inObject.mUnitClass;
  if (theClass == nullptr) return theSource;
  theSource.mClass = theClass;
  theSource.mUpgrade = inObject.mClassUpgrade;
  const auto* theComplex = dynamic_cast<const KDComplexUnit*>(&inObject);
  if (theClass->mClassID == kkduiDeckBuildingClass && theComplex != nullptr) {
    const KDComplexUnit* theDeck = theComplex->mDeckUnit;
    if (theDeck == nullptr || theDeck->mHitPoints <= 0 || theDeck->mUnitClass == nullptr) {
      theSource.mUnarmed = true;
      return theSource;
    }
    theSource.mClass = theDeck->mUnitClass;
    theSource.mUpgrade = theDeck->mClassUpgrade;
    theSource.mOther = true;
    return theSource;
  }
  const KDUnitClass* theWeapon = theClass->mProjectileClass.Get();
  if (theWeapon == nullptr || theClass->mClassID == kkduiQuietWeaponClass) return theSource;
  theSource.mForced = true;
  if (theClass->mBaseAttack < 1 || theClass->TestAbility(kkduiWeaponAttackAbility)) {
    const KDPlayer* theOwner = inObject.GetOwner();
    theSource.mClass = theWeapon;
    theSource.mUpgrade = theOwner != nullptr ? theOwner->GetClassUpgrade(theWeapon->mClassID) : nullptr;
    theSource.mOther = true;
  }
  return theSource;
}

void KDUIFMGAttribute::SetAttribute(int32_t inKind, int32_t inPair) {
  mAttributeKind = inKind;
  mPair = inPair;
  // The attribute kinds are the improvement kinds that raise them: a click
  // on the slot buys or takes back a level of what it shows.
  SetKind(inKind >= 0 ? inKind : kNoKind);
  Invalidate();
}

bool KDUIFMGAttribute::SetNumber(int32_t inNumber) {
  if (inNumber == mNumber) return false;
  mNumber = inNumber;
  Invalidate();
  return true;
}

UIRectangle KDUIFMGAttribute::GetIconRectangle() const {
  const UIManager* theManager = GetForm() != nullptr ? GetForm()->GetManager() : nullptr;
  const float theScreenWidth = theManager != nullptr ? static_cast<float>(theManager->GetWindowWidth()) : 0.0f;
  const float theWidth = KDEditorNeedsWorldWrite() ? 16.0f : std::floor(theScreenWidth * 0.02f) - 1.0f;
  return UIRectangle{mRectangle.mLeft, mRectangle.mTop, std::max(theWidth, 0.0f), std::max(mRectangle.mHeight - 1.0f, 0.0f)};
}

void KDUIFMGAttribute::CopyData(UIDrawList& outItems) const {
  KDUIBUpgrade::CopyData(outItems);
  const UIManager* theManager = GetForm() != nullptr ? GetForm()->GetManager() : nullptr;
  if (mPair >= 0 && theManager != nullptr) {
    auto thePictures = std::make_shared<UIPictureDrawing>(static_cast<float>(theManager->GetWindowWidth()),
                                                          static_cast<float>(theManager->GetWindowHeight()));
    const UIRectangle theColumn = GetIconRectangle();
    if (KDUIFMGStatusBox::AddIconPicture(mPair + (GetPressed() ? 1 : 0), theColumn, *thePictures)) {
      outItems.push_back(UIMakeHookItem(std::move(thePictures), theColumn));
    }
  }
  if (mNumber >= 1) AppendText(outItems, std::to_string(mNumber), mRectangle);
}

ESResult KDUIFMGStatusBox::LoadIconTextures() {
  KDIconAtlas& theAtlas = IconAtlas();
  std::lock_guard theGuard(theAtlas.mLock);
  ESResult theResult = keseOK;
  std::array<uint32_t, 3> theWidths{}, theHeights{};
  for (size_t i = 0; i < kkduiAtlasTextures.size(); ++i) {
    if (theAtlas.mTextures[i] != nullptr) theAtlas.mTextures[i]->Dereference();
    theAtlas.mTextures[i] = nullptr;
    GETexture* theTexture =
        gTextureManager != nullptr ? gTextureManager->LoadTexture(UWideString(kkduiAtlasTextures[i]), GETextureDescription{}) : nullptr;
    const std::vector<unsigned char>* theBytes = theTexture != nullptr ? &theTexture->GetBytes() : nullptr;
    if (theTexture == nullptr ||
        GESurface::GetImageFileAttributes(theBytes->data(), static_cast<uint32_t>(theBytes->size()), theWidths[i], theHeights[i]) != keseOK ||
        theWidths[i] == 0 || theHeights[i] == 0) {
      if (theTexture != nullptr) theTexture->Dereference();
      if (theResult == keseOK) theResult = keseOpenFailed;
      continue;
    }
    theAtlas.mTextures[i] = theTexture;
  }
  for (uint32_t theID = 0; theID < kkduiAtlasSize; ++theID) {
    const KDAtlasEntry& e = kkduiAtlas[theID];
    KDStatusIcon& theIcon = theAtlas.mIcons[theID];
    theIcon = KDStatusIcon{};
    GETexture* theTexture = theAtlas.mTextures[e.mTexture];
    if (theTexture == nullptr) continue;
    const float tw = static_cast<float>(theWidths[e.mTexture]), th = static_cast<float>(theHeights[e.mTexture]);
    theIcon.mTexture = theTexture;
    theIcon.mU0 = e.mX0 / tw;
    theIcon.mV0 = e.mY0 / th;
    theIcon.mU1 = e.mX1 / tw;
    theIcon.mV1 = e.mY1 / th;
    theIcon.mWidth = static_cast<uint32_t>(e.mX1 - e.mX0);
    theIcon.mHeight = static_cast<uint32_t>(e.mY1 - e.mY0);
  }
  theAtlas.mLoaded = true;
  return theResult;
}

void KDUIFMGStatusBox::ReleaseIconTextures() {
  KDIconAtlas& theAtlas = IconAtlas();
  std::lock_guard theGuard(theAtlas.mLock);
  for (GETexture*& theTexture : theAtlas.mTextures) {
    if (theTexture != nullptr) theTexture->Dereference();
    theTexture = nullptr;
  }
  theAtlas.mIcons.fill(KDStatusIcon{});
  theAtlas.mLoaded = false;
}

ESResult KDUIFMGStatusBox::ReloadIconTextures() {
  KDIconAtlas& theAtlas = IconAtlas();
  std::lock_guard theGuard(theAtlas.mLock);
  for (GETexture* theTexture : theAtlas.mTextures) {
    const ESResult theResult =
        gTextureManager != nullptr && theTexture != nullptr ? gTextureManager->ReloadTexture(theTexture) : keseNotFound;
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

bool KDUIFMGStatusBox::GetIconTexturesLoaded() {
  KDIconAtlas& theAtlas = IconAtlas();
  std::lock_guard theGuard(theAtlas.mLock);
  return theAtlas.mLoaded;
}

bool KDUIFMGStatusBox::GetIcon(int32_t inID, KDStatusIcon& outIcon) {
  if (inID < 0 || inID >= static_cast<int32_t>(kkduiAtlasSize)) return false;
  KDIconAtlas& theAtlas = IconAtlas();
  std::lock_guard theGuard(theAtlas.mLock);
  outIcon = theAtlas.mIcons[static_cast<size_t>(inID)];
  return theAtlas.mLoaded && outIcon.mTexture != nullptr;
}

bool KDUIFMGStatusBox::AddIconPicture(int32_t inID, const UIRectangle& inRectangle, UIPictureDrawing& ioPictures) {
  if (inID < 0 || inID >= static_cast<int32_t>(kkduiAtlasSize)) return false;
  KDIconAtlas& theAtlas = IconAtlas();
  // Under the lock, so that a release cannot drop the texture before the
  // drawing holds its own reference.
  std::lock_guard theGuard(theAtlas.mLock);
  const KDStatusIcon& theIcon = theAtlas.mIcons[static_cast<size_t>(inID)];
  if (!theAtlas.mLoaded || theIcon.mTexture == nullptr) return false;
  UIPictureDrawing::Picture thePicture;
  thePicture.mTexture = theIcon.mTexture;
  thePicture.mRectangle = inRectangle;
  thePicture.mU0 = theIcon.mU0;
  thePicture.mV0 = theIcon.mV0;
  thePicture.mU1 = theIcon.mU1;
  thePicture.mV1 = theIcon.mV1;
  ioPictures.Add(thePicture);
  return true;
}

int32_t KDRoundAttributeValue(float inBase, float inDifference) {
  const float theNudge = inDifference < 0.0f ? -0.0001f : 0.0001f;
  const double theValue = std::floor(static_cast<double>(inBase + inDifference + theNudge + 0.5f));
  // Class values come from data: what no label can hold shows as its limit,
  // and a value that is no number as 0.
  if (std::isnan(theValue)) return 0;
  return static_cast<int32_t>(std::clamp(theValue, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

std::string KDFormatTimer(int32_t inMilliseconds) {
  char theText[32];
  std::snprintf(theText, sizeof theText, "%d:%.2d", inMilliseconds / 60000, inMilliseconds % 60000 / 1000);
  return theText;
}

void KDUIFMGStatusBox::AttachControls(const KDStatusBoxControls& inIDs) {
  // Id 0 stands for a control the form does not have; a first id of 0 for a
  // whole row of them.
  const auto ID = [](uint32_t inFirst, uint32_t inOffset) { return inFirst != 0 ? inFirst + inOffset : 0u; };
  mPortrait = BoxControl<KDUICPortrait>(mForm, inIDs.mPortrait);
  mHitPoints = BoxControl<KDUIFMGStatusBar>(mForm, inIDs.mHitPointBar);
  mSecondBar = BoxControl<KDUIFMGStatusBar>(mForm, inIDs.mSecondBar);
  mNameLabel = BoxControl<UITextLabel>(mForm, inIDs.mNameLabel);
  mOwnerLabel = BoxControl<UITextLabel>(mForm, inIDs.mOwnerLabel);
  for (uint32_t i = 0; i < kkduifmgsbMaxAttributes; ++i) {
    mButtons[i] = BoxControl<KDUIFMGAttribute>(mForm, ID(inIDs.mFirstAttribute, i));
    mLabels[i] = BoxControl<UITextLabel>(mForm, ID(inIDs.mFirstValueLabel, i));
  }
  for (uint32_t i = 0; i < mImprovements.size(); ++i) {
    mImprovements[i] = BoxControl<KDUIFMGUnitImprovementButton>(mForm, ID(inIDs.mFirstImprovement, i));
  }
  mHint = BoxControl<UIControl>(mForm, inIDs.mImprovementHint);
}

void KDUIFMGStatusBox::ShowImprovements(const KDUnit& inObject) {
  const auto* theComplex = dynamic_cast<const KDComplexUnit*>(&inObject);
  const KDUnitClass* theClass = inObject.mUnitClass;
  if (theComplex == nullptr || theClass == nullptr || theComplex->mIsComplete == 0 || inObject.mHitPoints <= 0) return;
  bool theTakesImprovements = false;
  for (int32_t theKind = 0; theKind < kkduiImprovementKinds && !theTakesImprovements; ++theKind) {
    theTakesImprovements = KDUnitClassImprovement::IsApplicable(*theClass, theKind);
  }
  if (!theTakesImprovements) return;
  if (mHint != nullptr) {
    mHintHelpID = gPreferences.GetData().mUseAdvancedHelp == 1 ? kkduiHintAdvancedHelp : kkduiHintHelp;
    mHint->SetDisplayMode(1);
  }
  int32_t theChosen = kkdttNoTechnology;
  const KDUnitClassUpgrade* theUpgrade = inObject.mClassUpgrade;
  const KDPlayer* theOwner = inObject.GetOwner();
  if (theUpgrade != nullptr && !theUpgrade->mOptions.empty()) {
    // A restored slot holds its id negated.
    const int32_t theFirst = std::abs(theUpgrade->mOptions.front());
    if (theFirst != kkdttNoTechnology && theOwner != nullptr && theOwner->mTechTree != nullptr &&
        theOwner->mTechTree->GetDatabaseRecord(theFirst) != nullptr) {
      theChosen = theFirst;
    }
  }
  if (theChosen != kkdttNoTechnology) mHintHelpID = 0;
  if (KDUIFMGUnitImprovementButton* theButton = mImprovements[0]) {
    theButton->Setup(theChosen);
    theButton->SetDisplayMode(theChosen != kkdttNoTechnology ? 1 : 0);
  }
  if (KDUIFMGUnitImprovementButton* theButton = mImprovements[1]) theButton->Setup(kkdttNoTechnology);
}

int32_t KDUIFMGStatusBox::GetHelpIDOf(const UIControl* inControl) const {
  return inControl != nullptr && inControl == mHint && mHint->IsShown() ? mHintHelpID : 0;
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
  const auto* theComplex = dynamic_cast<const KDComplexUnit*>(&inObject);
  // The unit's own name (a scenario's), else its owner's name for the
  // class, else the class's.
  std::string theName;
  if (theComplex != nullptr && theComplex->mOwnName != nullptr) theName = theComplex->mOwnName->ToUTF8();
  if (theName.empty() && inObject.mClassUpgrade != nullptr) theName = inObject.mClassUpgrade->mName.ToUTF8();
  if (theName.empty() && theClass != nullptr) theName = theClass->GetNameString().ToUTF8();
  if (theName.empty() && theClass != nullptr) theName = theClass->mName.ToUTF8();
  if (theClass != nullptr && theClass->mKind == kkduiGateKind) {
    theName += KDGetDBText(theComplex != nullptr && theComplex->mLocked != 0 ? kkduiLockedText : kkduiUnlockedText);
  }
  if (theComplex != nullptr) {
    const char* theOpen = inLeadingBlank ? " (" : "(";
    if (theComplex->mSweatShop != 0) theName += theOpen + KDGetDBText(kkduiSweatShopText) + ")";
    if (theComplex->mSuperSiege != 0) theName += theOpen + KDGetDBText(kkduiSuperSiegeText) + ")";
  }
  return theName;
}

void KDUIFMGStatusBox::ShowObject(KDUnit* inObject) {
  if (mPortrait != nullptr) {
    KDComplexUnit* theComplex = inObject != nullptr && inObject->mUnitClass != nullptr ? inObject->mComplexUnit : nullptr;
    mPortrait->SetUnit(theComplex);
    mPortrait->SetDisplayMode(theComplex != nullptr ? 1 : 0);
  }
  // A bar starts without the last object's numbers: a class that keeps no
  // numbers on it would show them.
  for (KDUIFMGStatusBar* theBar : {mHitPoints, mSecondBar}) {
    if (theBar == nullptr) continue;
    theBar->SetDisplayMode(0);
    theBar->SetKind(KDUIBUpgrade::kNoKind);
    theBar->SetText(std::string());
    theBar->SetValue(0);
  }
  if (mNameLabel != nullptr) mNameLabel->SetDisplayMode(0);
  if (mOwnerLabel != nullptr) mOwnerLabel->SetDisplayMode(0);
  for (uint32_t i = 0; i < kkduifmgsbMaxAttributes; ++i) {
    if (mButtons[i] != nullptr) {
      mButtons[i]->SetDisplayMode(0);
      mButtons[i]->SetAttribute(-1, -1);
    }
    if (mLabels[i] != nullptr) mLabels[i]->SetDisplayMode(0);
  }
  for (KDUIFMGUnitImprovementButton* theButton : mImprovements) {
    if (theButton != nullptr) theButton->SetDisplayMode(0);
  }
  if (mHint != nullptr) mHint->SetDisplayMode(0);
  mHintHelpID = 0;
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
  if (mHitPoints != nullptr && theClass.mBaseHitPoints > 0 && theClass.mKind != 1) {
    // The bar is the hit points' improvement button, and its help names it.
    mHitPoints->SetKind(kkduiHitPointKind);
    mHitPoints->SetValue(Percent(inObject->mHitPoints, inObject->GetMaxHitPoints()));
    mHitPoints->SetDisplayMode(1);
  }
  const KDAttackSource theSource = KDFindAttackSource(*inObject);
  const bool theArmed = !theSource.mUnarmed;
  if ((theClass.mBaseAttack > 0 && theClass.mKind != 22 && theArmed) || theSource.mForced) TakeSlot(kkdsaAttack, 0);
  if (theClass.TestFlag(kkduiRangeFlag) && theArmed) TakeSlot(kkdsaRange, 2);
  if (theClass.mMaxVelocity > 0.0f && theArmed) TakeSlot(kkdsaSpeed, 4);
  if ((theClass.TestFlag(kkduiRateFlag) && theArmed) || theSource.mForced) TakeSlot(kkdsaRate, 6);
  if (theClass.TestFlag(kkduiKind12Flag)) TakeSlot(kkdsaKind12, 20);
  for (const KDArmourSlot& theArmour : kkduiArmour) {
    if (theClass.TestFlag(theArmour.mFlag)) TakeSlot(theArmour.mKind, theArmour.mPair);
  }
  const bool theForeign = theOwner != nullptr && gWorld.GetLocalPlayer() != nullptr && theOwner != gWorld.GetLocalPlayer() &&
                          theOwner->IsHostileToward(gWorld.GetLocalPlayer()->GetNumber());
  if ((theClass.mBaseMaxObjectCarry > 0 || theClass.mContainerValues.mPassengerCapacity > 0) && !theForeign) {
    TakeSlot(kkdsaCapacity, 46);
  }
  // The second bar: the flight time of a class that has one, in yellow;
  // else the special energy of a class that has it, in blue.
  // Either is improvement kind 8, whose help names the flight time or the
  // energy as the class has them.
  if (mSecondBar != nullptr && HasTimedBar(*inObject)) {
    mSecondBar->SetBarColour(kkduiTimedColour);
    mSecondBar->SetKind(kkduiSecondBarKind);
    mSecondBar->SetDisplayMode(1);
  } else if (mSecondBar != nullptr && EnergyMaximum(*inObject) > 0) {
    mSecondBar->SetBarColour(kkduiEnergyColour);
    mSecondBar->SetKind(kkduiSecondBarKind);
    mSecondBar->SetDisplayMode(1);
  }
  ShowImprovements(*inObject);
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
  const bool theHitPointText = std::find(kkduiNoHitPointText.begin(), kkduiNoHitPointText.end(), theClass.mClassID) ==
                               kkduiNoHitPointText.end();
  if (mHitPoints != nullptr && mHitPoints->IsShown() && theHitPointText) {
    const int32_t theMaximum = inObject->GetMaxHitPoints();
    const std::string theText = FormatPair(inObject->mHitPoints, theMaximum);
    if (mHitPoints->GetText() != theText) {
      mHitPoints->SetText(theText);
      mHitPoints->SetValue(Percent(inObject->mHitPoints, theMaximum));
    }
  }
  if (mSecondBar != nullptr && mSecondBar->IsShown() && theComplex != nullptr) {
    // Timed values count in ms and show in whole seconds.
    const bool theTimed = HasTimedBar(*inObject);
    int32_t theTimedMaximum = inObject->mClassUpgrade != nullptr ? inObject->mClassUpgrade->mFlightTime : 0;
    if (theClass.mClassID == kkduiWaitingTimedClass && theComplex->mCanAct == 0) theTimedMaximum = kkduiWaitingTimedMaximum;
    const int32_t theMaximum = theTimed ? theTimedMaximum / 1000 : EnergyMaximum(*inObject);
    const int32_t theValue = theTimed ? theComplex->mFlightTime / 1000 : theComplex->mSpecialEnergy;
    const std::string theText = FormatPair(theValue, theMaximum);
    if (mSecondBar->GetText() != theText) {
      mSecondBar->SetText(theText);
      mSecondBar->SetValue(Percent(theValue, theMaximum));
    }
  }
  // The owner's upgrade of the class holds what its technologies and
  // improvements made of each value; the box shows the class's value plus
  // that difference.
  const KDUnitClassUpgrade* theUpgrade = inObject->mClassUpgrade;
  const auto Upgraded = [theUpgrade](float inClass, float inUpgrade) {
    return KDRoundAttributeValue(inClass, theUpgrade != nullptr ? inUpgrade - inClass : 0.0f);
  };
  const KDAttackSource theSource = KDFindAttackSource(*inObject);
  if (const int32_t theSlot = GetSlotOfKind(kkdsaAttack); theSlot >= 0) SetSlotText(theSlot, FormatValue("%d", AttackValue(*inObject, theSource)));
  if (const int32_t theSlot = GetSlotOfKind(kkdsaRange); theSlot >= 0) SetSlotText(theSlot, FormatValue("%d", RangeValue(*inObject, theSource)));
  const int32_t theSpeed = theComplex != nullptr
                               ? KDRoundAttributeValue(20.0f * theComplex->GetDisplaySpeed(), 0.0f)
                               : Upgraded(20.0f * theClass.mMaxVelocity, theUpgrade != nullptr ? 20.0f * theUpgrade->mSpeed : 0.0f);
  SetSlotText(GetSlotOfKind(kkdsaSpeed), FormatValue("%d", theSpeed));
  const float theRate = 10.0f * static_cast<float>(theClass.mBaseReloadTime) / 1000.0f;
  SetSlotText(GetSlotOfKind(kkdsaRate),
              FormatValue("%d", Upgraded(theRate, theUpgrade != nullptr ? 10.0f * static_cast<float>(theUpgrade->mReloadTime) / 1000.0f : 0.0f)));
  for (uint32_t i = 0; i < kkduiArmour.size(); ++i) {
    const float theArmour = static_cast<float>(theClass.mStatusAttributes[i]);
    SetSlotText(GetSlotOfKind(kkduiArmour[i].mKind),
                FormatValue("%d", Upgraded(theArmour, theUpgrade != nullptr ? theUpgrade->mStatusAttributes[i] : 0.0f)));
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

int32_t KDUIFMGStatusBox::AttackValue(const KDUnit& inObject, const KDAttackSource& inSource) {
  const auto* theComplex = dynamic_cast<const KDComplexUnit*>(&inObject);
  const KDUnitClass* theClass = inObject.mUnitClass;
  // A scenario's change of the unit's attack, or a load of passengers that
  // adds to it: what the unit strikes with.
  if (theComplex != nullptr && theClass != nullptr &&
      (theComplex->mAttackBonus != 0.0f || (theClass->mKind == kkduiPassengerGainKind && theComplex->GetCargoCount() > 0))) {
    return KDRoundAttributeValue(theComplex->GetAttackDamage(), 0.0f);
  }
  if (inSource.mClass == nullptr) return 0;
  const float theBase = static_cast<float>(inSource.mClass->mBaseAttack);
  const float theDifference = inSource.mUpgrade != nullptr ? inSource.mUpgrade->mAttack - theBase : 0.0f;
  if (inSource.mOther || theComplex == nullptr) return KDRoundAttributeValue(theBase, theDifference);
  return KDRoundAttributeValue(theComplex->mAttackFactor * theBase, theDifference);
}

int32_t KDUIFMGStatusBox::RangeValue(const KDUnit& inObject, const KDAttackSource& inSource) {
  const auto* theComplex = dynamic_cast<const KDComplexUnit*>(&inObject);
  if (theComplex != nullptr && theComplex->mSuperSiege != 0) return KDRoundAttributeValue(theComplex->GetAttackRange(), 0.0f);
  if (inSource.mClass == nullptr) return 0;
  return KDRoundAttributeValue(inSource.mClass->mBaseRange, inSource.mUpgrade != nullptr ? inSource.mUpgrade->GetRangeBonus() : 0.0f);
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
