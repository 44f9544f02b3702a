// Fuzzes the chat log's part of a saved game's world section: the bytes
// stand where the log's count and lines are, between a well-formed head and
// tail, so that a log that reads is taken whole. A log that reads must hold
// no more lines than its bytes can, go into the game's chat log as its last
// forty lines, and write, read back and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/persistent/KDPWorldHelper.h"
#include "kadrel/ui/KDChatLog.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

namespace {
constexpr uint32_t kMajor = 2;
constexpr uint32_t kMinor = 25;
/// A line at its least: display mode, two empty texts, a colour, a time.
constexpr size_t kLeastLineBytes = 4 + 4 + 16 + 4 + 4;

std::vector<uint8_t> Section(const KDPWorldValues& inValues) {
  KDPWorldHelper theHelper(inValues);
  FSMemoryFile theFile;
  if (theHelper.Persist(kMajor, kMinor, theFile) != keseOK) std::abort();
  return {theFile.GetBytes().begin(), theFile.GetBytes().end()};
}

/// The section of default values, and where its log's count stands: the
/// first byte where one line more differs.
struct Frame {
  std::vector<uint8_t> mBytes;
  size_t mCountAt = 0;
};

const Frame& TheFrame() {
  static const Frame sFrame = [] {
    Frame theFrame;
    theFrame.mBytes = Section(KDPWorldValues());
    KDPWorldValues theOneLine;
    theOneLine.mChatLog.push_back({});
    const std::vector<uint8_t> theOther = Section(theOneLine);
    while (theFrame.mBytes[theFrame.mCountAt] == theOther[theFrame.mCountAt]) ++theFrame.mCountAt;
    return theFrame;
  }();
  return sFrame;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  const Frame& theFrame = TheFrame();
  std::vector<uint8_t> theBytes(theFrame.mBytes.begin(), theFrame.mBytes.begin() + static_cast<std::ptrdiff_t>(theFrame.mCountAt));
  theBytes.insert(theBytes.end(), inData, inData + inSize);
  theBytes.insert(theBytes.end(), theFrame.mBytes.begin() + static_cast<std::ptrdiff_t>(theFrame.mCountAt + 4),
                  theFrame.mBytes.end());
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDPWorldHelper theRead;
  if (theRead.Restore(kMajor, kMinor, theFile) != keseOK) return 0;
  const std::vector<KDPChatLogEntry>& theLines = theRead.GetValues().mChatLog;
  if (theLines.size() > inSize / kLeastLineBytes) std::abort();

  // Loaded into the game's log: the last forty lines, in order.
  KDChatLog& theLog = KDChatLog::Get();
  theLog.FromSaved(theLines);
  const auto theEntries = theLog.GetEntries();
  const size_t theKept = theLines.size() < kkduiChatHistorySize ? theLines.size() : kkduiChatHistorySize;
  if (theEntries.size() != theKept) std::abort();
  for (size_t i = 0; i < theKept; ++i) {
    const KDPChatLogEntry& theLine = theLines[theLines.size() - theKept + i];
    const KDGameMessageRecord& theEntry = theEntries[i];
    if (theEntry.mSender != theLine.mSender || theEntry.mExtraText != theLine.mText ||
        theEntry.mDisplayMode != theLine.mDisplayMode ||
        static_cast<int32_t>(theEntry.mDisplayTime) != theLine.mDisplayTime) {
      std::abort();
    }
  }
  theLog.Clear();

  // Written, read back and written again: the same bytes.
  const std::vector<uint8_t> theFirst = Section(theRead.GetValues());
  FSMemoryFile theFirstFile(theFirst.data(), static_cast<uint32_t>(theFirst.size()));
  KDPWorldHelper theReread;
  if (theReread.Restore(kMajor, kMinor, theFirstFile) != keseOK || Section(theReread.GetValues()) != theFirst) std::abort();
  return 0;
}
