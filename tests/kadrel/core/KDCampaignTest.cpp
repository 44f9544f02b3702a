// Campaign packages: tags, writing, reading back and unpacking, refused names,
// effect sounds, built-in numbers and the package checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/u/UEncryption.h"
#include "kadrel/core/KDCampaign.h"
#include "tests/kadrel/core/KDCampaignFixture.h"

namespace {

// Exercises campaign packages from both ends: tests build scenarios, media and campaign settings
// in the fixture's data folder, have them packed, then open the archive directly and read it back
// through a second campaign object. Reading for play strips the extensions from scenario names,
// while reading with check also requires the scenario files to exist. Hand-made packages with bad
// names, tags or lists cover refusals, which are recognised by the number of the error text.
// Separate tests cover effect sounds, file collection, built-in numbers, the name rules and the
// byte sum. This helper reads a whole file in binary, so packed and original bytes can be compared
// exactly.
std::string ReadHostFile(const std::filesystem::path& inPath) {
  std::ifstream theStream(inPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(theStream), std::istreambuf_iterator<char>());
}

// The defaults describe an effect that counts as a sound: kind 4 with first sub-kind 0. By the
// cases below, kind 4 with first sub-kind 1 does not count, kind 1 counts with third sub-kind 15
// but not 14, kind 2 counts with second sub-kind 1 but not 0, and kind 3 is passed over.
KDCampaignEffect SoundEffect(const char* inName, int32_t inKind = 4, int32_t inFirst = 0, int32_t inSecond = 0,
                             int32_t inThird = 0) {
  KDCampaignEffect theEffect;
  theEffect.mKind = inKind;
  theEffect.mSubKinds[0] = inFirst;
  theEffect.mSubKinds[1] = inSecond;
  theEffect.mSubKinds[2] = inThird;
  theEffect.mSoundName = inName;
  return theEffect;
}

}  // namespace

class KDCampaignTest : public KDCampaignFixture {
 protected:
  // Naming the two scenarios creates no files. A test that expects packing to succeed must also
  // call AddScenario for intro.scn and siege.scn.
  KDCampaign MakeCampaign() {
    KDCampaign theCampaign;
    theCampaign.SetCampaignName("Saga");
    theCampaign.SetCampaignDescription("A long tale");
    theCampaign.SetAuthorName("Ana");
    theCampaign.SetAuthorEmail("ana@example.org");
    theCampaign.SetScenarios({{"intro.scn", "Intro"}, {"siege.scn", ""}});
    return theCampaign;
  }
};

// Each row gives a civilisation name and a password, either of which may be empty, and the
// civilisation text expected in the raw tag.
struct KDCampaignTagCase {
  const char* mRequiredCiv;
  const char* mPassword;
  const char* mStoredCiv;  ///< the "RequiredCivName" tag as written
};

class KDCampaignTagTable : public KDCampaignTest, public ::testing::WithParamInterface<KDCampaignTagCase> {};

