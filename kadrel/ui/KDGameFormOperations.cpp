// The game form's operations, the screen hooks and the chat history.
#include "kadrel/ui/KDGameFormOperations.h"

#include "kadrel/ui/KDChatLog.h"

KDGameFormOperations* gGameFormOperations = nullptr;

KDScreenHooks& KDGetScreenHooks() {
  static KDScreenHooks sHooks;
  return sHooks;
}

void KDChatLogAdd(const KDGameMessageRecord& inRecord) { KDChatLog::Get().AddEntry(inRecord); }
std::deque<KDGameMessageRecord> KDGetChatLog() { return KDChatLog::Get().GetEntries(); }
void KDClearChatLog() { KDChatLog::Get().Clear(); }
