// Checks on names that come from files, packages and peers before they are
// joined to a folder: such a name never leaves the folder it is meant for.
#pragma once

#include "engine/u/UWideString.h"

/// True for a bare file name that stays in its folder: not empty, not "." or
/// "..", no separator, drive or stream colon, and no control character.
bool KDIsPlainFileName(const UWideString& inName);

/// True for a relative name that stays below its folder (folders allowed).
bool KDIsContainedRelativeName(const UWideString& inName);