TEST_P(KDCampaignTagTable, WritesTheTagsAndReadsThemBack) {
  const KDCampaignTagCase& theCase = GetParam();
  AddScenario("intro.scn", "Intro");
  AddScenario("siege.scn", "");
  KDCampaign theCampaign = MakeCampaign();
  theCampaign.SetRequiredCivName(theCase.mRequiredCiv);
  theCampaign.SetPassword(theCase.mPassword);
  // An empty background still gets its tag, as the expected list below shows.
  theCampaign.SetBackgroundImage("");
  UWideString theError;
  ASSERT_TRUE(theCampaign.WritePackage(theError)) << theError.ToUTF8();

  // The archive is opened directly, so the stored form is checked apart from the campaign's own
  // reading code.
  FSArchive theArchive(FSFileSpec("", gStartupDirectory + kkdDataFolder, "Campaigns\\Saga.kda"));
  ASSERT_EQ(keseOK, theArchive.Open());
  std::vector<std::string> theNames;
  for (const auto& theTag : theArchive.GetTags()) theNames.push_back(theTag.first);
  // The names are compared as a sequence, so the order of writing matters too. The password tag
  // comes last and is present only when a password is set.
  std::vector<std::string> theExpected = {"RequiredCivName", "BackgroundImage", "CampaignName",
                                          "CampaignDescription", "AuthorName", "AuthorEmail"};
  if (*theCase.mPassword != 0) theExpected.push_back("CampaignPassword");
  EXPECT_EQ(theExpected, theNames);
  std::string theValue;
  ASSERT_EQ(keseOK, theArchive.GetTag("RequiredCivName", theValue));
  EXPECT_EQ(theCase.mStoredCiv, theValue);
  if (*theCase.mPassword != 0) {
    ASSERT_EQ(keseOK, theArchive.GetTag("CampaignPassword", theValue));
    EXPECT_EQ(std::string::npos, theValue.find(theCase.mPassword)) << "the password is stored enciphered";
    UWideString thePlain;
    // Deciphering the stored text proves that it is the given password and not merely some
    // different text.
    ASSERT_EQ(keseOK, UEDecryptUWideString(UWideString(theValue), thePlain));
    EXPECT_EQ(UWideString(theCase.mPassword), thePlain);
  }
  theArchive.Close();

  KDCampaign theRead;
  // Both fields start with old text, so a read that skipped the absent password tag, or kept the
  // stored blank as a civilisation name, would fail the comparisons below.
  theRead.SetRequiredCivName("stale");
  theRead.SetPassword("stale");
  // With check on, the read succeeds only because both scenario files were added at the top of the
  // test.
  ASSERT_TRUE(theRead.ReadFromArchive("Campaigns\\Saga.kda", theError, true)) << theError.ToUTF8();
  EXPECT_EQ(UWideString(theCase.mRequiredCiv), theRead.GetRequiredCivName());
  EXPECT_EQ(UWideString(theCase.mPassword), theRead.GetPassword());
  EXPECT_EQ(UWideString("Saga"), theRead.GetCampaignName());
  EXPECT_EQ(UWideString("A long tale"), theRead.GetCampaignDescription());
  EXPECT_EQ(UWideString("Ana"), theRead.GetAuthorName());
  EXPECT_EQ(UWideString("ana@example.org"), theRead.GetAuthorEmail());
}

// An empty civilisation name is stored as one blank and has to come back empty; the other rows
// store the name unchanged.
INSTANTIATE_TEST_SUITE_P(Tags, KDCampaignTagTable,
                         ::testing::Values(KDCampaignTagCase{"", "", " "}, KDCampaignTagCase{"Vandar", "", "Vandar"},
                                           KDCampaignTagCase{"", "Open Sesame", " "},
                                           KDCampaignTagCase{"Vandar", "pa55", "Vandar"}));

