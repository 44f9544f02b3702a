// The selection rule: numbering at sending time, recording and checking in
// lock-step, alike on a host and on a joining machine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMessage.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

namespace {

// Plays a host or a joining machine in one process and passes messages by hand through the two
// stages of the selection rule. StampLocalInput numbers a message as it is sent, and a selection
// change also advances the number and shows on the sender's displayed selection.
// KDExecuteSelectionMessage later records that number under the sender's id and changes the
// simulation's selection. KDExecuteCommandMessage compares a command's number with the recorded
// one; on a mismatch it drops the command and empties the sender's selections, apart from exempt
// types.
constexpr uint8_t kHostID = 254;  ///< the host's own player
constexpr uint8_t kJoinerID = 3;  ///< a joining machine's player

/// A selection change that makes one unit its sender's whole selection, as
/// selecting a unit does.
class KDTestSelect : public KDMessage {
 public:
  KDTestSelect(uint8_t inSource, KDComplexUnit* inUnit, int32_t* ioRuns = nullptr)
      : KDMessage(0x48, false), mUnit(inUnit), mRuns(ioRuns) {
    mSource = inSource;
  }
  void Execute() override {
    if (mRuns != nullptr) ++*mRuns;
    // The result is used without a null test, so the caller must have checked that the source is a
    // known player. UnknownSourceDoesNothing holds it to that.
    KDPlayer* thePlayer = gWorld.FindPlayerByID(mSource);
    thePlayer->mSelection->RemoveAllMembers();
    thePlayer->mSelection->Add(mUnit);
  }
  KDComplexUnit* mUnit;
  int32_t* mRuns;
};

/// A command that counts its executions.
class KDTestCommand : public KDMessage {
 public:
  KDTestCommand(uint8_t inType, uint8_t inSource, int32_t* ioRuns) : KDMessage(inType, false), mRuns(ioRuns) {
    mSource = inSource;
  }
  // The counter is not optional here, unlike in KDTestSelect, so each command needs a valid
  // pointer that outlives it.
  void Execute() override { ++*mRuns; }
  int32_t* mRuns;
};

class KDSelectionRuleTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    // UseMachine picks local player 1 or 2, so the count has to reach past index 2.
    gWorld.mNumberOfPlayers = 3;
    // Messages name their sender by this id, not by the player's index, and the recorded numbers
    // are indexed by it as well.
    mOwner->mCommID = kHostID;
    mEnemy->mCommID = kJoinerID;
    KDUnitClass* theClass = MakeClass(1, 1);
    mUnit = MakeUnit(theClass);
    mOtherUnit = MakeUnit(theClass, 1.0f, 0.0f, mEnemy);
    UseMachine(false, 1);
  }
  void TearDown() override {
    // The global is cleared here because the machine it points to is destroyed with the fixture.
    gCommunications = nullptr;
    gWorld.mLocalPlayerIndex = -1;
    gWorld.mNumberOfPlayers = 0;
    KDComplexUnitFixture::TearDown();
  }
  /// This process plays one machine: a host (whose local player is 1) or a
  /// joining machine (local player 2).
  void UseMachine(bool inClient, int32_t inLocalPlayer) {
    // The assignment destroys the former machine, so the global has to be pointed at the new one
    // straight away. The new machine also starts with fresh selection numbers.
    mMachine = std::make_unique<KDCommunications>(inClient);
    gCommunications = mMachine.get();
    gWorld.mLocalPlayerIndex = inLocalPlayer;
  }
  static size_t Selected(const KDPlayer* inPlayer) { return inPlayer->mSelection->GetMembers().size(); }
  // mSelectionCopy is what the player sees and may run ahead of mSelection, which changes in
  // lock-step.
  static size_t Displayed(const KDPlayer* inPlayer) { return inPlayer->mSelectionCopy->GetMembers().size(); }
  uint8_t Recorded(uint8_t inID) const { return mMachine->mSelection.mRecordedSelectionNumbers[inID]; }

  std::unique_ptr<KDCommunications> mMachine;
  KDComplexUnit* mUnit = nullptr;
  KDComplexUnit* mOtherUnit = nullptr;
};

