// The game database as seen by the game options.
#include "kadrel/core/KDGameOptionsTables.h"

#include <atomic>
#include <cstring>

#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"

namespace {

// Reads the global tables of the game database.
class KDDatabaseOptionsTables final : public KDGameOptionsTables {
 public:
  uint32_t GetNumberOfStartingResources() const override {
    return KDStartingResources::GetCount();
  }
  uint32_t GetNumberOfGameVariants() const override { return KDGameVariant::GetCount(); }
  bool HasGameVariant(uint32_t inIndex) const override {
    return KDGetGameVariant(inIndex) != nullptr;
  }
  // Word 0 is mValue, words from 1 up come from mWords shifted down by one, so word 3 is
  // mWords[2], and the named fields follow. An index that matches no branch gives 0.
  uint32_t GetWorldTableWord(uint32_t inEntry, uint32_t inWord) const override {
    const KDWorldEntry& theEntry = KDWorldTable::GetRule(inEntry);
    int32_t theWord = 0;
    if (inWord == 0) {
      // Copies the bits of mValue as they stand; a cast could convert the value instead.
      std::memcpy(&theWord, &theEntry.mValue, sizeof(theWord));
    } else if (inWord <= theEntry.mWords.size()) {
      theWord = theEntry.mWords[inWord - 1];
    } else if (inWord == kkdwtSixthWord) {
      theWord = theEntry.mIntValue;
    } else if (inWord == kkdwtSeventhWord) {
      theWord = theEntry.mSecondIntValue;
    } else if (inWord == 7) {
      theWord = theEntry.mLastWord;
    }
    // A negative word wraps to a large unsigned one: -1 comes back as 4294967295.
    return static_cast<uint32_t>(theWord);
  }
  int32_t ChooseCivilizationForEpoch(int32_t inCivilization, int32_t inEpoch) const override {
    return static_cast<int32_t>(KDChooseCivilizationForEpoch(inCivilization, inEpoch, false));
  }
};

const KDDatabaseOptionsTables sDatabaseTables;
std::atomic<const KDGameOptionsTables*> sInstalledTables{nullptr};

}  // namespace

const KDGameOptionsTables& KDGameOptionsTables::Get() {
  // The acquire load pairs with the release store in Install, so a thread that sees the new
  // pointer also sees the tables filled in before it was installed.
  const KDGameOptionsTables* theTables = sInstalledTables.load(std::memory_order_acquire);
  return theTables != nullptr ? *theTables : sDatabaseTables;
}

void KDGameOptionsTables::Install(const KDGameOptionsTables* inTables) {
  // Only the pointer is kept, so the caller still owns the tables and must keep them alive while
  // any reference from Get is in use.
  sInstalledTables.store(inTables, std::memory_order_release);
}
