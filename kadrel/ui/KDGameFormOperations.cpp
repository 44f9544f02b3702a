// The game form's operations, the screen hooks and the chat history.
#include "kadrel/ui/KDGameFormOperations.h"

KDGameFormOperations* gGameFormOperations = nullptr;

namespace {
std::deque<KDGameMessageRecord> sChatLog;
}  // namespace

KDScreenHooks& KDGetScreenHooks() {
  static KDScreenHooks sHooks;
  return sHooks;
}

void KDChatLogAdd(const KDGameMessageRecord& inRecord) {
  sChatLog.push_back(inRecord);
  while (sChatLog.size() > kkduiChatHistorySize) sChatLog.pop_front();
}

const std::deque<KDGameMessageRecord>& KDGetChatLog() { return sChatLog; }
void KDClearChatLog() { sChatLog.clear(); }
