// The unit icon bar: entries by mode, slot geometry, clicks and drawing.
#include "kadrel/ui/KDUICUnitIconBar.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The frame around the slots, pixels.
constexpr float kIconBarBorder = 2.0f;
/// Click sounds: a plain click and one with Shift held.
constexpr int64_t kIconBarClickSound = 519;
constexpr int64_t kIconBarShiftClickSound = 520;
/// The divider's button object.
constexpr int64_t kIconBarDividerButton = 2026;
/// Help texts by what the hovered slot shows.
constexpr uint32_t kIconBarUnitListHelp = 11011;
constexpr uint32_t kIconBarProductionHelp = 11012;
constexpr uint32_t kIconBarSelectionHelp = 11013;
constexpr uint32_t kIconBarPassengerHelp = 11014;
constexpr uint32_t kIconBarGroupHelp = 11015;
constexpr uint32_t kIconBarDividerHelp = 11016;
/// Class flags: bit 0 of the first word, bits 5 and 21 of the second.
constexpr uint32_t kIconBarNoUnloadFlag = 0;
// Flag numbers run on through the words, 32 to a word, so this is flag 37 and the next one 53.
constexpr uint32_t kIconBarUnitListFlag = 32 + 5;
constexpr uint32_t kIconBarNoProductionFlag = 32 + 21;
/// Passenger kinds that take off from an air field, and the goal list each
/// launch waits on.
constexpr int32_t kIconBarAircraftKind = 5;
// This kind waits on goal list 3 of the holder and the aircraft kind on list 1; see EntryAction.
constexpr int32_t kIconBarHelicopterKind = 42;
// A building of this kind counts as an air field only when its air traffic index is 2.
constexpr int32_t kIconBarNavalBuildingKind = 21;
/// A deck builds its cargo; it never unloads from the bar.
constexpr int32_t kIconBarDeckClass = 507;
// The value of mResearchItem while a building has nothing in production.
constexpr int32_t kIconBarNoItem = 100000;
constexpr UIColour kIconBarGreen{0, 1, 0, 1};
constexpr UIColour kIconBarRed{1, 0, 0, 1};
constexpr UIColour kIconBarBlue{0, 0, 1, 1};
constexpr UIColour kIconBarGrey{0.5f, 0.5f, 0.5f, 1};

bool IconBarKeyHeld(uint32_t inKey) { return gISKeyboard != nullptr && gISKeyboard->GetKeyDown(inKey); }

// The button of a class upgrade takes precedence over that of the class. The result can be null,
// which Use and AddIcon both accept.
KDButtonObject* UnitButton(const KDUnit& inUnit) {
  if (inUnit.mClassUpgrade != nullptr && inUnit.mClassUpgrade->mButtonObject != nullptr) {
    return inUnit.mClassUpgrade->mButtonObject;
  }
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mButtonObject : nullptr;
}

// Each acquire must be paired with one release. The bar keeps one use for the divider, one for
// every entry with a button and one for every group button, so whoever replaces such a pointer has
// to go through here.
void Use(KDButtonObject* inButton, bool inAcquire) {
  if (inButton == nullptr) return;
  if (inAcquire) {
    inButton->AcquireTextures();
  } else {
    inButton->ReleaseTextures();
  }
}

// Null unless exactly one unit is selected; the modes other than kSelection depend on that unit.
KDComplexUnit* SingleSelected(const KDSelectedGroup& inSelection) {
  return inSelection.GetMemberCount() == 1 ? inSelection.GetMember(0) : nullptr;
}
}  // namespace

KDUICUnitIconBar::KDUICUnitIconBar(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle) {
  Use(KDGetButtonObject(kIconBarDividerButton), true);
  const int32_t theStored = gPreferences.GetData().mUnitIconBarSeparatorIndex;
  // A stored divider position outside the allowed range falls back to the minimum, so the slot
  // arithmetic below can rely on mSelectionSlots lying within its limits.
  mSelectionSlots = theStored >= kMinSelectionSlots && theStored <= kMaxSelectionSlots ? theStored : kMinSelectionSlots;
  mDividerSlot = mSelectionSlots;
  FollowRectangle();
}

