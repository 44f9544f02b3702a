// Names of the engine's result codes.
#include "engine/es/ESResult.h"

// Maps a result code to a fixed English text for diagnostics. The texts are string literals, so
// the pointer stays valid and must not be freed. keseLastResult has no case because it equals
// keseReadOnly, and a duplicate case would not compile.
const char* ESResultName(ESResult inResult) {
  switch (inResult) {
    case keseOK: return "OK";
    case keseFailed: return "failed";
    case keseFileNotFound: return "file not found";
    case keseOpenFailed: return "open failed";
    case keseReadFailed: return "read failed";
    case keseWriteFailed: return "write failed";
    case keseInvalidName: return "invalid name";
    case keseCorruptData: return "corrupt data";
    case keseOutOfRange: return "out of range";
    case keseNotFound: return "not found";
    case keseAlreadyExists: return "already exists";
    case keseTimeout: return "timeout";
    case keseNotInitialized: return "not initialized";
    case keseUnsupported: return "unsupported";
    case keseOutOfMemory: return "out of memory";
    case keseNotOpen: return "not open";
    case keseEndOfFile: return "end of file";
    case keseWaitTimeout: return "wait timed out";
    case keseInUse: return "in use";
    case keseReadOnly: return "read-only";
  }
  // Reached by a value outside the enumerators, such as 20 cast to ESResult, so callers get
  // printable text, not null.
  return "unknown result";
}
