// The registry stand-in: keys (paths such as "Software\Corvanta\Orvane\Game
// Options") holding named, typed values, under a current-user root and a
// machine-wide root. Each root is one text file in its folder, replaced
// atomically when written (engine/u/README-services.md has the format).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

enum URegistryRoot : uint32_t {
  kuRegistryCurrentUser = 0,
  kuRegistryLocalMachine = 1,
};

/// Value types; the numbers are those the platform's registry uses.
enum URegistryValueType : uint32_t {
  kuRegistryString = 1,
  kuRegistryBinary = 3,
  kuRegistryDWord = 4,
};

/// One open key at a time. Objects share the process-wide contents of each
/// root, so a value written through one object is read through any other.
/// Changes are kept in memory and written to the root's file by CloseKey,
/// by opening another key, by Flush and by the destructor. Key paths and
/// value names are UTF-8, matched without regard to ASCII case and stored
/// with the case first given.
class URegistry {
 public:
  static constexpr uint32_t kMaxFileBytes = 16u * 1024u * 1024u;
  static constexpr uint32_t kMaxNameBytes = 255;       ///< a value name or one key of a path
  static constexpr uint32_t kMaxPathBytes = 1024;      ///< a whole key path
  static constexpr uint32_t kMaxValueBytes = 1u << 20; ///< a string (UTF-8) or binary value

  URegistry() = default;
  ~URegistry();
  URegistry(const URegistry&) = delete;
  URegistry& operator=(const URegistry&) = delete;

  // Where the roots are kept. The user folder is $XDG_CONFIG_HOME/orvane (or
  // ~/.config/orvane); the machine folder $ORVANE_MACHINE_CONFIG_DIR (or
  // /etc/xdg/orvane). When the machine folder cannot be written, the
  // machine root lives in <user folder>/machine instead, and that is
  // reported through the debug output.
  /// Replaces the folders ("" restores the default). Pending changes are
  /// written first; the contents are read again from the new folders.
  static ESResult SetFolders(const std::string& inUserFolder, const std::string& inMachineFolder);
  /// The folder a root is kept in (after any fall-back).
  static std::string GetFolder(URegistryRoot inRoot);
  /// The file name of a root inside its folder.
  static constexpr const char* kFileName = "registry.txt";

  // Keys
  /// Opens the key, creating it and any missing parent.
  ESResult CreateKey(URegistryRoot inRoot, std::string_view inPath);
  /// Opens an existing key; keseNotFound when it does not exist.
  ESResult OpenKey(URegistryRoot inRoot, std::string_view inPath);
  /// Closes the open key and writes pending changes; the result of that
  /// write (keseOK when nothing was open or pending).
  ESResult CloseKey();
  bool IsOpen() const { return mOpen; }
  /// Deletes a key with its values and every key below it; keseNotFound when
  /// it does not exist. A key deleted while open stays open by path: its
  /// reads then say keseNotFound until it is created again.
  ESResult DeleteKey(URegistryRoot inRoot, std::string_view inPath);
  /// Names of the keys directly below the open key, ordered by folded name.
  ESResult GetSubKeyNames(std::vector<std::string>& outNames) const;

  // Values of the open key. Reads: keseNotOpen without an open key,
  // keseNotFound when the key or value is missing, keseCorruptData when the
  // value has another type (the out value is then unchanged).
  ESResult ReadDWord(std::string_view inName, uint32_t& outValue) const;
  ESResult ReadString(std::string_view inName, UWideString& outValue) const;
  ESResult ReadBinary(std::string_view inName, std::vector<uint8_t>& outValue) const;
  ESResult GetValueType(std::string_view inName, URegistryValueType& outType) const;
  ESResult WriteDWord(std::string_view inName, uint32_t inValue);
  ESResult WriteString(std::string_view inName, const UWideString& inValue);
  ESResult WriteBinary(std::string_view inName, const void* inBytes, uint32_t inByteCount);
  ESResult DeleteValue(std::string_view inName);
  /// Names of the open key's values, ordered by folded name.
  ESResult GetValueNames(std::vector<std::string>& outNames) const;

  /// Writes pending changes of both roots now.
  static ESResult Flush();
  /// Drops what is held in memory, unwritten changes included, so that the
  /// next use reads the files again: what a restart after a crash sees.
  static void DiscardPendingChanges();

 private:
  ESResult Open(URegistryRoot inRoot, std::string_view inPath, bool inCreate);
  ESResult WriteValue(std::string_view inName, URegistryValueType inType, uint32_t inDWord,
                      std::string inBytes);

  URegistryRoot mRoot = kuRegistryCurrentUser;
  std::string mPath;  ///< the open key, as normalised
  bool mOpen = false;
};
