// A player's progress through one campaign package: the scenarios completed,
// in order, with the values of the player's ten campaign variables at the end
// of each. Kept as a tags-only archive "Users\<user>\<campaign><checksum>.kda"
// under the start-up directory, so a new version of a package starts afresh.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

// Progress file tags.
inline constexpr const char* kkdProgressTagChecksum = "Checksum";
inline constexpr const char* kkdProgressTagCount = "NumScenariosCompleted";
inline constexpr const char* kkdProgressTagVersion = "Version";
inline constexpr const char* kkdProgressTagScenarioName = "ScenarioName";
inline constexpr const char* kkdProgressTagNumVariables = "NumVariables";
inline constexpr const char* kkdProgressTagVariable = "Variable";

class KDCampaignProgress {
 public:
  /// Every player keeps ten campaign variables for the scenario scripts.
  static constexpr uint32_t kVariableCount = 10;
  using Variables = std::array<int32_t, kVariableCount>;

  KDCampaignProgress();
  ~KDCampaignProgress();

  /// Reads the progress file of inUser for inCampaign and package checksum
  /// inNumber. No file: keseOK and the record is left as it is. A file that
  /// cannot be opened empties the record and returns the failure. A user or
  /// campaign name that would leave the user folder is keseInvalidName.
  ESResult Read(const UWideString& inUser, const UWideString& inCampaign, int32_t inNumber);
  /// Records inScenario as completed with inVariables (the local player's
  /// campaign variables) and writes the file. Read first, so that the record
  /// holds the earlier progress.
  ESResult Write(const UWideString& inUser, const UWideString& inCampaign, const UWideString& inScenario,
                 int32_t inNumber, const Variables& inVariables);
  /// Reads the progress and puts the values saved with the scenario completed
  /// before inScenario into ioVariables (at most ten); the first scenario of
  /// a campaign leaves them untouched.
  ESResult RestoreVariables(const UWideString& inUser, const UWideString& inCampaign, const UWideString& inScenario,
                            int32_t inNumber, Variables& ioVariables);
  /// The completed scenario names, in completion order.
  std::vector<UWideString> GetScenarioNames() const { return mScenarioNames; }
  /// The values saved with completed scenario inIndex (empty past the end).
  std::vector<int32_t> GetVariables(uint32_t inIndex) const;
  int32_t GetCount() const { return mCount; }

  /// The progress file's name relative to the start-up directory.
  static std::string GetFileName(const UWideString& inUser, const UWideString& inCampaign, int32_t inNumber);
  /// The tag names of scenario inIndex ("ScenarioName000"), of its value
  /// count ("NumVariables0") and of its value inValue ("Variable00").
  static std::string GetScenarioNameTag(uint32_t inIndex);
  static std::string GetNumVariablesTag(uint32_t inIndex);
  static std::string GetVariableTag(uint32_t inIndex, uint32_t inValue);

 private:
  void Clear();

  std::vector<UWideString> mScenarioNames;       ///< in completion order
  std::vector<UWideString> mKeys;                ///< "campaign.scenario.number", one per name
  std::vector<std::vector<int32_t>> mVariables;  ///< at most kVariableCount per scenario
  int32_t mCount = 0;
};
