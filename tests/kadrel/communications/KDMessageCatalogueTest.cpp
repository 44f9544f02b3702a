// The wire catalogue: every game message id, its class, label, size and
// path, exported with sample values and read back through the factory; and
// the buffers the factory refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/es/ESVerify.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDMessageFactory.h"

namespace {

// Says what a message carries beyond its fixed bytes and texts, and so what TabledSize adds:
// nothing for kFixed, the packed length in bytes for kLasso, and 4 bytes an id for kPerUnit. Texts
// are counted apart from this, which is why Chat is kFixed although it has two of them.
enum KDListKind { kFixed, kLasso, kPerUnit };

// The expected facts about one message id. Rows are handed to the tests as parameters, and the
// failure of one row leaves the others running.
struct KDCatalogueRow {
  // Stands in byte 1 of the exported form, and also names the row's test.
  uint8_t mID;
  const char* mLabel;
  uint32_t mFixedBytes;  ///< header and selection number included
  uint32_t mStrings;     ///< exported texts on top of the fixed bytes
  KDListKind mList;
  // Expected answer of KDIsSelectionMessageID, which is asked by id alone, with no message at
  // hand.
  bool mSelection;
  // Expected answer of GetCanSendWhilePaused on a message fresh from the factory.
  bool mWhilePaused;
};

// A new game message needs a row here, or the comparison with KDGetMessageIDs fails. Sizes count
// from the 4 header bytes and the selection number: Select Unit is 4 + 1 + 4 for its unit id = 9,
// and a message without fields is 5. Gaps in the ids are meant to be refused; 0x45 is used below
// as such an id.
const KDCatalogueRow kRows[] = {
    {0x41, "Edict Proposal", 7, 0, kFixed, false, false},
    {0x42, "Edict Vote", 9, 0, kFixed, false, false},
    {0x43, "New Edict Enabled", 12, 0, kFixed, false, false},
    {0x44, "Pay Tribute", 27, 0, kFixed, false, true},
    {0x46, "Edict Pre-Proposal", 7, 0, kFixed, false, false},
    {0x47, "Edict Pre-Proposal Response", 9, 0, kFixed, false, false},
    {0x48, "Select Unit", 9, 0, kFixed, true, true},
    {0x49, "Add Unit To Selected Group", 9, 0, kFixed, true, true},
    {0x4A, "Remove Unit From Selected Group", 9, 0, kFixed, true, true},
    {0x4B, "Unselect All Units", 5, 0, kFixed, true, true},
    {0x4C, "Attack Unit", 11, 0, kFixed, false, false},
    {0x4D, "Path To", 23, 0, kFixed, false, false},
    {0x4E, "Select Units", 8, 0, kLasso, true, true},
    {0x4F, "Add Units To Selected Group", 8, 0, kLasso, true, true},
    {0x50, "Remove Units From Selected Group", 8, 0, kLasso, true, true},
    {0x51, "Gather Resource", 10, 0, kFixed, false, false},
    {0x52, "Research Technology", 18, 0, kFixed, false, false},
    {0x53, "Remove Technology", 15, 0, kFixed, false, false},
    {0x54, "Set Water Level", 6, 0, kFixed, false, false},
    {0x55, "Make World Visible", 5, 0, kFixed, false, false},
    {0x56, "Build Unit", 22, 0, kFixed, false, false},
    {0x57, "Repair Unit", 10, 0, kFixed, false, false},
    {0x58, "Halt Selected Group", 5, 0, kFixed, false, false},
    {0x59, "Build Wall", 29, 0, kFixed, false, false},
    {0x5A, "Chat", 5, 2, kFixed, false, false},
    {0x5B, "Full Player Information", 48, 1, kFixed, false, true},
    {0x5C, "Delete Unit", 6, 0, kFixed, false, false},
    {0x5D, "Start Loading", 19, 0, kFixed, false, true},
    {0x5E, "Start Loading Response", 81, 1, kFixed, false, true},
    {0x5F, "Game Speed", 9, 0, kFixed, false, false},
    {0x60, "Game Options", 13, 1, kFixed, false, false},
    {0x61, "Dropoff Resource", 9, 0, kFixed, false, false},
    {0x62, "Toggle Day/Night", 5, 0, kFixed, false, false},
    {0x63, "Snap to Daylight", 5, 0, kFixed, false, false},
    {0x64, "Load or Save", 20, 1, kFixed, false, true},
    {0x65, "Toggle Collision Detection", 13, 0, kFixed, false, false},
    {0x66, "Set Rally Goal", 22, 0, kFixed, false, false},
    {0x67, "Load Unit(s) Into Transport", 14, 0, kFixed, false, false},
    {0x68, "Unload Unit(s) From Transport", 17, 0, kFixed, false, false},
    {0x6A, "Player Slot Info", 11, 1, kFixed, false, false},
    {0x6B, "Hack A New Unit", 18, 0, kFixed, false, false},
    {0x6C, "Increment Epic", 5, 0, kFixed, false, false},
    {0x6D, "Record Frames", 6, 0, kFixed, false, false},
    {0x6E, "Camera Location", 17, 0, kFixed, false, false},
    {0x6F, "Zoom Info", 9, 0, kFixed, false, false},
    {0x70, "Attack Players", 10, 0, kFixed, false, false},
    {0x71, "Load Unit Data", 10, 0, kFixed, false, true},
    {0x72, "Join Patrol Route", 10, 0, kFixed, false, false},
    {0x73, "Follow Unit", 9, 0, kFixed, false, false},
    {0x74, "Attack Units", 263, 0, kFixed, false, false},
    {0x75, "Cast Calamity", 29, 0, kFixed, false, false},
    {0x76, "Always Add Units To Selected Group", 9, 0, kFixed, true, true},
    {0x77, "Upgrade Unit", 13, 0, kFixed, false, false},
    {0x78, "ChangeFormation", 10, 0, kFixed, false, false},
    {0x79, "Explore", 5, 0, kFixed, false, false},
    {0x7A, "Update Ping Stat", 10, 0, kFixed, false, true},
    {0x7B, "Load Unit(s) Into Garrison", 14, 0, kFixed, false, false},
    {0x7C, "Migration Slot Info", 7, 0, kFixed, false, false},
    {0x7D, "In Game Chat", 18, 1, kFixed, false, true},
    {0x80, "Set Airport Command", 22, 0, kFixed, false, false},
    {0x81, "Replant Farms", 9, 0, kFixed, false, false},
    {0x82, "Add Selection To Saved Group", 6, 0, kFixed, true, true},
    {0x83, "Create Saved Group", 6, 0, kFixed, false, false},
    {0x84, "Select Saved Group", 7, 0, kFixed, true, true},
    {0x85, "Cheat Code", 13, 0, kFixed, false, false},
    {0x86, "Build Gate", 25, 0, kFixed, false, false},
    {0x87, "Clear Airport Commands", 5, 0, kFixed, false, false},
    {0x88, "Enter Shift Mode", 9, 0, kFixed, false, false},
    {0x89, "Exit Shift Mode", 9, 0, kFixed, false, false},
    {0x8A, "Stop Active Group", 5, 0, kFixed, false, false},
    {0x8B, "Remove Improvement", 13, 0, kFixed, false, false},
    {0x8C, "Lock Unlock", 6, 0, kFixed, false, false},
    {0x8D, "ChangeSelectedUnitCollisionSphere", 6, 0, kFixed, false, false},
    {0x8E, "Increment Rally Timer", 6, 0, kFixed, false, false},
    {0x8F, "Smart Farmers", 10, 0, kFixed, false, false},
    {0x90, "Return To Base", 10, 0, kFixed, false, false},
    {0x91, "Game Restarting", 5, 0, kFixed, false, true},
    {0x92, "Heal Unit", 9, 0, kFixed, false, false},
    {0x93, "Clear Saved Group", 6, 0, kFixed, false, false},
    {0x94, "Load Percent", 13, 0, kFixed, false, false},
    {0x95, "Immediate Cargo Unload", 14, 0, kFixed, false, false},
    {0x96, "Select These Units", 9, 0, kPerUnit, true, true},
    {0x97, "Load Main Screen", 6, 0, kFixed, false, true},
    {0x98, "Load Main Screen Response", 7, 0, kFixed, false, true},
    {0x99, "Set Diplomatic Stance", 13, 0, kFixed, false, true},
    {0x9A, "Load or Save Repsponse", 9, 0, kFixed, false, true},
    {0x9B, "Add Remove Resources", 19, 0, kFixed, false, true},
    {0x9C, "Send Flare", 13, 0, kFixed, false, false},
    {0x9D, "End Cinematic", 9, 0, kFixed, false, false},
    {0x9E, "Set Unit Behavior", 9, 0, kFixed, false, false},
    {0x9F, "Attack Ground", 13, 0, kFixed, false, false},
    {0xA0, "Scramble Aircraft", 17, 0, kFixed, false, false},
    {0xA1, "Select Player Chat Type", 9, 0, kFixed, false, true},
    {0xA2, "Select Custom Player For Chat", 10, 0, kFixed, false, true},
    {0xA3, "Resign", 5, 0, kFixed, false, true},
    {0xA4, "Disband", 5, 0, kFixed, false, false},
    {0xA5, "Self Destruct", 5, 0, kFixed, false, false},
    {0xA6, "Report Statistics", 13, 0, kFixed, false, false},
    {0xA8, "Lag Status", 8, 0, kFixed, false, false},
    {0xA9, "Full Game Options", 61, 1, kFixed, false, false},
    {0xAA, "Player Information", 21, 0, kFixed, false, true},
    {0xAB, "Pack Unpack", 10, 0, kFixed, false, false},
    {0xAC, "Return To Work", 5, 0, kFixed, false, false},
    {0xAD, "Tribute Unit", 9, 0, kFixed, false, false},
    {0xAE, "Immediate One-Shot", 13, 0, kFixed, false, false},
    {0xAF, "Toggle Sweat Shop", 9, 0, kFixed, false, false},
    {0xB0, "Toggle Auto Cast", 9, 0, kFixed, false, false},
    {0xB1, "Toggle Super Siege", 9, 0, kFixed, false, false},
    {0xB2, "Steal Technology", 13, 0, kFixed, false, false},
    {0xB5, "Online Pid Info", 79, 1, kFixed, false, true},
    {0xB6, "Increment War Coffer", 9, 0, kFixed, false, false},
    {0xB7, "Fire Scenario Effect", 9, 0, kFixed, false, false},
    {0xB8, "Paratrooper Air Strike", 22, 0, kFixed, false, false},
    {0xB9, "Swap Selected Unit", 9, 0, kFixed, true, true},
    {0xBA, "Cancel Artillery Barage", 9, 0, kFixed, false, false},
    {0xBB, "DesignateFlagShip", 5, 0, kFixed, false, false},
    {0xBC, "Update Countdown Timer", 10, 0, kFixed, false, false},
    {0xBD, "Cancel Countdown Timer", 5, 0, kFixed, false, false},
    {0xBE, "Online Automatch Info", 13, 0, kFixed, false, true},
    {0xBF, "Default Unit Behavior", 14, 0, kFixed, false, false},
    {0xC0, "CP Resignation", 10, 0, kFixed, false, false},
};

// Starts from an empty vector on every call, so two results can be compared byte for byte.
std::vector<uint8_t> Export(const NEMessage& inMessage) {
  std::vector<uint8_t> theBuffer;
  inMessage.ExportMessage(theBuffer);
  return theBuffer;
}

/// A message of the id's class with sample values, addressed and numbered
/// away from every default.
KDMessage* MakeSample(uint8_t inID) {
  KDMessage* theMessage = KDMakeMessage(inID);
  theMessage->FillSampleValues();
  theMessage->mDestination = 7;
  theMessage->mSource = 9;
  theMessage->mSelectionNumber = 0xA7;
  return theMessage;
}

/// The size the table gives: fixed bytes, list lengths, and each text's
/// export form (a 32-bit length and 2 bytes a character) read off the wire.
uint32_t TabledSize(const KDCatalogueRow& inRow, KDMessage& inMessage, const std::vector<uint8_t>& inBuffer) {
  // The sum starts from the table and not from ExportSize, so that the class's own size count is
  // tested against a figure it did not supply.
  uint32_t theSize = inRow.mFixedBytes;
  // The cast is unchecked and rests on the row: kLasso may only mark ids whose class derives from
  // KDMLassoMessage, and kPerUnit only the class KDMSelectTheseUnits.
  if (inRow.mList == kLasso) theSize += static_cast<KDMLassoMessage&>(inMessage).mIDs.mLength;
  if (inRow.mList == kPerUnit) {
    theSize += 4 * static_cast<uint32_t>(static_cast<KDMSelectTheseUnits&>(inMessage).mUnitIDs.size());
  }
  // Texts lie where the class puts them; find each by its sample content.
  uint32_t theTexts = 0;
  // Tries each byte offset as the start of a text, since fields of odd size can put a text
  // anywhere. The search ends once the row's number of texts is found, so a row with none skips
  // the loop.
  for (uint32_t i = 0; i + 4 <= inBuffer.size() && theTexts < inRow.mStrings; ++i) {
    uint32_t theLength = 0;
    // Copied out because the offset need not be aligned for a 32-bit read.
    std::memcpy(&theLength, &inBuffer[i], 4);
    // A hit needs a length from 13 to 19, room for the whole text, and the characters S and a in
    // the low bytes of the first two 2-byte units. Sample texts must keep to this shape to be
    // found. The range test comes first, so the doubled length cannot overflow and the two byte
    // reads stay inside the buffer.
    if (theLength >= 13 && theLength < 20 && i + 4 + 2 * theLength <= inBuffer.size() && inBuffer[i + 4] == 'S' &&
        inBuffer[i + 6] == 'a') {
      theSize += 4 + 2 * theLength;
      ++theTexts;
      // Together with the loop's own step this moves just past the text. For 13 characters the
      // text takes 4 + 26 = 30 bytes: 29 are added here and 1 by the loop.
      i += 3 + 2 * theLength;
    }
  }
  // Fails the calling test when the export holds fewer texts than the row says, instead of leaving
  // only a puzzling size difference.
  EXPECT_EQ(theTexts, inRow.mStrings);
  return theSize;
}

// Carries no state of its own; each TEST_P below runs once for each row of kRows.
class KDMessageCatalogue : public ::testing::TestWithParam<KDCatalogueRow> {};

// Checks the message as the factory hands it over, before anything is set: selection number 0 and
// both addresses kNEAddressAll. MakeSample picks 7, 9 and 0xA7 because they differ from these.
TEST_P(KDMessageCatalogue, ClassLabelPathAndPause) {
  const KDCatalogueRow& theRow = GetParam();
  KDMessage* theMessage = KDMakeMessage(theRow.mID);
  ASSERT_NE(theMessage, nullptr);
  EXPECT_EQ(theMessage->mType, theRow.mID);
  EXPECT_STREQ(theMessage->GetMessageLabel(), theRow.mLabel);
  EXPECT_EQ(KDIsSelectionMessageID(theRow.mID), theRow.mSelection);
  EXPECT_EQ(theMessage->GetCanSendWhilePaused(), theRow.mWhilePaused);
  EXPECT_EQ(theMessage->mSelectionNumber, 0);
  EXPECT_EQ(theMessage->mDestination, kNEAddressAll);
  EXPECT_EQ(theMessage->mSource, kNEAddressAll);
  // Gives back the reference that came from the factory; messages made this way are not deleted
  // directly.
  theMessage->Dereference();
}

// Goes from object to bytes and back to an object, then to bytes again. Comparing the two exports
// covers the exported fields of every class without the test having to know them.
TEST_P(KDMessageCatalogue, ExportsItsTabledFormAndImportsEqual) {
  const KDCatalogueRow& theRow = GetParam();
  KDMessage* theMessage = MakeSample(theRow.mID);
  const std::vector<uint8_t> theBuffer = Export(*theMessage);
  EXPECT_EQ(theBuffer.size(), TabledSize(theRow, *theMessage, theBuffer));
  // A second, independent check: the size the class announces must equal the bytes it really
  // writes.
  EXPECT_EQ(theBuffer.size(), theMessage->ExportSize());
  ASSERT_GE(theBuffer.size(), 5u);
  EXPECT_EQ(theBuffer[1], theRow.mID);
  // These two ids write their 4-byte field first, at bytes 4 to 7, which moves the selection
  // number to byte 8. The others have it at byte 4, right after the header.
  const bool theNumberLast = theRow.mID == 0x73 || theRow.mID == 0xB7;
  EXPECT_EQ(theBuffer[theNumberLast ? 8 : 4], 0xA7);
  // The sample values show on the wire: a default message of the class
  // exports other bytes wherever the class has fields.
  KDMessage* theDefault = KDMakeMessage(theRow.mID);
  // Given the same addresses and number as the sample, so that a difference between the two
  // exports can only come from the class's own fields.
  theDefault->mDestination = 7;
  theDefault->mSource = 9;
  theDefault->mSelectionNumber = 0xA7;
  // A 5-byte export is just header and selection number, so sample and default would rightly be
  // equal there.
  if (theBuffer.size() > 5) {
    EXPECT_NE(Export(*theDefault), theBuffer);
  }
  theDefault->Dereference();

  NEMessage* theCopy = KDCreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
  ASSERT_NE(theCopy, nullptr);
  EXPECT_EQ(theCopy->mType, theRow.mID);
  EXPECT_EQ(theCopy->mDestination, 7);
  EXPECT_EQ(theCopy->mSource, 9);
  EXPECT_EQ(static_cast<KDMessage*>(theCopy)->mSelectionNumber, 0xA7);
  EXPECT_EQ(Export(*theCopy), theBuffer);
  theCopy->Dereference();
  theMessage->Dereference();
}

// The factory has to use up the buffer exactly. For a 22-byte message the loop tries lengths 0 to
// 21, and the last part tries 23.
TEST_P(KDMessageCatalogue, EveryTruncationAndATrailingByteAreRefusedWithOneReport) {
  const KDCatalogueRow& theRow = GetParam();
  KDMessage* theMessage = MakeSample(theRow.mID);
  std::vector<uint8_t> theBuffer = Export(*theMessage);
  theMessage->Dereference();
  for (uint32_t theSize = 0; theSize < theBuffer.size(); ++theSize) {
    // Read anew for each length, so one wrong count does not make the following lengths fail too.
    // Exactly one more is expected: a second report for the same buffer is an error as well.
    const uint32_t theReports = ESGetVerifyFailureCount();
    EXPECT_EQ(KDCreateMessage(theBuffer.data(), theSize), nullptr) << theSize;
    EXPECT_EQ(ESGetVerifyFailureCount(), theReports + 1) << theSize;
  }
  theBuffer.push_back(0);
  const uint32_t theReports = ESGetVerifyFailureCount();
  EXPECT_EQ(KDCreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size())), nullptr);
  EXPECT_EQ(ESGetVerifyFailureCount(), theReports + 1);
}

