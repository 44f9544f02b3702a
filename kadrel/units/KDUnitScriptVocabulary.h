// The words of the unit behaviour scripts: condition and action names and
// the fixed numeric ids the program knows them by.
#pragma once

#include <cstdint>
#include <map>
#include <string>

/// Action ids with a fixed role in the program's code.
inline constexpr int32_t kkdUnitActionInvalid = 0;
inline constexpr int32_t kkdUnitActionIdle = 5000;
inline constexpr int32_t kkdUnitActionDying = 6000;
inline constexpr int32_t kkdUnitActionResourcesRotting = 6001;
inline constexpr int32_t kkdUnitActionUnitRotting = 6002;
inline constexpr int32_t kkdUnitActionAdvance = 10003;

/// Name to id of the condition vocabulary (275 names); filled on first use.
extern std::map<std::string, int32_t> gUnitConditionIDs;
/// Name to id of the action vocabulary (181 names), and its reverse.
extern std::map<std::string, int32_t> gUnitActionIDs;
extern std::map<int32_t, std::string> gUnitActionNames;

/// The id of a condition name; 0 for an unknown name (and for "Invalid").
int32_t KDGetUnitConditionID(const std::string& inName);
/// The id of an action name; 0 for an unknown name.
int32_t KDGetUnitActionID(const std::string& inName);
/// The name of an action id; an id without a name gets an empty one.
std::string KDGetUnitActionName(int32_t inActionID);

/// Enter one pair; an entry whose key is already present is kept.
void KDAddUnitConditionName(const std::string& inName, int32_t inID);
void KDAddUnitActionName(const std::string& inName, int32_t inID);

/// The fixed lists, in their order (for the editors and tests).
struct KDUnitScriptWord {
  const char* mName;
  int32_t mID;
};
const KDUnitScriptWord* KDGetUnitConditionWords(uint32_t& outCount);
const KDUnitScriptWord* KDGetUnitActionWords(uint32_t& outCount);
