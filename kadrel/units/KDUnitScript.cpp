// Behaviour-script parser: text preparation, tokens, the item state machine,
// includes (with cycle refusal) and the override rules of triggers.
#include "kadrel/units/KDUnitScript.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "kadrel/units/KDUnitScriptVocabulary.h"

// Reads behaviour scripts into tables of actions and triggers and keeps one table per script name
// for the classes that share it. Loading prepares the text, cuts it into tokens, runs them through
// a state machine that follows includes, and then links triggers to their actions by pointer. Once
// the classes are loaded, KDFinishUnitScripts orders each entry's classes, collects their kinds
// and registers the handlers. KDSetUnitDataPath must come before loading, or no script file is
// found.
std::map<std::string, KDUnitScriptEntry> gUnitScripts;

namespace {
// Borrowed, not owned: the path object has to outlive every load.
const FSPath* sUnitDataPath = nullptr;

constexpr std::string_view kSpaceDelimiters = " ";
constexpr std::string_view kListDelimiters = ", ";
constexpr std::string_view kIncludeStart = "#include(";
constexpr std::string_view kIncludeEnd = ".tai\")";

bool IsScriptSpace(char inCharacter) {
  return inCharacter == ' ' || inCharacter == '\t' || inCharacter == '\r' || inCharacter == '\n';
}

bool Contains(const std::string& inToken, std::string_view inWhat) { return inToken.find(inWhat) != std::string::npos; }

std::string LowerCase(std::string inText) {
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 can have.
  for (char& theCharacter : inText) theCharacter = static_cast<char>(std::tolower(static_cast<unsigned char>(theCharacter)));
  return inText;
}

/// The action name of an outcome token: between the opening word and the
/// closing parenthesis (the last character).
std::string OutcomeName(const std::string& inToken, std::string_view inOpening) {
  // The caller must have found inOpening in the token. For "true(Attack)" the start is 5 and the
  // end 11, which leaves "Attack"; without a closing parenthesis the rest of the token is the
  // name.
  const size_t theStart = inToken.find(inOpening) + inOpening.size();
  size_t theEnd = inToken.size();
  if (theEnd > theStart && inToken.back() == ')') --theEnd;
  return inToken.substr(theStart, theEnd - theStart);
}

/// The file name of an include token ("#include(\"name.tai\")"); false when
/// the token does not have that shape (too short, or wrongly closed).
bool IncludeName(const std::string& inToken, std::string& outName) {
  const size_t theStart = inToken.find(kIncludeStart);
  // The extra 1 steps over the opening quote. In #include("common.tai") the name starts at 10, and
  // 22 - 10 - 6 leaves the six letters of "common".
  const size_t theNameStart = theStart + kIncludeStart.size() + 1;
  // The length is tested first, so the quote lookup stays inside the token and the subtraction
  // below cannot wrap around.
  if (inToken.size() < theNameStart + kIncludeEnd.size() || inToken[theNameStart - 1] != '"' ||
      !inToken.ends_with(kIncludeEnd)) {
    return false;
  }
  outName = inToken.substr(theNameStart, inToken.size() - theNameStart - kIncludeEnd.size());
  return !outName.empty();
}

/// Deepest chain of includes followed; a longer one is cut there, so that a
/// hostile chain cannot exhaust the stack.
constexpr size_t kMaxIncludeDepth = 16;
/// Most files one script may read through its includes in all, so that
/// includes repeated across a tree of files cannot multiply without end.
constexpr size_t kMaxIncludedFiles = 256;

/// One spelling for every name of a file: "/" and "\" alike, empty and "."
/// components dropped, lower case. ".\Common" and "common" are one file.
std::string NormalisedScriptName(const std::string& inName) {
  std::string theResult;
  size_t theStart = 0;
  // The start moves one past each separator, so it ends beyond the size and the loop stops even
  // for an empty name.
  while (theStart <= inName.size()) {
    size_t theEnd = inName.find_first_of("\\/", theStart);
    if (theEnd == std::string::npos) theEnd = inName.size();
    const std::string thePart = inName.substr(theStart, theEnd - theStart);
    if (!thePart.empty() && thePart != ".") {
      if (!theResult.empty()) theResult += '\\';
      theResult += thePart;
    }
    theStart = theEnd + 1;
  }
  return LowerCase(theResult);
}

// Finds or creates the action. The table holds it by pointer, so the reference stays good when
// more actions are added.
KDUnitAction& ActionOf(KDUnitActionTable& ioTable, int32_t inActionID) {
  std::unique_ptr<KDUnitAction>& theAction = ioTable[inActionID];
  if (!theAction) theAction = std::make_unique<KDUnitAction>(inActionID);
  return *theAction;
}

// Parses one script together with its includes. Included files go through ParseFile of the same
// object, so they write to the same table and share the open-file list, the file count and the
// complaints. Each file has its own run of the state machine.
class ScriptParser {
 public:
  explicit ScriptParser(KDUnitActionTable& ioTable) : mTable(ioTable) {}

