// A simulation without a thread over a world of two players and units of
// one class: the test feeds the turns and runs the ticks itself.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

/// A game message that takes a synchronized draw of 1 to 5 hit points from
/// a unit, as combat does.
class KDDamageMessage : public NEMessage {
 public:
  explicit KDDamageMessage(KDComplexUnit* inUnit) : NEMessage(200, kNEAddressAll, 1, 0), mUnit(inUnit) {}
  void Execute() override {
    float theDraw = 0.0f;
    if (KDDrawSynchronizedRandom(theDraw)) mUnit->mHitPoints -= RTSPhysics::RandomIntFromDraw(theDraw, 1, 5);
  }
  KDComplexUnit* mUnit;
};

/// Counts its executions.
class KDCountingMessage : public NEMessage {
 public:
  explicit KDCountingMessage(int32_t* ioCount, uint8_t inAddressee = kNEAddressAll)
      : NEMessage(200, inAddressee, 1, 0), mCount(ioCount) {}
  void Execute() override { ++*mCount; }
  int32_t* mCount;
};

/// The machine's communications object as the simulation sees it: single
/// play unless a test makes it a joining machine (or neither). Keeps the
/// checksums and the inputs the simulation sends.
class KDRecordingCommunications : public KDCommunications {
 public:
  ~KDRecordingCommunications() override {
    for (auto& [theMessage, theDestination] : mSent) theMessage->Dereference();
  }
  bool IsServer() const override { return mServer; }
  bool IsClient() const override { return mClient; }
  void SendChecksum(uint32_t inTurn, uint32_t inSum) override { mChecksums.emplace_back(inTurn, inSum); }
  void SendLocalInput(NEMessage* inMessage, uint8_t inDestination) override {
    inMessage->Reference();
    mSent.emplace_back(inMessage, inDestination);
  }
  /// The names of the saves sent to every machine.
  std::vector<std::string> SentSaveNames() const {
    std::vector<std::string> theNames;
    for (const auto& [theMessage, theDestination] : mSent) {
      const auto* theSave = dynamic_cast<const KDMLoadOrSaveGame*>(theMessage);
      if (theSave != nullptr && theDestination == kNEAddressAll) theNames.push_back(theSave->mFileName.ToUTF8());
    }
    return theNames;
  }
  /// The sums only, in the order sent.
  std::vector<uint32_t> Sums() const {
    std::vector<uint32_t> theSums;
    for (const auto& [theTurn, theSum] : mChecksums) theSums.push_back(theSum);
    return theSums;
  }
  bool mServer = true;
  bool mClient = false;
  std::vector<std::pair<uint32_t, uint32_t>> mChecksums;  ///< (turn, sum)
  std::vector<std::pair<NEMessage*, uint8_t>> mSent;
};

/// A person who played and has left, in slot 3: with no person left in
/// play the game ends at its next check.
struct KDLeftPerson {
  KDLeftPerson() {
    mPerson.mHasLeft = 1;
    gWorld.mPlayers[3] = &mPerson;
    gWorld.mNumberOfPlayers = 4;
  }
  ~KDLeftPerson() { gWorld.mPlayers[3] = nullptr; }
  KDHumanPlayer mPerson{UWideString("person"), 3};
};

class KDPhysicsFixture : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    mSavedCommunications = gCommunications;
    gCommunications = &mCommunications;
    gWorld.mNumberOfPlayers = 3;
    gWorld.mGameInProgress = false;
    gWorld.mGameSpeed = 1.0f;
    MakePhysics();
  }
  void TearDown() override {
    gPhysicsThread = nullptr;
    mPhysics.reset();
    gCommunications = mSavedCommunications;
    gWorld.ReleaseQueuedUnits();
    gWorld.mNumberOfPlayers = 0;
    gWorld.mTeams.clear();
    KDComplexUnitFixture::TearDown();
  }
  void MakePhysics() {
    gPhysicsThread = nullptr;
    mPhysics.reset();
    mPhysics = std::make_unique<KDPhysics>(nullptr, nullptr, false);
    gPhysicsThread = mPhysics.get();
    mPhysics->PublishClock();
  }
  /// Queues a turn: its marker and the messages (the queue takes them).
  void QueueTurn(uint8_t inTicks, uint8_t inRate, std::vector<NEMessage*> inMessages = {},
                 uint8_t inChecksumRequest = 0, uint8_t inOutOfSync = 0) {
    mPhysics->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(inMessages.size()), inTicks, inRate,
                                                   inChecksumRequest, inOutOfSync));
    for (NEMessage* theMessage : inMessages) mPhysics->QueueServerMessage(theMessage);
  }
  /// Units of one class placed in the world's list.
  std::vector<KDComplexUnit*> MakeWorldUnits(int32_t inCount) {
    KDUnitClass* theClass = MakeClass(1, 1);
    std::vector<KDComplexUnit*> theUnits;
    for (int32_t i = 0; i < inCount; ++i) {
      KDComplexUnit* theUnit = MakeUnit(theClass, static_cast<float>(i), 0.0f);
      if (!IsInWorldList(theUnit)) gWorld.QueueUnit(theUnit, nullptr);
      theUnits.push_back(theUnit);
    }
    gWorld.FlushQueuedUnits();
    EXPECT_EQ(CountWorldUnits(), static_cast<uint32_t>(inCount));
    return theUnits;
  }

  static bool IsInWorldList(const RTSUnit* inUnit) {
    for (const RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->mLink->mNext) {
      if (u == inUnit) return true;
    }
    return false;
  }
  static uint32_t CountWorldUnits() {
    uint32_t theCount = 0;
    for (const RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->mLink->mNext) ++theCount;
    return theCount;
  }

  std::unique_ptr<KDPhysics> mPhysics;
  KDRecordingCommunications mCommunications;
  KDCommunications* mSavedCommunications = nullptr;
};
