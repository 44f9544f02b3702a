// Parsing the text form of the technology, event and effect tables.
#include "kadrel/tech_tree/KDTechTableText.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "kadrel/tech_tree/KDTechTableLayout.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"

namespace {
// Compiles the text form of one table into its binary file. FindTable reads the first meaningful
// line to choose the table kind. The main loop then walks every line: OpenSection appends a record
// to Tables, and ApplyLine fills the record opened last, so a field line depends on the section
// line before it. Helpers report a fault as a text, and an empty text means success. A writer gets
// the collected records only after the whole text has parsed, so a faulty text writes nothing to
// outFile.
enum class TableKind { kTechTree, kEvents, kEffects };

struct TableName {
  const char* mTypeName;
  const char* mFileName;
  TableKind mKind;
};
// FindTable hands out pointers to these rows and KDFindTechTableFile their file names, so the
// array must keep static lifetime.
constexpr TableName kTables[] = {
    {"DBTechTree", "db\\dbtechtree.dat", TableKind::kTechTree},
    {"DBEvents", "db\\dbevents.dat", TableKind::kEvents},
    {"DBEffects", "db\\dbeffects.dat", TableKind::kEffects},
};
/// Event and effect numbers stay within the tables the reader fills.
constexpr int64_t kEventLimit = 1500, kEffectLimit = 2000;

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view inText) {
  while (!inText.empty() && (inText.front() == ' ' || inText.front() == '\t')) inText.remove_prefix(1);
  // A carriage return is dropped at the end only, which lets lines with Windows endings parse like
  // the others.
  while (!inText.empty() && (inText.back() == ' ' || inText.back() == '\t' || inText.back() == '\r')) {
    inText.remove_suffix(1);
  }
  return inText;
}

// Splits at runs of white space, so a blank value gives an empty list and no empty words.
std::vector<std::string> Words(std::string_view inValue) {
  std::vector<std::string> theWords;
  std::istringstream theStream{std::string(inValue)};
  std::string theWord;
  while (theStream >> theWord) theWords.push_back(theWord);
  return theWords;
}

// Accepts a word only if all of it is a number within the two limits, both included.
std::optional<int64_t> ParseInteger(const std::string& inWord, int64_t inMin, int64_t inMax) {
  char* theEnd = nullptr;
  errno = 0;
  // Base 0 lets the prefix choose the base: "31" and "0x1F" both give 31, while "010" is octal and
  // gives 8.
  const long long theValue = std::strtoll(inWord.c_str(), &theEnd, 0);
  // An empty word leaves theEnd on the terminator and would pass as 0, hence its own test. In
  // "12a" theEnd stops at the "a", and errno catches numbers too large for long long, which
  // strtoll clamps.
  if (inWord.empty() || *theEnd != '\0' || errno != 0 || theValue < inMin || theValue > inMax) return std::nullopt;
  return theValue;
}

// One bad word rejects the whole list, but a blank value is valid and gives an empty list.
std::optional<std::vector<int32_t>> ParseIntegers(std::string_view inValue) {
  std::vector<int32_t> theList;
  for (const std::string& theWord : Words(inValue)) {
    const auto theValue = ParseInteger(theWord, INT32_MIN, INT32_MAX);
    if (!theValue) return std::nullopt;
    theList.push_back(static_cast<int32_t>(*theValue));
  }
  return theList;
}