TEST_F(KDCampaignTest, PackageWrittenReadBackAndUnpackedGivesTheSameFiles) {
  WriteData("Sounds/brief.wav", "brief sound");
  WriteData("Scenarios/map.jpg", "map picture");
  WriteData("Sounds/High/horn.wav", "horn sound");
  WriteData("Sounds/drum.mp3", "drum sound");
  WriteData("Scenarios/back.jpg", "background");
  // Four effects should give two sounds: horn through kind 4, drum through kind 1 with third
  // sub-kind 15, horn again through kind 2, which must not be packed twice, and a kind 3 effect
  // that is passed over. No file exists for "ignored", so collecting it would show up as a missing
  // sound.
  AddScenario("intro.scn", "Intro", "brief", "map",
              {SoundEffect("horn"), SoundEffect("drum", 1, 0, 0, 15), SoundEffect("horn", 2, 0, 1),
               SoundEffect("ignored", 3)});
  AddScenario("siege.scn", "");
  KDCampaign theCampaign = MakeCampaign();
  theCampaign.SetBackgroundImage("back.jpg");
  // The folder's contents are recorded before packing, so that leftovers can be found afterwards.
  // generic_string writes forward slashes on every platform, which keeps the names comparable.
  const std::set<std::string> theBefore = [&] {
    std::set<std::string> theFiles;
    for (const auto& theEntry : std::filesystem::recursive_directory_iterator(mStart / "data")) {
      theFiles.insert(std::filesystem::relative(theEntry.path(), mStart / "data").generic_string());
    }
    return theFiles;
  }();
  UWideString theError;
  ASSERT_TRUE(theCampaign.WritePackage(theError)) << theError.ToUTF8();

  // Every needed file is a member under its packed name with the same bytes.
  FSArchive theArchive(FSFileSpec("", gStartupDirectory + kkdDataFolder, "Campaigns\\Saga.kda"));
  ASSERT_EQ(keseOK, theArchive.Open());
  // Members are expected in packing order: a scenario, its briefing sound, its picture and its
  // effect sounds, then the next scenario, the background and finally the list. The comparison is
  // exact, so the lower-case "sounds" and "scenarios" of the header media differ on purpose from
  // the folder spelling of the effect sounds.
  const std::vector<std::pair<std::string, std::string>> theMembers = {
      {"Scenarios\\kdn1ve1s_intro.scn", "Scenarios/intro.scn"},
      {"sounds\\kdn1ve1s_brief.wav", "Sounds/brief.wav"},
      {"scenarios\\kdn1ve1s_map.jpg", "Scenarios/map.jpg"},
      {"Sounds\\High\\kdn1ve1s_horn.wav", "Sounds/High/horn.wav"},
      {"Sounds\\kdn1ve1s_drum.mp3", "Sounds/drum.mp3"},
      {"Scenarios\\kdn1ve1s_siege.scn", "Scenarios/siege.scn"},
      {"Scenarios\\kdn1ve1s_back.jpg", "Scenarios/back.jpg"},
      {"Campaigns\\kdn1ve1s_ScenarioList.txt", ""},
  };
  // The sizes must match before the loop, because the index runs over the expected list and is
  // used on the archive.
  ASSERT_EQ(theMembers.size(), theArchive.GetFileCount());
  for (uint32_t i = 0; i < theMembers.size(); ++i) {
    EXPECT_EQ(theMembers[i].first, theArchive.GetFileName(i));
    // The scenario list has no source file in the data folder, so only its name and position are
    // checked.
    if (theMembers[i].second.empty()) continue;
    std::vector<unsigned char> theBytes;
    ASSERT_EQ(keseOK, theArchive.ReadFile(theMembers[i].first, theBytes));
    EXPECT_EQ(ReadHostFile(mStart / "data" / theMembers[i].second), std::string(theBytes.begin(), theBytes.end()))
        << theMembers[i].first;
  }
  theArchive.Close();

  // The packed copies and the list file are gone from the data folder again.
  std::set<std::string> theAfter;
  for (const auto& theEntry : std::filesystem::recursive_directory_iterator(mStart / "data")) {
    theAfter.insert(std::filesystem::relative(theEntry.path(), mStart / "data").generic_string());
  }
  // The package itself is the one new file allowed, so it is taken out before the two sets are
  // compared.
  theAfter.erase("Campaigns/Saga.kda");
  EXPECT_EQ(theBefore, theAfter);

  // Read for play: names lose their extension; read with check: kept.
  KDCampaign thePlay;
  ASSERT_TRUE(thePlay.ReadFromArchive("Campaigns\\Saga.kda", theError, false));
  EXPECT_EQ((std::vector<KDCCScenario>{{"intro", "Intro"}, {"siege", ""}}), thePlay.GetScenarios());
  EXPECT_EQ(UWideString("back.jpg"), thePlay.GetBackgroundImage());
  KDCampaign theChecked;
  ASSERT_TRUE(theChecked.ReadFromArchive("Campaigns\\Saga.kda", theError, true));
  // With check, the names still carry ".scn" and therefore equal those given to the first
  // campaign.
  EXPECT_EQ(theCampaign.GetScenarios(), theChecked.GetScenarios());
}

