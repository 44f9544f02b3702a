// The logic behind the campaign editor screens: the campaign being edited,
// the custom packages that can be opened and the scenarios not yet in the
// campaign, with the list operations, load, save and validation.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"
#include "kadrel/core/KDCampaign.h"

// Texts of gResource the editor reports.
inline constexpr uint32_t kkdsCampaignNotDeleted = 7127;
inline constexpr uint32_t kkdsCampaignBuiltIn = 10097;
inline constexpr uint32_t kkdsCampaignNoScenarios = 7114;
inline constexpr uint32_t kkdsNewCampaignName = 7121;
inline constexpr uint32_t kkdsNewCampaignAuthorEmail = 7122;
inline constexpr uint32_t kkdsNewCampaignAuthorName = 7123;
inline constexpr uint32_t kkdsNewCampaignDescription = 7124;

class KDCampaignEditorBehavior {
 public:
  KDCampaignEditorBehavior();
  virtual ~KDCampaignEditorBehavior();

  /// Moves available scenario inIndex to the end of the campaign.
  bool AddScenario(uint32_t inIndex);
  /// Moves campaign scenario inIndex back to the (sorted) available list.
  bool RemoveScenario(uint32_t inIndex);
  /// Swaps campaign scenario inIndex with the one inDelta places away.
  bool MoveScenario(uint32_t inIndex, int32_t inDelta);
  /// Starts a new campaign with the default texts; its scenarios go back.
  ESResult NewCampaign();
  /// Deletes "Campaigns\<inName>" (with ".kda") from the data directory.
  bool DeleteCampaignFile(const UWideString& inName, UWideString& outError);
  /// Opens "Campaigns\<inName>" (with ".kda"); every scenario must exist.
  bool Load(const UWideString& inName, UWideString& outError);
  bool Save(UWideString& outError);
  /// Rebuilds the package and available-scenario lists from the disk.
  bool RefreshLists();
  /// True for a new campaign, one without password, or the right password.
  bool IsPasswordAccepted() const;
  bool CollectCampaignFiles(std::vector<UWideString>& outNames, uint32_t inFlag, UWideString& outError);
  bool Validate(UWideString& outError) const;
  bool ValidateName(UWideString& outError) const;
  bool ValidateScenarios(UWideString& outError) const;

  std::vector<UWideString> GetCampaignFileNames() const { return mCampaignFileNames; }
  std::vector<KDCCScenario> GetAvailableScenarios() const { return mAvailableScenarios; }
  std::vector<KDCCScenario> GetCampaignScenarios() const { return mCampaign.GetScenarios(); }
  const UWideString& GetCampaignName() const { return mCampaign.GetCampaignName(); }
  const UWideString& GetCampaignDescription() const { return mCampaign.GetCampaignDescription(); }
  const UWideString& GetAuthorName() const { return mCampaign.GetAuthorName(); }
  const UWideString& GetAuthorEmail() const { return mCampaign.GetAuthorEmail(); }
  const UWideString& GetBackgroundImage() const { return mCampaign.GetBackgroundImage(); }
  const UWideString& GetRequiredCivName() const { return mCampaign.GetRequiredCivName(); }
  void SetCampaignName(const UWideString& inText) { mCampaign.SetCampaignName(inText); }
  void SetCampaignDescription(const UWideString& inText) { mCampaign.SetCampaignDescription(inText); }
  void SetAuthorName(const UWideString& inText) { mCampaign.SetAuthorName(inText); }
  void SetAuthorEmail(const UWideString& inText) { mCampaign.SetAuthorEmail(inText); }
  void SetBackgroundImage(const UWideString& inText) { mCampaign.SetBackgroundImage(inText); }
  void SetRequiredCivName(const UWideString& inText) { mCampaign.SetRequiredCivName(inText); }
  void SetEnteredPassword(const UWideString& inText) {
    mEnteredPassword = inText;
    mIsModified = 1;
  }
  /// Whether inText is the password typed so far (the text itself stays here).
  bool IsEnteredPassword(const UWideString& inText) const { return inText == mEnteredPassword; }
  bool GetIsModified() const { return mIsModified != 0; }
  bool GetIsNewCampaign() const { return mIsNewCampaign != 0; }

  /// Sorts by title, or file name when the title is empty, comparing the
  /// texts' bytes (upper case before lower case); equal keys keep their order.
  static void SortScenarios(std::vector<KDCCScenario>& ioScenarios);

 private:
  KDCampaign mCampaign;
  std::vector<UWideString> mCampaignFileNames;  ///< custom packages, without ".kda"
  std::vector<KDCCScenario> mAvailableScenarios;  ///< sorted
  UWideString mEnteredPassword;  ///< never logged or shown
  uint8_t mIsNewCampaign = 0;
  uint8_t mIsModified = 0;
};

/// The one editor the campaign editor screen works on; it lives for the
/// whole program. Interface thread.
extern KDCampaignEditorBehavior gCampaignEditorBehavior;
