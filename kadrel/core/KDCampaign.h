// A campaign: its description and ordered scenario list, read from and
// written to its package, an engine archive "Campaigns\<name>.kda" whose tags
// describe the campaign and whose members are the scenarios, their media and
// the scenario list, all stored under the packed-file prefix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/core/KDCCScenario.h"
#include "kadrel/core/KDFileNames.h"

class FSArchive;
struct KDCampaignEffect;

/// Put in front of the file name (not the folders) of every packed file.
inline constexpr const char* kkdCampaignPackedPrefix = "kdn1ve1s_";
inline constexpr const char* kkdCampaignsFolder = "Campaigns\\";
inline constexpr const char* kkdScenariosFolder = "Scenarios\\";
inline constexpr const char* kkdScenarioListFileName = "ScenarioList.txt";
/// Block size of campaign packages and progress files.
inline constexpr uint32_t kkdCampaignArchiveBlockSize = 4096;

// Package tags.
inline constexpr const char* kkdTagRequiredCivName = "RequiredCivName";
inline constexpr const char* kkdTagBackgroundImage = "BackgroundImage";
inline constexpr const char* kkdTagCampaignName = "CampaignName";
inline constexpr const char* kkdTagCampaignDescription = "CampaignDescription";
inline constexpr const char* kkdTagAuthorName = "AuthorName";
inline constexpr const char* kkdTagAuthorEmail = "AuthorEmail";
inline constexpr const char* kkdTagCampaignPassword = "CampaignPassword";

// Flags of KDCampaign::CollectFiles and its parts.
inline constexpr uint32_t kkdcfTolerateMissingMedia = 1;  ///< a missing sound or picture is no failure
inline constexpr uint32_t kkdcfPackedNames = 2;           ///< names carry the packed-file prefix
inline constexpr uint32_t kkdcfFoundSoundPaths = 4;       ///< effect sounds by the path they were found at
inline constexpr uint32_t kkdcfScenarioFiles = 8;         ///< list each scenario file itself

// Texts of gResource the campaign code reports.
inline constexpr uint32_t kkdsCampaignNotFound = 7152;
inline constexpr uint32_t kkdsCampaignIncomplete = 7164;
inline constexpr uint32_t kkdsCampaignScenarioMissing = 7163;
inline constexpr uint32_t kkdsCampaignNoName = 7120;
inline constexpr uint32_t kkdsCampaignListNotCreated = 7125;
inline constexpr uint32_t kkdsCampaignWriteFailed = 7115;
inline constexpr uint32_t kkdsCampaignScenarioIncomplete = 7126;
inline constexpr uint32_t kkdsCampaignScenarioUnreadable = 31847;
inline constexpr uint32_t kkdsNoFileEntry = 20009;

class KDCampaign {
 public:
  KDCampaign();

  /// Reads the package inName (relative, looked up through gDataPath). With
  /// inCheck every listed scenario must be found in "Scenarios\"; without it
  /// each file name loses its extension. A package that names a file or
  /// campaign outside its folder is refused (kkdsCampaignIncomplete), and so
  /// is one whose scenario list cannot be read to its end or lists no
  /// scenario. A failed read may leave members read before the failure.
  bool ReadFromArchive(const UWideString& inName, UWideString& outError, bool inCheck);
  /// Writes "Campaigns\<name>.kda" under the data directory.
  bool WritePackage(UWideString& outError);
  /// The file part of WritePackage: copies every needed file under its packed
  /// name, writes the scenario list, creates the archive and removes the
  /// copies again.
  bool PackageFiles(FSArchive& ioArchive, UWideString& outError);
  /// The data-relative names of the files the campaign needs (kkdcf… flags).
  bool CollectFiles(std::vector<UWideString>& outNames, UWideString& outError, uint32_t inFlags);
  /// One scenario's part of CollectFiles (inPath: "Scenarios\" + file name).
  bool CheckScenarioFiles(const UWideString& inPath, std::vector<UWideString>& ioNames, UWideString& outError,
                          uint32_t inFlags);
  bool CollectEffectSounds(const UWideString& inPath, std::vector<UWideString>& ioNames, UWideString& ioDetail,
                           uint32_t inFlags);
  bool CollectEffectSound(const KDCampaignEffect& inEffect, std::vector<UWideString>& ioNames,
                          UWideString& ioDetail, uint32_t inFlags);
  /// Writes the scenario list file inName under the data directory.
  bool WriteScenarioList(const UWideString& inName, UWideString& outError);
  /// Copies each source to its packed name beside it; true when every file
  /// was copied.
  bool CopyToPackedNames(const std::vector<UWideString>& inSources, std::vector<UWideString>& outPacked);
  /// "Campaigns\kdn1ve1s_ScenarioList.txt".
  static UWideString GetScenarioListName();

