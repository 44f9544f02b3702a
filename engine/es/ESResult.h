// Result codes of the engine's operations: 0 is success, anything else names
// what went wrong. Callers compare with keseOK.
#pragma once

#include <cstdint>

enum ESResult : int32_t {
  keseOK = 0,
  keseFailed = 1,            ///< unspecified failure
  keseFileNotFound = 2,
  keseOpenFailed = 3,
  keseReadFailed = 4,        ///< includes reading past the end
  keseWriteFailed = 5,
  keseInvalidName = 6,       ///< a name that would leave its folder, or is empty
  keseCorruptData = 7,       ///< bytes that do not form what was expected
  keseOutOfRange = 8,        ///< an index, count or size beyond its bound
  keseNotFound = 9,          ///< a key, tag, id or entry that does not exist
  keseAlreadyExists = 10,
  keseTimeout = 11,
  keseNotInitialized = 12,
  keseUnsupported = 13,
  keseOutOfMemory = 14,
  keseNotOpen = 15,
  keseEndOfFile = 16,
  keseWaitTimeout = 17,       ///< a wait on an event or a thread ended at its time limit
  keseInUse = 18,             ///< still in use (a music script that is playing), so kept
  keseReadOnly = 19,          ///< a file its owner made read-only, so not replaced
  // New codes go above this line; keseLastResult names the highest.
  keseLastResult = keseReadOnly,
};

/// Short English name of a result code, for diagnostics.
const char* ESResultName(ESResult inResult);