TEST_F(KDCampaignTest, ScenarioListEdgeCases) {
  // The list is flat: file name, title, file name, title. The fifth text has no title after it, so
  // it is dropped without an error. "abcd" has no extension and must stay whole, which rules out
  // simply cutting four characters off the end.
  WritePackageFile("Odd", KDCampaignRequiredTags(), {"intro.scn", "Intro", "abcd", "Four", "dangling.scn"});
  KDCampaign theCampaign;
  UWideString theError;
  ASSERT_TRUE(theCampaign.ReadFromArchive("Campaigns\\Odd.kda", theError, false));
  EXPECT_EQ((std::vector<KDCCScenario>{{"intro", "Intro"}, {"abcd", "Four"}}), theCampaign.GetScenarios());

  // With check the first missing scenario empties the list and is named.
  AddScenario("intro.scn", "Intro");
  ASSERT_FALSE(theCampaign.ReadFromArchive("Campaigns\\Odd.kda", theError, true));
  EXPECT_EQ(UWideString("S7163 abcd|"), theError);
  // The same object held two scenarios from the read above, so a failed read empties the list and
  // does not keep the old one.
  EXPECT_TRUE(theCampaign.GetScenarios().empty());
}

struct KDCampaignReadFailure {
  // The label also becomes the test's name, so it has to consist of letters and digits, without
  // blanks or other signs.
  const char* mLabel;
  std::vector<std::pair<std::string, std::string>> mTags;
  // The texts of the scenario list in stored order, file name and title alternating.
  std::vector<std::string> mList;
  uint32_t mExpectedString;
};

class KDCampaignRefusedPackage : public KDCampaignTest, public ::testing::WithParamInterface<KDCampaignReadFailure> {};

TEST_P(KDCampaignRefusedPackage, FailsWithItsTextAndNoEscapingEntry) {
  const KDCampaignReadFailure& theCase = GetParam();
  // This file lies where "..\\outside.scn" leads from the scenarios folder, so the refusal cannot
  // be put down to a missing file.
  WriteData("outside.scn", "a file beside the scenarios folder");
  WritePackageFile("Bad", theCase.mTags, theCase.mList);
  KDCampaign theCampaign;
  UWideString theError;
  EXPECT_FALSE(theCampaign.ReadFromArchive("Campaigns\\Bad.kda", theError, false));
  EXPECT_EQ(theCase.mExpectedString, StringId(theError)) << theError.ToUTF8();
  EXPECT_TRUE(theCampaign.GetScenarios().empty());
  // The same package must fail in both modes; the text number is compared only for the read
  // without check.
  EXPECT_FALSE(theCampaign.ReadFromArchive("Campaigns\\Bad.kda", theError, true));
}

namespace {
// Starts from the required tags and changes one: a name already present gets the new value, and
// any other name is appended. One helper can thus spoil a required tag or add an optional one.
std::vector<std::pair<std::string, std::string>> TagsWith(const char* inName, const char* inValue) {
  auto theTags = KDCampaignRequiredTags();
  for (auto& theTag : theTags) {
    if (theTag.first == inName) theTag.second = inValue;
  }
  if (std::none_of(theTags.begin(), theTags.end(), [&](const auto& inTag) { return inTag.first == inName; })) {
    theTags.emplace_back(inName, inValue);
  }
  return theTags;
}
}  // namespace