  std::vector<KDCCScenario> GetScenarios() const { return mScenarios; }
  void SetScenarios(const std::vector<KDCCScenario>& inScenarios) { mScenarios = inScenarios; }
  const UWideString& GetAuthorEmail() const { return mAuthorEmail; }
  void SetAuthorEmail(const UWideString& inText) { mAuthorEmail = inText; }
  const UWideString& GetAuthorName() const { return mAuthorName; }
  void SetAuthorName(const UWideString& inText) { mAuthorName = inText; }
  const UWideString& GetBackgroundImage() const { return mBackgroundImage; }
  void SetBackgroundImage(const UWideString& inText) { mBackgroundImage = inText; }
  const UWideString& GetCampaignDescription() const { return mCampaignDescription; }
  void SetCampaignDescription(const UWideString& inText) { mCampaignDescription = inText; }
  const UWideString& GetCampaignName() const { return mCampaignName; }
  void SetCampaignName(const UWideString& inText) { mCampaignName = inText; }
  const std::string& GetDataDirectory() const { return mDataDirectory; }
  void SetDataDirectory(const std::string& inDirectory) { mDataDirectory = inDirectory; }
  /// The password in plain text, for the campaign start to copy into the game
  /// options; never logged or shown.
  const UWideString& GetPassword() const { return mPassword; }
  void SetPassword(const UWideString& inText) { mPassword = inText; }
  const UWideString& GetRequiredCivName() const { return mRequiredCivName; }
  void SetRequiredCivName(const UWideString& inText) { mRequiredCivName = inText; }

 private:
  bool ReadScenarioList(FSArchive& inArchive, bool inCheck, UWideString& outError);
  bool GetMediaFile(const UWideString& inName, bool inIsSound, UWideString& outName, UWideString& ioDetail,
                    uint32_t inFlags) const;

  std::vector<KDCCScenario> mScenarios;  ///< in play order
  UWideString mAuthorEmail;
  UWideString mAuthorName;
  UWideString mBackgroundImage;  ///< empty when none
  UWideString mCampaignDescription;
  UWideString mCampaignName;  ///< also the package's file name without ".kda"
  std::string mDataDirectory;  ///< the start-up directory + "data\"
  UWideString mPassword;       ///< plain text; empty when none
  UWideString mRequiredCivName;  ///< empty when any civilization is allowed
};

/// The campaign number of a built-in package ("Stormcrest", "Tessu",
/// "Grevane", any letter case), 0 for any other name.
uint32_t KDGetBuiltInCampaignNumber(const UWideString& inName);

/// The sum of the bytes of the package inRelativeName (found through
/// gDataPath), each unsigned, wrapping at 32 bits; 0 when not found.
uint32_t KDGetCampaignPackageChecksum(const UWideString& inRelativeName);


/// The text inStringID of gResource with its parameters put in by position
/// (UWideString::Substitute), so a string table cannot make the formatting
/// misbehave.
UWideString KDFormatCampaignText(uint32_t inStringID, const std::vector<UWideString>& inArguments);
