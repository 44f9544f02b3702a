// The readable text form of a database table, written by hand in data/ and
// produced by the data compiler's dump mode. Its grammar is described in
// data/README.md: a "table = <type name>" line, then one "[record]" block per
// record with "Field = value" lines; fields left out are zero.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kadrel/database/KDTableLayout.h"

/// Text of a table: every field that is not zero, the strings in front of the
/// record when not empty, and "@offset = hex bytes" for non-zero bytes that no
/// field covers, so that text → binary → text loses nothing.
std::string KDDumpTable(const KDTableLayout& inLayout, const std::vector<KDRecord>& inRecords);

struct KDParsedTable {
  const KDTableLayout* mLayout = nullptr;
  std::vector<KDRecord> mRecords;
};

/// Parses the text form. On failure returns keseCorruptData and sets outError
/// to "line N: what is wrong".
ESResult KDParseTable(std::string_view inText, KDParsedTable& outTable, std::string& outError);
