// Scenario animations on held soldiers: steps one per update, looping
// against the rest slot, moving a unit to a second animation, the disabled
// flag kept, the record with its sound position, and re-linking after a
// load; and a cinematic's rule on damage.
#include <map>
#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/scenario/KDSMAnimation.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMPresentationFixture.h"

namespace {

// Drives the scenario animation manager by hand: a test adds soldiers, starts timed steps on them
// by unit ID and passes time with Update, in milliseconds. The outcome is read on both sides, in
// the manager's list of animations and its map of held units, and on the units as hold count,
// disabled flag and animation slot. Saved states go through Persist and Restore, and
// RepairPointers must follow a Restore to tie the animations to living units again. The last test
// leaves the manager aside and checks damage during a cinematic.
constexpr int32_t kSalute = 3;
constexpr int32_t kStand = 9;

class KDSMAnimationManagerTest : public KDSMPresentationFixture {
 protected:
  KDSMAnimationManager& Manager() { return *mManager->mAnimationManager; }
  std::vector<uint32_t> IDs(const std::vector<KDComplexUnit*>& inUnits) {
    std::vector<uint32_t> theIDs;
    for (const KDComplexUnit* u : inUnits) theIDs.push_back(u->mUnitID);
    return theIDs;
  }
  // Gives a braced list the vector type StartOnUnits takes. A step is its start time in
  // milliseconds, the animation slot and the loop flag.
  static std::vector<KDSMEAnimationData> Steps(std::initializer_list<KDSMEAnimationData> inSteps) { return inSteps; }
  // A failed Persist is reported but does not stop the test; the bytes written so far are still
  // returned.
  std::vector<unsigned char> Saved() {
    FSMemoryFile theFile;
    EXPECT_EQ(Manager().Persist(2, 25, theFile), keseOK);
    return theFile.GetBytes();
  }
  // Reads the bytes with the same two numbers Saved wrote them with. Units are not linked yet
  // afterwards: the caller still has to run RepairPointers.
  ESResult Load(const std::vector<unsigned char>& inBytes) {
    FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
    return Manager().Restore(2, 25, theFile);
  }
};

TEST_F(KDSMAnimationManagerTest, StepsBeginOnePerUpdate) {
  KDComplexUnit* const a = Add(3, 3);
  KDComplexUnit* const b = Add(4, 3);
  Manager().StartOnUnits(IDs({a, b}), UWideString(), Steps({{0.0f, kSalute, 1}, {2000.0f, kStand, 1}}));
  ASSERT_EQ(Manager().mAnimations.size(), 1u);
  // The hold and the disabled flag are taken at the start, before any update has begun a step.
  EXPECT_TRUE(Manager().IsAnimating(a->mUnitID));
  EXPECT_EQ(a->mScenarioAnimationHolds, 1);
  EXPECT_EQ(a->mIsDisabled, 1);
  Manager().Update(100);
  EXPECT_EQ(a->mAnimationState, kSalute);
  EXPECT_EQ(b->mAnimationState, kSalute);
  // Up to 1900 ms the first step goes on (looping); at 2000 the second.
  for (int i = 0; i < 18; ++i) Manager().Update(100);
  // mStep counts the steps begun. 100 + 18 * 100 = 1900 ms have passed, so the step due at 2000 ms
  // is still waiting.
  EXPECT_EQ(Manager().mAnimations[0]->mStep, 1);
  Manager().Update(100);
  EXPECT_EQ(Manager().mAnimations[0]->mStep, 2);
  EXPECT_EQ(a->mAnimationState, kStand);

  // Steps long past begin one per update all the same.
  KDComplexUnit* const c = Add(5, 3);
  Manager().StartOnUnits(IDs({c}), UWideString(), Steps({{0.0f, 1, 0}, {0.0f, 2, 0}, {0.0f, 5, 0}}));
  // A new animation is added at the back; the first one is still running in front of it.
  KDSMAnimation* const theSecond = Manager().mAnimations.back().get();
  // All three steps are due at 0 ms and 5000 ms pass at once, yet mStep moves by one here and by
  // one more at the next update.
  Manager().Update(5000);
  EXPECT_EQ(theSecond->mStep, 1);
  Manager().Update(100);
  EXPECT_EQ(theSecond->mStep, 2);
}

// The second step, due at 9000 ms, is never reached. It keeps the sequence unfinished, so an ended
// slot either restarts or goes to the rest slot while the unit stays held.
TEST_F(KDSMAnimationManagerTest, AnEndedSlotLoopsOrRests) {
  for (const uint8_t theLoop : {uint8_t{1}, uint8_t{0}}) {
    KDComplexUnit* const a = Add(3, 3 + theLoop);
    Manager().StartOnUnits(IDs({a}), UWideString(), Steps({{0.0f, kSalute, theLoop}, {9000.0f, kStand, 0}}));
    Manager().Update(100);
    ASSERT_EQ(a->mAnimationState, kSalute);
    // Five frames of 100 ms: the slot has run out by the fifth update.
    for (int i = 0; i < 5; ++i) Manager().Update(100);
    EXPECT_EQ(a->mAnimationState, theLoop != 0 ? kSalute : KDSMAnimationManager::kRestSlot) << int(theLoop);
    EXPECT_TRUE(Manager().IsAnimating(a->mUnitID));
    // Lets go of this pass's soldier, so that the next loop flag is tried with no animation left
    // over.
    Manager().Clear();
  }
}

// With no step left to wait for, the end of a slot that does not loop releases the unit, and an
// animation without units leaves the list.
TEST_F(KDSMAnimationManagerTest, AfterTheLastStepUnitsGoWhenTheirSlotEnds) {
  KDComplexUnit* const a = Add(3, 3);
  Manager().StartOnUnits(IDs({a}), UWideString(), Steps({{0.0f, kSalute, 0}}));
  Manager().Update(100);
  EXPECT_TRUE(Manager().IsAnimating(a->mUnitID));
  // The bound of six updates covers the slot's five frames and makes a unit that is never released
  // fail the test rather than hang it.
  for (int i = 0; i < 6 && !Manager().mAnimations.empty(); ++i) Manager().Update(100);
  EXPECT_TRUE(Manager().mAnimations.empty());
  EXPECT_FALSE(Manager().IsAnimating(a->mUnitID));
  EXPECT_EQ(a->mScenarioAnimationHolds, 0);
  EXPECT_EQ(a->mIsDisabled, 0);
  EXPECT_EQ(a->mAnimationState, KDSMAnimationManager::kRestSlot);
}

TEST_F(KDSMAnimationManagerTest, ASecondAnimationTakesTheUnitAndTheFirstGoes) {
  KDComplexUnit* const a = Add(3, 3);
  Manager().StartOnUnits(IDs({a}), UWideString(), Steps({{0.0f, kSalute, 1}}));
  // Kept for comparing addresses only; the object is gone once the second animation has taken its
  // sole unit.
  KDSMAnimation* const theFirst = Manager().mAnimations[0].get();
  Manager().StartOnUnits(IDs({a}), UWideString(), Steps({{0.0f, kStand, 1}}));
  ASSERT_EQ(Manager().mAnimations.size(), 1u);
  EXPECT_NE(Manager().mAnimations[0].get(), theFirst);
  EXPECT_EQ(Manager().mUnits.at(a->mUnitID).mAnimation, Manager().mAnimations[0].get());
  // One hold, not two: the unit changes animations without the count piling up.
  EXPECT_EQ(a->mScenarioAnimationHolds, 1);
  EXPECT_EQ(a->mIsDisabled, 1);
}

// The state before the start is remembered for each unit, so Clear can put back what it found: a
// returns to disabled, b to enabled.
TEST_F(KDSMAnimationManagerTest, AUnitDisabledBeforeStaysDisabled) {
  KDComplexUnit* const a = Add(3, 3);
  KDComplexUnit* const b = Add(4, 3);
  a->SetDisabled(true);
  Manager().StartOnUnits(IDs({a, b}), UWideString(), Steps({{0.0f, kSalute, 0}}));
  EXPECT_EQ(Manager().mUnits.at(a->mUnitID).mDisabledBefore, 1);
  EXPECT_EQ(Manager().mUnits.at(b->mUnitID).mDisabledBefore, 0);
  Manager().Clear();
  EXPECT_EQ(a->mIsDisabled, 1);
  EXPECT_EQ(b->mIsDisabled, 0);
  EXPECT_EQ(a->mScenarioAnimationHolds + b->mScenarioAnimationHolds, 0);
}

TEST_F(KDSMAnimationManagerTest, HeldUnitsAdvanceOnlyWithTheManager) {
  KDComplexUnit* const a = Add(3, 3);
  Manager().StartOnUnits(IDs({a}), UWideString(), Steps({{0.0f, kSalute, 1}}));
  Manager().Update(100);
  const int32_t theFrame = a->mGraphicsFrame;
  // The unit's own tick leaves the held animation alone.
  mSoldier->AdvanceAnimation(a, 300);
  EXPECT_EQ(a->mGraphicsFrame, theFrame);
  // With frames of 100 ms, 200 ms move the slot on by two. That is 300 ms in all, short of the
  // five frames after which a loop could come round to the same frame.
  Manager().Update(200);
  EXPECT_NE(a->mGraphicsFrame, theFrame);
}

TEST_F(KDSMAnimationManagerTest, ASaveInMidSoundResumesThere) {
  MakeSounds({{"salute.wav", 4000}});
  KDComplexUnit* const a = Add(3, 3);
  Manager().StartOnUnits(IDs({a}), UWideString("salute.wav"), Steps({{0.0f, kSalute, 1}}));
  // Set before the first update, so that the sound starts 1500 ms into its 4000.
  Manager().mAnimations[0]->mSoundOffset = 1500;
  Manager().Update(100);
  // An instance of -1 means no sound is playing; the save below has to be taken while one is.
  ASSERT_NE(Manager().mAnimations[0]->mSoundInstance, -1);
  const std::vector<unsigned char> theBytes = Saved();
  // Empties the manager, so that what is checked afterwards can only come from the saved bytes.
  Manager().Clear();
  ASSERT_EQ(Load(theBytes), keseOK);
  ASSERT_EQ(Manager().RepairPointers(), keseOK);
  ASSERT_EQ(Manager().mAnimations.size(), 1u);
  const KDSMAnimation& theRead = *Manager().mAnimations[0];
  // Played from 1500 ms on: the position read back is there or a little on.
  EXPECT_GE(theRead.mSoundOffset, 1500);
  EXPECT_LT(theRead.mSoundOffset, 4000);
  // The sound is not started by the load itself but marked to start at a later update. The bad
  // name below relies on this: it is put in while the start is still pending.
  EXPECT_EQ(theRead.mStartPending, 1);
  EXPECT_EQ(theRead.mElapsed, 100u);
  EXPECT_EQ(theRead.mStep, 1);
  EXPECT_EQ(a->mScenarioAnimationHolds, 1);
  // A sound name leaving its folder plays nothing.
  Manager().mAnimations[0]->mSound = UWideString("../salute.wav");
  Manager().Update(100);
  EXPECT_EQ(Manager().mAnimations[0]->mSoundInstance, -1);
}

TEST_F(KDSMAnimationManagerTest, RelinkingDropsGoneUnitsStrayEntriesAndDoubles) {
  KDComplexUnit* const a = Add(3, 3);
  KDComplexUnit* const b = Add(4, 3);
  KDComplexUnit* const gone = Add(5, 3);
  // Copied now because the unit is removed before the file is read.
  const uint32_t theGoneID = gone->mUnitID;
  // A file: animation 1 holds a, gone and b; animation 2 holds b again and
  // gone alone in a third; a stray entry names a unit no animation has.
  FSMemoryFile theFile;
  // The file is written by hand, so order and width of the fields must match what Restore reads:
  // unit count, unit IDs, a step count of one with time, slot and loop flag, the sound name, then
  // three 32-bit values.
  auto Put32 = [&](uint32_t v) { theFile.Write(v); };
  auto PutAnimation = [&](const std::vector<uint32_t>& inIDs) {
    Put32(static_cast<uint32_t>(inIDs.size()));
    for (const uint32_t theID : inIDs) Put32(theID);
    Put32(1);
    theFile.Write(0.0f);
    theFile.Write(int32_t{kSalute});
    theFile.Write(uint8_t{1});
    UWideString().Save(theFile);
    theFile.Write(int32_t{0});
    theFile.Write(int32_t{1});
    theFile.Write(uint32_t{100});
  };
  Put32(3);
  PutAnimation({a->mUnitID, theGoneID, b->mUnitID});
  PutAnimation({b->mUnitID});
  PutAnimation({theGoneID});
  // The entries carry the earlier disabled state by unit ID. The removed unit has none, and the
  // last ID belongs to no animation in the file.
  const std::map<uint32_t, uint8_t> theEntries = {{a->mUnitID, 1}, {b->mUnitID, 0}, {0x00ABCDEFu, 0}};
  Put32(static_cast<uint32_t>(theEntries.size()));
  for (const auto& [theID, theDisabled] : theEntries) {
    theFile.Write(static_cast<int32_t>(theID));
    theFile.Write(theDisabled);
  }
  // Removed after its ID went into the file and before the load, so that the file names a unit the
  // world no longer has.
  Remove(gone);
  theFile.Rewind();
  ASSERT_EQ(Manager().Restore(2, 25, theFile), keseOK);
  ASSERT_EQ(Manager().RepairPointers(), keseOK);
  // Animation 1 keeps a and b and loses the removed unit. Animation 2 loses b, which the first
  // already holds, and animation 3 had nobody else, so both are dropped as empty.
  ASSERT_EQ(Manager().mAnimations.size(), 1u);
  const KDSMAnimation& theKept = *Manager().mAnimations[0];
  EXPECT_EQ(theKept.mUnits, (std::vector<KDUnit*>{a, b}));
  EXPECT_EQ(Manager().mUnits.size(), 2u);
  EXPECT_EQ(Manager().mUnits.at(a->mUnitID).mDisabledBefore, 1);
  EXPECT_EQ(Manager().mUnits.at(b->mUnitID).mAnimation, &theKept);
  EXPECT_FALSE(Manager().IsAnimating(0x00ABCDEFu));
  EXPECT_EQ(a->mScenarioAnimationHolds, 1);
  // Named twice in the file, b is still held once, so a single Clear brings it back to 0.
  EXPECT_EQ(b->mScenarioAnimationHolds, 1);
  Manager().Clear();
  EXPECT_EQ(b->mScenarioAnimationHolds, 0);
  EXPECT_TRUE(Manager().mUnits.empty());
}

TEST_F(KDSMAnimationManagerTest, ASlotOutsideTheTableCountsAsEnded) {
  KDComplexUnit* const a = Add(3, 3);
  // The loop flag is set on purpose: it does not keep a slot alive that is outside the table.
  Manager().StartOnUnits(IDs({a}), UWideString(), Steps({{0.0f, 9999, 1}}));
  Manager().Update(100);
  // The sequence is over and the slot cannot run: the unit goes at once.
  Manager().Update(100);
  EXPECT_TRUE(Manager().mAnimations.empty());
  EXPECT_EQ(a->mScenarioAnimationHolds, 0);
}

TEST_F(KDSMAnimationManagerTest, ObjectsOffTheMapStartNothing) {
  KDComplexUnit* const a = Add(3, 3);
  // The unit exists but is off the map; the second call below uses an ID this test gave to no
  // unit. Neither may leave an empty animation behind.
  a->mTileX = kRTSOffMap;
  Manager().StartOnUnits(IDs({a}), UWideString(), Steps({{0.0f, kSalute, 1}}));
  Manager().StartOnUnits({0x00FFFFF0u}, UWideString(), Steps({{0.0f, kSalute, 1}}));
  EXPECT_TRUE(Manager().mAnimations.empty());
  // Puts the soldier back on its tile before the fixture is torn down.
  a->mTileX = 3;
}

TEST_F(KDSMAnimationManagerTest, ACinematicHurtsOnlyWhenAllowed) {
  KDComplexUnit* const a = Add(3, 3);
  a->mHitPoints = 50;
  gCinematicMode = 1;
  a->TakeDamage(nullptr, 10, 2, false, false);
  EXPECT_EQ(a->mHitPoints, 50);
  // The same hit is dealt twice and this flag is the one thing changed between them, so it alone
  // decides whether the hit counts.
  mManager->mCinematicDamage = 1;
  a->TakeDamage(nullptr, 10, 2, false, false);
  // Asks for some loss and not for exactly 40, which leaves room for the damage rules to alter the
  // 10 points.
  EXPECT_LT(a->mHitPoints, 50);
}

}  // namespace
