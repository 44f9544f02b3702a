// The computer player's fields as lists: the tuning values with the rows
// they are read from, the out-of-sync dump (which names every checksummed
// field, in order) and the runs of fields its saved record writes. One list
// serves the save, the restore, the checksum and the dump of a run, so that
// a field is never added to one of them and forgotten in another.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/database/KDCivilizationTables.h"

/// One field of KDComputerPlayer, of one of its four widths.
struct KDCPField {
  enum Kind : uint8_t { kInt, kFloat, kWide, kFlag };
  KDCPField(int32_t KDComputerPlayer::*inMember) : mKind(kInt), mInt(inMember) {}
  KDCPField(float KDComputerPlayer::*inMember) : mKind(kFloat), mFloat(inMember) {}
  KDCPField(int64_t KDComputerPlayer::*inMember) : mKind(kWide), mWide(inMember) {}
  KDCPField(uint8_t KDComputerPlayer::*inMember) : mKind(kFlag), mFlag(inMember) {}

  Kind mKind;
  int32_t KDComputerPlayer::*mInt = nullptr;
  float KDComputerPlayer::*mFloat = nullptr;
  int64_t KDComputerPlayer::*mWide = nullptr;
  uint8_t KDComputerPlayer::*mFlag = nullptr;
};

struct KDCPNamedField {
  const char* mName;
  KDCPField mField;
};

/// A tuning value: its row and slot, the factor applied before and after
/// the civilization's adjustment, and whether slot C is truncated first.
struct KDCPTuningRead {
  KDCPField mField;
  int32_t mRow;
  KDComputerPlayerBehaviorTable::Slot mSlot;
  float mBefore;
  float mAfter;
  bool mTruncateC;
};

const std::vector<KDCPTuningRead>& KDCPTuningReads();
/// Every field of the dump, in its order; the checksum sums them up to
/// NextTimeForIslandExpansion and counts the twenty flags after it.
const std::vector<KDCPNamedField>& KDCPDumpFields();
/// The saved record's runs of plain fields, by step number (8, 9, 10, 12,
/// 16 and 18).
const std::vector<KDCPField>& KDCPRecordRun(uint32_t inStep);

/// Rounding half up, as the computer player rounds.
inline int32_t KDCPRoundHalfUp(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }
