// Helpers of the engine's own line-based text files (string tables, registry
// files): bounded reading, atomic replacement, field escapes, UTF-8 checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/es/ESResult.h"

/// Reads a whole regular file. keseFileNotFound when it does not exist,
/// keseOutOfRange when it is longer than inMaxBytes (nothing is kept then).
ESResult UReadWholeFile(const std::string& inPath, uint32_t inMaxBytes, std::string& outBytes);

/// Replaces inPath with inBytes so that a crash at any moment leaves either
/// the old file or the new one whole: a temporary file in the same folder is
/// written, flushed to disk (fsync) and given inMode, then renamed over the
/// target, and the folder itself is flushed. A target its owner made
/// read-only is left as it is (keseReadOnly). Temporary files an earlier
/// write left behind in the folder are cleared.
ESResult UWriteFileAtomically(const std::string& inPath, std::string_view inBytes, uint32_t inMode);

/// For tests: when set, the next UWriteFileAtomically behaves as if the
/// program died halfway through writing the temporary file (half the bytes
/// written, no rename, the temporary file left behind) and returns
/// keseWriteFailed. The setting clears itself after that one write.
void USimulateCrashInNextAtomicWrite();

/// Escapes "\" "\n" "\r" "\t" and NUL as \\ \n \r \t \0, so that a field
/// holds no line break and no tab.
std::string UEscapeTextField(std::string_view inText);
/// Undoes UEscapeTextField. False on an unknown escape or a lone final "\".
bool UUnescapeTextField(std::string_view inText, std::string& outText);

/// True when inText is well-formed UTF-8 without NUL: no overlong forms, no
/// surrogates, nothing past U+10FFFF.
bool UIsValidUTF8(std::string_view inText);

/// Splits a text file into lines: a leading UTF-8 byte-order mark is skipped,
/// lines end with "\n" or "\r\n", and a last line without its newline counts.
std::vector<std::string_view> USplitTextLines(std::string_view inText);
