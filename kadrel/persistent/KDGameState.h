// The game state: the staging area of the next game. It opens a saved game,
// a scenario or a campaign scenario (through the saved-game reader), or sets
// up a new game, and holds the result until the world takes it over at game
// start. Its options outlive games: they are those of the last game prepared.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/persistent/KDPWorldHelper.h"
#include "kadrel/world/KDGameStateContents.h"

class KDPCalamityHelper;
class URandom;
class URandomIntegers;

/// Game kinds of KDGameOptions::mGameKind that the game state opens.
enum KDGameKind : uint8_t {
  kkdgkRandomMap = 0,
  kkdgkScenario = 1,
  kkdgkSavedGame = 2,
  kkdgkNewScenarioLike = 3,  ///< a new game without a random map
  kkdgkCampaignScenario = 4,
};

/// gResource text when a file cannot be opened.
inline constexpr uint32_t kkdCouldntOpenFile = 7152;
/// gResource text naming computer players.
inline constexpr uint32_t kkdComputerPlayerName = 30241;

class KDGameState : public KDGameStateContents {
 public:
  KDGameState();
  ~KDGameState() override;

  const KDGameOptions& GetGameOptions() const override { return mGameOptions; }
  void CopyGameOptions(KDGameOptions& outOptions) const override { outOptions.Copy(mGameOptions); }

  /// Prepares the game the set-up options name (KDGameStateOpen.cpp): a new
  /// game for kinds 0 and 3, else the file of a saved game (2), campaign
  /// scenario (4) or scenario. False with outErrorMessage set on failure;
  /// the running world is never touched here.
  bool Open(const KDGameOptions& inOptions, UWideString& outErrorMessage);

  /// Opens the game and, on success, makes it the running game: under the
  /// world write lock the world is cleared and takes the contents, then the
  /// state lets go of them. A failure leaves the running world untouched,
  /// deletes what was read and gives the message.
  bool StartGame(const KDGameOptions& inOptions, UWideString& outErrorMessage);
  /// The world-side half of a start, for a state already filled (the
  /// immediate load of a saved game).
  void MoveIntoWorld();

  /// Forgets the per-game objects without deleting them, sets the start
  /// values, empties the teams and the discarded players, and takes an empty
  /// non-verbose checksum.
  void Initialize();
  /// Deletes every held object and player, then Initialize and Detach. Used
  /// at shutdown, before a saved game is read and when a game ends.
  void Reset();
  /// Forgets the per-game objects and the players: the world owns them now.
  void Detach();

  /// Replace the held object, deleting the old one (the same object again
  /// does nothing). Used by the saved-game reader.
  void SetCalamityHelper(KDPCalamityHelper* inHelper);
  void SetEnvironmentManager(FSPersistent* inManager);
  void SetZoneManager(FSPersistent* inManager);
  void SetTerrainEffectManager(FSPersistent* inManager);
  void SetScenarioManager(FSPersistent* inManager);
  void SetEffectManager(FSPersistent* inManager);
  /// The saved game's effect instances (owned until the world takes them).
  void SetFXManager(KDFXManager* inManager);
  void SetMap(KDMap* inMap);

  /// The new-game civilization draws (KDGameStateNewGame.cpp).
  static void AssignCivilizations(int32_t inEpoch, URandomIntegers& ioRandom, KDGameOptions& ioOptions);
  /// With four persons and the pairing flag (mFlagH): sorted by rating, the
  /// first and fourth form team 1, the second and third team 2.
  static void PairTeamsByRating(KDGameOptions& ioOptions);
  /// The map-type draw of a random-map game (built-in lists for "Random"
  /// and "Tourney"); sets mMapTypeName and mMapTypeValue.
  void DrawMapType(const KDGameOptions& inOptions, URandom& ioRandom);
  /// Gives the computer players the map-type code of the random-map type
  /// named inMapTypeName (its string id; 0 for a name that is no type):
  /// every one of them, or with inOnlyUnset those still without one (a
  /// game saved before the code was kept).
  void SetComputerMapKinds(const UWideString& inMapTypeName, bool inOnlyUnset);

  KDGameOptions mGameOptions;
  // Read from the world section; the reader keeps them for the world.
  KDPWorldValues mWorldValues;
  bool mHasWorldValues = false;
  /// Players the player section held (before extra players were dropped).
  uint32_t mPlayerCount = 0;
  /// The session's seed, given by the set-up before Open; a new game draws
  /// everything from it so that every machine builds the same game.
  uint32_t mSessionSeed = 0;
  /// The random-map type of a new game and its value (the drawn type's
  /// string id, or the options' map-type index), which the computer players
  /// and the map record once they read it.
  UWideString mMapTypeName;
  int32_t mMapTypeValue = 0;
  /// The random map made for a new game, kept until the game is moved into
  /// the world, where it creates the starting units and neutral objects.
  std::unique_ptr<KDRandomMap> mRandomMapPlacement;
  /// 1 once the player chose the multiplayer screen, 0 after the
  /// single-player screen, the editors menu or the scenario editor's start.
  /// Interface thread only; not saved.
  uint8_t mMultiplayer = 0;

 private:
  /// Clears the pointers to the held managers without deleting them.
  void ForgetHeldManagers();
  template <typename T, typename U>
  void ReplaceHeld(T*& ioHeld, U* inObject);
  bool OpenFile(const KDGameOptions& inOptions, UWideString& outErrorMessage);
  /// False, with the message, when no playable random map could be made.
  bool SetUpNewGame(const KDGameOptions& inOptions, UWideString& outErrorMessage);
  /// Step 14 of a random-map game: the map built from the game's seed.
  bool GenerateRandomMap(const KDGameOptions& inOptions, UWideString& outErrorMessage);
  /// Scenario seats: each person of the set-up takes the next free seat.
  void FillHumanSeats(const KDGameOptions& inOptions);
};

/// The one game state.
extern KDGameState gGameState;
