// Start of the file service: the default folder that file specifications
// without a folder of their own, and relative folder texts, are taken from.
#pragma once

#include <string>

#include "engine/es/ESResult.h"

/// Sets the default folder: inRoot when it names an existing folder, the
/// current working directory when inRoot is empty. A missing folder is
/// keseFileNotFound and leaves the default as it was.
ESResult FSInitialize(const std::string& inRoot);

/// The default folder as an absolute host path ending in '/'. Before
/// FSInitialize it is the current working directory.
std::string FSGetDefaultDirectory();