  bool ParseFile(const std::string& inName) {
    const std::string theName = NormalisedScriptName(inName);
    // Just the files still being parsed are compared, so a file included twice in a row is parsed
    // twice; it is a loop that is refused.
    if (std::find(mOpenFiles.begin(), mOpenFiles.end(), theName) != mOpenFiles.end()) {
      Complain("\"" + theName + "\" includes itself; the include is skipped.");
      return false;
    }
    if (mOpenFiles.size() >= kMaxIncludeDepth) {
      Complain("includes nest deeper than " + std::to_string(kMaxIncludeDepth) + "; \"" + theName + "\" is skipped.");
      return false;
    }
    if (mFilesRead >= kMaxIncludedFiles) {
      Complain("more than " + std::to_string(kMaxIncludedFiles) + " files included; the rest are skipped.");
      return false;
    }
    // Counted before reading, so names that lead to no file use up the limit too.
    ++mFilesRead;
    std::string theText;
    // A file that cannot be read is not a parse failure: it adds nothing and the including script
    // goes on.
    if (!ReadScript(inName, theText)) return true;
    return ParseText(std::move(theText), inName);
  }

  bool ParseText(std::string inText, const std::string& inName) {
    // An empty name stands for text without a file. It is not pushed, and the pop below must
    // follow the same condition to keep the list balanced.
    if (!inName.empty()) mOpenFiles.push_back(NormalisedScriptName(inName));
    KDPrepareUnitScriptText(inText);
    const bool theResult = RunStates(inText);
    if (!inName.empty()) mOpenFiles.pop_back();
    return theResult;
  }

 private:
  static bool ReadScript(const std::string& inName, std::string& outText) {
    if (sUnitDataPath == nullptr) return false;
    FSFileSpec* theFile = nullptr;
    if (sUnitDataPath->FindFile("Unit AI Scripts\\" + inName + ".tai", theFile) != keseOK || theFile == nullptr) {
      delete theFile;
      return false;
    }
    bool theRead = false;
    if (theFile->Open(kfsOpenRead) == keseOK) {
      outText.assign(theFile->GetLength(), '\0');
      // An empty file counts as read. The file object belongs to this function and is deleted on
      // each way out.
      theRead = outText.empty() || theFile->Read(outText.data(), static_cast<uint32_t>(outText.size())) == keseOK;
      theFile->Close();
    }
    delete theFile;
    return theRead;
  }

