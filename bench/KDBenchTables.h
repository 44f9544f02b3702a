// Loads a database table for a benchmark from its text form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDTableText.h"

/// Parses the text, writes the table and loads it as table inType; a text
/// that does not parse loads nothing.
inline void KDBenchLoadTable(uint32_t inType, const std::string& inText) {
  KDParsedTable theTable;
  std::string theError;
  if (KDParseTable(inText, theTable, theError) != keseOK || theTable.mLayout == nullptr) return;
  FSMemoryFile theBytes;
  KDWriteTable(theBytes, *theTable.mLayout, theTable.mRecords);
  const std::vector<uint8_t> theData = theBytes.GetBytes();
  FSMemoryFile theFile(theData.data(), static_cast<uint32_t>(theData.size()));
  KDLoadDatabaseTable(inType, theFile);
}