// Derives the area inside the border and the divider's travel from mRectangle. The sizes are held
// at zero or more, so a bar narrower than its two borders gets an empty area instead of a negative
// one. The travel limits are relative to the inner left edge, not to the screen; CopyData adds
// that edge back.
void KDUICUnitIconBar::FollowRectangle() {
  mInnerRectangle = {mRectangle.mLeft + kIconBarBorder, mRectangle.mTop + kIconBarBorder,
                     std::max(0.0f, mRectangle.mWidth - 2 * kIconBarBorder),
                     std::max(0.0f, mRectangle.mHeight - 2 * kIconBarBorder)};
  const float theSlotWidth = mInnerRectangle.mWidth / static_cast<float>(kSlotCount);
  mDividerMinX = std::floor(theSlotWidth * kMinSelectionSlots);
  mDividerMaxX = std::floor(theSlotWidth * kSlotCount) - 1.0f;
}

// Gives back the three kinds of texture use the bar holds: the divider's, the entries' and the
// group buttons'.
KDUICUnitIconBar::~KDUICUnitIconBar() {
  Use(KDGetButtonObject(kIconBarDividerButton), false);
  ClearEntries(0);
  for (KDButtonObject* theButton : mGroupButtons) Use(theButton, false);
}

// Drops the entries from inCount on and never adds any. Their textures are released before the
// resize, as the button pointers are gone afterwards.
void KDUICUnitIconBar::ClearEntries(size_t inCount) {
  for (size_t i = inCount; i < mEntries.size(); ++i) Use(mEntries[i].mButton, false);
  mEntries.resize(std::min(inCount, mEntries.size()));
}

// Grows the list when needed, then replaces one entry. An equal entry returns early and so costs
// neither texture traffic nor a redraw.
void KDUICUnitIconBar::SetEntry(size_t inIndex, const KDUIIconEntry& inEntry) {
  if (inIndex >= mEntries.size()) mEntries.resize(inIndex + 1);
  KDUIIconEntry& theEntry = mEntries[inIndex];
  if (theEntry.Same(inEntry)) return;
  // The new button is acquired before the old one is released. If both are the same object, the
  // reverse order could drop its last use and unload textures that are needed again at once.
  Use(inEntry.mButton, true);
  Use(theEntry.mButton, false);
  theEntry = inEntry;
  Invalidate();
}

// Describes a unit as a slot: its ID for the messages, its class ID for finding others of the same
// type, its button and its health as a share. 50 of 200 hit points give 0.25; a maximum of zero
// gives 0 instead of a division by zero.
KDUIIconEntry KDUICUnitIconBar::UnitEntry(const KDComplexUnit& inUnit) const {
  KDUIIconEntry theEntry;
  theEntry.mUnitID = static_cast<int32_t>(inUnit.mUnitID);
  theEntry.mType = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mClassID : 0;
  theEntry.mButton = UnitButton(inUnit);
  const int32_t theMaximum = inUnit.GetMaxHitPoints();
  // Hit points above the maximum (a bonus) still show a full bar.
  theEntry.mHealth = theMaximum > 0 ? std::min(1.0f, static_cast<float>(inUnit.mHitPoints) / static_cast<float>(theMaximum))
                                    : 0.0f;
  return theEntry;
}

