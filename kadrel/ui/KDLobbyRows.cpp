// The lobby's row rules.
#include "kadrel/ui/KDLobbyRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kadrel/core/KDPlayerSlotOptions.h"

// Where the slot record keeps what the lobby shows: the set-up messages and
// the full slot record the host sends use the same fields (ping in mValueF,
// the two ratings in mValueB and mValueC).
int32_t KDLobbySlot::Kind(const KDPlayerSlotOptions& inSlot) { return inSlot.mState; }
// The kind is read from mPreviousState, apart from the current kind in mState, so the two can
// differ within one slot.
int32_t KDLobbySlot::FileKind(const KDPlayerSlotOptions& inSlot) { return inSlot.mPreviousState; }
int32_t KDLobbySlot::Colour(const KDPlayerSlotOptions& inSlot) { return inSlot.mValueD; }
int32_t KDLobbySlot::StartValue(const KDPlayerSlotOptions& inSlot) { return inSlot.mValueE; }
int32_t KDLobbySlot::TransferID(const KDPlayerSlotOptions& inSlot) { return inSlot.mValueA; }
float KDLobbySlot::Ping(const KDPlayerSlotOptions& inSlot) { return static_cast<float>(inSlot.mValueF); }
bool KDLobbySlot::IsLocal(const KDPlayerSlotOptions& inSlot) { return inSlot.mFlag1 != 0; }
bool KDLobbySlot::IsLocked(const KDPlayerSlotOptions& inSlot) { return inSlot.mFlag2 != 0; }
bool KDLobbySlot::IsComputerOnly(const KDPlayerSlotOptions& inSlot) { return inSlot.mFlag3 != 0; }
// An observer counts as human but not as playing: KDLobbyCheckNewGameSetup lets it satisfy the
// need for a human, yet it adds nothing to the two playing slots required.
bool KDLobbySlot::IsHuman(const KDPlayerSlotOptions& inSlot) {
  return inSlot.mState == kkdlkHuman || inSlot.mState == kkdlkObserver;
}
bool KDLobbySlot::IsPlaying(const KDPlayerSlotOptions& inSlot) {
  return inSlot.mState == kkdlkComputer || inSlot.mState == kkdlkHuman;
}

// The variant fixes what each entry number means, so refresh and choice must both take it from
// here. A client gets 3 for its own slot in a new game and 1 otherwise. The host starts from 1, or
// 6 in single player; a new game refines that to 3 for its own slot or 2 for another human, a
// scenario to 5 for a human or 4 otherwise. Saved games and computer-only scenario slots keep the
// starting value.
int32_t KDLobbyTypeVariant(const KDPlayerSlotOptions& inSlot, const KDLobbyRowContext& inContext) {
  const bool theLocal = KDLobbySlot::IsLocal(inSlot);
  if (!inContext.IsHost()) return theLocal && inContext.mGameKind == kkdlgNewGame ? 3 : 1;
  int32_t theVariant = inContext.IsMultiplayer() ? 1 : 6;
  if (inContext.mGameKind == kkdlgNewGame) {
    if (theLocal) {
      theVariant = 3;
    } else if (KDLobbySlot::IsHuman(inSlot)) {
      theVariant = 2;
    }
  } else if (inContext.mGameKind == kkdlgScenario && !KDLobbySlot::IsComputerOnly(inSlot)) {
    theVariant = KDLobbySlot::IsHuman(inSlot) ? 5 : 4;
  }
  return theVariant;
}

// Kinds without an entry of their own fall to the variant's last branch: a human in variant 1
// gives 2, the entry closed slots also give. In variant 2 entry 0 stands for the human, which
// pushes open, computer and closed to 1, 2 and 3.
int32_t KDLobbySelectTypeEntry(int32_t inVariant, int32_t inKind) {
  switch (inVariant) {
    case 1: return inKind == kkdlkOpen ? 0 : inKind == kkdlkComputer ? 1 : 2;
    case 2:
      if (inKind == kkdlkHuman || inKind == kkdlkObserver) return 0;
      return inKind == kkdlkOpen ? 1 : inKind == kkdlkComputer ? 2 : 3;
    case 3: return inKind == kkdlkHuman ? 0 : 1;
    case 4: return inKind == kkdlkOpen ? 0 : 1;
    case 5: return inKind == kkdlkOpen ? 1 : inKind == kkdlkComputer ? 2 : 0;
    case 6: return inKind == kkdlkComputer ? 0 : 1;
    default: return 0;
  }
}

