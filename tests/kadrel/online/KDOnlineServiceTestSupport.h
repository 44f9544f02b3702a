// The online tests' service: our lobby service and its server on a thread at
// a free loopback port, over a fresh folder with a pages folder and the
// given channel list; the online object points at it and shows its screens
// on the recording stand-in.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "engine/ol/OLCrypto.h"
#include "engine/u/URegistry.h"
#include "engine/ui/UIEvent.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDGameSpyScreens.h"
#include "lobby/core/LBServer.h"
#include "lobby/core/LBService.h"

class KDOnlineServiceFixture : public ::testing::Test {
 protected:
  /// inFolderName starts the temporary folder's name; inChannels is the
  /// service's "channels.txt".
  KDOnlineServiceFixture(std::string inFolderName, std::string inChannels)
      : mFolderName(std::move(inFolderName)), mChannels(std::move(inChannels)) {}

  void SetUp() override {
    std::string theTemplate = "/tmp/" + mFolderName + "-XXXXXX";
    ASSERT_NE(mkdtemp(theTemplate.data()), nullptr);
    mFolder = theTemplate;
    std::filesystem::create_directories(mFolder / "pages");
    std::ofstream(mFolder / "channels.txt") << mChannels;
    // Ignore lists and preferences go to this folder's registry, never the
    // user's: a list left by one run would hide players in the next.
    ASSERT_EQ(URegistry::SetFolders((mFolder / "user").string(), (mFolder / "machine").string()), keseOK);
    mService = std::make_unique<LBService>(mFolder.string());
    mServer = std::make_unique<LBServer>(*mService);
    ASSERT_TRUE(mService->Open());
    ASSERT_TRUE(mServer->Listen("127.0.0.1:0"));
    mThread = std::thread([this] { mServer->Run(); });
    KDGameSpy::SetScreens(&mScreens);
    KDGameSpy::SetServiceAddress(Address(), OLToHex(mService->GetPublicKey()));
  }
  void TearDown() override {
    for (UIEvent* theEvent : mScreens.TakePostedEvents()) theEvent->Dereference();
    KDGameSpy::SetScreens(nullptr);
    mServer->Stop();
    mThread.join();
    URegistry::SetFolders("", "");
    std::filesystem::remove_all(mFolder);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(mServer->GetPort()); }

  std::string mFolderName, mChannels;
  std::filesystem::path mFolder;
  std::unique_ptr<LBService> mService;
  std::unique_ptr<LBServer> mServer;
  std::thread mThread;
  KDGameSpyRecordingScreens mScreens;
};
