// The registry stand-in: typed values round trip through the files, the two
// roots stay apart, writes are atomic, damaged files are refused whole.
#include "engine/u/URegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/u/UTextFile.h"

namespace {

namespace fs = std::filesystem;

// These tests drive URegistry against real files in a temporary folder. A test creates a key,
// writes values and commits them with CloseKey, Flush or the end of the object, then either
// compares the raw file text or calls Reload and reads the values back through the API. The
// folders, the contents and the pending changes belong to the URegistry class and not to one
// object, so the fixture points the registry at new folders before each test. The damaged-file
// tests work the other way round: they write the file by hand first, and then expect the registry
// to refuse it.
constexpr const char* kMain = "Software\\Corvanta\\Orvane";
constexpr const char* kOptions = "Software\\Corvanta\\Orvane\\Game Options";

// Returns the raw bytes. A file that can't be opened gives an empty string, so a missing file and
// an empty one look the same to the caller.
std::string ReadFile(const fs::path& inPath) {
  std::ifstream theStream(inPath, std::ios::binary);
  std::stringstream theText;
  theText << theStream.rdbuf();
  return theText.str();
}

void WriteFile(const fs::path& inPath, const std::string& inText) {
  // The fixture creates just the top temporary folder, so the folders between it and the file may
  // not exist yet.
  fs::create_directories(inPath.parent_path());
  // The stream is a temporary that closes at the end of this statement, so the bytes are in the
  // file before the caller goes on to Reload.
  std::ofstream(inPath, std::ios::binary) << inText;
}

class URegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, which is why the path is held in a writable
    // string and copied to mFolder only afterwards.
    std::string theTemplate = (fs::temp_directory_path() / "uregistryXXXXXX").string();
    ASSERT_NE(::mkdtemp(theTemplate.data()), nullptr);
    mFolder = theTemplate;
    // The setting is static, so every URegistry object created in the test works on these two
    // folders.
    ASSERT_EQ(URegistry::SetFolders(UserFolder().string(), MachineFolder().string()), keseOK);
  }
  void TearDown() override {
    // The registry is turned away from the temporary folders before they are deleted, because the
    // static setting would otherwise outlive them.
    URegistry::SetFolders("", "");
    fs::remove_all(mFolder);
  }
  fs::path UserFolder() const { return mFolder / "user" / "orvane"; }
  fs::path MachineFolder() const { return mFolder / "machine"; }
  fs::path UserFile() const { return UserFolder() / URegistry::kFileName; }
  /// Forgets what is in memory so that the next use reads the files.
  void Reload() { ASSERT_EQ(URegistry::SetFolders(UserFolder().string(), MachineFolder().string()), keseOK); }
  /// Commits the player name inOld, then writes inNew and dies halfway
  /// through replacing the file. Returns the file as it was before.
  std::string CrashWhileReplacing(URegistry& ioRegistry, const char* inOld, const char* inNew) {
    // The checks here are EXPECT and not ASSERT, because ASSERT returns without a value and so
    // can't be used in a function that returns a string.
    EXPECT_EQ(ioRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
    EXPECT_EQ(ioRegistry.WriteString("Player Name", inOld), keseOK);
    EXPECT_EQ(ioRegistry.CloseKey(), keseOK);
    // CloseKey has just committed the old name, so this snapshot holds inOld and is what a reader
    // must still find after the crash.
    const std::string theOldFile = ReadFile(UserFile());
    EXPECT_EQ(ioRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
    EXPECT_EQ(ioRegistry.WriteString("Player Name", inNew), keseOK);
    // This affects the next atomic write, so it must come after the first commit and right before
    // the CloseKey that is meant to fail.
    USimulateCrashInNextAtomicWrite();
    // The failed commit leaves inNew pending in memory. Callers either drop it with
    // DiscardPendingChanges or write it with a later Flush.
    EXPECT_EQ(ioRegistry.CloseKey(), keseWriteFailed);
    return theOldFile;
  }

  fs::path mFolder;
};

TEST_F(URegistryTest, EachValueTypeRoundTripsThroughTheFile) {
  // The explicit length is needed because the text has a NUL in the middle, where a plain
  // constructor would stop. 35 is the 34 units written out plus the literal's own closing NUL, so
  // the text also ends in a NUL that has to come back.
  const std::u16string theText(u"tab\there\nline \\ back\r Épée € \0 end", 35);
  std::vector<uint8_t> theBytes(256);
  // Bytes 0 to 255 put every possible byte value through the binary form once.
  for (size_t i = 0; i < theBytes.size(); ++i) theBytes[i] = static_cast<uint8_t>(i);
  {
    URegistry theRegistry;
    ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
    EXPECT_EQ(theRegistry.WriteDWord("Brightness", 75), keseOK);
    // The largest 32-bit value would come back wrong if the number passed through a signed type on
    // its way to or from the text.
    EXPECT_EQ(theRegistry.WriteDWord("Max", 0xFFFFFFFFu), keseOK);
    EXPECT_EQ(theRegistry.WriteString("Player Name", UWideString(theText)), keseOK);
    EXPECT_EQ(theRegistry.WriteString("Last Quick Save", UWideString()), keseOK);
    EXPECT_EQ(theRegistry.WriteBinary("Blob", theBytes.data(), 256), keseOK);
    // A null pointer is accepted together with a count of zero, and the value then exists with no
    // bytes.
    EXPECT_EQ(theRegistry.WriteBinary("Empty Blob", nullptr, 0), keseOK);
    // Tab, backslash and newline have a meaning in the file format, so names need the same
    // escaping as string values.
    EXPECT_EQ(theRegistry.WriteDWord("Name\twith\\odd\ncharacters", 1), keseOK);
    EXPECT_EQ(theRegistry.CloseKey(), keseOK);
  }
  // Without this the reads below would be answered from memory and would prove nothing about the
  // file.
  Reload();
  URegistry theRegistry;
  ASSERT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, kMain), keseOK);
  uint32_t theNumber = 0;
  EXPECT_EQ(theRegistry.ReadDWord("Brightness", theNumber), keseOK);
  EXPECT_EQ(theNumber, 75u);
  EXPECT_EQ(theRegistry.ReadDWord("Max", theNumber), keseOK);
  EXPECT_EQ(theNumber, 0xFFFFFFFFu);
  EXPECT_EQ(theRegistry.ReadDWord("Name\twith\\odd\ncharacters", theNumber), keseOK);
  UWideString theRead("stale");
  EXPECT_EQ(theRegistry.ReadString("Player Name", theRead), keseOK);
  EXPECT_EQ(theRead.GetText(), theText);
  // theRead still holds the player name, so an empty result shows that reading an empty string
  // replaces the old text.
  EXPECT_EQ(theRegistry.ReadString("Last Quick Save", theRead), keseOK);
  EXPECT_TRUE(theRead.IsEmpty());
  std::vector<uint8_t> theReadBytes;
  EXPECT_EQ(theRegistry.ReadBinary("Blob", theReadBytes), keseOK);
  EXPECT_EQ(theReadBytes, theBytes);
  // theReadBytes still holds 256 bytes from the read before, which reading an empty value must
  // clear.
  EXPECT_EQ(theRegistry.ReadBinary("Empty Blob", theReadBytes), keseOK);
  EXPECT_TRUE(theReadBytes.empty());
  URegistryValueType theType{};
  // The value was written as "Blob", so this also checks that the lookup ignores case.
  EXPECT_EQ(theRegistry.GetValueType("blob", theType), keseOK);
  EXPECT_EQ(theType, kuRegistryBinary);
}

