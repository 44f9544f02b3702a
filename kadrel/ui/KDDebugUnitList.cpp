// The debug unit placement.
#include "kadrel/ui/KDDebugUnitList.h"

#include <algorithm>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIControl.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// Kinds and classes never offered.
bool IsPlaceable(const KDUnitClass& inClass) {
  // The listed kinds and class ids are refused even when enabled; other classes depend on
  // mIsEnabled.
  switch (inClass.mKind) {
    case 9: case 11: case 12: case 20: return false;
    default: break;
  }
  switch (inClass.mClassID) {
    case 260: case 306: case 307: case 310: case 360: case 1941: return false;
    default: return inClass.mIsEnabled != 0;
  }
}

UIListBoxBase* DebugList(const KDUIFMainGame* inForm, uint32_t inID) {
  return inForm != nullptr ? inForm->GetControl<UIListBoxBase>(inID) : nullptr;
}

bool KeyHeld(uint32_t inKey) { return gISKeyboard != nullptr && gISKeyboard->GetKeyDown(inKey); }
}  // namespace

void KDDebugUnitList::Build(KDUIFMainGame* inForm) {
  mNames.clear();
  mClassIndexes.clear();
  // Line numbers belong to the list being built, so the remembered line is dropped and the next
  // placement names its class again.
  mLastIndex = -1;
  mCount = 0;
  mGameForm = inForm;
  for (size_t i = 0; i < gUnitClasses.size(); ++i) {
    const KDUnitClass* theClass = gUnitClasses[i];
    if (theClass == nullptr || !IsPlaceable(*theClass)) continue;
    const std::string theName = theClass->mName.ToUTF8();
    // Names and class indexes are inserted at the same position, so entry i of both means the same
    // class. With "Archer" and "Tank" held, "Knight" goes to position 1 in each. Equal names stay
    // in class table order. The position is used for mClassIndexes first, since inserting into
    // mNames invalidates theAt.
    const auto theAt = std::upper_bound(mNames.begin(), mNames.end(), theName);
    mClassIndexes.insert(mClassIndexes.begin() + (theAt - mNames.begin()), static_cast<int32_t>(i));
    mNames.insert(theAt, theName);
  }
  mCount = static_cast<int32_t>(mNames.size());
}

void KDDebugUnitList::FillComboBox() {
  UIListBoxBase* theList = DebugList(mGameForm, kkduiDebugUnitListControl);
  if (theList == nullptr) return;
  theList->DeleteAllEntries();
  // Lines are added in mNames order because PlaceAt uses the selected line as an index into
  // mClassIndexes.
  for (const std::string& theName : mNames) theList->AppendLine(theName);
  theList->SetCurrentSelection(0);
}

int32_t KDDebugUnitList::GetSelection() const {
  // Mode 1 reads the unit list and mode 2 the player list. Another mode, an absent list or a
  // failed query gives 0, which looks the same as the first line being chosen.
  const uint32_t theControl = mMode == 1 ? kkduiDebugUnitListControl : (mMode == 2 ? kkduiDebugPlayerListControl : 0);
  const UIListBoxBase* theList = theControl != 0 ? DebugList(mGameForm, theControl) : nullptr;
  int32_t theIndex = 0;
  if (theList == nullptr || theList->GetCurrentSelection(theIndex) != 0) return 0;
  return theIndex;
}

int32_t KDDebugUnitList::PlaceAt(const GE2DPoint& inPoint) {
  constexpr int32_t kNotHandled = 9;
  KDTile* theTile = nullptr;
  int32_t theColumn = 0, theRow = 0;
  if (!KDPickUnitOrTileAtScreenPoint(inPoint, theTile, theColumn, theRow, false) || theTile == nullptr) return kNotHandled;
  const bool theShift = KeyHeld(kgeKeyShift);
  // Shift or Control must be held; without either, the click is returned as not handled.
  if (mMode != 1 || mGameForm == nullptr || mGameForm->mBlocked || (!theShift && !KeyHeld(kgeKeyControl))) {
    return kNotHandled;
  }
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  const int32_t theLine = GetSelection();
  // GetSelection also gives 0 when the list can't be read, so the check against mCount keeps an
  // empty class list from being indexed.
  if (theLocal == nullptr || theLine < 0 || theLine >= mCount) return kNotHandled;
  uint32_t theOwner = theLocal->GetNumber();
  int32_t thePlayerLine = 0;
  const UIListBoxBase* thePlayers = DebugList(mGameForm, kkduiDebugPlayerListControl);
  // Shift wins when both keys are held. With Control alone the player list decides, unless it is
  // absent or has no selection, which leaves the local player as owner.
  if (!theShift && thePlayers != nullptr && thePlayers->GetCurrentSelection(thePlayerLine) == 0) {
    // The chosen line counts the other players' slots from 1; a line past
    // them places nothing.
    int32_t theSeen = 0;
    theOwner = 0;
    for (uint32_t theSlot = 1; theSlot < gWorld.mNumberOfPlayers; ++theSlot) {
      const KDPlayer* thePlayer = gWorld.GetKDPlayer(theSlot);
      if (thePlayer == nullptr || thePlayer == theLocal) continue;
      if (theSeen++ == thePlayerLine) {
        theOwner = theSlot;
        break;
      }
    }
    if (theOwner == 0) return kNotHandled;
  }
  // mClassIndexes holds positions in gUnitClasses, so Build must run again whenever that table
  // changes.
  const KDUnitClass* theClass = gUnitClasses[static_cast<size_t>(mClassIndexes[static_cast<size_t>(theLine)])];
  // A newly chosen class becomes this player's special class on every
  // machine, with its media, before the placement that names it (2049).
  if (theLine != mLastIndex) KDSendToAllPlayers(new KDMLoadUnitData(theClass->mClassID, false));
  // Further clicks on the same line send only the placement, not the class message again.
  mLastIndex = theLine;
  KDSendToAllPlayers(new KDMHackANewUnit(KDMHackANewUnit::kOwnSpecialClass, static_cast<float>(theColumn),
                                         static_cast<float>(theRow), static_cast<uint8_t>(theOwner)));
  return 0;
}