int32_t KDLobbyTypeEntryCount(int32_t inVariant) {
  // Each count is one more than the highest entry KDLobbySelectTypeEntry returns for that variant,
  // so the two must change together. Index 0 only pads the table, as variants start at 1.
  static constexpr int32_t kCounts[] = {0, 3, 4, 2, 2, 3, 2};
  return inVariant >= 1 && inVariant <= 6 ? kCounts[inVariant] : 0;
}

namespace {
bool LobbyRowTypeComboEnabled(const KDPlayerSlotOptions& inSlot, const KDPlayerSlotOptions& inHostSlot,
                      const KDLobbyRowContext& inContext) {
  if (inContext.mGameKind == kkdlgSavedGame) return false;
  const bool theLocal = KDLobbySlot::IsLocal(inSlot);
  // Two separate rights open the combo box: players in a multiplayer game over their own unlocked
  // slot, and the host over the slots of others. The second looks at the lock of the host's slot,
  // not at that of the row, and a countdown ends both.
  const bool theOwn =
      theLocal && inContext.IsMultiplayer() && !KDLobbySlot::IsLocked(inSlot) && !inContext.mCountdown;
  const bool theHostsOther =
      inContext.IsHost() && !KDLobbySlot::IsLocked(inHostSlot) && !inContext.mCountdown && !theLocal;
  if (!theOwn && !theHostsOther) return false;
  // A scenario narrows this further: the local slot, computer-only slots and closed slots show
  // just the name label.
  if (inContext.mGameKind == kkdlgScenario) {
    return !KDLobbySlot::IsComputerOnly(inSlot) && !theLocal && KDLobbySlot::Kind(inSlot) != kkdlkClosed;
  }
  return true;
}

KDLobbyControlMode LobbyRowPick(bool inReadOnly) {
  return inReadOnly ? KDLobbyControlMode::kReadOnly : KDLobbyControlMode::kEditable;
}
}  // namespace

KDLobbyRowState KDLobbyComputeRow(const KDPlayerSlotOptions& inSlot, uint32_t inIndex,
                                  const KDPlayerSlotOptions& inHostSlot, const KDLobbyRowContext& inContext) {
  KDLobbyRowState theRow;
  const int32_t theKind = KDLobbySlot::Kind(inSlot);
  const bool theLocal = KDLobbySlot::IsLocal(inSlot);
  const bool theLocked = KDLobbySlot::IsLocked(inSlot);
  // Rows from 8 up have no controls, so neither the combo box nor the label is shown there; on
  // rows 0 to 7 exactly one of them is.
  const bool theShownRow = inIndex < kkdlShownRows;
  theRow.mTypeVariant = KDLobbyTypeVariant(inSlot, inContext);
  theRow.mTypeEntry = KDLobbySelectTypeEntry(theRow.mTypeVariant, theKind);
  const bool theTypeEnabled = LobbyRowTypeComboEnabled(inSlot, inHostSlot, inContext);
  theRow.mTypeComboShown = theShownRow && theTypeEnabled;
  theRow.mNameLabelShown = theShownRow && !theTypeEnabled;

  // Another machine's slot is only the host's to change, and only a computer.
  const bool theOthers = !theLocal && (!inContext.IsHost() || theKind != kkdlkComputer);
  const bool theFixed = inContext.IsLoadedGame() || theLocked || theOthers;
  // An open scenario slot also shows team and civilization once the host's slot is locked. Both
  // come out read-only, because a loaded game makes theFixed true.
  const bool theHasTeam = KDLobbySlot::IsPlaying(inSlot) ||
                          (inContext.mGameKind == kkdlgScenario && KDLobbySlot::IsLocked(inHostSlot) &&
                           theKind == kkdlkOpen);
  // Computers and observers keep the colour hidden. Even the host can edit only its own colour,
  // unlike the team, which it may also set for computers.
  if (theKind == kkdlkHuman) {
    theRow.mColour = LobbyRowPick(!theLocal || inContext.IsLoadedGame() || inContext.mCountdown || theLocked);
  }
  if (theHasTeam) {
    theRow.mTeam = LobbyRowPick(theFixed || inContext.mCountdown);
    // A civilization may still be changed while the countdown runs; from
    // epoch 10 on there is none to choose.
    theRow.mCivilization = LobbyRowPick(theFixed || inContext.mStartingEpoch > 9);
  }
  // Slot 0, which the start checks treat as the host's, never shows a ping.
  theRow.mPingShown = KDLobbySlot::IsHuman(inSlot) && inIndex != 0 && theShownRow;
  // A player's rating button (shown only in an online game).
  theRow.mRatingShown = theKind == kkdlkHuman && theShownRow;
  return theRow;
}

