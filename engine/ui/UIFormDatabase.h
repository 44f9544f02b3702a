// The reader of the form database: our own XML, described in
// engine/ui/README.md. Outside data: every number is range-checked and a
// file that breaks a rule is refused whole.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/es/ESResult.h"
#include "engine/ui/UIForm.h"

/// Bounds of a database.
inline constexpr uint32_t kuiMaxForms = 1000;
inline constexpr uint32_t kuiMaxControlsPerForm = 2000;
inline constexpr uint32_t kuiMaxLines = 1000;
inline constexpr size_t kuiMaxText = 4096;
inline constexpr float kuiMaxCoordinate = 10000.0f;

/// The numbered tables beside the forms: backgrounds that screens build
/// their own forms' backs from, and fonts by entry.
struct UIDatabaseTables {
  std::map<uint32_t, UIBackgroundRecord> mBackgrounds;
  std::map<uint32_t, UIFontRecord> mFonts;
};

class UIFormDatabase {
 public:
  /// Reads inText into outRecords (replaced only on success). On failure
  /// keseCorruptData and a line saying what was wrong in outError.
  static ESResult Read(const std::string& inText, std::map<uint32_t, UIFormRecord>& outRecords,
                       std::string& outError);
  /// The same, with the background and font tables.
  static ESResult Read(const std::string& inText, std::map<uint32_t, UIFormRecord>& outRecords,
                       UIDatabaseTables& outTables, std::string& outError);
};
