// Temporary files beside a file being replaced. They carry a name of our own
// ("<target>.orvane-tmp-XXXXXX") and a lock held while they are written, so
// that one a killed program left behind is told apart from one being written
// and cleared the next time a file of the folder is replaced.
#pragma once

#include <string>

#include "engine/es/ESResult.h"

/// What a temporary file's name holds between the target's name and the
/// six characters that make it unique.
inline constexpr const char* kfsTemporaryMark = ".orvane-tmp-";
/// Seconds a temporary file must have gone unchanged before another writer
/// may clear it (it must also be unlocked): one just made is never taken.
inline constexpr long kfsStaleTemporaryAge = 10;

/// keseReadOnly when inTarget exists and no one may write it (its owner made
/// it read-only: replacing it anyway would go behind their back); keseOK
/// otherwise, including when it does not exist.
ESResult FSCheckReplaceable(const std::string& inTarget);

/// Clears the stale temporary files of the folder inTarget lies in, then
/// makes a new one beside inTarget, open for writing, locked, with mode
/// inMode. Returns its descriptor (the lock lasts until it is closed) and
/// its path, or -1 when it cannot be made.
int FSCreateTemporaryFile(const std::string& inTarget, unsigned inMode, std::string& outPath);

/// Removes every temporary file of our naming in inFolder that no writer
/// holds and that has not changed for kfsStaleTemporaryAge seconds. Other
/// files, and entries that are not plain files, are never touched.
void FSClearStaleTemporaryFiles(const std::string& inFolder);