// Rebuilds the whole bar from the local player's state: the mode first, then the entries, the
// group buttons and the bar geometry. It can be called at any time, also during a drag, because it
// reads mSelectionSlots and mPressedSlot and leaves them alone. Without a player or a selection
// the entries end up empty.
void KDUICUnitIconBar::Refresh() {
  // The form is laid out again when the window changes its size: the slots
  // follow the bar's new rectangle.
  FollowRectangle();
  // Kept to notice a mode change at the end, since the help text for the entry slots depends on
  // the mode.
  const int32_t theOldMode = mMode;
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  const KDSelectedGroup* theSelection = thePlayer != nullptr ? thePlayer->mSelection.get() : nullptr;
  std::vector<KDUIIconEntry> theNew;
  mMode = kSelection;
  mShowHealth = true;
  mShowProgress = false;
  mProductionBuilding = 0;
  mProductionRunning = false;
  if (theSelection != nullptr) {
    const KDComplexUnit* theOne = SingleSelected(*theSelection);
    const KDUnitClass* theClass = theOne != nullptr ? theOne->mUnitClass : nullptr;
    if (theOne != nullptr && theOne->mIsComplete != 0 && theClass != nullptr) {
      // The order of the tests decides for classes that meet several: a building that can hold
      // passengers shows them and not its production. A unit that is not complete keeps the plain
      // selection mode.
      if (theClass->mFlags.Test(kIconBarUnitListFlag)) {
        mMode = kUnitList;
      } else if (theClass->mContainerValues.mPassengerCapacity > 0) {
        mMode = kPassengers;
      } else if (const_cast<KDUnitClass*>(theClass)->IsBuilding() && !theClass->mFlags.Test(kIconBarNoProductionFlag)) {
        mMode = kProduction;
      }
    }
    switch (mMode) {
      case kProduction: {
        mShowHealth = false;
        // Remembered for the cancel messages in EntryAction, which go to this building's ID.
        mProductionBuilding = theOne->mUnitID;
        const KDTechTree* theTree = thePlayer->mTechTree.get();
        // Entries here carry an item ID in mType and no unit. An item without a tech tree record
        // still gets its slot, only without a picture, so the slots stay in step with the queue.
        auto theItemEntry = [&](int32_t inItem) {
          KDUIIconEntry theEntry;
          theEntry.mType = inItem;
          const KDTechTreeNode* theNode = theTree != nullptr ? theTree->GetDatabaseRecord(inItem) : nullptr;
          theEntry.mButton = theNode != nullptr ? theNode->mButton : nullptr;
          return theEntry;
        };
        // The running item must come first: EntryAction takes slot 0 as the one in production
        // whenever mProductionRunning is set.
        if (theOne->mResearchItem != kIconBarNoItem) {
          mProductionRunning = true;
          theNew.push_back(theItemEntry(theOne->mResearchItem));
        }
        for (const KDProductionEntry& theQueued : theOne->mProductionQueue) theNew.push_back(theItemEntry(theQueued.mItemID));
        break;
      }
      case kPassengers:
      case kUnitList:
        // The owner's kept unit list of mode 3 is not held by the player
        // yet; both show the passengers with their health.
        for (const KDComplexUnit* thePassenger : theOne->mPassengers) {
          if (thePassenger != nullptr) theNew.push_back(UnitEntry(*thePassenger));
        }
        break;
      default:
        for (const KDComplexUnit* theMember : theSelection->GetMembers()) {
          if (theMember != nullptr) theNew.push_back(UnitEntry(*theMember));
        }
        break;
    }
  }
  // Only as many entries as there are slots left of the divider are kept. With 25 selected units
  // and 19 slots, the first 19 are shown.
  const size_t theCount = std::min(theNew.size(), static_cast<size_t>(mSelectionSlots));
  // The surplus goes first, then SetEntry compares slot by slot, so unchanged entries keep their
  // textures.
  ClearEntries(theCount);
  for (size_t i = 0; i < theCount; ++i) SetEntry(i, theNew[i]);

  // Saved groups: slot mSelectionSlots + 1 + g shows group g.
  const auto theGroupSlots = static_cast<size_t>(kMaxSelectionSlots - mSelectionSlots);
  // One element for each group slot right of the divider; moving the divider right by one slot
  // takes one group off the bar. Empty groups stay null, which keeps the index equal to the group
  // number.
  std::vector<KDButtonObject*> theGroups(theGroupSlots, nullptr);
  for (size_t g = 0; g < theGroupSlots && thePlayer != nullptr; ++g) {
    const KDSavedGroup* theGroup = thePlayer->GetSavedGroup(static_cast<int32_t>(g));
    if (theGroup != nullptr && theGroup->GetMemberCount() > 0 && theGroup->GetMember(0) != nullptr) {
      // A group is represented by the button of its first member.
      theGroups[g] = UnitButton(*theGroup->GetMember(0));
    }
  }
  // As in SetEntry, all new uses are taken before the old ones are returned, so a button found in
  // both lists never drops to zero uses in between.
  for (KDButtonObject* theButton : theGroups) Use(theButton, true);
  for (KDButtonObject* theButton : mGroupButtons) Use(theButton, false);
  mGroupButtons.swap(theGroups);

  mDividerSlot = mSelectionSlots;
  mBarBottom = mRectangle.mTop + mRectangle.mHeight - kIconBarBorder;
  // The health bar takes 15 percent of the height inside the border, rounded down. For a bar 44
  // high with its top at 100, the bottom is 142, the inner height 40 and the bar 6 high, so its
  // top is 136.
  mBarTop = mBarBottom - std::floor(0.15f * (mRectangle.mHeight - 2 * kIconBarBorder));
  mBarInset = kIconBarBorder;
  // Only the divider being dragged looks pressed; any other highlight ends with the next refresh.
  mHighlightSlot = mDragging ? mPressedSlot : kNoSlot;
  Invalidate();
  if (theOldMode != mMode && mForm != nullptr) mForm->UpdateHelpString();
}

