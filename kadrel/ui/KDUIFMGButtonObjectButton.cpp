// The command panel's buttons: button objects, counts, looks and clicks.
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"

#include <algorithm>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIForm.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/calamities/KDCCPlayerEffect.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUITOPTechGETextParser.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The one power whose button is of another kind: the units it lists cast it.
constexpr int32_t kkduiListedPowerTech = 1976;
/// The button object shown for an improvement id without a record.
constexpr int64_t kkduiNoRecordButtonObject = 2034;
/// Classes whose conversion readiness is their special energy.
constexpr int32_t kkduiConvertClassA = 779, kkduiConvertClassB = 797, kkduiConvertClassC = 1561;

std::string TextureText(const KDButtonObject* inObject) { return inObject != nullptr ? inObject->GetTextureName().ToUTF8() : ""; }

/// Whether some member of the selection of inClass is complete and holds at
/// least inEnergy special energy.
bool ClassMemberHasEnergy(const KDSelectedGroup& inSelection, const KDUnitClass* inClass, int32_t inEnergy) {
  // One ready member is enough, so the answer covers the class and not every unit of it. The
  // threshold is inclusive: with inEnergy 50, a complete unit holding exactly 50 counts. With
  // inEnergy 0, a complete unit of the class passes if its energy isn't negative.
  for (uint32_t i = 0; i < inSelection.GetMemberCount(); ++i) {
    const KDComplexUnit* theUnit = inSelection.GetMember(i);
    if (theUnit != nullptr && theUnit->mUnitClass == inClass && theUnit->mIsComplete != 0 && theUnit->mSpecialEnergy >= inEnergy) {
      return true;
    }
  }
  return false;
}

/// Whether inUnit's class offers a command of kind inKind.
bool OffersCommandKind(const KDComplexUnit* inUnit, int32_t inKind) {
  // Callers pass selection slots straight in, so a null unit simply offers nothing. A true result
  // also guarantees that the unit has a class, which UpdateLooks relies on when it reads
  // mUnitClass without testing it again.
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return false;
  const KDPlayer* theOwner = inUnit->GetOwner();
  if (theOwner == nullptr || theOwner->mTechTree == nullptr) return false;
  // The records come from the tech tree of the unit's owner, so the answer follows that player's
  // version of each linked tech.
  for (const int32_t theTech : inUnit->mUnitClass->mLinkedTechIDs) {
    if (KDGetCommandKind(theOwner->mTechTree->GetDatabaseRecord(theTech)) == inKind) return true;
  }
  return false;
}
}  // namespace

KDUIFMGButtonObjectButton::KDUIFMGButtonObjectButton(UIForm* inForm, const UIControlRecord& inRecord,
                                                     const UIRectangle& inRectangle)
    : UIButton(inForm, inRecord, inRectangle) {}

// The shown object's textures are held from SetButtonObject on, so the last hold is given back
// here.
KDUIFMGButtonObjectButton::~KDUIFMGButtonObjectButton() { ClearButtonObject(); }

// Keeps texture holds balanced: each object shown is acquired once and released once when it is
// replaced. The early return matters for this, as setting the same object again must not add a
// second hold. Null is accepted and leaves the button without a picture.
void KDUIFMGButtonObjectButton::SetButtonObject(KDButtonObject* inObject) {
  if (inObject == mObject) return;
  if (mObject != nullptr) mObject->ReleaseTextures();
  mObject = inObject;
  if (mObject != nullptr) mObject->AcquireTextures();
  Invalidate();
}

// The setups call this first. It drops the old object and its textures, so the following
// ShowRecordObject starts from null and acquires the new object even if it is the same one. It
// doesn't call Invalidate itself.
void KDUIFMGButtonObjectButton::ClearButtonObject() {
  if (mObject != nullptr) mObject->ReleaseTextures();
  mObject = nullptr;
  mUnavailable = false;
}

void KDUIFMGButtonObjectButton::ShowRecordObject(const KDTechTreeNode* inRecord) {
  SetButtonObject(inRecord != nullptr ? inRecord->mButton : KDGetButtonObject(kkduiNoRecordButtonObject));
}

