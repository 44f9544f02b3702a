// The player rows of the game set-up lobby (form 26): which of a row's
// controls show, which of them the local player may change, the entry lists
// of the player-type combo box and what choosing an entry does, the colour
// steps and the ping text. Pure rules over slot copies, so that the rows'
// refresh and their events read one answer. Interface thread.
#pragma once

#include <cstdint>
#include <string>

class KDPlayerSlotOptions;

/// Slot kinds as the lobby shows them.
inline constexpr int32_t kkdlkComputer = 0;
inline constexpr int32_t kkdlkHuman = 1;
inline constexpr int32_t kkdlkObserver = 2;  ///< a human who takes no part in play
inline constexpr int32_t kkdlkOpen = 3;
inline constexpr int32_t kkdlkClosed = 4;

/// Game kinds of the set-up.
inline constexpr int32_t kkdlgNewGame = 0;
inline constexpr int32_t kkdlgScenario = 1;
inline constexpr int32_t kkdlgSavedGame = 2;

/// Rows 0..7 have controls on the form; slots 8..15 exist only in the set-up.
inline constexpr uint32_t kkdlShownRows = 8;
inline constexpr int32_t kkdlColourCount = 8;

/// The field of the slot record each lobby meaning lives in.
struct KDLobbySlot {
  static int32_t Kind(const KDPlayerSlotOptions& inSlot);
  static int32_t FileKind(const KDPlayerSlotOptions& inSlot);
  static int32_t Colour(const KDPlayerSlotOptions& inSlot);
  static int32_t StartValue(const KDPlayerSlotOptions& inSlot);
  static int32_t TransferID(const KDPlayerSlotOptions& inSlot);
  static float Ping(const KDPlayerSlotOptions& inSlot);
  /// The online service's two ratings of the slot's player: A the
  /// automatch rating, B the casual one.
  static int32_t RatingA(const KDPlayerSlotOptions& inSlot);
  static int32_t RatingB(const KDPlayerSlotOptions& inSlot);
  static bool IsLocal(const KDPlayerSlotOptions& inSlot);
  static bool IsLocked(const KDPlayerSlotOptions& inSlot);
  static bool IsComputerOnly(const KDPlayerSlotOptions& inSlot);
  static bool IsHuman(const KDPlayerSlotOptions& inSlot);    ///< kinds 1 and 2
  static bool IsPlaying(const KDPlayerSlotOptions& inSlot);  ///< kinds 0 and 1
};

/// Which machine draws the lobby.
enum class KDLobbyRole : uint8_t { kSinglePlayer, kHost, kClient };

/// What a row's refresh depends on besides the slot itself.
struct KDLobbyRowContext {
  KDLobbyRole mRole = KDLobbyRole::kHost;
  int32_t mGameKind = kkdlgNewGame;
  bool mCountdown = false;
  int32_t mStartingEpoch = 5;
  bool IsHost() const { return mRole != KDLobbyRole::kClient; }
  bool IsMultiplayer() const { return mRole != KDLobbyRole::kSinglePlayer; }
  bool IsLoadedGame() const { return mGameKind == kkdlgScenario || mGameKind == kkdlgSavedGame; }
};

/// A pair of an editable control and its read-only twin.
enum class KDLobbyControlMode : uint8_t { kReadOnly = 0, kEditable = 1, kHidden = 2 };

/// Everything a full refresh (change kind 11) decides for one row.
struct KDLobbyRowState {
  int32_t mTypeVariant = 0;        ///< the type combo box's entry list (1..6)
  int32_t mTypeEntry = 0;          ///< the entry it selects for the slot's kind
  bool mTypeComboShown = false;    ///< combo box 30 + s rather than name label 46 + s
  bool mNameLabelShown = false;
  KDLobbyControlMode mTeam = KDLobbyControlMode::kHidden;
  KDLobbyControlMode mColour = KDLobbyControlMode::kHidden;
  KDLobbyControlMode mCivilization = KDLobbyControlMode::kHidden;
  bool mPingShown = false;
  bool mRatingShown = false;       ///< rating button 233 + s, with the online object
};

/// The row of slot inIndex as this machine draws it.
KDLobbyRowState KDLobbyComputeRow(const KDPlayerSlotOptions& inSlot, uint32_t inIndex,
                                  const KDPlayerSlotOptions& inHostSlot, const KDLobbyRowContext& inContext);

/// The type combo box's entry list for the slot (the variant table).
int32_t KDLobbyTypeVariant(const KDPlayerSlotOptions& inSlot, const KDLobbyRowContext& inContext);
/// The entry of variant inVariant that stands for slot kind inKind.
int32_t KDLobbySelectTypeEntry(int32_t inVariant, int32_t inKind);
/// The number of entries of a variant (0 for an unknown one).
int32_t KDLobbyTypeEntryCount(int32_t inVariant);

/// What choosing an entry of a row's type combo box does.
struct KDLobbyTypeChange {
  bool mChanges = false;  ///< false: nothing is written or sent
  int32_t mNewKind = 0;
  bool mNeedsConfirmation = false;  ///< a human is lowered: ask first (string 10006)
};
KDLobbyTypeChange KDLobbyDecideTypeChange(const KDPlayerSlotOptions& inSlot, uint32_t inIndex,
                                          const KDLobbyRowContext& inContext, int32_t inEntry);

/// The colour after one step up (+1) or down (-1), wrapping within 0..7.
int32_t KDLobbyStepColour(int32_t inColour, int32_t inStep);

/// The rating button's text: the larger of the slot's two ratings.
std::string KDLobbyRatingText(const KDPlayerSlotOptions& inSlot);

/// The ping label's text: the ping rounded down to a multiple of 25, red
/// above 1000 ms, yellow above 500 ms, else green.
std::string KDLobbyFormatPing(float inPingMs);