// Both edges are rounded down from the full width rather than adding up a rounded slot width, so
// the error does not grow along the bar. One pixel is left free before the next slot. If a width
// of 100 were shared by 30 slots, slot 1 would start at 3 and slot 2 at 6, which leaves slot 1 a
// width of 2.
UIRectangle KDUICUnitIconBar::GetSlotRectangle(uint32_t inSlot) const {
  const float theWidth = mInnerRectangle.mWidth;
  const float theLeft = mInnerRectangle.mLeft + std::floor(theWidth * static_cast<float>(inSlot) / kSlotCount);
  const float theNext = mInnerRectangle.mLeft + std::floor(theWidth * static_cast<float>(inSlot + 1) / kSlotCount);
  return {theLeft, mInnerRectangle.mTop, std::max(0.0f, theNext - theLeft - 1.0f), mInnerRectangle.mHeight};
}

// Finds the slot under a point, or kNoSlot outside the inner area. The free pixel between two
// slots counts as part of a slot here.
uint32_t KDUICUnitIconBar::GetSlotAt(const UIPoint& inPoint) const {
  if (!mInnerRectangle.Contains(inPoint) || mInnerRectangle.mWidth <= 0.0f) return kNoSlot;
  const float theSlotWidth = mInnerRectangle.mWidth / kSlotCount;
  const auto theSlot = static_cast<uint32_t>(std::floor((inPoint.mX - mInnerRectangle.mLeft) / theSlotWidth));
  if (theSlot >= kSlotCount) return kNoSlot;
  // Left of the divider only filled slots count. The divider and all group slots count even when
  // empty, because a click on an empty group slot creates the group.
  if (theSlot >= static_cast<uint32_t>(mDividerSlot) || theSlot < mEntries.size()) return theSlot;
  return kNoSlot;
}

// For dragging: unlike GetSlotAt it also accepts positions outside the bar and limits them to the
// allowed divider slots. The clamp comes before the conversion to an integer, so a far-off pointer
// cannot overflow it. A bar without width yields the minimum.
int32_t KDUICUnitIconBar::ClampedSlotAt(float inX) const {
  const float theSlotWidth = mInnerRectangle.mWidth / kSlotCount;
  const float theSlot = theSlotWidth > 0.0f ? std::floor((inX - mInnerRectangle.mLeft) / theSlotWidth) : 0.0f;
  return static_cast<int32_t>(std::clamp(theSlot, static_cast<float>(kMinSelectionSlots), static_cast<float>(kMaxSelectionSlots)));
}

// The first group sits right after the divider. With the divider at slot 19, slot 20 is group 0
// and slot 19 itself gives -1, as does every entry slot.
int32_t KDUICUnitIconBar::GroupOfSlot(uint32_t inSlot) const {
  const int32_t theGroup = static_cast<int32_t>(inSlot) - mSelectionSlots - 1;
  return theGroup >= 0 && theGroup < static_cast<int32_t>(mGroupButtons.size()) ? theGroup : -1;
}

