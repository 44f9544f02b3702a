// The computer-player category editor.
#include "kadrel/editor/KDSETSETAI.h"

#include "engine/ui/UIControl.h"
#include "kadrel/scenario/KDSMEffect.h"

namespace {
constexpr uint32_t kAIETitle = 30459, kAIEActions = 29690, kAIEPlayerLabel = 20523;
constexpr int32_t kAIEActionCount = 7;
/// A random computer player, all computer players and each single player.
constexpr uint32_t kAIEPlayerMask = 148;
}  // namespace

KDSETSETAI::KDSETSETAI(KDSETriggerScreen* inScreen) : KDSETSETCategory(inScreen, kAIETitle, kAIEActions, kAIEActionCount) {}

int32_t& KDSETSETAI::Action(KDSMEffect& ioEffect) const { return ioEffect.mAISubtype; }

void KDSETSETAI::LayOutHeader(KDSETSEControlSet& c) {
  c.ShowLabel(2, kAIEPlayerLabel, 500, 345, 60);
  KDSETSUICBPlayer* theCombo = c.mPlayerCombos[0];
  KDSETSEControlSet::Place(theCombo, 560, 345, 175);
  KDSETSEControlSet::SetMask(theCombo, kAIEPlayerMask);
  c.Show(theCombo);
}

void KDSETSETAI::HideHeader(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[2]);
  c.Hide(c.mPlayerCombos[0]);
}

void KDSETSETAI::ReadHeader(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mPlayers = KDSETSEControlSet::PlayerValue(c.mPlayerCombos[0], ioEffect.mPlayers);
}

void KDSETSETAI::FillHeader(const KDSMEffect& inEffect, KDSETSEControlSet& c) { KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mPlayers); }
