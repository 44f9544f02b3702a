// Checks on names from outside before they are joined to a folder.
#include "kadrel/core/KDFileNames.h"

#include <string>
#include <vector>

#include "engine/fs/FSHostPath.h"

// Tests names before they are joined to a folder: the first function accepts a single bare
// component, the second leaves the rules for nested folders to FSSplitRelativeName.
bool KDIsPlainFileName(const UWideString& inName) {
  if (inName.IsEmpty()) return false;
  if (inName == UWideString(".") || inName == UWideString("..")) return false;
  for (const char16_t theCharacter : inName.GetText()) {
    if (theCharacter < 0x20 || theCharacter == u'\\' || theCharacter == u'/' || theCharacter == u':') return false;
  }
  return true;
}

// Control characters are refused first; the components are then discarded, because just the
// success of the split matters.
bool KDIsContainedRelativeName(const UWideString& inName) {
  for (const char16_t theCharacter : inName.GetText()) {
    if (theCharacter < 0x20) return false;
  }
  std::vector<std::string> theComponents;
  return FSSplitRelativeName(inName.ToUTF8(), theComponents) == keseOK;
}