  // Walks through action name, opening brace, condition, an optional condition list and outcomes,
  // then on to the next condition or the closing brace. It stops at the first empty token, and a
  // trigger not yet handed to its action is dropped with it.
  bool RunStates(const std::string& inText) {
    enum State { kItem, kBrace, kCondition, kList, kOutcome };
    State theState = kItem;
    std::string_view theDelimiters = kSpaceDelimiters;
    size_t theCursor = 0;
    size_t theTokenStart = 0;
    std::string theToken;
    std::string thePushedBack;
    bool theHasPushedBack = false;
    bool theResult = true;
    KDUnitAction* theAction = nullptr;
    std::unique_ptr<KDUnitTrigger> theTrigger;
    for (;;) {
      if (theHasPushedBack) {
        // theTokenStart is left alone here and still marks this same token, so a pushed-back
        // "anyof(" can rewind the cursor correctly.
        theToken = thePushedBack;
        theHasPushedBack = false;
      } else {
        theTokenStart = theCursor;
        if (!KDNextUnitScriptToken(theDelimiters, inText, theCursor, theToken)) break;
      }
      switch (theState) {
        case kItem:
          if (Contains(theToken, kIncludeStart)) {
            std::string theName;
            if (!IncludeName(theToken, theName)) {
              Complain("malformed include \"" + theToken + "\" is skipped.");
              theResult = false;
            } else if (!ParseFile(theName)) {
              theResult = false;
            }
          } else {
            // A name seen before gives the existing action, so a second block adds to it or
            // overrides it.
            theAction = &ActionOf(mTable, KDGetUnitActionID(theToken));
            theState = kBrace;
          }
          break;
        case kBrace:
          if (theToken.front() == '{') {
            theTrigger = std::make_unique<KDUnitTrigger>();
            theState = kCondition;
          }
          break;
        case kCondition: {
          const size_t theAny = theToken.find("anyof(");
          const size_t theAll = theToken.find("allof(");
          if (theAny != std::string::npos || theAll != std::string::npos) {
            theTrigger->mAnyOf = theAny != std::string::npos;
            theTrigger->mAllOf = theAll != std::string::npos;
            theDelimiters = kListDelimiters;
            // The token was cut at spaces and may hold the whole list. The cursor goes back to
            // just behind the parenthesis so that the conditions are read again, one by one. A
            // token starting at 40 continues at 46. The minimum works because npos is the largest
            // value.
            theCursor = theTokenStart + std::min(theAny, theAll) + 6;
            theState = kList;
          } else {
            // A lone condition is stored as an any-of list with one entry, the form that
            // AddTrigger checks for when it replaces triggers.
            theTrigger->mAnyOf = 1;
            theTrigger->mConditions.push_back({KDGetUnitConditionID(theToken), nullptr});
            theState = kOutcome;
          }
          break;
        }
        case kList:
          // This token stands alone thanks to the comma that KDPrepareUnitScriptText puts before
          // it.
          if (theToken.front() == ')') {
            theDelimiters = kSpaceDelimiters;
            theState = kOutcome;
          } else {
            theTrigger->mConditions.push_back({KDGetUnitConditionID(theToken), nullptr});
          }
          break;
        case kOutcome:
          if (Contains(theToken, "true(")) {
            theTrigger->mTrueActionID = KDGetUnitActionID(OutcomeName(theToken, "true("));
          } else if (Contains(theToken, "false(")) {
            theTrigger->mFalseActionID = KDGetUnitActionID(OutcomeName(theToken, "false("));
          } else if (Contains(theToken, "remove()")) {
            // A trigger without an outcome removes its condition's trigger.
          } else if (theToken.front() == '}') {
            theAction->AddTrigger(std::move(theTrigger));
            theState = kItem;
          } else {
            // Any other word is the next condition. The finished trigger is stored and the word is
            // pushed back, so that kCondition handles it for the new trigger.
            theAction->AddTrigger(std::move(theTrigger));
            theTrigger = std::make_unique<KDUnitTrigger>();
            thePushedBack = theToken;
            theHasPushedBack = true;
            theState = kCondition;
          }
          break;
      }
    }
    return theResult;
  }

  /// Writes a complaint to the log the first time it is made: a script that
  /// repeats one fault thousands of times must not flood the log.
  void Complain(const std::string& inText) {
    if (mComplaints.insert(inText).second) ESDebugOut("KDParseUnitScriptFile: %s\n", inText.c_str());
  }

