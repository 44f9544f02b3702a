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
class KDCalamityClass;
class KDComplexUnit;
class KDTechTreeNode;
class KDSelectedGroup;
class KDUnit;
class KDTile;
struct GE2DPoint;
struct GE3DPoint;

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

/// The local player's first selected unit; false (outUnit untouched) when
/// the selection is empty.
bool KDGetFirstSelectedUnit(KDComplexUnit*& outUnit);
/// The first selected unit whose class offers the technology; false
/// (outUnit untouched) when the selection is empty or none offers it.
bool KDFindSelectedUnitWithTech(int32_t inTechID, KDComplexUnit*& outUnit);
/// The first selected unit offering a technology of the kind; false
/// (outUnit untouched) when the selection is empty or none offers one.
bool KDFindSelectedUnitWithTechKind(int32_t inKind, KDComplexUnit*& outUnit);
/// The first selected unit, in selection order, that offers the technology
/// and holds at least the power's cost in special energy; false (outUnit
/// untouched) when there is none or no power.
bool KDFindSelectedCaster(const KDCalamityClass* inClass, int32_t inTechID, KDComplexUnit*& outUnit);
/// Whether a selected unit of a class the power's record lists holds the
/// power's cost (and, with inCompleteOnly, is complete).
bool KDSelectionHasListedCaster(const KDTechTreeNode& inRecord, const KDCalamityClass& inClass, bool inCompleteOnly);
/// The tile under a screen point of the game view: true on a hit. Without
/// one, outTile is the tile nearest the pick line's crossing of height 0
/// (null off the map).
bool KDPickUnitOrTileAtScreenPoint(const GE2DPoint& inPoint, KDTile*& outTile, int32_t& outColumn, int32_t& outRow,
                                   bool inPlaneFlag);
/// As KDPickUnitOrTileAtScreenPoint, with the ground point: the exact hit,
/// or (column, row, terrain height) of the nearest tile without one.
bool KDPickUnitOrGroundAtScreenPoint(const GE2DPoint& inPoint, KDTile*& outTile, GE3DPoint& outPoint, bool inPlaneFlag);

/// The local player's selection; null without a local player.
KDSelectedGroup* KDGetLocalSelection();
/// Every member's class is of the kind (true for an empty selection).
bool KDAllMembersOfKind(const KDSelectedGroup& inSelection, int32_t inKind);
/// The union of the members' class ability bits holds inBit.
bool KDSelectionHasAbility(const KDSelectedGroup& inSelection, uint32_t inBit);
/// The centre of the rectangle spanned by the members that stand in the
/// world; false (outputs untouched) when every member is carried.
bool KDGetSelectionCentre(const KDSelectedGroup& inSelection, float& outX, float& outY);
/// Releases a held unit reference and clears the pointer.
void KDReleaseUnit(KDUnit*& ioUnit);
/// The name of the local player's current epoch as the game screen's status
/// bar shows it; empty without a local player or its technology tree.
UWideString KDGetLocalEpochName();