TEST_F(KDSelectionRuleTest, NumberWrapsFrom255To0AndTheCommandAfterItRuns) {
  mMachine->mSelection.mLocalSelectionNumber = 255;
  // Local and recorded number start equal, as they are once change 255 has been sent and executed.
  mMachine->mSelection.mRecordedSelectionNumbers[kHostID] = 255;
  int32_t theRuns = 0;
  KDTestSelect theSelect(kHostID, mUnit);
  KDTestCommand theCommand(0x58, kHostID, &theRuns);
  mMachine->StampLocalInput(theSelect);
  mMachine->StampLocalInput(theCommand);
  // The uint8_t number goes from 255 to 0. The rule tests for equality, not for greater or less,
  // so the wrap needs no special case.
  EXPECT_EQ(theSelect.mSelectionNumber, 0);
  EXPECT_EQ(theCommand.mSelectionNumber, 0);
  KDExecuteSelectionMessage(theSelect);
  EXPECT_EQ(Recorded(kHostID), 0);
  KDExecuteCommandMessage(theCommand);
  EXPECT_EQ(theRuns, 1);
}

TEST_F(KDSelectionRuleTest, TwoCommandsAfterOneChangeBothRun) {
  int32_t theRuns = 0;
  KDTestSelect theSelect(kHostID, mUnit);
  KDTestCommand theFirst(0x4D, kHostID, &theRuns);
  KDTestCommand theSecond(0x4C, kHostID, &theRuns);
  for (KDMessage* theMessage : std::vector<KDMessage*>{&theSelect, &theFirst, &theSecond}) {
    mMachine->StampLocalInput(*theMessage);
  }
  // Just the selection change advances the number. Commands carry the current one, so both get 1
  // and both match once the change is recorded.
  EXPECT_EQ(theFirst.mSelectionNumber, 1);
  EXPECT_EQ(theSecond.mSelectionNumber, 1);
  KDExecuteSelectionMessage(theSelect);
  KDExecuteCommandMessage(theFirst);
  KDExecuteCommandMessage(theSecond);
  EXPECT_EQ(theRuns, 2);
  EXPECT_EQ(Selected(mOwner), 1u);
}

TEST_F(KDSelectionRuleTest, OvertakingCommandIsDroppedAndEmptiesItsSenderAlikeOnTwoMachines) {
  struct Outcome {
    int32_t mRuns = 0;
    size_t mSenderSelected = 0;
    size_t mSenderDisplayed = 0;
    size_t mOtherSelected = 0;
    uint8_t mRecorded = 0;
  };
  std::vector<Outcome> theOutcomes;
  // The same messages run once as the host and once as a joiner. Lock-step needs both machines to
  // drop the command alike, or their simulations would drift apart.
  for (const bool theClient : {false, true}) {
    UseMachine(theClient, theClient ? 2 : 1);
    // The players outlive the change of machine, so the selection left by the first pass is
    // removed before the second.
    mOwner->mSelection->RemoveAllMembers();
    mOwner->mSelection->Add(mUnit);
    // The displayed selection starts filled, so the zero expected later shows that dropping the
    // command emptied it.
    mEnemy->mSelectionCopy->Add(mOtherUnit);
    // The joiner's command left numbered 0; its selection change, numbered
    // 1, was executed first.
    Outcome theOutcome;
    KDTestSelect theSelect(kJoinerID, mOtherUnit);
    // The number is set by hand because this message stands for one that another machine has
    // already stamped.
    theSelect.mSelectionNumber = 1;
    KDTestCommand theCommand(0x58, kJoinerID, &theOutcome.mRuns);
    KDExecuteSelectionMessage(theSelect);
    ASSERT_EQ(Selected(mEnemy), 1u);
    // The command carries 0 while 1 is recorded, so it is dropped. The sender loses its selection,
    // and the other player's unit stays selected.
    KDExecuteCommandMessage(theCommand);
    theOutcome.mSenderSelected = Selected(mEnemy);
    theOutcome.mSenderDisplayed = Displayed(mEnemy);
    theOutcome.mOtherSelected = Selected(mOwner);
    theOutcome.mRecorded = Recorded(kJoinerID);
    theOutcomes.push_back(theOutcome);
  }
  // Both outcomes are held to the same constants, which also makes them equal to each other. The
  // recorded number stays 1, since a dropped command does not change it.
  for (const Outcome& theOutcome : theOutcomes) {
    EXPECT_EQ(theOutcome.mRuns, 0);
    EXPECT_EQ(theOutcome.mSenderSelected, 0u);
    EXPECT_EQ(theOutcome.mSenderDisplayed, 0u);
    EXPECT_EQ(theOutcome.mOtherSelected, 1u);
    EXPECT_EQ(theOutcome.mRecorded, 1);
  }
}

