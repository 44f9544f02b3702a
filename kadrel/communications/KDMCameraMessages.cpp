// The sending constructors and the wire fields of KDMCameraMessages.h.
#include "kadrel/communications/KDMCameraMessages.h"

KDMRecordFrames::KDMRecordFrames(bool inRecording)
    : KDMessage(kID, false), mRecording(inRecording) {
}

void KDMRecordFrames::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mRecording);
}

KDMCameraLocationInfo::KDMCameraLocationInfo(const std::array<float, 3>& inPosition)
    : KDMessage(kID, false), mPosition(inPosition) {
}

void KDMCameraLocationInfo::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPosition);
}

KDMZoomInfo::KDMZoomInfo(float inZoom)
    : KDMessage(kID, false), mZoom(inZoom) {
}

void KDMZoomInfo::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mZoom);
}

KDMEndCinematic::KDMEndCinematic(int32_t inValue)
    : KDMessage(kID, false), mValue(inValue) {
}

void KDMEndCinematic::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mValue);
}

KDMFireScenarioEffect::KDMFireScenarioEffect(uint32_t inEffectIndex)
    : KDMessage(kID, false), mEffectIndex(inEffectIndex) {
}

void KDMFireScenarioEffect::WalkPayload(KDMessageFields& ioFields) {
  // The one field goes first, the selection number after it.
  ioFields.Field(mEffectIndex);
  ioFields.Field(mSelectionNumber);
}

KDMUpdateCountdownTimer::KDMUpdateCountdownTimer(int32_t inTime, uint8_t inKind)
    : KDMessage(kID, false), mTime(inTime), mKind(inKind) {
}

void KDMUpdateCountdownTimer::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mTime);
  ioFields.Field(mKind);
}
