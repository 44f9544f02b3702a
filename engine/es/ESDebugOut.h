// Diagnostic output: printf-style lines to the log file and, when asked, to
// standard error.
#pragma once

#include <string>

#if defined(__GNUC__)
#define ES_PRINTF_LIKE(a, b) __attribute__((format(printf, a, b)))
#else
#define ES_PRINTF_LIKE(a, b)
#endif

/// Writes one diagnostic text. A missing final newline is not added.
void ESDebugOut(const char* inFormat, ...) ES_PRINTF_LIKE(1, 2);

/// Sends the debug output to a log file (appended; "" closes it) and chooses
/// whether it is echoed to standard error.
void ESSetDebugLogFile(const std::string& inPath);
void ESSetDebugToStandardError(bool inEcho);
