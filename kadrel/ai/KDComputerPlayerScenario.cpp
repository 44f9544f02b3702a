// The computer player's group-kind setters that scenario effects call: a
// kind names a row of the behaviour table whose first slot holds the
// player's target count of the kind and whose last whole-number slot holds
// its highest count.
#include <utility>

#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDComputerPlayerFields.h"

namespace {

/// Group kind → behaviour-table row.
constexpr std::pair<int32_t, int32_t> kCsKindRows[] = {{6, 30},  {7, 32},  {11, 33}, {8, 34},  {12, 36},
                                                      {38, 37}, {10, 39}, {20, 40}, {21, 41}, {37, 42},
                                                      {16, 95}, {9, 108}, {33, 134}};

int32_t CsRowOfKind(int32_t inKind) {
  for (const auto& [theKind, theRow] : kCsKindRows) {
    if (theKind == inKind) return theRow;
  }
  return -1;
}

/// The whole-number field of the row: the first slot, or the last one
/// after it.
int32_t KDComputerPlayer::* CsFieldOfRow(int32_t inRow, bool inFirst) {
  int32_t KDComputerPlayer::*theField = nullptr;
  for (const KDCPTuningRead& theRead : KDCPTuningReads()) {
    if (theRead.mRow != inRow || theRead.mField.mKind != KDCPField::kInt) continue;
    const bool theIsFirst = theRead.mSlot == KDComputerPlayerBehaviorTable::kSlotA;
    if (inFirst && theIsFirst) return theRead.mField.mInt;
    if (!inFirst && !theIsFirst) theField = theRead.mField.mInt;
  }
  return theField;
}

}  // namespace

void KDComputerPlayer::SetGroupKindNumber(int32_t inKind, int32_t inNumber) {
  if (auto theField = CsFieldOfRow(CsRowOfKind(inKind), true)) this->*theField = inNumber;
  if (mCombatManager != nullptr) mCombatManager->SetGroupKindNumber(inKind, inNumber);
}

void KDComputerPlayer::SetGroupKindValue(int32_t inKind, int32_t inValue) {
  if (auto theField = CsFieldOfRow(CsRowOfKind(inKind), false)) this->*theField = inValue;
  if (mCombatManager != nullptr) mCombatManager->SetGroupKindValue(inKind, inValue);
}
