// Evaluation of behaviour scripts: the condition handlers registered per
// condition id, unit kind code and goal type, and the unit's behaviour step
// that lets the first firing trigger switch its action.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitScript.h"

class KDComplexUnit;

/// A condition's function with the flag that says a goal type answered it.
struct KDUnitConditionEntry {
  KDUnitConditionFunction mFunction = nullptr;
  uint8_t mGoalSpecific = 0;
};

/// The entries of one condition for one kind code, by goal type.
class KDUnitSingleTriggerGoalHandler {
 public:
  virtual ~KDUnitSingleTriggerGoalHandler() = default;
  /// Goal type 0 sets the default entry; another goal type gets its own.
  void SetEntry(const KDUnitConditionEntry& inEntry, int32_t inGoalType);
  const KDUnitConditionEntry& GetEntry(uint8_t inGoalType) const;

  KDUnitConditionEntry mDefaultEntry;
  int16_t mMinGoalType = -1;
  int16_t mMaxGoalType = -1;
  int16_t mGoalTypeSpan = -1;
  /// Over mMinGoalType..mMaxGoalType; null slots stand for the default.
  std::vector<std::unique_ptr<KDUnitConditionEntry>> mGoalEntries;
};

/// The goal handlers of one condition, by kind code.
class KDUnitSingleTriggerHandler {
 public:
  explicit KDUnitSingleTriggerHandler(int32_t inConditionID) : mConditionID(inConditionID) {}
  virtual ~KDUnitSingleTriggerHandler() = default;
  void SetEntry(int32_t inKind, const KDUnitConditionEntry& inEntry, int32_t inGoalType);
  /// The goal handler of the kind code; null when the kind is not registered.
  const KDUnitSingleTriggerGoalHandler* GetGoalHandler(int32_t inKind) const;

  int32_t mConditionID;
  int16_t mMinKind = -1;
  int16_t mMaxKind = -1;
  std::vector<std::unique_ptr<KDUnitSingleTriggerGoalHandler>> mKindHandlers;
};

/// Every condition's handler, by condition id; filled while scripts are
/// parsed and finished, read-only during a game.
extern std::map<int32_t, std::unique_ptr<KDUnitSingleTriggerHandler>> gUnitTriggerHandlers;

/// A condition table: the function that answers a condition id, or null.
using KDUnitConditionLookup = KDUnitConditionFunction (*)(int32_t inConditionID);

/// The condition tables the kind classes and goal kinds answer from. Each
/// kind code's table hands the ids it does not know to the common table.
/// The kinds and goals install theirs at start-up; an absent table knows
/// nothing.
struct KDUnitConditionTables {
  KDUnitConditionLookup mCommon = nullptr;
  std::array<KDUnitConditionLookup, kkdUnitKindCount> mKinds{};  ///< by kind code
  std::array<KDUnitConditionLookup, 16> mGoals{};                ///< by goal type 1..15
};
inline KDUnitConditionTables gUnitConditionTables;

/// The handler of the condition id, made on first use.
KDUnitSingleTriggerHandler* KDGetUnitTriggerHandler(int32_t inConditionID);
/// The kind codes of a class of the kind: its own and its kind bases'.
/// Kinds 15 and 19 make the classes of 5 and 2 and answer those codes.
std::vector<int32_t> KDGetUnitClassKindCodes(int32_t inKind);
/// The kind code under which a unit of the kind looks its conditions up.
int32_t KDGetUnitLookupKind(int32_t inKind);
/// The kind code's function for a condition: its table, else the common one.
KDUnitConditionFunction KDGetKindConditionFunction(int32_t inKind, int32_t inConditionID);
/// Registers the condition functions of every script of the cache and
/// stores each condition's handler in the triggers that name it.
void KDRegisterUnitTriggerHandlers();
void KDReleaseUnitTriggerHandlers();
/// The class's action of the id from its script; null without one.
KDUnitAction* KDFindUnitAction(const KDUnitClass* inClass, int32_t inActionID);

/// The behaviour step of a complex unit, once per tick before its class's
/// update: the triggers of its current action may switch it to another.
void KDUpdateUnitBehavior(KDComplexUnit& ioUnit, uint32_t inNow);
/// Idle units are evaluated at most this often, ms of game time.
inline constexpr uint32_t kkdIdleCheckInterval = 350;