// Compares the whole file byte for byte, so a change to order, escaping or number format fails
// here even if reading and writing still agree with each other. The map type is written before the
// map size but comes after it in the file, since values are sorted by name. Parent keys that were
// created on the way get their own lines.
TEST_F(URegistryTest, FileFormatIsStable) {
  URegistry theRegistry;
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kOptions), keseOK);
  ASSERT_EQ(theRegistry.WriteString("Map Type", "Random"), keseOK);
  ASSERT_EQ(theRegistry.WriteDWord("Map Size", 1), keseOK);
  // Covers a leading zero and a letter digit: the bytes 00, AB and 7F must become "00ab7f", with
  // two lower-case digits for each byte.
  const uint8_t theBytes[] = {0x00, 0xAB, 0x7F};
  ASSERT_EQ(theRegistry.WriteBinary("Raw", theBytes, 3), keseOK);
  ASSERT_EQ(theRegistry.CloseKey(), keseOK);
  // Each backslash in a key path is doubled in the file. The C++ literal doubles it once more,
  // hence four in a row.
  EXPECT_EQ(ReadFile(UserFile()),
            "orvane-registry\t1\n"
            "key\tSoftware\n"
            "key\tSoftware\\\\Corvanta\n"
            "key\tSoftware\\\\Corvanta\\\\Orvane\n"
            "key\tSoftware\\\\Corvanta\\\\Orvane\\\\Game Options\n"
            "dword\tMap Size\t1\n"
            "string\tMap Type\tRandom\n"
            "binary\tRaw\t00ab7f\n");
}