struct KDExemptCase {
  const char* mName;
  uint8_t mType;
  bool mClient;
  // True numbers the command 5 against a recorded 6, false numbers it 6.
  bool mStale;
  bool mRuns;
};

class KDSelectionRuleExempt : public KDSelectionRuleTest, public ::testing::WithParamInterface<KDExemptCase> {};

TEST_P(KDSelectionRuleExempt, RunsOrIsDropped) {
  const KDExemptCase& theCase = GetParam();
  // A new machine is made for the case, so the recorded number has to be set after this call.
  UseMachine(theCase.mClient, theCase.mClient ? 2 : 1);
  mMachine->mSelection.mRecordedSelectionNumbers[kJoinerID] = 6;
  int32_t theRuns = 0;
  KDTestCommand theCommand(theCase.mType, kJoinerID, &theRuns);
  theCommand.mSelectionNumber = theCase.mStale ? 5 : 6;
  KDExecuteCommandMessage(theCommand);
  EXPECT_EQ(theRuns, theCase.mRuns ? 1 : 0);
}

// Types 0x91 and 0x7C run even with a stale number, on a host and on a joiner alike. The last case
// shows that an ordinary type with the same stale number is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDSelectionRuleExempt,
    ::testing::Values(KDExemptCase{"RestartingOnTheHost", 0x91, false, true, true},
                      KDExemptCase{"RestartingOnAJoiner", 0x91, true, true, true},
                      KDExemptCase{"MigrationSlotOnAJoiner", 0x7C, true, true, true},
                      // The new host's own migration lines run whatever
                      // its machine last sent under its old id.
                      KDExemptCase{"StaleMigrationSlotOnTheHost", 0x7C, false, true, true},
                      KDExemptCase{"CurrentMigrationSlotOnTheHost", 0x7C, false, false, true},
                      KDExemptCase{"StaleCommandOnAJoiner", 0x58, true, true, false}),
    [](const ::testing::TestParamInfo<KDExemptCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDSelectionRuleTest, MigrationLeavesTheNumberAndTheDisplayedSelection) {
  // While this flag is set, stamping a selection change does nothing: the number stays 5, the
  // message keeps 0, and Execute is not called.
  mMachine->mSelection.mMigrating = true;
  mMachine->mSelection.mLocalSelectionNumber = 5;
  int32_t theRuns = 0;
  KDTestSelect theSelect(kHostID, mUnit, &theRuns);
  mMachine->StampLocalInput(theSelect);
  EXPECT_EQ(mMachine->mSelection.mLocalSelectionNumber, 5);
  EXPECT_EQ(theSelect.mSelectionNumber, 0);
  EXPECT_EQ(theRuns, 0);
  EXPECT_EQ(Displayed(mOwner), 0u);
  // Commands are still numbered.
  KDTestCommand theCommand(0x58, kHostID, &theRuns);
  mMachine->StampLocalInput(theCommand);
  EXPECT_EQ(theCommand.mSelectionNumber, 5);
}

TEST_F(KDSelectionRuleTest, UnknownSourceDoesNothing) {
  int32_t theRuns = 0;
  // No player has id 77, so neither message may run. The change carries 4, so recording it by
  // mistake would make the checksum differ from zero.
  KDTestSelect theSelect(77, mUnit, &theRuns);
  theSelect.mSelectionNumber = 4;
  KDExecuteSelectionMessage(theSelect);
  KDTestCommand theCommand(0x58, 77, &theRuns);
  KDExecuteCommandMessage(theCommand);
  EXPECT_EQ(theRuns, 0);
  EXPECT_EQ(mMachine->mSelection.GetSyncChecksum(), 0u);
}