INSTANTIATE_TEST_SUITE_P(EveryID, KDMessageCatalogue, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<KDCatalogueRow>& inInfo) {
                           // An x and two hex digits, such as x41, take 4 of the 8 bytes with the
                           // terminator. The test library wants names that are unique and made of
                           // letters, digits and underscores, which holds as long as no id is
                           // listed twice.
                           char theName[8];
                           std::snprintf(theName, sizeof(theName), "x%02X", inInfo.param.mID);
                           return std::string(theName);
                         });

// Compares in both directions: an id known to the factory but not tabled, a tabled id it does not
// know, and a row entered twice all make the lists differ. The table is sorted first, so the order
// of rows is free, but KDGetMessageIDs must return ascending ids.
TEST(KDMessageCatalogueTable, HoldsEveryGameMessageOnce) {
  std::vector<uint8_t> theIDs;
  for (const KDCatalogueRow& theRow : kRows) theIDs.push_back(theRow.mID);
  std::sort(theIDs.begin(), theIDs.end());
  EXPECT_EQ(KDGetMessageIDs(), theIDs);
}

// Pins the byte offsets: x at 5, y at 9, entry at 13, the flag at 17 and yaw at 18, giving 18 + 4
// = 22. A round trip alone would not notice two fields swapped in both export and import.
TEST(KDMessageWire, BuildUnitWritesItsFieldsInOrder) {
  KDMBuildUnit theMessage(1.5f, -2.25f, 0x04030201u, true, 0.75f);
  theMessage.mSelectionNumber = 3;
  const std::vector<uint8_t> theBuffer = Export(theMessage);
  ASSERT_EQ(theBuffer.size(), 22u);
  // The floats chosen have exact binary forms, so they can be compared for equality after the
  // copy.
  float theX = 0, theY = 0, theYaw = 0;
  uint32_t theEntry = 0;
  std::memcpy(&theX, &theBuffer[5], 4);
  std::memcpy(&theY, &theBuffer[9], 4);
  std::memcpy(&theEntry, &theBuffer[13], 4);
  std::memcpy(&theYaw, &theBuffer[18], 4);
  EXPECT_EQ(theBuffer[4], 3);
  EXPECT_EQ(theX, 1.5f);
  EXPECT_EQ(theY, -2.25f);
  EXPECT_EQ(theBuffer[13], 0x01);  // little-endian
  EXPECT_EQ(theEntry, 0x04030201u);
  EXPECT_EQ(theBuffer[17], 1);
  EXPECT_EQ(theYaw, 0.75f);
}

