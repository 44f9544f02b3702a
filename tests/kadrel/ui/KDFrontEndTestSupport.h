// What the front-end screens' tests share: closing the message boxes a test
// left open, so that the interface deletes them.
#pragma once

#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"

inline void KDCloseOpenDialogs(KDUIManagerFixture& ioFixture) {
  while (dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()) != nullptr) {
    gUIManager->Pop(true);
    ioFixture.Settle();
  }
}