TEST_F(KDSelectionRuleTest, Sources254And255RecordAndCheckOnTheirOwn) {
  // Takes the highest uint8_t value as an id, so the last two slots of the recorded numbers are
  // both in use.
  mEnemy->mCommID = 255;
  KDTestSelect theHost(254, mUnit);
  theHost.mSelectionNumber = 9;
  KDTestSelect theOther(255, mOtherUnit);
  theOther.mSelectionNumber = 4;
  KDExecuteSelectionMessage(theHost);
  KDExecuteSelectionMessage(theOther);
  for (uint32_t i = 0; i < 254; ++i) ASSERT_EQ(Recorded(static_cast<uint8_t>(i)), 0) << i;
  EXPECT_EQ(Recorded(254), 9);
  EXPECT_EQ(Recorded(255), 4);
  int32_t theRuns = 0;
  KDTestCommand theHostCommand(0x58, 254, &theRuns);
  theHostCommand.mSelectionNumber = 9;
  KDExecuteCommandMessage(theHostCommand);
  KDTestCommand theStale(0x58, 255, &theRuns);
  // 9 is the number recorded for 254, whereas 255 has 4. Were the two ids to share a slot, this
  // command would run.
  theStale.mSelectionNumber = 9;
  KDExecuteCommandMessage(theStale);
  EXPECT_EQ(theRuns, 1);
  EXPECT_EQ(Selected(mOwner), 1u);
  // Dropping the command emptied its own sender; the selection of 254 above is untouched.
  EXPECT_EQ(Selected(mEnemy), 0u);
}

TEST_F(KDSelectionRuleTest, SendingAppliesTheChangeToTheDisplayedSelectionOnly) {
  KDTestSelect theSelect(kHostID, mUnit);
  mMachine->StampLocalInput(theSelect);
  EXPECT_EQ(Displayed(mOwner), 1u);
  // Execute is written against mSelection, yet while sending the change must land on the displayed
  // copy. The flag checked next has to be off again afterwards, or later changes would be taken
  // for local ones too.
  EXPECT_EQ(Selected(mOwner), 0u);
  EXPECT_FALSE(mMachine->mSelection.mApplyingLocalSelection);
  // In lock-step the simulation selection follows.
  mOwner->mSelectionCopy->RemoveAllMembers();
  KDExecuteSelectionMessage(theSelect);
  EXPECT_EQ(Selected(mOwner), 1u);
  EXPECT_EQ(Displayed(mOwner), 1u);  // refreshed: no newer change is on its way
}

TEST_F(KDSelectionRuleTest, DisplayedSelectionWaitsForTheNewestOwnChange) {
  KDTestSelect theFirst(kHostID, mUnit);
  KDTestSelect theSecond(kHostID, mUnit);
  mMachine->StampLocalInput(theFirst);
  mMachine->StampLocalInput(theSecond);
  mOwner->mSelectionCopy->RemoveAllMembers();
  KDExecuteSelectionMessage(theFirst);
  // Two changes were sent, so the local number is 2 while executing the first records 1. The
  // display is not refreshed yet, or it would jump back to an older choice until the second change
  // arrives.
  EXPECT_EQ(Displayed(mOwner), 0u);
  // Now 2 is recorded, equal to the local number, so the displayed selection is refreshed.
  KDExecuteSelectionMessage(theSecond);
  EXPECT_EQ(Displayed(mOwner), 1u);
}

TEST_F(KDSelectionRuleTest, ResetClearsNumbersButNotTheMigration) {
  mMachine->mSelection.mLocalSelectionNumber = 8;
  mMachine->mSelection.mRecordedSelectionNumbers[200] = 3;
  mMachine->mSelection.mMigrating = true;
  mMachine->mSelection.ResetSelectionState();
  EXPECT_EQ(mMachine->mSelection.mLocalSelectionNumber, 0);
  // A zero checksum stands for a cleared table, so the number planted at id 200 must be gone too.
  EXPECT_EQ(mMachine->mSelection.GetSyncChecksum(), 0u);
  // The migration flag outlasts the reset, so selection changes made after it still go unnumbered.
  EXPECT_TRUE(mMachine->IsMigrating());
}

}  // namespace