// Spells out the whole buffer. The 255 bytes are the default addresses, 0x73 is the type, the id
// follows low byte first, and the selection number 0x55 closes the message.
TEST(KDMessageWire, FollowUnitPutsItsIDBeforeTheSelectionNumber) {
  KDMFollowUnit theMessage(0x11223344u);
  theMessage.mSelectionNumber = 0x55;
  EXPECT_EQ(Export(theMessage), (std::vector<uint8_t>{255, 0x73, 255, 0, 0x44, 0x33, 0x22, 0x11, 0x55}));
}

TEST(KDMessageWire, MessageWithoutFieldsIsFiveBytes) {
  KDMUnselectAllUnits theMessage;
  theMessage.mSelectionNumber = 9;
  EXPECT_EQ(Export(theMessage), (std::vector<uint8_t>{255, 0x4B, 255, 0, 9}));
}

// One malformed input. The name becomes part of the test's name, so it must be unique and hold no
// spaces or punctuation.
struct KDRefusedBuffer {
  const char* mName;
  std::vector<uint8_t> mBuffer;
};

class KDMessageRefused : public ::testing::TestWithParam<KDRefusedBuffer> {};

// Refusal has two sides, a null result and a single report, so that a bad buffer is neither
// accepted nor dropped silently.
TEST_P(KDMessageRefused, GivesNoMessageAndOneReport) {
  const std::vector<uint8_t>& theBuffer = GetParam().mBuffer;
  const uint32_t theReports = ESGetVerifyFailureCount();
  EXPECT_EQ(KDCreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size())), nullptr);
  EXPECT_EQ(ESGetVerifyFailureCount(), theReports + 1);
}

