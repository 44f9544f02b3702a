// Camera, cinematic and timer messages: scenario effects and cinematics
// that end on every machine at once, the countdown timer, and the camera
// and frame state a recorded game replays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMessage.h"

/// Whether this machine plays a recording back (its own recorder on a
/// joining machine, the host's otherwise) and inSource is its own player:
/// the camera and frame messages replay only the view that was recorded.
bool KDIsReplayingOwnView(uint8_t inSource);

class KDMRecordFrames : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x6D;
  KDMRecordFrames() : KDMessage(kID, false) {}
  explicit KDMRecordFrames(bool inRecording);
  const char* GetMessageLabel() const override { return "Record Frames"; }
  /// Replays the recorded frame-recording state: only while this machine
  /// plays a recording back and only for its own player's messages.
  void Execute() override;

  bool mRecording = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMCameraLocationInfo : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x6E;
  KDMCameraLocationInfo() : KDMessage(kID, false) {}
  explicit KDMCameraLocationInfo(const std::array<float, 3>& inPosition);
  const char* GetMessageLabel() const override { return "Camera Location"; }

  std::array<float, 3> mPosition{};

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMZoomInfo : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x6F;
  KDMZoomInfo() : KDMessage(kID, false) {}
  explicit KDMZoomInfo(float inZoom);
  const char* GetMessageLabel() const override { return "Zoom Info"; }
  /// Replays the recorded zoom, under the same condition as RecordFrames.
  void Execute() override;

  float mZoom = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMEndCinematic : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x9D;
  KDMEndCinematic() : KDMessage(kID, false) {}
  explicit KDMEndCinematic(int32_t inValue);
  const char* GetMessageLabel() const override { return "End Cinematic"; }
  void Execute() override;

  int32_t mValue = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMFireScenarioEffect : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xB7;
  KDMFireScenarioEffect() : KDMessage(kID, false) {}
  explicit KDMFireScenarioEffect(uint32_t inEffectIndex);
  const char* GetMessageLabel() const override { return "Fire Scenario Effect"; }
  /// Runs the effect, which must be an answer of one of the scenario's
  /// questions: a peer fires nothing else by this message.
  void Execute() override;

  uint32_t mEffectIndex = 0;

 protected:
  void WalkPayload(KDMessageFields& ioFields) override;
};

class KDMUpdateCountdownTimer : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xBC;
  KDMUpdateCountdownTimer() : KDMessage(kID, false) {}
  KDMUpdateCountdownTimer(int32_t inTime, uint8_t inKind);
  const char* GetMessageLabel() const override { return "Update Countdown Timer"; }
  void Execute() override;

  int32_t mTime = 0;
  uint8_t mKind = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMCancelCountdownTimer : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xBD;
  KDMCancelCountdownTimer() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Cancel Countdown Timer"; }
  void Execute() override;
};