void KDUICUnitIconBar::PlayClick(bool inShift) const {
  if (KDSoundObject* theSound = KDGetSoundObject(inShift ? kIconBarShiftClickSound : kIconBarClickSound)) {
    theSound->StartInstanceID();
  }
}

// Right presses only clear groups; left presses start a divider drag or go to EntryAction or
// GroupAction. Nothing in the player's state is changed directly: those actions send messages, and
// the bar shows the outcome at a later Refresh. A button other than these two is not handled and
// returns false.
bool KDUICUnitIconBar::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  if (gWorld.GetLocalPlayer() == nullptr) return true;
  const uint32_t theSlot = GetSlotAt(inPoint);
  if (inButton == 1) {
    // A right press clears a saved group that has members.
    const int32_t theGroup = GroupOfSlot(theSlot);
    const KDSavedGroup* theSaved = theGroup >= 0 ? gWorld.GetLocalPlayer()->GetSavedGroup(theGroup) : nullptr;
    if (theSaved != nullptr && theSaved->GetMemberCount() > 0) {
      KDSendToAllPlayers(new KDMSavedGroupClear(static_cast<uint8_t>(theGroup)));
      PlayClick(false);
    }
    return true;
  }
  if (inButton != 0) return false;
  // Set before any early return, so an old pressed slot does not survive a press beside the slots.
  mPressedSlot = theSlot;
  if (theSlot == kNoSlot) return true;
  // An entry that shows progress does not react to a press.
  if (theSlot < mEntries.size() && mEntries[theSlot].mProgress != 0.0f) return true;
  const bool theShift = IconBarKeyHeld(kgeKeyShift);
  if (static_cast<int32_t>(theSlot) == mDividerSlot) {
    mDragging = true;
    mHighlightSlot = theSlot;
    const float theSlotWidth = mInnerRectangle.mWidth / kSlotCount;
    // The offset is taken against the slot's position without the inner left edge, so subtracting
    // it from a later mouse position gives a left edge relative to the inner area, the form
    // CopyData and the divider limits use.
    mDragOffset = inPoint.mX - std::floor(theSlotWidth * static_cast<float>(theSlot));
    mDragMouse = inPoint.mX;
  } else if (theSlot < mEntries.size() && static_cast<int32_t>(theSlot) < mDividerSlot) {
    EntryAction(theSlot, theShift, IconBarKeyHeld(kgeKeyControl));
  } else if (static_cast<int32_t>(theSlot) > mDividerSlot) {
    GroupAction(theSlot, theShift, false);
  }
  Invalidate();
  return true;
}