// Turns a chosen entry into a slot kind without writing anything; the caller acts on the result.
// The local slot, and any choice made on a client, switches between human and observer; the rest
// is the host changing another slot, where the entry must first be mapped through the variant's
// order.
KDLobbyTypeChange KDLobbyDecideTypeChange(const KDPlayerSlotOptions& inSlot, uint32_t inIndex,
                                          const KDLobbyRowContext& inContext, int32_t inEntry) {
  KDLobbyTypeChange theChange;
  const int32_t theKind = KDLobbySlot::Kind(inSlot);
  if (inEntry < 0) return theChange;
  if (!inContext.IsHost() || KDLobbySlot::IsLocal(inSlot)) {
    // Here entry 0 is human and 1 is observer, the order of variant 3.
    if (!KDLobbySlot::IsHuman(inSlot) || inEntry > 1) return theChange;
    theChange.mNewKind = inEntry == 0 ? kkdlkHuman : kkdlkObserver;
    theChange.mChanges = theChange.mNewKind != theKind;
    return theChange;
  }
  const int32_t theVariant = KDLobbyTypeVariant(inSlot, inContext);
  // Choosing the entry already selected changes nothing. This also stops entry 0 of variants 2 and
  // 5, the player's name, before the index is lowered below.
  if (inEntry >= KDLobbyTypeEntryCount(theVariant) || inEntry == KDLobbySelectTypeEntry(theVariant, theKind)) {
    return theChange;
  }
  // Variants 2 and 5 have one entry ahead of the kinds, so a human's index drops by one: entry 3
  // of variant 2 becomes 2, which is kkdlkClosed.
  int32_t theEntry = inEntry;
  if (KDLobbySlot::IsHuman(inSlot)) {
    // The first entry is the player's name; lowering asks first.
    --theEntry;
    theChange.mNeedsConfirmation = true;
  }
  // The order here has to match the entries of KDLobbySelectTypeEntry, or a choice would set a
  // different kind from the one shown.
  static constexpr int32_t kNetworkKinds[] = {kkdlkOpen, kkdlkComputer, kkdlkClosed};
  static constexpr int32_t kLocalKinds[] = {kkdlkComputer, kkdlkClosed};
  if (inContext.IsMultiplayer() && inIndex < kkdlShownRows) {
    // Returning a fresh result also drops the confirmation flag that may have been set above.
    if (theEntry < 0 || theEntry > 2) return {};
    theChange.mNewKind = kNetworkKinds[theEntry];
  } else {
    if (theEntry < 0 || theEntry > 1) return {};
    theChange.mNewKind = kLocalKinds[theEntry];
  }
  theChange.mChanges = theChange.mNewKind != theKind;
  if (!theChange.mChanges) theChange.mNeedsConfirmation = false;
  return theChange;
}

int32_t KDLobbyStepColour(int32_t inColour, int32_t inStep) {
  // In C++ the remainder of a negative number is negative or zero, so the count is added before
  // the second remainder. A stored -3 becomes 5; stepping down from 0 gives 7, and up from 7 gives
  // 0.
  const int32_t theColour = (inColour % kkdlColourCount + kkdlColourCount) % kkdlColourCount;
  return ((theColour + inStep) % kkdlColourCount + kkdlColourCount) % kkdlColourCount;
}

int32_t KDLobbySlot::RatingA(const KDPlayerSlotOptions& inSlot) { return inSlot.mValueB; }
int32_t KDLobbySlot::RatingB(const KDPlayerSlotOptions& inSlot) { return inSlot.mValueC; }

std::string KDLobbyRatingText(const KDPlayerSlotOptions& inSlot) {
  return std::to_string(std::max(KDLobbySlot::RatingA(inSlot), KDLobbySlot::RatingB(inSlot)));
}

std::string KDLobbyFormatPing(float inPingMs) {
  int32_t theValue = 0;
  // Zero, negative and non-finite pings all read as 0. The cap comes before the cast because
  // converting a float beyond the int32_t range is undefined.
  if (std::isfinite(inPingMs) && inPingMs > 0.0f) {
    theValue = inPingMs >= 1.0e9f ? 1000000000 : static_cast<int32_t>(std::floor(inPingMs));
  }
  // Rounding comes before the colour choice, so the colour follows the number shown: 1010 becomes
  // 1000 and stays yellow, and red begins at 1025.
  theValue -= theValue % 25;
  const char* theFormat = theValue > 1000 ? "/r255/g0/b0#%d" : theValue > 500 ? "/r255/g255/b0#%d" : "/r0/g255/b0#%d";
  char theText[48];
  std::snprintf(theText, sizeof(theText), theFormat, theValue);
  return theText;
}