TEST_F(URegistryTest, UserAndMachineRootsAreApart) {
  {
    // CloseKey is not called in this block. The object moves on to a second key and then goes out
    // of scope, yet the values of both roots are expected in the files.
    URegistry theRegistry;
    ASSERT_EQ(theRegistry.CreateKey(kuRegistryLocalMachine, kMain), keseOK);
    ASSERT_EQ(theRegistry.WriteDWord("Orvane", 1), keseOK);
    ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
    ASSERT_EQ(theRegistry.WriteDWord("Orvane", 2), keseOK);
    ASSERT_EQ(theRegistry.WriteDWord("Brightness", 75), keseOK);
  }
  EXPECT_EQ(URegistry::GetFolder(kuRegistryLocalMachine), MachineFolder().string());
  // Checked before Reload, so the machine file has to exist by the time the block has ended.
  EXPECT_TRUE(fs::exists(MachineFolder() / URegistry::kFileName));
  Reload();
  URegistry theRegistry;
  uint32_t theValue = 0;
  ASSERT_EQ(theRegistry.OpenKey(kuRegistryLocalMachine, kMain), keseOK);
  EXPECT_EQ(theRegistry.ReadDWord("Orvane", theValue), keseOK);
  EXPECT_EQ(theValue, 1u);
  // Brightness was written under the user root alone. Not finding it here shows that a lookup in
  // one root doesn't fall through to the other.
  EXPECT_EQ(theRegistry.ReadDWord("Brightness", theValue), keseNotFound);
  ASSERT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, kMain), keseOK);
  EXPECT_EQ(theRegistry.ReadDWord("Orvane", theValue), keseOK);
  EXPECT_EQ(theValue, 2u);
}

TEST_F(URegistryTest, CrashMidWriteLeavesTheOldFileWhole) {
  URegistry theRegistry;
  // The names differ in length, so a file that was partly overwritten could not equal the old one.
  const std::string theOldFile = CrashWhileReplacing(theRegistry, "Old", "New name that makes the file longer");
  EXPECT_EQ(ReadFile(UserFile()), theOldFile);
  // The half-written temporary file is still there, as after a real crash.
  size_t theFiles = 0;
  for (const auto& theEntry : fs::directory_iterator(UserFolder())) {
    (void)theEntry;
    ++theFiles;
  }
  // The two entries are the untouched registry file and the unfinished temporary one.
  EXPECT_EQ(theFiles, 2u);

  // The new name is still pending in memory after the failed commit and would be returned below.
  // Dropping it makes the read show what was committed.
  URegistry::DiscardPendingChanges();
  UWideString theName;
  ASSERT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, kMain), keseOK);
  EXPECT_EQ(theRegistry.ReadString("Player Name", theName), keseOK);
  EXPECT_EQ(theName.ToUTF8(), "Old");
}

