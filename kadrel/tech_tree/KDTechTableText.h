// The readable text form of the technology, event and effect tables in the
// sample data (grammar in data/README.md), compiled into their files with
// the writers of KDTechTableLayout.
#pragma once

#include <string>
#include <string_view>

#include "engine/es/ESResult.h"

class FSBasicFile;

/// The file ("db\\dbtechtree.dat", "db\\dbevents.dat", "db\\dbeffects.dat")
/// of a text whose "table =" line names one of the three tables, else null.
const char* KDFindTechTableFile(std::string_view inText);

/// Parses the text and writes its table into outFile. On a fault returns
/// keseCorruptData and sets outError to "line N: what is wrong".
ESResult KDCompileTechTableText(std::string_view inText, FSBasicFile& outFile, std::string& outError);
