// The network thread shared by host and joiner.
#include "engine/ne/NESynchronousBase.h"

#include "engine/ne/NEConnection.h"

NESynchronousBase::NESynchronousBase() : mContext(std::make_unique<Context>()) {}

NESynchronousBase::~NESynchronousBase() { StopThreads(); }

void NESynchronousBase::StartThreads() {
  if (mThread.joinable()) return;
  if (mContext->mIO.stopped()) mContext->mIO.restart();
  mContext->mWork.emplace(mContext->mIO.get_executor());
  mThread = std::thread([this] { mContext->mIO.run(); });
}

void NESynchronousBase::StopThreads() {
  if (!mThread.joinable()) return;
  mContext->mWork.reset();
  mContext->mIO.stop();
  if (IsNetworkThread()) {
    mThread.detach();
  } else {
    mThread.join();
  }
}

void NESynchronousBase::RunOnNetworkThread(std::function<void()> inWork) { asio::post(mContext->mIO, std::move(inWork)); }
