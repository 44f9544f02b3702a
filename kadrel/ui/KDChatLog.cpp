// The chat log and its hooks into the saved game and the world's clearing.
#include "kadrel/ui/KDChatLog.h"

#include "kadrel/persistent/KDPWorldHelper.h"
#include "kadrel/world/KDWorld.h"

namespace {
std::vector<KDPChatLogEntry> ReadChatLogForSave() { return KDChatLog::Get().ToSaved(); }
void ApplyLoadedChatLog(const std::vector<KDPChatLogEntry>& inEntries) { KDChatLog::Get().FromSaved(inEntries); }
void ClearChatLogWithWorld() { KDChatLog::Get().Clear(); }

/// The hooks are in place before any game is saved, loaded or cleared.
[[maybe_unused]] const bool sChatLogHooked = (KDChatLog::Get(), true);
}  // namespace

// The hooks are only stored here, not called. Each reaches the log through Get(), which must not
// be entered again while sLog is still being constructed.
KDChatLog::KDChatLog() {
  gKDReadChatLog = &ReadChatLogForSave;
  gKDApplyChatLog = &ApplyLoadedChatLog;
  gKDWorldClearedHook = &ClearChatLogWithWorld;
}

KDChatLog& KDChatLog::Get() {
  static KDChatLog sLog;
  return sLog;
}

void KDChatLog::AddEntry(const KDGameMessageRecord& inEntry) {
  std::lock_guard<std::mutex> theGuard(mLock);
  // The new entry goes in before the trim: with 40 held the count reaches 41 and one entry leaves
  // the front.
  mEntries.push_back(inEntry);
  while (mEntries.size() > kkduiChatHistorySize) mEntries.pop_front();
}

void KDChatLog::Clear() {
  std::lock_guard<std::mutex> theGuard(mLock);
  mEntries.clear();
}

std::deque<KDGameMessageRecord> KDChatLog::GetEntries() const {
  std::lock_guard<std::mutex> theGuard(mLock);
  // Returns a copy made under the lock, so the caller can walk it while other threads add entries.
  return mEntries;
}

size_t KDChatLog::GetCount() const {
  std::lock_guard<std::mutex> theGuard(mLock);
  return mEntries.size();
}

std::vector<KDPChatLogEntry> KDChatLog::ToSaved() const {
  std::lock_guard<std::mutex> theGuard(mLock);
  std::vector<KDPChatLogEntry> theSaved;
  theSaved.reserve(mEntries.size());
  for (const KDGameMessageRecord& theEntry : mEntries) {
    KDPChatLogEntry theLine;
    theLine.mDisplayMode = theEntry.mDisplayMode;
    theLine.mSender = theEntry.mSender;
    // The alpha is a fixed 1; FromSaved reads back only the three colour parts.
    theLine.mColor = GEColor{theEntry.mRed, theEntry.mGreen, theEntry.mBlue, 1.0f};
    theLine.mText = theEntry.mExtraText;
    theLine.mDisplayTime = static_cast<int32_t>(theEntry.mDisplayTime);
    theSaved.push_back(theLine);
  }
  return theSaved;
}

void KDChatLog::FromSaved(const std::vector<KDPChatLogEntry>& inEntries) {
  // No lock is taken here, because Clear and AddEntry each take mLock and a std::mutex must not be
  // locked twice by one thread. Restoring through AddEntry also applies the size limit, so of a
  // longer saved list the newest entries stay.
  Clear();
  for (const KDPChatLogEntry& theLine : inEntries) {
    KDGameMessageRecord theEntry;
    theEntry.mDisplayMode = theLine.mDisplayMode;
    theEntry.mSender = theLine.mSender;
    theEntry.mRed = theLine.mColor.mRed;
    theEntry.mGreen = theLine.mColor.mGreen;
    theEntry.mBlue = theLine.mColor.mBlue;
    theEntry.mExtraText = theLine.mText;
    theEntry.mDisplayTime = static_cast<uint32_t>(theLine.mDisplayTime);
    AddEntry(theEntry);
  }
}