bool KDUIFMGButtonObjectButton::AutocastOn() const {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr) return false;
  // One member that has the tech answers for the whole selection; the auto-cast lists of the
  // others aren't looked at.
  const KDComplexUnit* theUnit = theSelection->FindMemberWithTech(mTechID);
  return theUnit != nullptr && std::find(theUnit->mAutoCastAbilities.begin(), theUnit->mAutoCastAbilities.end(), mTechID) !=
                                   theUnit->mAutoCastAbilities.end();
}

int32_t KDUIFMGButtonObjectButton::RecordHelpID(const KDTechTreeNode* inRecord) {
  if (inRecord == nullptr || inRecord->mData == nullptr) return 0;
  const bool theAdvanced = gPreferences.GetData().mUseAdvancedHelp != 0;
  // The advanced text is used when the preference is on and the record has one. With the
  // preference on and an advanced id of 0, the plain id is returned. The 0 returned for a missing
  // record is turned down by ParseHelp.
  return theAdvanced && inRecord->mData->mAdvancedHelpStringID > 0 ? inRecord->mData->mAdvancedHelpStringID
                                                                   : inRecord->mData->mHelpStringID;
}

// Returns false with outText empty for an id below 1, and also when the text parses to nothing, so
// callers can use the result as "there is help to show". The parser gets the first selected unit,
// the tech id and the detail flag as its context.
bool KDUIFMGButtonObjectButton::ParseHelp(int32_t inID, bool inDetail, std::string& outText) const {
  outText.clear();
  if (inID < 1) return false;
  KDComplexUnit* theUnit = nullptr;
  KDGetFirstSelectedUnit(theUnit);
  KDUITOPTechGETextParser theParser(theUnit);
  theParser.mItemID = mTechID;
  theParser.mItemHotKey = inDetail;
  // On a form other than the main game the cast gives null and the parser keeps its own default
  // pointer mode.
  if (const auto* theGame = dynamic_cast<const KDUIFMainGame*>(mForm)) theParser.mPointerMode = theGame->GetPointerModeNumber();
  outText = theParser.Parse(KDGetDBText(inID));
  return !outText.empty();
}

bool KDUIFMGButtonObjectButton::SetHelpString(std::string& outText) const {
  // Action and improvement buttons: the record's text; the improvement
  // button gives no detail.
  return ParseHelp(RecordHelpID(KDGetLocalTechRecord(mTechID)), IsActionButton(), outText);
}

bool KDUIFMGResearchButton::SetHelpString(std::string& outText) const {
  const bool theAdvanced = gPreferences.GetData().mUseAdvancedHelp != 0;
  // List entries get fixed texts in place of the record's. Bit 2 of the mode wins over the help
  // preference: modes 2 and 3 give 30526, while mode 1 gives 30525 with advanced help and 30524
  // without.
  if (mListMode != 0) return ParseHelp((mListMode & 2) != 0 ? 30526 : theAdvanced ? 30525 : 30524, mDetail, outText);
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(mTechID);
  if (theRecord == nullptr) {
    outText.clear();
    return false;
  }
  // Records of kind 8 share one pair of texts, whatever help ids they carry themselves.
  if (theRecord->GetKind() == 8) return ParseHelp(theAdvanced ? 24014 : 24012, mDetail, outText);
  return ParseHelp(RecordHelpID(theRecord), mDetail, outText);
}

bool KDUIFMGButtonObjectButton::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  if (inButton == 1) {
    // A right press is only remembered here and doesn't reach the engine's button; the matching
    // release in MouseUp does the work.
    mRightPressed = true;
    return true;
  }
  return UIButton::MouseDown(inPoint, inButton);
}

bool KDUIFMGButtonObjectButton::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton == 1) {
    // A right release counts only if the press began on this button. The flag is cleared before
    // the inside test, so dragging off the button and letting go cancels the click and leaves
    // nothing behind for the next one.
    if (!mRightPressed) return false;
    mRightPressed = false;
    if (inInside) {
      RightClick();
      ButtonUp();
    }
    return true;
  }
  if (inButton != 0 || !GetPressed()) return false;
  // The press goes through the engine's button without its own trigger, so
  // that the event learns which button fired it.
  const bool theResult = UIButton::MouseUp(inPoint, inButton, false);
  // Popups are closed before the trigger fires. The trigger carries this button's address, so the
  // event installed by the setup can tell which button was released.
  if (inInside) {
    ButtonUp();
    FireTrigger(kkduiButtonTrigger, reinterpret_cast<uintptr_t>(this));
  }
  return theResult;
}