// Expects a slot below mEntries.size(), which MouseDown checks. What a click does depends on the
// mode of the last Refresh: select or deselect a unit, cancel production, or send a passenger out.
void KDUICUnitIconBar::EntryAction(uint32_t inSlot, bool inShift, bool inControl) {
  const KDUIIconEntry& theEntry = mEntries[inSlot];
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  switch (mMode) {
    case kSelection:
      // Control removes the unit from the selection; otherwise the unit is selected. Shift changes
      // only the sound here.
      if (inControl) {
        KDSendToAllPlayers(new KDMRemoveUnitFromSelectedGroup(static_cast<uint32_t>(theEntry.mUnitID)));
      } else {
        KDSendToAllPlayers(new KDMSelectUnit(static_cast<uint32_t>(theEntry.mUnitID)));
      }
      PlayClick(inShift);
      return;
    case kProduction: {
      if (!inShift) {
        // Slot 0 is the running item only while something is in production. Otherwise the first
        // queued item sits there, and the message must not call it running.
        const bool theRunning = inSlot == 0 && mProductionRunning;
        KDSendToAllPlayers(new KDMRemoveTechnology(mProductionBuilding, static_cast<uint32_t>(theEntry.mType), theRunning, false));
      } else {
        // Every copy of the item: the one in production, then each queued one.
        for (size_t i = 0; i < mEntries.size(); ++i) {
          if (mEntries[i].mType != theEntry.mType) continue;
          const bool theRunning = i == 0 && mProductionRunning;
          KDSendToAllPlayers(new KDMRemoveTechnology(mProductionBuilding, static_cast<uint32_t>(theEntry.mType), theRunning, false));
        }
      }
      PlayClick(inShift);
      return;
    }
    default: break;
  }
  // Passengers: launch aircraft from an air field, or unload.
  const KDComplexUnit* theHolder = thePlayer != nullptr && thePlayer->mSelection != nullptr
                                       ? SingleSelected(*thePlayer->mSelection)
                                       : nullptr;
  // The passenger is looked up again by its ID, because the selection or the cargo may have
  // changed since the entries were built. If either is gone, the click does nothing.
  const KDComplexUnit* thePassenger = theHolder != nullptr ? theHolder->GetPassengerById(static_cast<uint32_t>(theEntry.mUnitID)) : nullptr;
  if (theHolder == nullptr || thePassenger == nullptr || thePassenger->mUnitClass == nullptr || theHolder->mUnitClass == nullptr) return;
  KDUnitClass* theHolderClass = theHolder->mUnitClass;
  const bool theAirField = KDUnitClassIsBuildingInState1(theHolderClass) ||
                           (theHolderClass->mKind == kIconBarNavalBuildingKind && theHolderClass->mContainerValues.mAirTrafficIndex == 2);
  // Sends for the clicked entry alone or, with Shift, for every shown entry of the same type, the
  // clicked one included.
  auto theSameType = [&](const std::function<void(const KDUIIconEntry&)>& inSend) {
    if (!inShift) {
      inSend(theEntry);
      return;
    }
    for (const KDUIIconEntry& theOther : mEntries) {
      if (theOther.mType == theEntry.mType) inSend(theOther);
    }
  };
  if (theAirField) {
    const int32_t theKind = thePassenger->mUnitClass->mKind;
    if (theKind == kIconBarAircraftKind || theKind == kIconBarHelicopterKind) {
      // A launch waits while the field's runway list for the kind is busy.
      const uint32_t theList = theKind == kIconBarAircraftKind ? 1 : 3;
      // Other kinds of passenger skip this wait and go straight on to the test of their own goal.
      if (theHolder->GetFrontGoal(theList) != nullptr) return;
    }
    // A passenger that already has a goal in its list 1 is not sent off again.
    if (thePassenger->GetFrontGoal(1) != nullptr) return;
    theSameType([&](const KDUIIconEntry& inEntry) {
      KDSendToAllPlayers(new KDMScrambleAircraft(theHolder->mTileX, theHolder->mTileY, static_cast<uint32_t>(inEntry.mUnitID)));
    });
  } else if (theHolderClass->mClassID != kIconBarDeckClass && !theHolderClass->mFlags.Test(kIconBarNoUnloadFlag) &&
             theHolder->mIsComplete != 0) {
    theSameType([&](const KDUIIconEntry& inEntry) {
      KDSendToAllPlayers(new KDMImmediateCargoUnload(theHolder->mUnitID, static_cast<uint32_t>(inEntry.mUnitID), false));
    });
  }
}

// Double click on a group with members comes first, then Shift, which adds the selection even to
// an empty group. A plain click selects a group that has members and creates one that has none.
void KDUICUnitIconBar::GroupAction(uint32_t inSlot, bool inShift, bool inDouble) {
  const int32_t theGroup = GroupOfSlot(inSlot);
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  const KDSavedGroup* theSaved = theGroup >= 0 && thePlayer != nullptr ? thePlayer->GetSavedGroup(theGroup) : nullptr;
  if (theSaved == nullptr) return;
  const auto theNumber = static_cast<uint8_t>(theGroup);
  const bool theHasMembers = theSaved->GetMemberCount() > 0;
  if (inDouble && theHasMembers) {
    KDSendToAllPlayers(new KDMSavedGroupSelect(theNumber, true));
  } else if (inShift) {
    KDSendToAllPlayers(new KDMSavedGroupAddSelection(theNumber));
  } else if (theHasMembers) {
    KDSendToAllPlayers(new KDMSavedGroupSelect(theNumber, false));
  } else {
    KDSendToAllPlayers(new KDMSavedGroupCreate(theNumber));
  }
  PlayClick(false);
}

