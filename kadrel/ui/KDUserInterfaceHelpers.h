// Small shared operations of the interface: string references into the
// string table, a player's database-copy lookup, and the communications
// report of the game set-up lobby. They hold no state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/u/UWideString.h"

class UITextLabel;

/// Reads "<number>::<text>": true, with the number in outID, only when the
/// text splits at "::" into exactly two pieces and the first is an unsigned
/// decimal number that fits in 32 bits. outID is changed only on success.
bool KDParseStringReference(const std::string& inText, uint32_t& outID);
/// The text of string inID of the database string table (gDBResource) as
/// UTF-8; "" when there is none or inID is negative.
std::string KDGetDBText(int32_t inID);
/// The string-table entry a string reference names, or inText itself.
void KDResolveStringReference(const std::string& inText, std::string& outText);

/// One category table of a player's copy of the database.
class KDDatabaseCategory {
 public:
  virtual ~KDDatabaseCategory() = default;
  virtual const void* FindRecord(uint32_t inID) const = 0;
};
/// A player's copy of the database: fourteen category tables.
using KDDatabaseCopy = std::array<const KDDatabaseCategory*, 14>;
/// Ids 0 to 13 name their own category; any other id lies in category
/// id / 1000 - 1. A category outside 0 to 13 (or missing) gives null.
const void* GetDatabaseRecord(const KDDatabaseCopy& inCopy, uint32_t inID);

/// What the lobby's diagnostic label shows of the communications object.
struct KDCommunicationsReport {
  struct Client {
    std::string mPlayerName;  ///< empty: the player has left
    int32_t mSlot = 0;
    int32_t mLastResponse = 0, mAverageResponse = 0;
    int32_t mLastPhysics = 0, mAveragePhysics = 0, mLastPhysicsTick = 0;
    bool mResponded = false;
  };
  bool mServer = true;
  int32_t mCurrentTick = 0;
  int32_t mSentAgo = 0;  ///< ms since the current tick was sent
  int32_t mTuneState = 0, mResends = 0, mTuneIterations = 0;
  int32_t mSendInterval = 0, mSendIntervalCount = 0, mPhysicsTicksPerTick = 0;
  int32_t mResponsesSinceTick = 0;
  std::vector<Client> mClients;
  int32_t mLastTickReceived = 0, mPhysicsTicksProcessed = 0;
  int32_t mLagMinimum = 0, mLagMaximum = 0;
  float mReceiveLoss = 0.0f, mSendLoss = 0.0f;  ///< percent; printed truncated
};
/// The report's lines, in order.
std::vector<std::string> KDFormatCommunicationsReport(const KDCommunicationsReport& inReport);
/// Replaces the label's text by the report.
void KDWriteCommunicationsReport(UITextLabel& inLabel, const KDCommunicationsReport& inReport);
