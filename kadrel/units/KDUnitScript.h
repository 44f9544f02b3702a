// Unit behaviour scripts (".tai"): the actions and triggers of a unit
// class's state machine, parsed once per script name and shared by every
// class that names the script.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FSPath;
class KDComplexUnit;
class KDUnitClass;
class KDUnitAction;
class KDUnitSingleTriggerHandler;

/// One condition of a trigger. The handler evaluates the condition for a
/// unit; it is attached when script evaluation registers its handlers and is
/// null until then.
struct KDUnitTriggerCondition {
  int32_t mConditionID = 0;
  KDUnitSingleTriggerHandler* mHandler = nullptr;
};

/// The action table of one script: action id to action, ordered by id.
using KDUnitActionTable = std::map<int32_t, std::unique_ptr<KDUnitAction>>;

class KDUnitTrigger {
 public:
  virtual ~KDUnitTrigger() = default;

  /// Points mTrueAction and mFalseAction at the table's actions of their ids,
  /// adding an empty action for an id the table lacks.
  void ResolveActions(KDUnitActionTable& ioTable);
  /// A single-condition trigger that the override rules of AddTrigger apply to.
  bool IsSingleAnyOf() const { return mAnyOf != 0 && mConditions.size() == 1; }
  bool HasOutcome() const { return mTrueActionID != 0 || mFalseActionID != 0; }
  /// 0 no transition, 1 switch to outAction, 2 switch after the unit's
  /// intermediate moves are dropped (KDUnitScriptEvaluation.cpp).
  int32_t Evaluate(KDComplexUnit* inUnit, KDUnitAction*& outAction) const;

  std::vector<KDUnitTriggerCondition> mConditions;
  KDUnitAction* mTrueAction = nullptr;   ///< not owned: an action of the same table
  KDUnitAction* mFalseAction = nullptr;  ///< not owned
  int32_t mTrueActionID = 0;             ///< 0: no transition
  int32_t mFalseActionID = 0;
  uint8_t mAnyOf = 1;
  uint8_t mAllOf = 0;
};

class KDUnitAction {
 public:
  explicit KDUnitAction(int32_t inActionID) : mActionID(inActionID) {}
  virtual ~KDUnitAction() = default;

  /// Adds a finished trigger. A single-condition trigger replaces in place
  /// (with an outcome) or removes (without) the single-condition triggers on
  /// the same condition already listed; otherwise it is appended.
  void AddTrigger(std::unique_ptr<KDUnitTrigger> inTrigger);
  /// The first non-zero trigger result in list order, with its action.
  int32_t EvaluateTriggers(KDComplexUnit* inUnit, KDUnitAction*& outAction) const;

  std::vector<std::unique_ptr<KDUnitTrigger>> mTriggers;  ///< evaluation order
  int32_t mActionID;
};

/// One parsed script of the cache.
struct KDUnitScriptEntry {
  KDUnitActionTable mActions;
  std::vector<KDUnitClass*> mClasses;  ///< classes using the script, in construction order
  std::vector<int32_t> mKinds;         ///< their kind codes, filled when the scripts are finished
};

/// The script cache by name as written in the object record.
extern std::map<std::string, KDUnitScriptEntry> gUnitScripts;

/// The folders and archives the scripts are looked up in ("Unit AI
/// Scripts\" below them): the game's data path. Not owned; null finds none.
void KDSetUnitDataPath(const FSPath* inPath);
const FSPath* KDGetUnitDataPath();

/// The action table of the named script, parsed on first use; inClass is
/// added to the script's class list in every case.
KDUnitActionTable* KDLoadUnitScript(const std::string& inName, KDUnitClass* inClass);
/// Parses "Unit AI Scripts\" + inName + ".tai" and its includes into
/// ioTable. A missing file parses nothing. An include that would read a
/// file already being parsed (an include cycle) is refused with a
/// diagnostic line. Returns false when an include was refused.
bool KDParseUnitScriptFile(const std::string& inName, KDUnitActionTable& ioTable);
/// Parses one script text into ioTable; inFileName names the text for the
/// include-cycle check (empty for a text of no file).
bool KDParseUnitScriptText(std::string inText, KDUnitActionTable& ioTable, const std::string& inFileName = "");
/// Resolves the outcomes of every trigger and adds the empty Idle action
/// when the table has none: the last step of loading a script.
void KDFinishUnitActionTable(KDUnitActionTable& ioTable);

/// Whitespace runs become one space, comments (slash to line feed) go, and
/// the closing parenthesis of a condition list gets a comma in front.
void KDPrepareUnitScriptText(std::string& ioText);
/// Reads the next token from inText at ioCursor up to a delimiter outside
/// double quotes (the delimiter is consumed). False for an empty token.
bool KDNextUnitScriptToken(std::string_view inDelimiters, const std::string& inText, size_t& ioCursor,
                           std::string& outToken);

/// Removes a class being destroyed from the class lists of the cache.
void KDForgetUnitScriptClass(const KDUnitClass* inClass);
/// Fills every entry's kind list from the classes that use it (the kinds'
/// condition handlers are registered with script evaluation).
void KDFinishUnitScripts();
/// Deletes every script of the cache.
void KDReleaseUnitScripts();
