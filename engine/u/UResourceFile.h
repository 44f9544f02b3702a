// String tables: texts by numeric id, the stand-in of the game's
// "Language.dll" and "Language2.dll". The table is a UTF-8 text file of our
// own, one "id<TAB>text" per line (engine/u/README-services.md).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class UResourceFile {
 public:
  /// The largest table file read, in bytes: far above any real table.
  static constexpr uint32_t kMaxFileBytes = 16u * 1024u * 1024u;

  UResourceFile() = default;

  /// The text file that stands for inName: a name ending in ".dll" (any
  /// case) names the file with ".txt" in its place ("Language.dll" →
  /// "Language.txt"); any other name is the file itself.
  static std::string GetTextFileName(const std::string& inName);

  /// Reads the table for inName (see GetTextFileName). On any error the
  /// table is left as it was and GetError describes the fault ("line 12:
  /// duplicate id 10093, first on line 4").
  ESResult Open(const std::string& inName);
  /// Parses table text; what Open does once the file is read.
  ESResult Parse(std::string_view inText);

  /// The text of inId: keseOK when the table holds it (the text may be
  /// empty), keseNotFound otherwise (outText is then cleared).
  ESResult GetString(uint32_t inId, UWideString& outText) const;
  bool HasString(uint32_t inId) const { return mStrings.count(inId) != 0; }
  uint32_t GetCount() const { return static_cast<uint32_t>(mStrings.size()); }

  /// Builds tables (the data compiler): sets or replaces one text.
  void SetString(uint32_t inId, const UWideString& inText);
  /// The table's text form, ids ascending; Parse reads it back unchanged.
  std::string Format() const;
  /// Writes Format() to inPath, replacing the file atomically.
  ESResult Save(const std::string& inPath) const;

  /// What went wrong in the last failed Open or Parse ("" after success).
  const std::string& GetError() const { return mError; }

 private:
  std::map<uint32_t, std::string> mStrings;  ///< id → UTF-8 text
  std::string mError;
};