/// Stores the words of a value into a field's elements, from the first.
std::string StoreField(KDRecord& ioRecord, const KDFieldLayout& inField, std::string_view inValue) {
  const std::vector<std::string> theWords = Words(inValue);
  // Fewer words than elements are allowed: "5 6" for a field of four sets the first two elements
  // and leaves the others as they were.
  if (theWords.empty() || theWords.size() > inField.mCount) return "expected 1 to " + std::to_string(inField.mCount) + " values";
  for (uint32_t i = 0; i < theWords.size(); ++i) {
    const uint32_t theOffset = inField.GetElementOffset(i);
    if (inField.mType == kkdftFloat) {
      char* theEnd = nullptr;
      const float theValue = std::strtof(theWords[i].c_str(), &theEnd);
      if (*theEnd != '\0') return "\"" + theWords[i] + "\" is not a number";
      ioRecord.SetFloat(theOffset, theValue);
      continue;
    }
    const bool theIsByte = inField.mType == kkdftByte;
    // The byte limits are tested before the cast, so 256 and -1 are refused instead of wrapping to
    // 0 and 255.
    const auto theValue = ParseInteger(theWords[i], theIsByte ? 0 : INT32_MIN, theIsByte ? 255 : INT32_MAX);
    if (!theValue) return "\"" + theWords[i] + "\" is not a whole number in range";
    if (theIsByte) {
      ioRecord.SetByte(theOffset, static_cast<uint8_t>(*theValue));
    } else {
      ioRecord.SetInt32(theOffset, static_cast<int32_t>(*theValue));
    }
  }
  return {};
}

std::string StoreNamedField(KDRecord& ioRecord, std::span<const KDFieldLayout> inFields, std::string_view inName,
                            std::string_view inValue) {
  // Names must match exactly, including upper and lower case.
  for (const KDFieldLayout& theField : inFields) {
    if (inName == theField.mName) return StoreField(ioRecord, theField, inValue);
  }
  return "no field \"" + std::string(inName) + "\"";
}

bool ParseQuoted(std::string_view inValue, std::string& outText) {
  // The size test stops a single quote character from counting as both the opening and the closing
  // one.
  if (inValue.size() < 2 || inValue.front() != '"' || inValue.back() != '"') return false;
  outText.assign(inValue.substr(1, inValue.size() - 2));
  // There is no escape for a quote inside the text. outText has already been overwritten when this
  // returns false.
  return outText.find('"') == std::string::npos;
}

/// Everything one file builds, whichever table it is.
struct Tables {
  std::vector<KDTechTableEpoch> mEpochs;
  std::vector<KDEventTableEntry> mEvents;
  std::vector<KDRecord> mEffects;
  // Points into the vectors above, which may move their elements as they grow. OpenSection
  // therefore sets it again after each entry it adds.
  KDTechTableEntry* mEntry = nullptr;  ///< the technology-table entry being filled
};

/// Opens the next record of a section line; the error text when the section
/// does not belong to the table.
std::string OpenSection(TableKind inKind, std::string_view inSection, Tables& ioTables) {
  if (inKind == TableKind::kTechTree && inSection == "epoch") {
    ioTables.mEpochs.emplace_back();
    ioTables.mEntry = &ioTables.mEpochs.back().mEpoch;
  } else if (inKind == TableKind::kTechTree && inSection == "technology") {
    // A technology belongs to the epoch opened last, so the order of sections in the text decides
    // the order in the table.
    if (ioTables.mEpochs.empty()) return "a technology before the first epoch";
    ioTables.mEpochs.back().mTechnologies.emplace_back();
    ioTables.mEntry = &ioTables.mEpochs.back().mTechnologies.back();
  } else if (inKind == TableKind::kEvents && inSection == "event") {
    ioTables.mEvents.emplace_back();
  } else if (inKind == TableKind::kEffects && inSection == "effect") {
    ioTables.mEffects.push_back(KDMakeDefaultEffectRecord());
  } else {
    return "no section [" + std::string(inSection) + "] in this table";
  }
  // A new technology-table entry gets its full-size record here, before a field is stored by
  // offset. Events and effects leave mEntry null and pass by.
  if (ioTables.mEntry != nullptr && ioTables.mEntry->mRecord.mBytes.empty()) ioTables.mEntry->mRecord = KDRecord(kkdttRecordSize);
  return {};
}