// The rows put a climbing path, with either slash, or a drive prefix into the scenario list or
// into a tag, damage the password, or leave a tag out. "SecondEntry" begins with an acceptable
// pair, so it also shows that entries read before the bad one are not kept.
INSTANTIATE_TEST_SUITE_P(
    Packages, KDCampaignRefusedPackage,
    ::testing::Values(
        KDCampaignReadFailure{"ParentScenario", KDCampaignRequiredTags(), {"..\\outside.scn", "Evil"}, 7164},
        KDCampaignReadFailure{"DeepParent", KDCampaignRequiredTags(), {"..\\..\\..\\etc\\passwd", "x"}, 7164},
        KDCampaignReadFailure{"SlashFolder", KDCampaignRequiredTags(), {"../outside.scn", "x"}, 7164},
        KDCampaignReadFailure{"Drive", KDCampaignRequiredTags(), {"C:outside.scn", "x"}, 7164},
        KDCampaignReadFailure{"SecondEntry", KDCampaignRequiredTags(),
                              {"good.scn", "Good", "..\\outside.scn", "Evil"}, 7164},
        KDCampaignReadFailure{"CampaignName", TagsWith("CampaignName", "..\\..\\Users\\default\\x"), {}, 7164},
        KDCampaignReadFailure{"Background", TagsWith("BackgroundImage", "..\\outside.scn"), {}, 7164},
        KDCampaignReadFailure{"DamagedPassword", TagsWith("CampaignPassword", "not a cipher"), {}, 7164},
        KDCampaignReadFailure{"NoAuthorEmail",
                              {{"CampaignName", "Saga"}, {"CampaignDescription", "d"}, {"AuthorName", "a"}},
                              {},
                              7164}),
    [](const ::testing::TestParamInfo<KDCampaignReadFailure>& inInfo) { return std::string(inInfo.param.mLabel); });

TEST_F(KDCampaignTest, MissingPackageAndEscapingPackageNameAreNotFound) {
  // The file really exists one level above the data folder, and both climbing names lead to it.
  // They must still give the same text number as a package that is absent.
  WriteData("../outside.kda", "x");
  KDCampaign theCampaign;
  for (const char* theName : {"Campaigns\\Absent.kda", "..\\outside.kda", "Campaigns\\..\\..\\outside.kda"}) {
    UWideString theError;
    EXPECT_FALSE(theCampaign.ReadFromArchive(theName, theError, false)) << theName;
    EXPECT_EQ(7152u, StringId(theError)) << theName;
  }
}

TEST_F(KDCampaignTest, EscapingNamesAreNeverWrittenOrPacked) {
  AddScenario("intro.scn", "Intro");
  WriteData("../secret.scn", "outside the data folder");
  // "a\\b" would stay below the folder, yet it is refused as well: a campaign name has to be a
  // plain file name, without folder parts.
  for (const char* theName : {"", "..\\Escaped", "..", "a\\b", "C:x"}) {
    KDCampaign theCampaign = MakeCampaign();
    theCampaign.SetCampaignName(theName);
    UWideString theError;
    EXPECT_FALSE(theCampaign.WritePackage(theError)) << theName;
    EXPECT_EQ(7120u, StringId(theError)) << theName;
  }
  EXPECT_FALSE(std::filesystem::exists(mStart / "data" / "Escaped.kda"));

  KDCampaign theCampaign = MakeCampaign();
  // From the scenarios folder this climbs two levels to the secret.scn written above, so only the
  // name can be the reason for refusing it.
  theCampaign.SetScenarios({{"..\\..\\secret.scn", ""}});
  UWideString theError;
  EXPECT_FALSE(theCampaign.WritePackage(theError));
  EXPECT_EQ(31847u, StringId(theError));
  // The scenario is made acceptable first, so the background is the only cause left, and the text
  // number changes from 31847 to 7126.
  theCampaign.SetScenarios({{"intro.scn", ""}});
  theCampaign.SetBackgroundImage("..\\..\\secret.scn");
  EXPECT_FALSE(theCampaign.WritePackage(theError));
  EXPECT_EQ(7126u, StringId(theError));
  // None of the refused attempts may leave a package behind.
  EXPECT_FALSE(std::filesystem::exists(mStart / "data" / "Campaigns" / "Saga.kda"));
}

