// The diagnostic recording: while it runs, the debug output is also written
// to a log file in a chosen folder (normally the start-up folder).
#pragma once

#include <string>

#include "engine/es/ESResult.h"

/// File name of the recording inside its folder.
inline constexpr const char* kesRecordingFileName = "debug.log";

/// Starts (or restarts) the recording in inFolder: the debug output is
/// appended to inFolder/debug.log. A recording already running is ended
/// first. keseInvalidName for an empty folder, keseFileNotFound when the
/// folder is not a directory, keseOpenFailed when the log cannot be written;
/// the debug output is then left without a log file.
ESResult ESBeginRecording(const std::string& inFolder);

/// Ends the recording and closes its log file. Ending when none runs is
/// harmless. Always keseOK.
ESResult ESEndRecording();

/// Full path of the running recording's log file, "" when none runs.
std::string ESGetRecordingPath();