void KDUIFMGButtonObjectButton::ButtonUp() {
  if (mForm == nullptr) return;
  // The panel refresh is asked for only when closing the popups reports true and the form is the
  // main game.
  if (KDCloseCommandPopups(*mForm)) {
    if (auto* theGame = dynamic_cast<KDUIFMainGame*>(mForm)) theGame->RequestPanelRefresh();
  }
}

void KDUIFMGButtonObjectButton::CopyData(UIDrawList& outItems) const {
  // The looks are worked out again each time the items are gathered, so changes in selection,
  // energy or embargo show without a new setup. The overlays below depend on these flags, so this
  // has to come first.
  UpdateLooks();
  UIButton::CopyData(outItems);
  // The count shows whether or not the entry has a picture.
  if (mCount != 0) {
    AppendText(outItems, GetCountText(),
               UIRectangle{mRectangle.mLeft + 3.0f, mRectangle.mTop + 1.0f, mRectangle.mWidth - 3.0f, mRectangle.mHeight - 1.0f});
  }
  if (mObject == nullptr) return;
  const std::string theTexture = TextureText(mObject);
  UIDrawItem theIcon;
  theIcon.mKind = UIDrawItem::kPicture;
  theIcon.mRectangle = mRectangle;
  // A pressed button's picture moves one pixel right and down.
  if (GetPressed()) {
    theIcon.mRectangle.mLeft += 1.0f;
    theIcon.mRectangle.mTop += 1.0f;
  }
  theIcon.mPicture = theTexture;
  outItems.push_back(theIcon);
  auto theOverlay = [&](const char* inSuffix) {
    UIDrawItem theItem = theIcon;
    // The overlays take the button's own rectangle, so they stay in place while the picture shifts
    // under them. Their texture name is the picture's name plus the suffix.
    theItem.mRectangle = mRectangle;
    theItem.mPicture = theTexture + inSuffix;
    outItems.push_back(theItem);
  };
  if (mUnavailable) theOverlay("_dither");
  if (mEmbargo) theOverlay("_Embargo");
  // The autocast mark needs a texture of its own on the object; without one, the flag draws
  // nothing.
  if (mAutocast && mObject->GetTexture(KDButtonObject::kAutocast) != nullptr) theOverlay("_Autocast");
}

// ---- Action buttons

void KDUIFMGActionButton::Setup(int32_t inTechID, bool inDetail) {
  ClearButtonObject();
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(inTechID);
  mTechID = inTechID;
  mCommandKind = KDGetCommandKind(theRecord);
  mDetail = inDetail;
  ShowRecordObject(theRecord);
  // This event is what MouseUp fires through kkduiButtonTrigger, so it must be replaced whenever
  // the tech changes.
  SetControlTriggerEvent(this, kkduiButtonTrigger, KDCreateActionButtonEvent(theRecord));
}

