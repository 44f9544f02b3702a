// The pointer moving over the chat lobby's list of 500 game rooms: each
// move onto another line builds that room's tool tip and places the label
// beside the pointer; a move within one line keeps what was built.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUIEGSChatLobbyEvents.h"

namespace {
constexpr int32_t kRooms = 500;

struct RoomList {
  RoomList() {
    gUIManager = new UIManager(nullptr, nullptr, 1024, 768, nullptr, 0);
    gUIManager->LoadDatabaseText(R"(<forms><form id="50">
      <control type="listbox" id="12" rect="280 270 500 400" height="12"/>
      <control type="label" id="90" rect="0 0 260 40" height="10" visible="0"/>
    </form></forms>)");
    gGameSpy = new KDGameSpy();
    KDGameSpyLockGuard theGuard;
    for (int32_t i = 0; i < kRooms; ++i) {
      const KDGSGameKeys theKeys{i % 4 == 0 ? "1" : "0", "8", std::to_string(i % 3), std::to_string(i % 15),
                                 std::to_string(i % 9), "/fbHost " + std::to_string(i) + "/fn\nfirst player\nsecond player",
                                 "0", static_cast<int32_t>(i % 400)};
      gGameSpy->OnGameListed(static_cast<uint64_t>(i + 1), "room " + std::to_string(i), theKeys);
    }
    mForm = gUIManager->GetFormByID(50);
    auto* const theList = mForm->GetControl<UIListBoxBase>(12);
    const auto theString = [](uint32_t inID) { return std::to_string(inID); };
    for (int32_t i = 0; i < gGameSpy->GetGameRoomCount(); ++i) theList->AppendLine(KDGSGameRowText(*gGameSpy->GetGameRoom(i), theString));
    mList = theList;
  }
  ~RoomList() {
    delete gGameSpy;
    gGameSpy = nullptr;
    delete gUIManager;
    gUIManager = nullptr;
  }
  /// A point in line inLine of the list.
  UIPoint LinePoint(int32_t inLine, float inOffset) const {
    const float theHeight = static_cast<float>(mList->GetPixelHeight()) + 4.0f;
    return UIPoint{mList->GetRectangle().mLeft + 4 + inOffset,
                   mList->GetRectangle().mTop + theHeight * (static_cast<float>(inLine) + 0.5f)};
  }
  UIForm* mForm = nullptr;
  UIControl* mList = nullptr;
};

// Every move lands on another line: the tool tip is built each time.
void BM_PointerAcrossRoomLines(benchmark::State& ioState) {
  RoomList theRooms;
  int32_t theLine = 0;
  for (auto _ : ioState) {
    theLine = (theLine + 1) % 20;
    KDGSLobbyMouseMove(theRooms.mForm, theRooms.LinePoint(theLine, 0.0f));
  }
  ioState.SetItemsProcessed(ioState.iterations());
}
BENCHMARK(BM_PointerAcrossRoomLines)->Unit(benchmark::kMicrosecond);

// Moves within one line keep the tool tip built for it.
void BM_PointerWithinARoomLine(benchmark::State& ioState) {
  RoomList theRooms;
  float theOffset = 0.0f;
  for (auto _ : ioState) {
    theOffset = theOffset >= 100.0f ? 0.0f : theOffset + 1.0f;
    KDGSLobbyMouseMove(theRooms.mForm, theRooms.LinePoint(3, theOffset));
  }
  ioState.SetItemsProcessed(ioState.iterations());
}
BENCHMARK(BM_PointerWithinARoomLine)->Unit(benchmark::kMicrosecond);
}  // namespace
