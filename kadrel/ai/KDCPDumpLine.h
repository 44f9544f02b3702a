// One formatted line of a computer-player manager's out-of-sync dump.
#pragma once

#include <cstdio>
#include <string>

#include "engine/es/ESDebugOut.h"

/// Appends one printf-style line (at most 255 characters) to the dump text.
void KDCPDumpLine(std::string& ioText, const char* inFormat, ...) ES_PRINTF_LIKE(2, 3);