struct KDCampaignSoundCase {
  const char* mLabel;
  std::vector<std::string> mFiles;  ///< below data/
  std::vector<KDCampaignEffect> mEffects;
  // The bits add up. By the cases below, 4 gives the path that was found, 2 puts the packing
  // prefix before the name, and 1 tolerates missing sounds. So 6 is path plus prefix, and 5 is
  // path plus tolerance.
  uint32_t mFlags;
  bool mExpectedResult;
  std::vector<std::string> mExpectedNames;
  // The missing names, each followed by a line feed, filled in even when the missing sound is
  // tolerated.
  std::string mExpectedDetail;
};

class KDCampaignEffectSounds : public KDCampaignTest, public ::testing::WithParamInterface<KDCampaignSoundCase> {};

TEST_P(KDCampaignEffectSounds, ListsEachSoundOnceAndReportsMissingOnes) {
  const KDCampaignSoundCase& theCase = GetParam();
  // Each file contains its own path as text; here only its existence and location matter.
  for (const std::string& theFile : theCase.mFiles) WriteData(theFile, theFile);
  AddScenario("intro.scn", "Intro", "", "", theCase.mEffects);
  KDCampaign theCampaign = MakeCampaign();
  std::vector<UWideString> theNames;
  UWideString theDetail;
  EXPECT_EQ(theCase.mExpectedResult,
            theCampaign.CollectEffectSounds("Scenarios\\intro.scn", theNames, theDetail, theCase.mFlags));
  // The names are converted to UTF-8 so that they compare with plain strings and appear readably
  // in a failure message.
  std::vector<std::string> theListed;
  for (const UWideString& theName : theNames) theListed.push_back(theName.ToUTF8());
  EXPECT_EQ(theCase.mExpectedNames, theListed);
  EXPECT_EQ(theCase.mExpectedDetail, theDetail.ToUTF8());
}

// A name without extension is tried as .wav before .mp3, but "horn.WAV" already has one, so
// horn.WAV.wav is not considered. With flag 2 alone the result is the bare prefixed name, without
// folder or extension. The escaping row does have a file at its target and carries the tolerance
// bit, and it still fails.
INSTANTIATE_TEST_SUITE_P(
    Sounds, KDCampaignEffectSounds,
    ::testing::Values(
        KDCampaignSoundCase{"WavBeforeMp3", {"Sounds/horn.wav", "Sounds/horn.mp3"}, {SoundEffect("horn")}, 4, true,
                            {"Sounds\\horn.wav"}, ""},
        KDCampaignSoundCase{"Mp3WhenNoWav", {"Sounds/Low/horn.mp3"}, {SoundEffect("horn")}, 4, true,
                            {"Sounds\\Low\\horn.mp3"}, ""},
        KDCampaignSoundCase{"ExtensionGivenIsTheOnlyName", {"Sounds/horn.WAV.wav"}, {SoundEffect("horn.WAV")}, 4,
                            false, {}, "horn.WAV\n"},
        KDCampaignSoundCase{"SameSoundTwiceListedOnce", {"Sounds/High/horn.wav"},
                            {SoundEffect("horn"), SoundEffect("horn", 4, 2)}, 6, true,
                            {"Sounds\\High\\kdn1ve1s_horn.wav"}, ""},
        KDCampaignSoundCase{"NameWithoutFoundPath", {"Sounds/horn.wav"}, {SoundEffect("horn")}, 2, true,
                            {"kdn1ve1s_horn"}, ""},
        KDCampaignSoundCase{"OnlySoundEffectsCount", {}, {SoundEffect("a", 4, 1), SoundEffect("b", 1, 0, 0, 14),
                                                          SoundEffect("c", 2, 0, 0), SoundEffect("", 4, 0)},
                            4, true, {}, ""},
        KDCampaignSoundCase{"MissingOnceInDetail", {}, {SoundEffect("gone"), SoundEffect("gone")}, 4, false, {},
                            "gone\n"},
        KDCampaignSoundCase{"MissingTolerated", {}, {SoundEffect("gone")}, 5, true, {}, "gone\n"},
        KDCampaignSoundCase{"EscapingNeverTolerated", {"../escape.wav"}, {SoundEffect("..\\..\\escape")}, 5, false,
                            {}, "..\\..\\escape\n"}),
    [](const ::testing::TestParamInfo<KDCampaignSoundCase>& inInfo) { return std::string(inInfo.param.mLabel); });