  KDUnitActionTable& mTable;
  std::vector<std::string> mOpenFiles;  ///< normalised names of the files being parsed, outermost first
  size_t mFilesRead = 0;                ///< files read through includes so far
  std::set<std::string> mComplaints;    ///< complaints already logged
};
}  // namespace

// An action that is named but not defined in the script is created here. Id 0 means no outcome and
// sets no pointer.
void KDUnitTrigger::ResolveActions(KDUnitActionTable& ioTable) {
  if (mTrueActionID != 0) mTrueAction = &ActionOf(ioTable, mTrueActionID);
  if (mFalseActionID != 0) mFalseAction = &ActionOf(ioTable, mFalseActionID);
}

// Triggers with one any-of condition are unique by condition: a new one replaces the old in place,
// or removes it when it has no outcome. With old conditions 7, 3, 7, a new 7 with an outcome gives
// 7, 3, and one without leaves 3. Other triggers are simply appended.
void KDUnitAction::AddTrigger(std::unique_ptr<KDUnitTrigger> inTrigger) {
  if (!inTrigger->IsSingleAnyOf()) {
    mTriggers.push_back(std::move(inTrigger));
    return;
  }
  const int32_t theCondition = inTrigger->mConditions.front().mConditionID;
  bool theMatched = false;
  for (auto theIterator = mTriggers.begin(); theIterator != mTriggers.end();) {
    KDUnitTrigger& theOld = **theIterator;
    if (!theOld.IsSingleAnyOf() || theOld.mConditions.front().mConditionID != theCondition) {
      ++theIterator;
      continue;
    }
    // theMatched must be tested first: after the move inTrigger is null, and further matches are
    // erased without touching it.
    if (!theMatched && inTrigger->HasOutcome()) {
      *theIterator = std::move(inTrigger);  // takes the old one's place
      ++theIterator;
    } else {
      theIterator = mTriggers.erase(theIterator);
    }
    theMatched = true;
  }
  // Without a match the trigger is added even if it has no outcome.
  if (!theMatched) mTriggers.push_back(std::move(inTrigger));
}

void KDSetUnitDataPath(const FSPath* inPath) { sUnitDataPath = inPath; }
const FSPath* KDGetUnitDataPath() { return sUnitDataPath; }

void KDPrepareUnitScriptText(std::string& ioText) {
  std::string theResult;
  theResult.reserve(ioText.size());
  bool theListOpen = false;
  for (size_t i = 0; i < ioText.size(); ++i) {
    const char theCharacter = ioText[i];
    if (IsScriptSpace(theCharacter)) {
      // Runs of white space shrink to one space and leading ones vanish. Two spaces in a row would
      // give an empty token, which ends the parse.
      if (!theResult.empty() && theResult.back() != ' ') theResult += ' ';
      while (i + 1 < ioText.size() && IsScriptSpace(ioText[i + 1])) ++i;
      continue;
    }
    // A single slash starts a comment up to the end of the line; on the last line the rest of the
    // text is dropped.
    if (theCharacter == '/') {
      const size_t theLineEnd = ioText.find('\n', i);
      if (theLineEnd == std::string::npos) break;
      i = theLineEnd;
      continue;
    }
    // Turns "anyof(a,b)" into "anyof(a,b,)", so the list yields a, b and a separate ")". Other
    // parentheses, such as those of true(...), stay attached to their word.
    if (theCharacter == ')' && theListOpen) {
      theResult += ",)";
      theListOpen = false;
      continue;
    }
    theResult += theCharacter;
    if (theResult.ends_with("anyof(") || theResult.ends_with("allof(")) theListOpen = true;
  }
  ioText = std::move(theResult);
}

bool KDNextUnitScriptToken(std::string_view inDelimiters, const std::string& inText, size_t& ioCursor,
                           std::string& outToken) {
  outToken.clear();
  bool theQuoted = false;
  while (ioCursor < inText.size()) {
    const char theCharacter = inText[ioCursor++];
    // The delimiter is consumed but not returned. Inside quotes it is an ordinary character, and
    // the quotes stay in the token, where IncludeName expects them.
    if (!theQuoted && inDelimiters.find(theCharacter) != std::string_view::npos) break;
    if (theCharacter == '"') theQuoted = !theQuoted;
    outToken += theCharacter;
  }
  return !outToken.empty();
}