// A command counts as available unless an energy test fails. Tests exist for kinds 6, 20, 41, 57
// and 58; a missing record, a record of kind 8 or no selection skips them and leaves the button
// undimmed.
void KDUIFMGActionButton::UpdateLooks() const {
  mEmbargo = mAutocast = false;
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(mTechID);
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  bool theAvailable = true;
  if (theRecord != nullptr && theRecord->GetKind() != 8 && theSelection != nullptr) {
    bool theEnergyTest = false;
    switch (mCommandKind) {
      case 6: {
        // Conversion: special units hold their fire until they have the
        // energy; any ordinary converter makes the command available.
        bool theAllSpecial = true, theAnySpecial = false, theAny = false;
        for (uint32_t i = 0; i < theSelection->GetMemberCount(); ++i) {
          const KDComplexUnit* theUnit = theSelection->GetMember(i);
          if (!OffersCommandKind(theUnit, 6)) continue;
          theAny = true;
          const int32_t theClass = theUnit->mUnitClass->mClassID;
          const bool theSpecial = theClass == kkduiConvertClassA || theClass == kkduiConvertClassB || theClass == kkduiConvertClassC;
          theAllSpecial = theAllSpecial && theSpecial;
          theAnySpecial = theAnySpecial || theSpecial;
        }
        // Take one unit of class 779 and one ordinary converter. Tech 1503 needs just one special
        // unit for the test to apply, so energy is checked; another conversion tech needs all of
        // them special, so it stays available untested. theAny is needed because theAllSpecial
        // starts true and would otherwise force a test when no member converts.
        theEnergyTest = theAny && (mTechID >= 1502 && mTechID <= 1504 ? theAnySpecial : theAllSpecial);
        break;
      }
      case 20: case 57: case 58: theEnergyTest = true; break;
      case 41: theEnergyTest = true; break;
      default: break;
    }
    if (theEnergyTest) {
      const KDComplexUnit* theMember = nullptr;
      // The first member offering the command sets both the class and the energy needed; only
      // members of that same class are then asked whether they hold it.
      for (uint32_t i = 0; i < theSelection->GetMemberCount() && theMember == nullptr; ++i) {
        if (OffersCommandKind(theSelection->GetMember(i), mCommandKind)) theMember = theSelection->GetMember(i);
      }
      if (theMember == nullptr) {
        theAvailable = false;
      } else {
        // The unit's own maximum is the starting value and stands for kind 20. The lines below
        // replace it for the other kinds: the class's base maximum for 57 and 58, the conversion
        // energy for 6 and the power's cost for 41.
        int32_t theEnergy = KDGetUnitMaxEnergy(theMember);
        if (mCommandKind == 57 || mCommandKind == 58) theEnergy = theMember->mUnitClass->mBaseMaxEnergy;
        if (mCommandKind == 6) theEnergy = KDConversionEnergy(*theMember);
        // A power's command needs its cost; a power without a class cannot
        // be paid at all.
        const KDCalamityClass* const thePower =
            mCommandKind == 41 ? KDCalamityManager::Instance().GetTechnologyCalamityClass(theRecord) : nullptr;
        if (mCommandKind == 41) theEnergy = thePower != nullptr ? thePower->GetManaCost() : 0;
        theAvailable = (mCommandKind != 41 || thePower != nullptr) &&
                       ClassMemberHasEnergy(*theSelection, theMember->mUnitClass, theEnergy);
      }
    }
  }
  mUnavailable = !theAvailable;
  // The autocast mark is left off a dimmed button, so the two overlays don't appear together on a
  // command.
  if (theAvailable && AutocastOn()) mAutocast = true;
}

void KDUIFMGActionButton::RightClick() { KDSendToAllPlayers(new KDMToggleAutoCast(static_cast<uint32_t>(mCommandKind))); }

// ---- Research buttons

void KDUIFMGResearchButton::Setup(int32_t inTechID, int32_t inClassID, int32_t inUnitID, bool inDetail) {
  ClearButtonObject();
  // Count, list mode and health are reset because buttons are reused. A caller that wants a count
  // or a health bar must set it after the setup; a health of -1 means no bar.
  mCount = 0;
  mListMode = 0;
  mHealth = -1.0f;
  mTechID = inTechID;
  mClassID = inClassID;
  mUnitID = inUnitID;
  mDetail = inDetail;
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(inTechID);
  ShowRecordObject(theRecord);
  SetControlTriggerEvent(this, kkduiButtonTrigger, KDCreateProductionButtonEvent(theRecord, inClassID, inUnitID));
}

void KDUIFMGResearchButton::SetupListEntry(int32_t inTechID, int32_t inClassID, int32_t inListMode, UIEvent* inEvent) {
  ClearButtonObject();
  mCount = 0;
  mHealth = -1.0f;
  mListMode = inListMode;
  mTechID = inTechID;
  mClassID = inClassID;
  // A list entry has no producing unit. With a non-zero list mode, RightClick returns before this
  // -1 could be sent as a unit id.
  mUnitID = -1;
  mDetail = true;
  ShowRecordObject(KDGetLocalTechRecord(inTechID));
  SetControlTriggerEvent(this, kkduiButtonTrigger, inEvent);
}

