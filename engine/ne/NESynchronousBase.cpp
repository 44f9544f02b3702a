// The network thread shared by host and joiner.
#include "engine/ne/NESynchronousBase.h"

#include "engine/ne/NEConnection.h"

// Runs one thread over the asio context and hands work to it. StartThreads and StopThreads do
// nothing when already in that state, and a stopped context is restarted before it runs again.
NESynchronousBase::NESynchronousBase() : mContext(std::make_unique<Context>()) {}

NESynchronousBase::~NESynchronousBase() { StopThreads(); }

void NESynchronousBase::StartThreads() {
  if (mThread.joinable()) return;
  if (mContext->mIO.stopped()) mContext->mIO.restart();
  // The work guard keeps run() from returning while no handler is pending.
  mContext->mWork.emplace(mContext->mIO.get_executor());
  mThread = std::thread([this] { mContext->mIO.run(); });
}

void NESynchronousBase::StopThreads() {
  if (!mThread.joinable()) return;
  mContext->mWork.reset();
  mContext->mIO.stop();
  // A thread cannot join itself, so a stop from one of its handlers detaches it.
  if (IsNetworkThread()) {
    mThread.detach();
  } else {
    mThread.join();
  }
}

void NESynchronousBase::RunOnNetworkThread(std::function<void()> inWork) { asio::post(mContext->mIO, std::move(inWork)); }

void NESynchronousBase::RunOnNetworkThreadAfter(uint32_t inMilliseconds, std::function<void()> inWork) {
  auto theTimer = std::make_shared<asio::steady_timer>(mContext->mIO, std::chrono::milliseconds(inMilliseconds));
  // The timer lives in its own handler until it runs or the context goes.
  theTimer->async_wait([theTimer, theWork = std::move(inWork)](const asio::error_code& inError) {
    if (!inError) theWork();
  });
}