/// "Index = N" moves the open event or effect to number N: the numbers
/// before it that no record named stay at their defaults.
template <class Record>
std::string MoveToIndex(std::vector<Record>& ioRecords, std::string_view inValue, int64_t inLimit, const Record& inEmpty) {
  // Example: with two records open, "Index = 5" takes the second one out, grows the list from one
  // to five records with empty ones, and puts it back at position 5. The list must not be empty;
  // ApplyLine checks that first.
  const auto theIndex = ParseInteger(std::string(Trim(inValue)), 0, inLimit - 1);
  const int64_t thePosition = static_cast<int64_t>(ioRecords.size()) - 1;
  if (!theIndex) return "an index from 0 to " + std::to_string(inLimit - 1) + " is expected";
  // A lower index would make the resize below drop records already read. An index equal to the
  // present position changes nothing.
  if (*theIndex < thePosition) return "indices must rise from record to record";
  Record theRecord = std::move(ioRecords.back());
  ioRecords.pop_back();
  ioRecords.resize(static_cast<size_t>(*theIndex), inEmpty);
  ioRecords.push_back(std::move(theRecord));
  return {};
}

std::string ApplyLine(TableKind inKind, std::string_view inName, std::string_view inValue, Tables& ioTables) {
  switch (inKind) {
    case TableKind::kTechTree: {
      // An entry must be open, since the field is stored through this pointer.
      if (ioTables.mEntry == nullptr) return "a field before the first [epoch]";
      if (inName == "Locations" || inName == "Dependents") {
        auto theList = ParseIntegers(inValue);
        if (!theList || theList->size() > kkdMaxTechListEntries) return "a list of whole numbers is expected";
        (inName == "Locations" ? ioTables.mEntry->mLocations : ioTables.mEntry->mDependents) = std::move(*theList);
        return {};
      }
      return StoreNamedField(ioTables.mEntry->mRecord, KDGetTechRecordFields(), inName, inValue);
    }
    case TableKind::kEvents: {
      if (ioTables.mEvents.empty()) return "a field before the first [event]";
      KDEventTableEntry& theEvent = ioTables.mEvents.back();
      // MoveToIndex takes the record out and may reallocate the list, so theEvent must not be used
      // after this call.
      if (inName == "Index") return MoveToIndex(ioTables.mEvents, inValue, kEventLimit, KDEventTableEntry{});
      if (inName == "Name") {
        if (!ParseQuoted(inValue, theEvent.mName) || theEvent.mName.size() >= kkdEventNameSize) {
          return "a quoted name of at most " + std::to_string(kkdEventNameSize - 1) + " bytes is expected";
        }
        return {};
      }
      if (inName == "Value") {
        const auto theValue = ParseInteger(std::string(inValue), INT32_MIN, INT32_MAX);
        if (!theValue) return "a whole number is expected";
        theEvent.mValue = static_cast<int32_t>(*theValue);
        return {};
      }
      if (inName == "Effects") {
        auto theList = ParseIntegers(inValue);
        if (!theList) return "a list of effect numbers is expected";
        // All numbers are checked before the event changes: 0 and 1999 pass, 2000 is refused.
        for (int32_t theEffect : *theList) {
          if (theEffect < 0 || theEffect >= kEffectLimit) return "effect " + std::to_string(theEffect) + " is out of range";
        }
        theEvent.mEffects = std::move(*theList);
        return {};
      }
      return "no field \"" + std::string(inName) + "\"";
    }
    case TableKind::kEffects:
      if (ioTables.mEffects.empty()) return "a field before the first [effect]";
      // Skipped effect numbers are filled with the default record, not with zero bytes.
      if (inName == "Index") return MoveToIndex(ioTables.mEffects, inValue, kEffectLimit, KDMakeDefaultEffectRecord());
      return StoreNamedField(ioTables.mEffects.back(), KDGetEffectRecordFields(), inName, inValue);
  }
  return "unknown table";
}

const TableName* FindTable(std::string_view inText) {
  std::istringstream theLines{std::string(inText)};
  std::string theLine;
  while (std::getline(theLines, theLine)) {
    const std::string_view theTrimmed = Trim(theLine);
    // Blank lines and comments may come before the table line, but the first other line decides
    // and no later one is tried.
    if (theTrimmed.empty() || theTrimmed.front() == '#') continue;
    if (theTrimmed.substr(0, 5) != "table") return nullptr;
    const size_t theEquals = theTrimmed.find('=');
    if (theEquals == std::string_view::npos) return nullptr;
    const std::string_view theName = Trim(theTrimmed.substr(theEquals + 1));
    for (const TableName& theTable : kTables) {
      if (theName == theTable.mTypeName) return &theTable;
    }
    return nullptr;
  }
  return nullptr;
}
}  // namespace