// Only a left double click on a group with members has a meaning of its own. Everything else is
// treated as a normal press, so quick clicks on production entries each take effect.
bool KDUICUnitIconBar::DoubleClick(const UIPoint& inPoint, uint32_t inButton) {
  const uint32_t theSlot = GetSlotAt(inPoint);
  const int32_t theGroup = GroupOfSlot(theSlot);
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  const KDSavedGroup* theSaved = theGroup >= 0 && thePlayer != nullptr ? thePlayer->GetSavedGroup(theGroup) : nullptr;
  if (inButton == 0 && theSaved != nullptr && theSaved->GetMemberCount() > 0) {
    GroupAction(theSlot, false, true);
    return true;
  }
  // An empty group slot or any other slot: a second press.
  return MouseDown(inPoint, inButton);
}

// During a drag the slots are divided anew as soon as the pointer reaches another slot, while the
// divider's picture follows every move. Without a drag only the hovered slot is tracked, and the
// help text is asked for again when it changes.
void KDUICUnitIconBar::MouseMove(const UIPoint& inPoint) {
  if (mDragging) {
    mDragMouse = inPoint.mX;
    const int32_t theSlots = ClampedSlotAt(inPoint.mX);
    if (theSlots != mSelectionSlots) {
      mSelectionSlots = theSlots;
      // Set before Refresh, which takes the highlight from mPressedSlot; otherwise the highlight
      // would stay at the divider's former slot.
      mPressedSlot = mHoverSlot = static_cast<uint32_t>(theSlots);
      Refresh();
      if (mForm != nullptr) mForm->UpdateHelpString();
    }
    Invalidate();
    return;
  }
  const uint32_t theSlot = GetSlotAt(inPoint);
  if (theSlot != mHoverSlot) {
    mHoverSlot = theSlot;
    if (mForm != nullptr) mForm->UpdateHelpString();
  }
}

bool KDUICUnitIconBar::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool) {
  if (inButton != 0 || !mDragging) return true;
  // Ended before Refresh, so that it clears the highlight and the divider snaps to its slot.
  mDragging = false;
  mSelectionSlots = ClampedSlotAt(inPoint.mX);
  // The position is stored only on release, not for each slot passed on the way; the constructor
  // reads it back.
  gPreferences.GetData().mUnitIconBarSeparatorIndex = mSelectionSlots;
  mPressedSlot = kNoSlot;
  Refresh();
  return true;
}

// The help depends on the hovered slot's place relative to the divider and, left of it, on the
// mode. False without a hovered slot or when the text is empty.
bool KDUICUnitIconBar::SetHelpString(std::string& outText) const {
  if (mHoverSlot == kNoSlot) return false;
  uint32_t theString = kIconBarGroupHelp;
  const auto theSlot = static_cast<int32_t>(mHoverSlot);
  if (theSlot == mDividerSlot) {
    theString = kIconBarDividerHelp;
  } else if (theSlot < mDividerSlot) {
    switch (mMode) {
      case kProduction: theString = kIconBarProductionHelp; break;
      case kPassengers: theString = kIconBarPassengerHelp; break;
      case kUnitList: theString = kIconBarUnitListHelp; break;
      default: theString = kIconBarSelectionHelp; break;
    }
  }
  outText = KDGetString(theString).ToUTF8();
  return !outText.empty();
}

void KDUICUnitIconBar::AddIcon(UIDrawList& outItems, const KDButtonObject* inButton, const UIRectangle& inSlot,
                               bool inInset) const {
  if (inButton == nullptr) return;
  UIDrawItem theItem;
  theItem.mKind = UIDrawItem::kPicture;
  // The pressed look sits a pixel lower and to the right.
  const float theInset = inInset ? 1.0f : 0.0f;
  // The size shrinks by the same pixel as the shift, so the right and bottom edges stay within the
  // slot.
  theItem.mRectangle = {inSlot.mLeft + theInset, inSlot.mTop + theInset, inSlot.mWidth - theInset, inSlot.mHeight - theInset};
  theItem.mPicture = inButton->GetTextureName().ToUTF8();
  outItems.push_back(theItem);
}