// Goes on from a crash with the new name still pending. The flush must first fail on a read-only
// file and keep the change, then succeed once the file is writable, and clear the old temporary
// file on the way.
TEST_F(URegistryTest, AReadOnlyFileIsLeftAloneAndAbandonedTemporaryFilesAreCleared) {
  URegistry theRegistry;
  const std::string theOldFile = CrashWhileReplacing(theRegistry, "Old", "New");
  // The crash left its temporary file; a while later no one holds it.
  for (const auto& theEntry : fs::directory_iterator(UserFolder()))
    if (theEntry.path() != UserFile())
      fs::last_write_time(theEntry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));

  // Renaming over a file needs write permission for the folder and not for the file itself, so
  // mode 0400 alone would not stop a replacement by rename.
  ASSERT_EQ(::chmod(UserFile().c_str(), 0400), 0);
  EXPECT_NE(URegistry::Flush(), keseOK);
  EXPECT_EQ(ReadFile(UserFile()), theOldFile);
  ASSERT_EQ(::chmod(UserFile().c_str(), 0600), 0);
  // Nothing has been written through the object since the crash. The flush still has the new name
  // to write, because neither failure dropped it.
  EXPECT_EQ(URegistry::Flush(), keseOK);
  EXPECT_NE(ReadFile(UserFile()), theOldFile);
  // Just the registry file may remain: the temporary file of the crash and the one used by the
  // flush must both be gone.
  std::vector<std::string> theNames;
  for (const auto& theEntry : fs::directory_iterator(UserFolder())) theNames.push_back(theEntry.path().filename().string());
  EXPECT_EQ(theNames, std::vector<std::string>{URegistry::kFileName});
}

// A change must stay marked as pending until a write has succeeded. If the failed Flush cleared
// the mark, the second Flush would return keseOK without writing, and the read after Reload would
// not find 40.
TEST_F(URegistryTest, FailedWriteStaysPendingAndIsWrittenLater) {
  URegistry theRegistry;
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
  ASSERT_EQ(theRegistry.WriteDWord("Brightness", 40), keseOK);
  // The simulated crash is used up by the first Flush, so the second one writes normally.
  USimulateCrashInNextAtomicWrite();
  EXPECT_EQ(URegistry::Flush(), keseWriteFailed);
  EXPECT_EQ(URegistry::Flush(), keseOK);
  Reload();
  uint32_t theValue = 0;
  ASSERT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, kMain), keseOK);
  EXPECT_EQ(theRegistry.ReadDWord("Brightness", theValue), keseOK);
  EXPECT_EQ(theValue, 40u);
}

TEST_F(URegistryTest, UserFileAndFolderAreForTheUserAlone) {
  URegistry theRegistry;
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
  ASSERT_EQ(theRegistry.WriteString("Online Password", "enciphered"), keseOK);
  ASSERT_EQ(theRegistry.CloseKey(), keseOK);
  struct stat theStat {};
  ASSERT_EQ(::stat(UserFile().c_str(), &theStat), 0);
  // The mask drops the file type bits that st_mode also carries and leaves just the permissions.
  EXPECT_EQ(theStat.st_mode & 0777, 0600u);
  // The folder matters as well, because temporary files with the same contents are written there
  // while the registry file is being replaced.
  ASSERT_EQ(::stat(UserFolder().c_str(), &theStat), 0);
  EXPECT_EQ(theStat.st_mode & 0777, 0700u);
}

