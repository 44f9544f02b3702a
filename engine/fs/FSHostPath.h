// Mapping of the data's Windows-style names onto the host's folders:
// backslashes and slashes both separate, each component is matched against
// what exists on disk without regard to case, and a name from data never
// leaves the folder it is looked up in.
#pragma once

#include <string>
#include <vector>

#include "engine/es/ESResult.h"

/// Splits a relative name ("db\dbobjects.dat") into its components. Empty and
/// "." components are dropped. An empty name, an absolute name, a drive
/// letter or any ':' , a NUL byte, or a ".." component is keseInvalidName.
ESResult FSSplitRelativeName(const std::string& inName, std::vector<std::string>& outComponents);

/// Turns a folder text into a host folder path ending in '/'. An absolute
/// text ("/home/x/data\Saved Games\") is taken from the root, anything else
/// from the default directory (FSInitialize). ".." components and drive
/// letters are keseInvalidName. Existing components are matched without
/// regard to case.
ESResult FSResolveDirectory(const std::string& inDirectory, std::string& outHostFolder);

/// Host path of inComponents below inHostFolder (which ends in '/'). Each
/// component is matched against the folder's entries without regard to case
/// (an exact match first, else the smallest of the case-insensitive matches);
/// components that do not exist are kept as given, so that the path can be
/// created.
std::string FSMapComponents(const std::string& inHostFolder, const std::vector<std::string>& inComponents);

/// Both steps for a relative name below a folder text.
ESResult FSMapName(const std::string& inDirectory, const std::string& inName, std::string& outHostPath);

/// Lower-cases ASCII letters; other bytes stay as they are.
std::string FSFoldCase(const std::string& inText);

/// Case-insensitive wildcard match: '*' any run of characters, '?' one.
bool FSMatchPattern(const std::string& inPattern, const std::string& inName);

/// Regular files of one host folder whose names match inPattern, sorted by
/// folded name then by exact bytes. A missing folder gives an empty list.
std::vector<std::string> FSListHostFolder(const std::string& inHostFolder, const std::string& inPattern);

/// Joins components with backslashes, the form names are stored in archives.
std::string FSJoinStoredName(const std::vector<std::string>& inComponents);

bool FSHostFileExists(const std::string& inHostPath);
bool FSHostFolderExists(const std::string& inHostPath);