// Builds a buffer of the full 263 bytes, the size Attack Units has in the table, with the count in
// its last byte. As the length is right, only the count can decide between acceptance and refusal.
std::vector<uint8_t> AttackUnitsWithCount(uint8_t inCount) {
  std::vector<uint8_t> theBuffer(263, 0);
  theBuffer[1] = 0x74;
  theBuffer[262] = inCount;
  return theBuffer;
}

// Some cases turn on arithmetic. The chat text claims 3 characters, 6 bytes, where 2 remain. Two
// unit ids would need 9 + 8 = 17 bytes of a 13-byte buffer. In the wrapping case the count is
// 0x40000000; times 4 that is 2 to the 32nd, which becomes 0 in 32 bits, so a naive size check
// would find the 9-byte buffer just right.
INSTANTIATE_TEST_SUITE_P(
    Hostile, KDMessageRefused,
    ::testing::Values(
        KDRefusedBuffer{"UnlistedIDBetweenTheGameIDs", {0, 0x45, 0, 0, 0}},
        KDRefusedBuffer{"UnlistedIDAboveTheGameIDs", {0, 0xFD, 0, 0, 0}},
        KDRefusedBuffer{"EngineIDGivenToTheGameFactory", {0, 40, 0, 0, 0}},
        KDRefusedBuffer{"AttackUnitsCountAbove64", AttackUnitsWithCount(65)},
        // A chat text that claims 3 characters where 1 follows.
        KDRefusedBuffer{"TextRunningPastTheEnd", {0, 0x5A, 0, 0, 0, 3, 0, 0, 0, 'a', 0}},
        // A lasso whose length byte claims 9 packed bytes where 3 follow.
        KDRefusedBuffer{"LassoLengthBeyondTheBuffer", {0, 0x4E, 0, 0, 0, 9, 1, 255, 0, 0}},
        // Select-these-units claiming 2 ids where one follows.
        KDRefusedBuffer{"UnitCountBeyondTheBuffer", {0, 0x96, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 1}},
        KDRefusedBuffer{"UnitCountThatWouldWrap", {0, 0x96, 0, 0, 0, 0, 0, 0, 0x40}}),
    [](const ::testing::TestParamInfo<KDRefusedBuffer>& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDMessageRefusedNull, NullBufferGivesNoMessageAndOneReport) {
  const uint32_t theReports = ESGetVerifyFailureCount();
  EXPECT_EQ(KDCreateMessage(nullptr, 5), nullptr);
  EXPECT_EQ(ESGetVerifyFailureCount(), theReports + 1);
  // Matches the text of the failed check word for word, so renaming the factory's parameter or
  // rewording the check breaks this line.
  EXPECT_STREQ(ESGetLastVerifyExpression(), "inMemory != NULL");
}

TEST(KDMessageRefusedNull, UnlistedIDIsReportedAsUndefined) {
  const std::vector<uint8_t> theBuffer{0, 0x45, 0, 0, 0};
  EXPECT_EQ(KDCreateMessage(theBuffer.data(), 5), nullptr);
  EXPECT_STREQ(ESGetLastVerifyExpression(), "Undefined message type");
}

// The accepted side of the limit; the same buffer with 65 is among the refused ones.
TEST(KDMessageAttackUnits, SixtyFourTargetsAreAccepted) {
  const std::vector<uint8_t> theBuffer = AttackUnitsWithCount(64);
  NEMessage* theMessage = KDCreateMessage(theBuffer.data(), 263);
  ASSERT_NE(theMessage, nullptr);
  EXPECT_EQ(static_cast<KDMAttackUnits*>(theMessage)->mTargetCount, 64);
  theMessage->Dereference();
}

struct KDFixedTextCase {
  uint8_t mID;
  // Counts bytes including the terminator. The test finds the field by going back this far from
  // the end of the buffer, so it only works for a field that comes last.
  uint32_t mLength;  ///< the text field, the last field of its message
};

class KDMessageFixedText : public ::testing::TestWithParam<KDFixedTextCase> {};

// Here the import repairs instead of refusing: the buffer keeps its right length, and only the
// text lacks its end. With 9 bytes of x in the Start Loading field, 8 must come back, the last
// byte having become the terminator.
TEST_P(KDMessageFixedText, UnterminatedTextIsCutToTheField) {
  const KDFixedTextCase& theCase = GetParam();
  KDMessage* theSample = MakeSample(theCase.mID);
  std::vector<uint8_t> theBuffer = Export(*theSample);
  theSample->Dereference();
  std::memset(&theBuffer[theBuffer.size() - theCase.mLength], 'x', theCase.mLength);
  NEMessage* theMessage = KDCreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
  ASSERT_NE(theMessage, nullptr);
  const char* theText = nullptr;
  // At most one of the three casts fits and sets the text. A case for another class needs its own
  // line here, otherwise the null check below stops the test.
  if (auto* theStart = dynamic_cast<KDMStartLoading*>(theMessage)) theText = theStart->mRoomName.data();
  if (auto* theAnswer = dynamic_cast<KDMStartLoadingResponse*>(theMessage)) theText = theAnswer->mBlock.data();
  if (auto* thePid = dynamic_cast<KDMOnlinePid*>(theMessage)) theText = thePid->mBlock.data();
  ASSERT_NE(theText, nullptr);
  EXPECT_EQ(std::string(theText), std::string(theCase.mLength - 1, 'x'));
  theMessage->Dereference();
}

INSTANTIATE_TEST_SUITE_P(Fields, KDMessageFixedText,
                         ::testing::Values(KDFixedTextCase{0x5D, 9}, KDFixedTextCase{0x5E, 73},
                                           KDFixedTextCase{0xB5, 73}));

// The same limit on the sending side, where the text comes from a caller and may be too long or
// null; null gives an empty name.
TEST(KDMessageFixedText, SendingConstructorCutsAndTerminates) {
  KDMStartLoading theMessage(2, 77, "A room name longer than nine");
  EXPECT_EQ(std::string(theMessage.mRoomName.data()), "A room n");  // 8 characters and the terminator
  KDMStartLoading theNone(2, 77, nullptr);
  EXPECT_EQ(std::string(theNone.mRoomName.data()), "");
}

// The same two objects are asked before and after the flag changes, which shows that it is read at
// the time of the call and not stored when a message is built.
TEST(KDMessageSending, WatchingMachineSendsOnlyWatchOnlyMessages) {
  const KDMGameRestarting theRestart;  // may go while watching
  const KDMPathTo thePath;
  EXPECT_TRUE(theRestart.GetIsAvailableToSend());
  EXPECT_TRUE(thePath.GetIsAvailableToSend());
  gKDWatchOnly = 1;
  EXPECT_TRUE(theRestart.GetIsAvailableToSend());
  EXPECT_FALSE(thePath.GetIsAvailableToSend());
  // The flag is global, so it must go back to 0 or later tests in the same process would run as a
  // watching machine. The checks above are EXPECT and not ASSERT, so a failure still reaches this
  // line.
  gKDWatchOnly = 0;
}

// Engine and game messages are registered by separate calls, after which the one entry point
// NEMessage::CreateMessage must serve both.
TEST(KDMessageEngineFactory, ChoosesTheClassByIDAndRefusesUnregisteredIDs) {
  ASSERT_EQ(NEMessage::RegisterKnownMessages(), keseOK);
  KDRegisterMessageFactory();
  std::vector<uint8_t> theBuffer;
  NEMPhysicsTick(3, 2, 10, 1, 0).ExportMessage(theBuffer);
  NEMessage* theMarker = NEMessage::CreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
  // The cast yields null both for a missing message and for one of another class, so this single
  // check clears the way for the unchecked casts that follow.
  ASSERT_NE(dynamic_cast<NEMPhysicsTick*>(theMarker), nullptr);
  EXPECT_EQ(static_cast<NEMPhysicsTick*>(theMarker)->mMessageCount, 3u);
  EXPECT_EQ(static_cast<NEMPhysicsTick*>(theMarker)->mChecksumRequest, 1);
  theMarker->Dereference();
  // Reuses the buffer that still holds the tick. The export has to replace the old contents; if it
  // appended, the first type byte would still be the tick's.
  KDMSelectUnit(0x01020304u).ExportMessage(theBuffer);
  NEMessage* theSelect = NEMessage::CreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
  ASSERT_NE(dynamic_cast<KDMSelectUnit*>(theSelect), nullptr);
  EXPECT_EQ(static_cast<KDMSelectUnit*>(theSelect)->mUnitID, 0x01020304u);
  theSelect->Dereference();
  // No constructor for engine id 44 or for 254; a header cut short.
  for (const std::vector<uint8_t>& theRefused :
       {std::vector<uint8_t>{255, 44, 255, 0}, std::vector<uint8_t>{255, 254, 255, 0}, std::vector<uint8_t>{255, 40}}) {
    const uint32_t theReports = ESGetVerifyFailureCount();
    EXPECT_EQ(NEMessage::CreateMessage(theRefused.data(), static_cast<uint32_t>(theRefused.size())), nullptr);
    EXPECT_EQ(ESGetVerifyFailureCount(), theReports + 1);
  }
}

// Two numbers are in play: 42 from the constructor, which ties a response to its request, and 7,
// the send-to-all wait id set afterwards. Setting 7 must not disturb the matching by 42.
TEST(KDMessageLoadOrSave, IsAnsweredByTheResponseWithItsWaitID) {
  KDMLoadOrSaveGame theSave(UWideString("slot"), 100, false, true, 42, false);
  theSave.SetSendToAllAndWaitMessageID(7);
  uint32_t theID = 0;
  EXPECT_TRUE(theSave.GetSendToAllAndWaitMessageID(theID));
  EXPECT_EQ(theID, 7u);
  EXPECT_TRUE(theSave.IsResponse(KDMLoadOrSaveGameResponse(42)));
  EXPECT_FALSE(theSave.IsResponse(KDMLoadOrSaveGameResponse(41)));
  // Carries the right number in the wrong class, so a match needs both the class and the id.
  EXPECT_FALSE(theSave.IsResponse(KDMLoadPercent(42, 0)));
  KDMLoadPercent thePercent(1, 50);
  // A message that was given no wait id answers false, so callers must look at the result before
  // using the number.
  EXPECT_FALSE(thePercent.GetSendToAllAndWaitMessageID(theID));
  EXPECT_FALSE(thePercent.IsResponse(KDMLoadOrSaveGameResponse(42)));
}

}  // namespace