TEST_F(URegistryTest, KeysNestEnumerateAndDeleteWholeSubtrees) {
  URegistry theRegistry;
  EXPECT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, kOptions), keseNotFound);
  // A failed OpenKey leaves the object without an open key.
  EXPECT_FALSE(theRegistry.IsOpen());
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kOptions), keseOK);
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, "Software\\Corvanta\\Orvane\\Hot Keys"), keseOK);
  // Creates two levels at once. "Online Ignorees" is never created by name, but must appear in the
  // list of subkeys below.
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, "Software\\Corvanta\\Orvane\\Online Ignorees\\nick"), keseOK);
  ASSERT_EQ(theRegistry.WriteDWord("Ignoree_000", 17), keseOK);
  // Sorts between "Orvane" and "Orvane\…" and must survive their deletion.
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, "Software\\Corvanta\\Orvane Lathmoor"), keseOK);

  // Parents exist; names match without regard to case and keep their case.
  ASSERT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, "SOFTWARE\\corvanta\\orvane"), keseOK);
  std::vector<std::string> theNames;
  ASSERT_EQ(theRegistry.GetSubKeyNames(theNames), keseOK);
  // Subkeys come back as single names in sorted order and one level deep, so "nick" is missing
  // here.
  EXPECT_EQ(theNames, (std::vector<std::string>{"Game Options", "Hot Keys", "Online Ignorees"}));

  ASSERT_EQ(theRegistry.WriteDWord("b", 2), keseOK);
  ASSERT_EQ(theRegistry.WriteDWord("A", 1), keseOK);
  ASSERT_EQ(theRegistry.WriteDWord("a", 3), keseOK);  // the same value as "A"
  // theNames still holds the three subkey names, so the call must replace the contents and not
  // append to them.
  ASSERT_EQ(theRegistry.GetValueNames(theNames), keseOK);
  // "a" overwrote the value of "A", and the spelling used first was kept. The order is by name,
  // although "b" was written first.
  EXPECT_EQ(theNames, (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(theRegistry.DeleteValue("B"), keseOK);
  EXPECT_EQ(theRegistry.DeleteValue("B"), keseNotFound);

  // Deletes through a second object while theRegistry has the key open, which shows that an open
  // key doesn't block its deletion.
  URegistry theOther;
  EXPECT_EQ(theOther.DeleteKey(kuRegistryCurrentUser, "Software\\Corvanta\\Orvane"), keseOK);
  // The deleted key stays open by path, and reads find nothing.
  uint32_t theValue = 0;
  EXPECT_EQ(theRegistry.ReadDWord("A", theValue), keseNotFound);
  EXPECT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, "Software\\Corvanta\\Orvane\\Online Ignorees\\nick"),
            keseNotFound);
  // A space is 0x20 and a backslash 0x5C, so "Orvane Lathmoor" sorts before "Orvane\Game Options".
  // A deletion that removes everything starting with "Orvane" would take this key too; the prefix
  // has to end in a separator.
  EXPECT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, "Software\\Corvanta\\Orvane Lathmoor"), keseOK);
  EXPECT_EQ(theRegistry.DeleteKey(kuRegistryCurrentUser, "Software\\Corvanta\\Orvane"), keseNotFound);
  ASSERT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, "Software\\Corvanta"), keseOK);
  ASSERT_EQ(theRegistry.GetSubKeyNames(theNames), keseOK);
  EXPECT_EQ(theNames, std::vector<std::string>{"Orvane Lathmoor"});
}

