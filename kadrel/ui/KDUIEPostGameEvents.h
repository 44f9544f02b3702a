// The post-game summary's events (form 25): opening builds the graphs, the
// rows, their cells and gold stars and the epoch time line from the world's
// end-of-game block and sends the result report; tabs switch entity
// groups; Close deletes what Open made. Interface thread.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDUIScreenEvents.h"

class KDGameSummary;

inline constexpr uint32_t kkdpgsForm = 25;

/// The post-game events of ids 13, 14 and 144 to 184, or null.
UIEvent* KDCreatePostGameEvent(uint32_t inID);

/// An event of form 25: which one is told by its id.
class KDUIEPGSEvent : public KDUIECodedEvent {
 public:
  using KDUIECodedEvent::KDUIECodedEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Open with a given end-of-game block and result-report address file (the
/// open event passes the world's block and the configured file).
void KDOpenPostGameSummary(UIForm& ioForm, const KDGameSummary& inSummary, const std::string& inAddressFile,
                           bool inHaveCommunications);
/// Shows tab inTab (1..7).
void KDShowPostGameTab(UIForm& ioForm, uint32_t inTab);
/// Close: clears the statistic graphs and deletes every created control.
void KDClosePostGameSummary(UIForm& ioForm);
