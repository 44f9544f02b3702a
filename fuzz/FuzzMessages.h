// Fuzzing helper for the targets that read or carry game messages: the
// engine's and the game's message factories, registered once.
#pragma once

#include "engine/ne/NEMessage.h"
#include "kadrel/communications/KDMessageFactory.h"

namespace fuzz {

inline void RegisterMessages() {
  static const bool sRegistered = [] {
    NEMessage::RegisterKnownMessages();
    KDRegisterMessageFactory();
    return true;
  }();
  (void)sRegistered;
}

}  // namespace fuzz