// Draws a two-coloured bar split at inValue, which is expected to lie between 0 and 1. With a slot
// at 100, 34 wide, an inset of 2 and a value of 0.5, the split is at 117: the first band covers
// 102 to 117 and the second 117 to 132.
void KDUICUnitIconBar::AddBar(UIDrawList& outItems, const UIRectangle& inSlot, float inTop, float inBottom, float inValue,
                              const UIColour& inDone, const UIColour& inRest) const {
  const float theLeft = inSlot.mLeft;
  const float theRight = inSlot.mLeft + inSlot.mWidth;
  const float theSplit = std::floor(theLeft + mBarInset + (theRight - theLeft - 2 * mBarInset) * inValue);
  UIDrawItem theBand;
  theBand.mKind = UIDrawItem::kRectangle;
  // A band without width is left out, so a value of 0 gives only the second colour.
  if (theSplit > theLeft + mBarInset) {
    theBand.mRectangle = {theLeft + mBarInset, inTop, theSplit - theLeft - mBarInset, inBottom - inTop};
    theBand.mColour = inDone;
    outItems.push_back(theBand);
  }
  if (theRight - mBarInset > theSplit) {
    theBand.mRectangle = {theSplit, inTop, theRight - mBarInset - theSplit, inBottom - inTop};
    theBand.mColour = inRest;
    outItems.push_back(theBand);
  }
}

// Turns the state left by Refresh and the mouse methods into draw items without changing it.
// Entries come first, then the group buttons, and the divider last, as a coloured rectangle
// followed by its picture.
void KDUICUnitIconBar::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  for (size_t i = 0; i < mEntries.size(); ++i) {
    const UIRectangle theSlot = GetSlotRectangle(static_cast<uint32_t>(i));
    AddIcon(outItems, mEntries[i].mButton, theSlot, i == mHighlightSlot);
    if (mShowHealth) AddBar(outItems, theSlot, mBarTop, mBarBottom, mEntries[i].mHealth, kIconBarGreen, kIconBarRed);
    if (mShowProgress && mEntries[i].mProgress > 0.0f) {
      const float theHeight = mBarBottom - mBarTop;
      // The progress bar has the height of the health bar and sits directly on top of it.
      AddBar(outItems, theSlot, mBarTop - theHeight, mBarTop, mEntries[i].mProgress, kIconBarBlue, kIconBarGrey);
    }
  }
  for (size_t g = 0; g < mGroupButtons.size(); ++g) {
    // The reverse of GroupOfSlot; the two must stay in step, or a click would reach another group
    // than the one drawn there.
    const auto theSlot = static_cast<uint32_t>(mSelectionSlots + 1 + static_cast<int32_t>(g));
    AddIcon(outItems, mGroupButtons[g], GetSlotRectangle(theSlot), theSlot == mHighlightSlot);
  }
  UIRectangle theDivider = GetSlotRectangle(static_cast<uint32_t>(mDividerSlot));
  if (mDragging) {
    // The divider follows the mouse's travel since the press, between slots 19 and 29.
    const float theWidth = theDivider.mWidth;
    // With an inner left edge of 10 and the slot at 190, a press at 204 gives an offset of 14.
    // Moving to 224 puts the divider at 10 + 210 = 220, 20 pixels from its start at 200. The inner
    // std::max keeps the upper limit from falling below the lower one on a very narrow bar, which
    // std::clamp does not allow.
    theDivider.mLeft = mInnerRectangle.mLeft + std::clamp(mDragMouse - mDragOffset, mDividerMinX, std::max(mDividerMinX, mDividerMaxX - theWidth));
  }
  UIDrawItem theItem;
  theItem.mKind = UIDrawItem::kRectangle;
  theItem.mRectangle = theDivider;
  theItem.mColour = mDragging ? UIColour{0.9f, 0.8f, 0.4f, 1} : UIColour{0.6f, 0.5f, 0.3f, 1};
  outItems.push_back(theItem);
  AddIcon(outItems, KDGetButtonObject(kIconBarDividerButton), theDivider, mDragging);
}