// The first half shows one object seeing another's write without a commit or a second OpenKey. The
// second half lets two threads add values to the same key at once.
TEST_F(URegistryTest, ObjectsShareTheContentsAcrossThreads) {
  URegistry theWriter;
  ASSERT_EQ(theWriter.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
  URegistry theReader;
  ASSERT_EQ(theReader.OpenKey(kuRegistryCurrentUser, kMain), keseOK);
  ASSERT_EQ(theWriter.WriteDWord("Camera View", 2), keseOK);
  uint32_t theValue = 0;
  EXPECT_EQ(theReader.ReadDWord("Camera View", theValue), keseOK);
  EXPECT_EQ(theValue, 2u);

  // Each thread uses its own URegistry, since an object holds the key it has open; what the
  // threads share is the contents. The lambda returns nothing, as ASSERT requires.
  auto Writer = [](const char* inPrefix) {
    URegistry theRegistry;
    ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
    for (uint32_t i = 0; i < 200; ++i) {
      ASSERT_EQ(theRegistry.WriteDWord(std::string(inPrefix) + std::to_string(i), i), keseOK);
    }
  };
  std::thread theFirst(Writer, "first");
  std::thread theSecond(Writer, "second");
  theFirst.join();
  theSecond.join();
  std::vector<std::string> theNames;
  ASSERT_EQ(theReader.GetValueNames(theNames), keseOK);
  // 200 values from each thread plus "Camera View" make 401. A lost insertion would lower the
  // number.
  EXPECT_EQ(theNames.size(), 401u);
}

TEST_F(URegistryTest, WrongTypeBadNamesAndOversizedValuesAreRefused) {
  URegistry theRegistry;
  // 7 marks the variable as untouched. It is checked after both failing reads, the one without a
  // key and the one with the wrong type.
  uint32_t theValue = 7;
  EXPECT_EQ(theRegistry.ReadDWord("x", theValue), keseNotOpen);
  EXPECT_EQ(theRegistry.WriteDWord("x", 1), keseNotOpen);
  // In order: no name at all, an empty part at the start, at the end and in the middle, and bytes
  // that aren't UTF-8, since 0xC3 needs a continuation byte and 0x28 is none.
  for (const char* thePath : {"", "\\Software", "Software\\", "Software\\\\Corvanta", "\xC3\x28"}) {
    EXPECT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, thePath), keseInvalidName) << thePath;
  }
  EXPECT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, std::string(URegistry::kMaxNameBytes + 1, 'k')),
            keseInvalidName);
  // A root that is neither of the two known ones is refused with the same code as a bad name.
  EXPECT_EQ(theRegistry.CreateKey(static_cast<URegistryRoot>(2), kMain), keseInvalidName);

  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
  ASSERT_EQ(theRegistry.WriteString("Brightness", "high"), keseOK);
  // A string is not converted to a number; reading a value as another type counts as corrupt data.
  EXPECT_EQ(theRegistry.ReadDWord("Brightness", theValue), keseCorruptData);
  EXPECT_EQ(theValue, 7u);
  EXPECT_EQ(theRegistry.WriteDWord(std::string(URegistry::kMaxNameBytes + 1, 'n'), 1), keseInvalidName);
  // One byte above the limit. The letters are ASCII, so as a string the value is over the limit
  // whether it is counted in UTF-8 or UTF-16 bytes.
  const std::string theHuge(URegistry::kMaxValueBytes + 1, 'x');
  EXPECT_EQ(theRegistry.WriteBinary("Huge", theHuge.data(), static_cast<uint32_t>(theHuge.size())), keseOutOfRange);
  EXPECT_EQ(theRegistry.WriteString("Huge", UWideString(theHuge)), keseOutOfRange);
}

// One damaged file. mName becomes part of the test's name, so it has to be unique and made of
// letters, digits or underscores.
struct DamagedCase {
  const char* mName;
  std::string mText;
  const char* mWhy;  ///< for the failure message only
};

// WithParamInterface adds GetParam to a fixture that already derives from Test, so the folders and
// helpers above can be reused.
class URegistryDamaged : public URegistryTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(URegistryDamaged, FileIsRefusedAndLeftUntouched) {
  WriteFile(UserFile(), GetParam().mText);
  // Succeeds even with a damaged file in place. The file is read on first use, so it is CreateKey
  // that reports the damage.
  Reload();
  URegistry theRegistry;
  EXPECT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseCorruptData) << GetParam().mWhy;
  EXPECT_EQ(theRegistry.DeleteKey(kuRegistryCurrentUser, kMain), keseCorruptData);
  // The refused calls left nothing pending. A Flush that wrote here would replace the user's
  // damaged but perhaps recoverable file with an empty registry.
  EXPECT_EQ(URegistry::Flush(), keseOK);
  EXPECT_EQ(ReadFile(UserFile()), GetParam().mText);
  // The machine root is not affected.
  EXPECT_EQ(theRegistry.CreateKey(kuRegistryLocalMachine, kMain), keseOK);
}