void KDUIFMGResearchButton::CopyData(UIDrawList& outItems) const {
  KDUIFMGButtonObjectButton::CopyData(outItems);
  // A health of exactly 0 still draws the dark back, with a fill of no width.
  if (mListMode == 0 || mHealth < 0.0f) return;
  // A three-pixel bar along the bottom: green while healthy, yellow below
  // two thirds, red below one third.
  const float theShare = std::min(mHealth, 1.0f);
  UIDrawItem theBack;
  theBack.mKind = UIDrawItem::kRectangle;
  theBack.mRectangle = UIRectangle{mRectangle.mLeft, mRectangle.mTop + mRectangle.mHeight - 3.0f, mRectangle.mWidth, 3.0f};
  theBack.mColour = UIColour{0.1f, 0.1f, 0.1f, 1.0f};
  outItems.push_back(theBack);
  UIDrawItem theFill = theBack;
  theFill.mRectangle.mWidth = mRectangle.mWidth * theShare;
  // Both limits are strict: a share of exactly one third is already yellow and one of exactly two
  // thirds is green.
  theFill.mColour = theShare < 1.0f / 3.0f   ? UIColour{0.9f, 0.1f, 0.1f, 1.0f}
                    : theShare < 2.0f / 3.0f ? UIColour{0.9f, 0.8f, 0.1f, 1.0f}
                                             : UIColour{0.1f, 0.8f, 0.1f, 1.0f};
  outItems.push_back(theFill);
}

void KDUIFMGResearchButton::UpdateLooks() const {
  mEmbargo = mAutocast = false;
  // Availability and embargo are judged separately, so a button may carry both overlays.
  mUnavailable = !IsAvailable();
  mEmbargo = IsEmbargoed();
}

bool KDUIFMGResearchButton::IsAvailable() const {
  // List entries stand for selected units, never for something to buy.
  if (mListMode != 0) return true;
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(mTechID);
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (theRecord == nullptr || thePlayer == nullptr) return false;
  // The listed power is tested by id as well, because its record may be of another kind and would
  // otherwise fall through to the research test.
  if (theRecord->GetKind() == 5 || mTechID == kkduiListedPowerTech) {
    // A special power: some selected unit of a class the record lists is
    // ready and holds the power's cost.
    const KDCalamityClass* const theClass = KDCalamityManager::Instance().GetTechnologyCalamityClass(theRecord);
    return theClass != nullptr && KDSelectionHasListedCaster(*theRecord, *theClass, true);
  }
  return thePlayer->CanResearchTech(mTechID, mClassID, 1, true, 3, false, false, nullptr, nullptr);
}

bool KDUIFMGResearchButton::IsEmbargoed() const {
  // An embargo on the local player covers the units its buildings would
  // make; citizens still raise buildings.
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(mTechID);
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (theRecord == nullptr || thePlayer == nullptr || !theRecord->HasFlag(kkdtfUnitTechnology)) return false;
  const KDUnitClass* const theProducer = KDGetUnitClass(mClassID);
  // Producers of kinds 6 and 22 are exempt. An unknown producer class isn't, so the embargo count
  // then decides.
  if (theProducer != nullptr && (theProducer->mKind == 6 || theProducer->mKind == 22)) return false;
  return KDGetPlayerEmbargoCount(*thePlayer) != 0;
}

