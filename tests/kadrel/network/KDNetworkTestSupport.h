// Support of the tests of the host's and joiner's objects: a joining
// machine speaking the engine's protocol alone, which records what the host
// sends it, and waiting for what arrives.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ne/NEEngineMessages.h"
#include "engine/ne/NESynchronousClient.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"

/// Waits (two minutes at most) until inDone holds: machines that load the
/// sample game and play their turns take that long on a loaded computer.
inline bool KDWaitFor(const std::function<bool()>& inDone) {
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!inDone()) {
    if (std::chrono::steady_clock::now() > theDeadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

/// A joining machine that records the types of what it receives, the codes
/// of connection responses, and the game messages inside bundles.
class KDTestJoiner : public NESynchronousClient {
 public:
  void HandleEngineMessage(NEMessage& inMessage) override {
    std::lock_guard<std::mutex> theGuard(mLock);
    mTypes.push_back(inMessage.mType);
    if (inMessage.mType == kNEMClientConnectionRequestResponse) {
      const auto& theResponse = static_cast<NEMClientConnectionRequestResponse&>(inMessage);
      mCodes.push_back(theResponse.mCode);
      if (theResponse.mCode == 1) mSlot = theResponse.mSlot;
    }
    if (inMessage.mType >= kNEFirstGameMessage) {
      inMessage.Reference();
      mInputs.push_back(&inMessage);
    }
    if (inMessage.mType == kNEMPlayerInput) {
      for (NEMessage* theInput : static_cast<NEMPlayerInput&>(inMessage).mInputs) {
        theInput->Reference();
        mInputs.push_back(theInput);
      }
    }
  }
  void ReportPlayerDropped(uint8_t, uint8_t, uint8_t, uint8_t) override {}
  ~KDTestJoiner() override {
    StopThreads();
    for (NEMessage* theInput : mInputs) theInput->Dereference();
  }
  /// Connects as inName with the local version and data checksum.
  bool Join(uint16_t inPort, const std::string& inName, const std::string& inPassword,
            const std::string& inVersion = {}, const std::string& inChecksum = {}) {
    NEMClientConnectionRequest theRequest;
    theRequest.mName = inName;
    theRequest.mVersion = inVersion.empty() ? gVersionString.ToUTF8() : inVersion;
    theRequest.mDataChecksum =
        inChecksum.empty() ? std::to_string(gBinaryChecksumManager.GetChecksum(false)) : inChecksum;
    return Connect("127.0.0.1", inPort, theRequest, inPassword) == keseOK &&
           KDWaitFor([this] { return !Codes().empty(); });
  }
  std::vector<uint8_t> Codes() {
    std::lock_guard<std::mutex> theGuard(mLock);
    return mCodes;
  }
  std::vector<uint8_t> Types() {
    std::lock_guard<std::mutex> theGuard(mLock);
    return mTypes;
  }
  /// The game messages of type inType received so far, alone or in bundles.
  size_t CountInputs(uint8_t inType) {
    std::lock_guard<std::mutex> theGuard(mLock);
    return static_cast<size_t>(std::count_if(mInputs.begin(), mInputs.end(),
                                             [inType](const NEMessage* m) { return m->mType == inType; }));
  }
  /// The last game message of type inType received, or null.
  template <typename T>
  T* Last() {
    std::lock_guard<std::mutex> theGuard(mLock);
    for (auto theAt = mInputs.rbegin(); theAt != mInputs.rend(); ++theAt) {
      if ((*theAt)->mType == T::kID) return static_cast<T*>(*theAt);
    }
    return nullptr;
  }

  std::mutex mLock;
  std::vector<uint8_t> mTypes;
  std::vector<uint8_t> mCodes;
  std::vector<NEMessage*> mInputs;
  uint8_t mSlot = 255;
};
