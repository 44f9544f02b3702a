// The sending constructors and the wire fields of KDMCameraMessages.h.
#include "kadrel/communications/KDMCameraMessages.h"

#include <algorithm>

#include "engine/ne/NERecordPlayback.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

// Fills, lays out and carries out the camera, cinematic, scenario and timer messages. The order of
// the Field calls is the order of the values in the message, so changing it changes the format.
// Recorded frame state and zoom take effect only when KDIsReplayingOwnView agrees, effects and
// cinematics go through the scenario manager, and the timer messages are passed on to the
// interface.
KDMRecordFrames::KDMRecordFrames(bool inRecording)
    : KDMessage(kID, false), mRecording(inRecording) {
}

// A dynamic_cast of a null pointer gives null, so without communications no recorder is found and
// the result is false. The null test must stay first in the return, because it also guards the use
// of gCommunications at its end.
bool KDIsReplayingOwnView(uint8_t inSource) {
  const NERecordPlayback* theRecorder = nullptr;
  if (auto* theClient = dynamic_cast<KDClient*>(gCommunications)) theRecorder = &theClient->mRecordPlayback;
  if (auto* theHost = dynamic_cast<KDServer*>(gCommunications)) theRecorder = &theHost->mRecordPlayback;
  return theRecorder != nullptr && theRecorder->GetState() == NERecordPlayback::kPlayingBack &&
         inSource == gCommunications->GetLocalPlayerID();
}

void KDMRecordFrames::Execute() {
  if (!KDIsReplayingOwnView(mSource)) return;
  // The graphics thread is told by a post, while the physics fields are set directly; a missing
  // graphics thread does not keep physics from following.
  if (gGraphicsThread != nullptr) gGraphicsThread->PostSetFrameRecording(mRecording);
  if (gPhysicsThread == nullptr) return;
  // Has to be set before SetTickLength, which is passed the unchanged length just to take up the
  // new state.
  gPhysicsThread->mRecordFrames = mRecording ? 1 : 0;
  // The tick rate follows the recording state; the length itself stays.
  gPhysicsThread->SetTickLength(gPhysicsThread->mTickLength);
}

void KDMZoomInfo::Execute() {
  if (KDIsReplayingOwnView(mSource)) gCameraControl.SetZoom(mZoom);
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

void KDMFireScenarioEffect::Execute() {
  KDScenarioManager* const theManager = gWorld.GetScenarioManager();
  if (theManager == nullptr) return;
  // The same signed index serves the lookup and the answer test, so the effect that is tested is
  // the one that runs.
  const auto theIndex = static_cast<int32_t>(mEffectIndex);
  KDSMEffect* const theEffect = theManager->GetEffect(theIndex);
  if (theEffect == nullptr) return;
  // The effect list is alike on every machine, so each one accepts or
  // refuses the same index.
  const bool theIsAnswer = std::any_of(theManager->mEffects.begin(), theManager->mEffects.end(),
                                       [theIndex](const auto& e) { return e->AnswersWith(theIndex); });
  if (theIsAnswer) theManager->ExecuteEffect(*theEffect, 1);
}

// Overrides WalkPayload where the other messages here override WalkFields, and so places
// mSelectionNumber itself.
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

void KDMEndCinematic::Execute() {
  // A scenario that has its outcome is ending anyway.
  KDScenarioManager* const theManager = gWorld.GetScenarioManager();
  // Without a scenario manager, or with an outcome other than 0, the message has no effect.
  if (theManager != nullptr && theManager->mGameOutcome == 0) theManager->EndCinematic();
}

// Changes nothing in the world itself; time and kind go to the interface as they came.
void KDMUpdateCountdownTimer::Execute() { KDPostToInterface({kkdipUpdateCountdownTimer, mTime, mKind}); }

void KDMCancelCountdownTimer::Execute() { KDPostToInterface({kkdipCancelCountdownTimer}); }