void KDUIFMGResearchButton::RightClick() {
  if (mListMode != 0) return;  // a list entry has no queued item to cancel
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(mTechID);
  if (theRecord == nullptr) return;
  // A special power has no queued item to remove, so a right click toggles its auto-cast instead
  // and plays no command sound here.
  if (theRecord->GetKind() == 5) {
    KDSendToAllPlayers(new KDMToggleAutoCast(static_cast<uint32_t>(mTechID)));
    return;
  }
  // Shift removes every queued copy of a unit (not of a building, wall or gate).
  bool theAll = false;
  if (gISKeyboard != nullptr && gISKeyboard->GetKeyDown(kgeKeyShift) && theRecord->mData != nullptr && theRecord->GetKind() != 6 &&
      theRecord->GetKind() != 10) {
    const int32_t theIndex = theRecord->mData->mUnitClass;
    // Index 0 is refused along with those past the end: with 10 classes loaded, 1 to 9 are looked
    // up. A null class leaves theAll false, and a single copy is removed.
    KDUnitClass* theClass = theIndex >= 1 && static_cast<size_t>(theIndex) < gUnitClasses.size() ? gUnitClasses[theIndex] : nullptr;
    // Classes of kind 25 lose one copy at a time, and so do buildings, except those of kinds 21
    // and 31, for which Shift clears the lot.
    theAll = theClass != nullptr && theClass->mKind != 25 &&
             (!theClass->IsBuilding() || theClass->mKind == 21 || theClass->mKind == 31);
  }
  KDSendToAllPlayers(new KDMRemoveTechnology(static_cast<uint32_t>(mUnitID), static_cast<uint32_t>(mTechID), false, theAll));
  KDPlayCommandSound(true);
}

// ---- Improvement buttons

void KDUIFMGUnitImprovementButton::Setup(int32_t inTechID) {
  ClearButtonObject();
  mTechID = inTechID;
  ShowRecordObject(KDGetLocalTechRecord(inTechID));
}

void KDUIFMGUnitImprovementButton::UpdateLooks() const {
  mEmbargo = mAutocast = false;
  // The id 100000 marks an empty slot: dithered over a half-opaque back.
  mUnavailable = mTechID == kkdttNoTechnology;
  // Both values are written each time, so a slot that gets an improvement again loses its dark
  // back.
  mBackOpacity = mUnavailable ? 0.5f : 0.0f;
}

// Outside the improvement pointer mode, and for other mouse buttons, the press is swallowed: it
// returns true without reaching the engine's button or setting the right-press flag, so it doesn't
// fall through to whatever lies beneath.
bool KDUIFMGUnitImprovementButton::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  const auto* theGame = dynamic_cast<const KDUIFMainGame*>(mForm);
  if (inButton == 0 && theGame != nullptr && theGame->GetPointerModeNumber() == kkdpmUnitImprovement) {
    return UIButton::MouseDown(inPoint, inButton);
  }
  return true;
}

// A point must pass every test: an existing tile explored by the viewer, suitable terrain, enough
// distance from the edge and no forest. Without a unit, terrain types 1 and 9 are refused; with
// one, its class's passability table decides instead.
bool KDIsValidTargetPoint(const KDMap& inMap, const KDPlayer& inViewer, int32_t inColumn, int32_t inRow,
                          const KDComplexUnit* inUnit) {
  // The map's edge keeps this far: nothing may be aimed at its border rows.
  constexpr float kEdgeDistance = 2.5f;
  const RTSTile* theTile = inMap.GetTile(inColumn, inRow);
  if (theTile == nullptr || !KDTileIsExploredBy(inMap, theTile, inViewer)) return false;
  const int32_t theTerrain = theTile->GetTerrainType();
  if (inUnit == nullptr) {
    if (theTerrain == 1 || theTerrain == 9) return false;
  } else {
    const KDUnitClass* theClass = inUnit->mUnitClass;
    // The range check guards the lookup below it, and a terrain type outside the table counts as
    // impassable.
    if (theClass == nullptr || theTerrain < 0 || theTerrain >= static_cast<int32_t>(theClass->mTerrainPassable.size()) ||
        theClass->mTerrainPassable[static_cast<size_t>(theTerrain)] == 0) {
      return false;
    }
  }
  // This is the distance in tiles to the nearest of the four edges. On a map 100 wide, column 2
  // gives 2 and is refused, column 3 passes, column 96 gives 3 and passes, and column 97 is
  // refused.
  const int32_t theEdge = std::min(std::min(inColumn, inRow),
                                   std::min(inMap.GetWidth() - 1 - inColumn, inMap.GetHeight() - 1 - inRow));
  if (static_cast<float>(theEdge) < kEdgeDistance) return false;
  return gContinentManager.GetForestAtPoint({inColumn, inRow}) == nullptr;
}
