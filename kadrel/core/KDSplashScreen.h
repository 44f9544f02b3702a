// The splash picture shown while the game comes up in full-screen mode, on a
// thread of its own.
#pragma once

#include <atomic>
#include <string>

class TSEvent;
class TSThread;

class KDSplashScreen {
 public:
  /// The picture, looked for in inFolder (the start-up folder).
  static constexpr const char* kkdSplashPicture = "loadscreen.bmp";

  KDSplashScreen(void* inInstance, std::string inFolder);
  ~KDSplashScreen();
  KDSplashScreen(const KDSplashScreen&) = delete;
  KDSplashScreen& operator=(const KDSplashScreen&) = delete;

  /// Starts the splash thread and waits until the picture has been shown,
  /// or until the thread has ended because there is no picture.
  void Start();
  /// Asks the splash thread to end and waits for it.
  void Close();
  bool GetPainted() const { return mPainted; }
  bool GetRunning() const { return mThread != nullptr; }
  void* GetInstance() const { return mInstance; }

 private:
  static uint32_t ThreadMain(void* inSplash);

  void* mInstance;
  std::string mFolder;
  TSThread* mThread = nullptr;
  TSEvent* mEndThreadEvent = nullptr;
  std::atomic<bool> mCloseRequested{false};
  std::atomic<bool> mPainted{false};
};
