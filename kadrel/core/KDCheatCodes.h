// The cheat words players type in the chat line and the two console words
// that move the camera ("find", "goto"). The words themselves are language
// data (strings of gResource), so each language has its own. A recognised
// cheat is never applied where it was typed: it travels as a KDMCheatCode
// game message and Execute applies it on every machine in the same tick.
//
// ParseChatLine runs on the user-interface thread; Execute on the
// simulation thread inside a tick, under the world write lock. The maps do
// not change after construction.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/UWideString.h"

class UResourceFile;

/// What the cheats need of the camera and the interface, which live above
/// this component. Installed by them; absent ones do nothing.
struct KDCheatCodeHooks {
  /// Centres the camera on a world point, keeping its height and settings.
  void (*mCentreCamera)(const GE3DPoint& inPoint) = nullptr;
  /// Posts a white game message that the chat history does not keep.
  void (*mPostWhiteGameMessage)(const UWideString& inText) = nullptr;
};
extern KDCheatCodeHooks gCheatCodeHooks;

/// Cheat types with an effect (others do nothing).
enum KDCheatType : int32_t {
  kkdctNone = 0,
  kkdctKillPlayer = 1,
  kkdctWin = 2,
  kkdctRevealMap = 4,
  kkdctGold = 5,
  kkdctResource2 = 6,
  kkdctResource3 = 7,
  kkdctResource4 = 8,
  kkdctAllResources = 11,
  kkdctInstantMode = 13,
  kkdctNoGold = 14,
  kkdctNoResource3 = 15,
  kkdctNoResource2 = 16,
  kkdctNoResource4 = 17,
  kkdctNoResources = 20,
  kkdctEverything = 21,
  kkdctNothing = 22,
  kkdctShowList = 23,
  kkdctRefillAmmunition = 24,
  kkdctHeal = 25,
  kkdctLose = 26,
  kkdctRefillEnergy = 27,
  kkdctHurt = 30,
  kkdctCloneUnit = 31,
};

/// String ids of the cheat list's heading and of the words it shows.
inline constexpr uint32_t kkdsCheatListHeading = 30671;

class KDCheatCodes {
 public:
  /// Builds both maps from the language strings of inStrings (gResource
  /// when null); a word the table lacks is left out.
  explicit KDCheatCodes(const UResourceFile* inStrings = nullptr);
  virtual ~KDCheatCodes() = default;

  /// Lower-cases the text and adds text → type and type → flag (flag 1:
  /// refused in a network session). The first entry of a key stays.
  void AddCheat(const UWideString& inText, int32_t inType, int32_t inFlag);
  /// Reads a line the local player sends while cheats are allowed: the
  /// console words move the camera (outType 0), anything else is looked up
  /// as a cheat with an optional trailing number (outNumber, 0 when none).
  /// outType is 0 when the line is no cheat, or a restricted one in a
  /// network session.
  void ParseChatLine(const UWideString& inLine, int32_t& outType, int32_t& outNumber) const;
  /// Applies cheat inType for the player of index inPlayer (who sent it),
  /// with the typed number inNumber. Nothing unless the world allows
  /// cheats; nothing for a restricted cheat in a network session, on every
  /// machine alike; nothing for a player index out of range.
  void Execute(int32_t inType, int32_t inPlayer, int32_t inNumber) const;
  /// The help listing: six white game messages.
  void ShowList() const;
  /// The six lines ShowList posts.
  const std::vector<UWideString>& GetListLines() const { return mListLines; }

  /// Whether the cheat is refused in a network session: types without an
  /// entry and those with the flag 1.
  bool IsRestricted(int32_t inType) const;

 private:
  std::map<std::string, int32_t> mNames;   ///< lower-cased UTF-8 text -> type
  std::map<int32_t, int32_t> mRestrictions;  ///< type -> flag

  // Made once from the strings, which may go before the list does.
  std::vector<UWideString> mListLines;

  void GoTo(const UWideString& inLine) const;
  void Find(const UWideString& inLine) const;
};

/// The one cheat list: made in the game-services step, deleted by its
/// shutdown callback.
extern KDCheatCodes* gCheatCodes;

/// Installs gCheatCodes as the executor of the cheat message.
void KDInstallCheatExecutor();