TEST_F(KDCampaignTest, CollectFilesReportsMissingMediaUnlessTolerated) {
  // One scenario carries two different problems: a briefing sound that does not exist, and a
  // picture whose name climbs out of the data folder to a file that does.
  AddScenario("intro.scn", "Intro", "absent", "..\\..\\escape");
  WriteData("../escape.jpg", "outside");
  KDCampaign theCampaign = MakeCampaign();
  theCampaign.SetScenarios({{"intro.scn", "Intro"}});
  theCampaign.SetBackgroundImage("<none>");
  std::vector<UWideString> theNames;
  UWideString theError;
  // Tolerance excuses the missing sound but not the climbing picture, so the call still fails.
  EXPECT_FALSE(theCampaign.CollectFiles(theNames, theError, kkdcfScenarioFiles | kkdcfTolerateMissingMedia));
  // The message lists both files, the tolerated one too, and shows the climbing picture by its
  // last part only.
  EXPECT_EQ(UWideString("S7126 Scenarios\\intro.scn|\n\nabsent.wav\nescape.jpg\n"), theError);

  // Without the picture, the missing sound is the only problem left, and that one can be
  // tolerated.
  mReader.mHeaders["intro.scn"].mPictureName = "";
  // The list is cleared so that the exact comparison below covers this call alone.
  theNames.clear();
  EXPECT_TRUE(theCampaign.CollectFiles(theNames, theError, kkdcfScenarioFiles | kkdcfTolerateMissingMedia));
  EXPECT_EQ((std::vector<UWideString>{"Scenarios\\intro.scn"}), theNames) << "no-file background is not packed";
  // The same files without the tolerance bit: now the missing sound is enough to fail.
  EXPECT_FALSE(theCampaign.CollectFiles(theNames, theError, kkdcfScenarioFiles));

  // Without a header the scenario cannot be read, although its file is still on disk. That fails
  // with a different text, which names the campaign and the scenario, even with no flags set.
  mReader.mHeaders.erase("intro.scn");
  EXPECT_FALSE(theCampaign.CollectFiles(theNames, theError, 0));
  EXPECT_EQ(UWideString("S31847 Saga|Scenarios\\intro.scn"), theError);
}

TEST(KDCampaignBuiltIn, NumbersByNameInAnyCase) {
  // The numbers are globals shared with other tests, so they are saved here and put back at the
  // end. The checks between are EXPECTs, which do not leave early, so the restoring loop is
  // reached.
  const uint32_t theSaved[3] = {gCampaignNumbers[0], gCampaignNumbers[1], gCampaignNumbers[2]};
  gCampaignNumbers[0] = 11;
  gCampaignNumbers[1] = 22;
  gCampaignNumbers[2] = 0;
  // "Grevane" is known but has the number 0 here, the same answer an unknown or empty name gets. A
  // caller cannot tell those cases apart by the result.
  const std::pair<const char*, uint32_t> theCases[] = {
      {"Stormcrest", 11}, {"STORMCREST", 11}, {"tessu", 22}, {"Grevane", 0}, {"Stormcrest2", 0}, {"", 0}};
  for (const auto& theCase : theCases) EXPECT_EQ(theCase.second, KDGetBuiltInCampaignNumber(theCase.first)) << theCase.first;
  for (int i = 0; i < 3; ++i) gCampaignNumbers[i] = theSaved[i];
}

