// Loading and saving messages: the three steps of a network game's start,
// loading progress, preloaded unit data, and saving and loading games.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMessage.h"

// Carries a game from the start of loading to its main screen, and its saves and loads later on.
// KDMStartLoading and KDMLoadMainScreen act only when they come from the host, and their responses
// are handed to the KDServer, which exists on the host alone. KDMLoadOrSaveGame loads at once or
// queues itself on the physics thread for PerformSave, and either way a KDMLoadOrSaveGameResponse
// with the same mWaitID reports the attempt done, even when it failed. KDMLoadPercent only informs
// the interface, and KDMLoadUnitData changes which unit class's media the players hold.
class KDMStartLoading : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x5D;
  KDMStartLoading() : KDMessage(kID, false) {}
  KDMStartLoading(uint8_t inPlayerCount, uint32_t inSeed, const char* inRoomName);
  const char* GetMessageLabel() const override { return "Start Loading"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  // Above 1 the game counts as a multiplayer session and its speed is locked; 0 or 1 turns both
  // off.
  uint8_t mPlayerCount = 0;
  // A seed of 0 is replaced by 1 when the message executes.
  uint32_t mSeed = 0;
  std::array<char, 9> mRoomName{};

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMStartLoadingResponse : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x5E;
  KDMStartLoadingResponse() : KDMessage(kID, true) {}
  KDMStartLoadingResponse(uint8_t inResponderID, uint8_t inPlayerNumber, uint8_t inSlotIndex,
                          const UWideString& inProfile, const char* inBlock);
  const char* GetMessageLabel() const override { return "Start Loading Response"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  // Must equal mSource, unless the host sends the answer for a machine it stands in for; otherwise
  // Execute drops the response.
  uint8_t mResponderID = 0;
  uint8_t mPlayerNumber = 0;
  uint8_t mSlotIndex = 0;
  UWideString mProfile;
  std::array<char, 73> mBlock{};

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// A request that outlives its own Execute when it saves: Execute takes a reference before handing
// the message to the physics thread, since the save runs later. It carries two separate wait
// numbers, mWaitID for matching the answers and mEngineWaitID for the engine's wait.
class KDMLoadOrSaveGame : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x64;
  KDMLoadOrSaveGame() : KDMessage(kID, true) {}
  KDMLoadOrSaveGame(const UWideString& inFileName, uint32_t inTime, bool inLoad, bool inSave, uint32_t inWaitID,
                    bool inAutosave);
  const char* GetMessageLabel() const override { return "Load or Save"; }
  void Execute() override;
  /// Saves the game under the message's bare name in the saved-games
  /// folder (the simulation runs it at a turn boundary).
  virtual ESResult PerformSave();
  bool GetCanSendWhilePaused() const override { return true; }
  /// Sent to all and waited for: the engine numbers the wait.
  bool GetSendToAllAndWaitMessageID(uint32_t& outID) const override {
    outID = mEngineWaitID;
    return true;
  }
  void SetSendToAllAndWaitMessageID(uint32_t inID) override { mEngineWaitID = inID; }
  /// A load-or-save response that carries this message's wait id.
  bool IsResponse(const NEMessage& inOther) const override;

  // Alone decides between loading and saving. A load is carried out only by the host, at its own
  // request and before the game runs.
  bool mLoad = false;
  // Does not select saving: when set, it keeps the host from posting kkdipSaved after a successful
  // save.
  bool mSave = false;
  // Copied into each response, where IsResponse looks for it.
  uint32_t mWaitID = 0;
  uint32_t mTime = 0;
  // Has PerformSave call the service's mPruneAutosaves before the new save is written.
  bool mAutosave = false;
  uint32_t mEngineWaitID = 0;
  // Reduced to a bare name before use, so a folder in it has no effect; if nothing remains, no
  // load or save takes place.
  UWideString mFileName;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMLoadUnitData : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x71;
  KDMLoadUnitData() : KDMessage(kID, false) {}
  KDMLoadUnitData(int32_t inUnitClassID, bool inFlag);
  const char* GetMessageLabel() const override { return "Load Unit Data"; }
  /// The sender's special unit class becomes the message's: every player
  /// lets go of the old class's media and takes the new one's.
  void Execute() override;
    bool GetCanSendWhilePaused() const override { return true; }

  // An id equal to the sender's current one is ignored, so media is not released and taken again.
  // An id without a class is still stored, but loads nothing.
  int32_t mUnitClassID = 0;
  bool mFlag = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Keeps KDMessage's own GetCanSendWhilePaused, which the other classes here override.
class KDMLoadPercent : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x94;
  KDMLoadPercent() : KDMessage(kID, false) {}
  KDMLoadPercent(int32_t inPlayer, int32_t inPercent);
  const char* GetMessageLabel() const override { return "Load Percent"; }
  void Execute() override;

  int32_t mPlayer = 0;
  // Limited when executed: 130 is shown as 100 and -5 as 0.
  int32_t mPercent = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Leads to the briefing screen instead of the main screen if no game is running yet and the
// options describe a scenario or name a campaign.
class KDMLoadMainScreen : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x97;
  KDMLoadMainScreen() : KDMessage(kID, true) {}
  explicit KDMLoadMainScreen(uint8_t inFlag);
  const char* GetMessageLabel() const override { return "Load Main Screen"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint8_t mFlag = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMLoadMainScreenResponse : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x98;
  KDMLoadMainScreenResponse() : KDMessage(kID, true) {}
  KDMLoadMainScreenResponse(uint8_t inResponderID, uint8_t inPlayerNumber);
  const char* GetMessageLabel() const override { return "Load Main Screen Response"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint8_t mResponderID = 0;
  uint8_t mPlayerNumber = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Has no Execute of its own: it serves to be recognised by KDMLoadOrSaveGame::IsResponse, for
// which the class and mWaitID are enough.
class KDMLoadOrSaveGameResponse : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x9A;
  KDMLoadOrSaveGameResponse() : KDMessage(kID, true) {}
  explicit KDMLoadOrSaveGameResponse(uint32_t inWaitID);
  const char* GetMessageLabel() const override { return "Load or Save Repsponse"; }
  bool GetCanSendWhilePaused() const override { return true; }

  uint32_t mWaitID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};