const char* KDFindTechTableFile(std::string_view inText) {
  const TableName* theTable = FindTable(inText);
  return theTable != nullptr ? theTable->mFileName : nullptr;
}

ESResult KDCompileTechTableText(std::string_view inText, FSBasicFile& outFile, std::string& outError) {
  const TableName* theTable = FindTable(inText);
  if (theTable == nullptr) {
    outError = "line 1: \"table = DBTechTree\", \"DBEvents\" or \"DBEffects\" is expected first";
    return keseCorruptData;
  }
  Tables theTables;
  std::istringstream theLines{std::string(inText)};
  std::string theLine;
  bool theSeenTable = false;
  // The number rises for blank and comment lines too, so an error names the line as an editor
  // shows it.
  for (uint32_t theNumber = 1; std::getline(theLines, theLine); ++theNumber) {
    const std::string_view theTrimmed = Trim(theLine);
    if (theTrimmed.empty() || theTrimmed.front() == '#') continue;
    std::string theError;
    if (!theSeenTable) {
      theSeenTable = true;  // the "table =" line FindTable matched
      continue;
    }
    if (theTrimmed.front() == '[') {
      if (theTrimmed.back() != ']') {
        theError = "a section is written [name]";
      } else {
        // A lone "[" has failed the test above, so there are at least two characters and the
        // length cannot wrap below zero. "[]" gives an empty name, which OpenSection refuses.
        theError = OpenSection(theTable->mKind, theTrimmed.substr(1, theTrimmed.size() - 2), theTables);
      }
    } else {
      const size_t theEquals = theTrimmed.find('=');
      if (theEquals == std::string_view::npos) {
        theError = "expected \"Field = value\"";
      } else {
        // The line is split at its first equals sign, so a quoted name may contain others.
        theError = ApplyLine(theTable->mKind, Trim(theTrimmed.substr(0, theEquals)),
                             Trim(theTrimmed.substr(theEquals + 1)), theTables);
      }
    }
    if (!theError.empty()) {
      outError = "line " + std::to_string(theNumber) + ": " + theError;
      return keseCorruptData;
    }
  }
  switch (theTable->mKind) {
    case TableKind::kTechTree:
      // The reader reads every epoch; a table with fewer would end early.
      if (theTables.mEpochs.size() != static_cast<size_t>(kkdttEpochCount)) {
        outError = "the table holds " + std::to_string(theTables.mEpochs.size()) + " epochs, not " +
                   std::to_string(kkdttEpochCount);
        return keseCorruptData;
      }
      // A technology's id names its epoch: ids 1000 to 1999 the first, 2000
      // to 2999 the second and so on. The tree looks a technology up there.
      for (size_t e = 0; e < theTables.mEpochs.size(); ++e) {
        for (const KDTechTableEntry& theEntry : theTables.mEpochs[e].mTechnologies) {
          const int32_t theID = theEntry.mRecord.GetInt32(KDTechRecordOffset::kID);
          // Ids up to kkdttLastEpoch + 1 are not held to the numbering by thousands.
          if (theID <= kkdttLastEpoch + 1 || KDTechEpochOfID(theID) == static_cast<int32_t>(e)) continue;
          // For e = 2 the message gives the range 3000 to 3999.
          outError = "technology " + std::to_string(theID) + " is listed under epoch " + std::to_string(e) +
                     ", whose technologies are numbered " + std::to_string((e + 1) * 1000) + " to " +
                     std::to_string((e + 2) * 1000 - 1);
          return keseCorruptData;
        }
      }
      // A failed write is told by the returned result alone, since the writers do not receive
      // outError.
      return KDWriteTechTreeTable(outFile, theTables.mEpochs);
    case TableKind::kEvents:
      return KDWriteEventTable(outFile, theTables.mEvents);
    case TableKind::kEffects:
      return KDWriteEffectTable(outFile, theTables.mEffects);
  }
  return keseUnsupported;
}