TEST(KDCampaignNames, PlainAndContainedNames) {
  // Each row holds the name, whether it is plain, and whether it stays below its folder. "a\\b"
  // separates the two rules: it has a folder part, so it is not plain, but it does not leave.
  // "a/../../b" goes down one level and up two, so it fails both. A control character such as a
  // tab is refused, while accents and blanks are fine.
  const std::tuple<const char*, bool, bool> theCases[] = {
      {"intro.scn", true, true},   {"", false, false},          {"..", false, false},
      {".", false, false},          {"..\\x", false, false},    {"a\\b", false, true},
      {"a/../../b", false, false}, {"C:x", false, false},      {"\\abs", false, false},
      {"x\ty", false, false},      {"Évasion .scn", true, true}};
  for (const auto& [theName, thePlain, theContained] : theCases) {
    EXPECT_EQ(thePlain, KDIsPlainFileName(theName)) << theName;
    EXPECT_EQ(theContained, KDIsContainedRelativeName(theName)) << theName;
  }
}

TEST_F(KDCampaignTest, ChecksumIsTheUnsignedByteSum) {
  WriteData("Campaigns/Sum.kda", std::string("\x01\xff\x80", 3) + std::string(5000, '\x02'));
  // The bytes 1, 255 and 128 plus 5000 times 2 make 10384. Summed as signed characters they would
  // give 1 - 1 - 128 + 10000 = 9872, so this catches a missing unsigned conversion.
  EXPECT_EQ(1u + 255u + 128u + 10000u, KDGetCampaignPackageChecksum("Campaigns\\Sum.kda"));
  // A package that cannot be found yields 0, without an error of its own.
  EXPECT_EQ(0u, KDGetCampaignPackageChecksum("Campaigns\\Missing.kda"));
}

TEST_F(KDCampaignTest, FormattingTakesParametersByPosition) {
  // Every conversion a translation holds takes the next text; none reads
  // anything else.
  mStrings->SetString(7163, UWideString("%d %n %s%% %s %s"));
  EXPECT_EQ(UWideString("a b %  "), KDFormatCampaignText(7163, {"a", "b"}));
}

TEST_F(KDCampaignTest, AScenarioListThatCannotBeReadIsDamaged) {
  // One valid pair is saved in the list's real format, so the damaged cases can be cut from
  // genuine bytes.
  FSMemoryFile theGood;
  for (const char* theText : {"intro.scn", "Intro"}) UWideString(theText).Save(theGood);
  // The length is passed explicitly, because the saved bytes may contain zeros that would
  // otherwise end the string early.
  const std::string theGoodBytes(reinterpret_cast<const char*>(theGood.GetData()), theGood.GetLength());
  // The last two cases begin with a complete pair, so the empty list expected below also means
  // that entries read before the damage are discarded.
  const std::pair<const char*, std::string> kCases[] = {
      {"an empty list", ""},
      {"a length past the end", std::string("\xFF\xFF\xFF\x00\x01", 5)},
      {"a pair, then a text cut short", theGoodBytes + theGoodBytes.substr(0, 6)},
      {"a pair, then a name and a cut title", theGoodBytes + theGoodBytes.substr(0, theGoodBytes.size() - 3)},
  };
  for (const auto& [theWhat, theBytes] : kCases) {
    // The trace adds the case's description to any failure inside the loop, where the line number
    // alone would not tell the cases apart.
    SCOPED_TRACE(theWhat);
    WritePackageBytes("Damaged", KDCampaignRequiredTags(), theBytes);
    KDCampaign theCampaign;
    UWideString theError;
    EXPECT_FALSE(theCampaign.ReadFromArchive("Campaigns\\Damaged.kda", theError, false));
    EXPECT_EQ(7164u, StringId(theError)) << theError.ToUTF8();
    EXPECT_TRUE(theCampaign.GetScenarios().empty());
  }
}