bool KDParseUnitScriptFile(const std::string& inName, KDUnitActionTable& ioTable) {
  return ScriptParser(ioTable).ParseFile(inName);
}

bool KDParseUnitScriptText(std::string inText, KDUnitActionTable& ioTable, const std::string& inFileName) {
  return ScriptParser(ioTable).ParseText(std::move(inText), inFileName);
}

void KDFinishUnitActionTable(KDUnitActionTable& ioTable) {
  for (auto& [theID, theAction] : ioTable) {
    // Resolving can insert actions while this loop runs, so the table type must keep its iterators
    // valid on insertion.
    for (const std::unique_ptr<KDUnitTrigger>& theTrigger : theAction->mTriggers) theTrigger->ResolveActions(ioTable);
  }
  // Makes sure the idle action exists, even for a script that does not name it.
  ActionOf(ioTable, kkdUnitActionIdle);
}

KDUnitActionTable* KDLoadUnitScript(const std::string& inName, KDUnitClass* inClass) {
  // The key is the name as given, not the normalised one, so another spelling loads a table of its
  // own.
  const auto theFound = gUnitScripts.find(inName);
  if (theFound != gUnitScripts.end()) {
    theFound->second.mClasses.push_back(inClass);
    return &theFound->second.mActions;
  }
  KDUnitActionTable theTable;
  // The result is ignored: whatever could be parsed is kept, and a script that was not found
  // leaves a table with the idle action.
  KDParseUnitScriptFile(inName, theTable);
  KDFinishUnitActionTable(theTable);
  KDUnitScriptEntry& theEntry = gUnitScripts[inName];
  theEntry.mActions = std::move(theTable);
  theEntry.mClasses.push_back(inClass);
  // Points into a map node, which later insertions do not move. It stays good until
  // KDReleaseUnitScripts.
  return &theEntry.mActions;
}

// Must run before a class is destroyed, since KDFinishUnitScripts reads the class ids and kinds
// through these pointers. The table itself stays.
void KDForgetUnitScriptClass(const KDUnitClass* inClass) {
  for (auto& [theName, theEntry] : gUnitScripts) std::erase(theEntry.mClasses, inClass);
}

void KDFinishUnitScripts() {
  // Classes are ordered by class id, never by address, so that every machine
  // registers the handlers alike.
  const auto theByID = [](const KDUnitClass* inA, const KDUnitClass* inB) {
    return (inA != nullptr ? inA->mClassID : -1) < (inB != nullptr ? inB->mClassID : -1);
  };
  for (auto& [theName, theEntry] : gUnitScripts) {
    std::stable_sort(theEntry.mClasses.begin(), theEntry.mClasses.end(), theByID);
    // Removes just neighbouring repeats, such as a class loaded twice, which the sort by id has
    // brought together.
    theEntry.mClasses.erase(std::unique(theEntry.mClasses.begin(), theEntry.mClasses.end()), theEntry.mClasses.end());
    // Rebuilt from nothing, so a second call does not pile up kinds.
    theEntry.mKinds.clear();
    for (const KDUnitClass* theClass : theEntry.mClasses) {
      if (theClass == nullptr) continue;
      for (int32_t theKind : KDGetUnitClassKindCodes(theClass->mKind)) theEntry.mKinds.push_back(theKind);
    }
    std::sort(theEntry.mKinds.begin(), theEntry.mKinds.end());
    theEntry.mKinds.erase(std::unique(theEntry.mKinds.begin(), theEntry.mKinds.end()), theEntry.mKinds.end());
  }
  KDRegisterUnitTriggerHandlers();
}

// Ends the life of all tables: pointers returned by KDLoadUnitScript must not be used afterwards.
void KDReleaseUnitScripts() {
  gUnitScripts.clear();
  KDReleaseUnitTriggerHandlers();
}