// Each row breaks one rule of the format. 4294967296 is 2^32, one more than a dword holds. The
// duplicate rows differ in case alone, because names are compared without it. In EmptyKeyPart the
// file holds four backslashes, which unescape to two and so leave an empty part between "A" and
// "B". An empty string value still needs its second tab, which is what MissingField lacks.
INSTANTIATE_TEST_SUITE_P(
    Table, URegistryDamaged,
    ::testing::Values(
        DamagedCase{"Empty", "", "empty file"},
        DamagedCase{"WrongHeader", "orvane-registry\t2\nkey\tA\n", "version"},
        DamagedCase{"ValueBeforeKey", "orvane-registry\t1\ndword\tx\t1\n", "no key"},
        DamagedCase{"DWordNotNumber", "orvane-registry\t1\nkey\tA\ndword\tx\t-1\n", "dword"},
        DamagedCase{"DWordTooBig", "orvane-registry\t1\nkey\tA\ndword\tx\t4294967296\n", "dword"},
        DamagedCase{"OddHex", "orvane-registry\t1\nkey\tA\nbinary\tx\tabc\n", "hex"},
        DamagedCase{"NotHex", "orvane-registry\t1\nkey\tA\nbinary\tx\tzz\n", "hex"},
        DamagedCase{"BadEscape", "orvane-registry\t1\nkey\tA\nstring\tx\ta\\q\n", "escape"},
        DamagedCase{"MissingField", "orvane-registry\t1\nkey\tA\nstring\tx\n", "fields"},
        DamagedCase{"ExtraField", "orvane-registry\t1\nkey\tA\nstring\tx\ty\tz\n", "fields"},
        DamagedCase{"UnknownKind", "orvane-registry\t1\nkey\tA\nqword\tx\t1\n", "kind"},
        DamagedCase{"DuplicateValue", "orvane-registry\t1\nkey\tA\ndword\tx\t1\ndword\tX\t2\n", "twice"},
        DamagedCase{"DuplicateKey", "orvane-registry\t1\nkey\tA\nkey\ta\n", "twice"},
        DamagedCase{"EmptyKeyPart", "orvane-registry\t1\nkey\tA\\\\\\\\B\n", "path"},
        DamagedCase{"BadUTF8", "orvane-registry\t1\nkey\t\xFF\n", "utf-8"},
        DamagedCase{"Truncated", "orvane-registry\t1\nkey\tA\nbinary\tx\t0", "cut short"}),
    [](const ::testing::TestParamInfo<DamagedCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(URegistryTest, OversizedFileIsRefused) {
  WriteFile(UserFile(), "orvane-registry\t1\n");
  // The file is extended with zero bytes after a valid header. Getting keseOutOfRange and not
  // keseCorruptData shows that the size is checked before the contents are parsed.
  fs::resize_file(UserFile(), URegistry::kMaxFileBytes + 1);
  Reload();
  URegistry theRegistry;
  EXPECT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOutOfRange);
}

TEST_F(URegistryTest, UnwritableMachineFolderFallsBackBesideTheUserFolder) {
  // A folder below a plain file can never be made, even by root.
  WriteFile(mFolder / "plain", "x");
  // SetFolders accepts a folder that can't be used. The problem shows up when the root is first
  // needed, in CreateKey below.
  ASSERT_EQ(URegistry::SetFolders(UserFolder().string(), (mFolder / "plain" / "machine").string()), keseOK);
  // Logging starts after SetFolders, so the message found in the log comes from the CreateKey
  // call.
  ESSetDebugLogFile((mFolder / "log.txt").string());
  URegistry theRegistry;
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryLocalMachine, kMain), keseOK);
  ESSetDebugLogFile("");
  // Never silently: the log names the folder that could not be used.
  EXPECT_NE(ReadFile(mFolder / "log.txt").find("plain/machine cannot be written"), std::string::npos);
  ASSERT_EQ(theRegistry.WriteDWord("Orvane", 1), keseOK);
  ASSERT_EQ(theRegistry.CloseKey(), keseOK);
  // GetFolder reports the folder in use and not the one asked for. The fallback has its own
  // subfolder, so the two roots still don't share a file.
  EXPECT_EQ(URegistry::GetFolder(kuRegistryLocalMachine), (UserFolder() / "machine").string());
  EXPECT_TRUE(fs::exists(UserFolder() / "machine" / URegistry::kFileName));
}

}  // namespace
