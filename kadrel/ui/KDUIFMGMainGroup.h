// The game form's command panel: it chooses the panel's object from the
// local player's selection, shows its command buttons, its build and
// research buttons, its building timers and its status box, binds the
// buttons' hot keys (hot-key group 2) and keeps the build counts up to date
// each frame. Update runs in the form's data copy (graphics thread, UI
// manager lock and world read lock held); SetBehaviorPage and the
// civilization-page toggle on the interface thread under the UI manager's
// lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KDComplexUnit;
class KDUIFMainGame;
class KDUIFMGStatusBox;
class KDUnit;
class KDUnitBehavior;
class UIControl;

/// The panel's controls on the game form.
inline constexpr uint32_t kkduiFirstActionButton = 78, kkduiActionButtons = 9;
inline constexpr uint32_t kkduiFirstBuildButton = 110, kkduiLastBuildButton = 151;
inline constexpr uint32_t kkduiFirstTimerButton = 208, kkduiTimerButtons = 3;
inline constexpr uint32_t kkduiFirstCivTechButton = 348, kkduiLastCivTechButton = 379;
inline constexpr uint32_t kkduiFirstListButton = 404, kkduiLastListButton = 423;
/// The form's hot-key groups: 2 the panel's keys, 3 enabled with no object.
inline constexpr uint32_t kkduiPanelHotKeyGroup = 2, kkduiNoObjectHotKeyGroup = 3;
/// The backgrounds the help label is placed against.
inline constexpr uint32_t kkduiHelpBackgroundEmpty = 100, kkduiHelpBackgroundObject = 106;
/// Shift, as a hot key's modifier.
inline constexpr uint32_t kkduiShiftModifier = 225;

/// One entry of the panel's multi-selection list: one selected unit, or one
/// class of the selection when its units outnumber the list's buttons.
struct KDUIFMGListEntry {
  int32_t mClassID = 0;
  int32_t mTechID = 0;              ///< the class's technology: its picture
  std::vector<uint32_t> mUnitIDs;   ///< the units the entry stands for
  int32_t mHitPoints = 0;           ///< summed over the units
  int32_t mMaxHitPoints = 0;
  bool operator==(const KDUIFMGListEntry&) const = default;
};

/// The base of the game form's control groups.
class KDUIFMGGroup {
 public:
  explicit KDUIFMGGroup(KDUIFMainGame& inForm) : mForm(inForm) {}
  virtual ~KDUIFMGGroup() = default;
  KDUIFMGGroup(const KDUIFMGGroup&) = delete;
  KDUIFMGGroup& operator=(const KDUIFMGGroup&) = delete;
  virtual void Update() = 0;
  virtual void RequestRefresh() {}
  virtual bool IsCurrentObjectStale() const { return false; }

 protected:
  KDUIFMainGame& mForm;
};

class KDUIFMGMainGroup : public KDUIFMGGroup {
 public:
  explicit KDUIFMGMainGroup(KDUIFMainGame& inForm);
  ~KDUIFMGMainGroup() override;

  /// The per-frame step: a new object rebuilds the panel, the same object
  /// refreshes its counts.
  void Update() override;
  /// The panel is rebuilt at its next update.
  void RequestRefresh() override { mRefreshRequested = true; }
  bool IsCurrentObjectStale() const override;
  /// The object the panel describes: the first living member of the local
  /// selection (the last member when none lives), else the player's
  /// fallback object; null with neither.
  KDUnit* FindCurrentObject() const;
  /// The form opens: the status box takes its controls, the panel's keys go.
  void AttachControls();
  /// The behaviour page message: page 0, 1, 2 or 5 for the shown object.
  void SetBehaviorPage(uint32_t inUnitID, int32_t inPage);
  /// Gives the behaviour buttons of the action row the icon of inBehavior:
  /// each slot whose ability the object's owner may use (its class record's
  /// technology of the slot is usable) and whose command, in the owner's
  /// tree, chooses a behaviour.
  void ApplyBehaviorIcons(const KDUnit& inObject, int32_t inBehavior);

  bool GetCivTechPage() const { return mCivTechPage != 0; }
  void SetCivTechPage(bool inShown) { mCivTechPage = inShown ? 1 : 0; }
  /// How many times the panel was built for an object (or none).
  uint32_t GetRebuildCount() const { return mRebuilds; }
  bool HasObject() const { return mHasObject; }
  uint32_t GetObjectID() const { return mObjectID; }
  int32_t GetBehavior() const { return mBehavior; }
  KDUIFMGStatusBox& GetStatusBox() const { return *mStatusBox; }
  /// The build button of a production position (positions past 41 share 151).
  static uint32_t BuildButtonOfPosition(int32_t inPosition);
  /// The timer buttons 208-210 show the remaining times (ms) as
  /// minutes:seconds; a time of 0 or less hides its button.
  void ShowTimers(const std::array<int32_t, kkduiTimerButtons>& inRemaining);
  /// The multi-selection list's entries for the local selection: none for
  /// fewer than two members; one per member while they fit the 20 buttons,
  /// else one per class in the order the classes first appear.
  static std::vector<KDUIFMGListEntry> CollectListEntries();
  const std::vector<KDUIFMGListEntry>& GetListEntries() const { return mListEntries; }
  /// The entry chosen in the list (1 the first); 0 none.
  void SetSelectedListEntry(int32_t inEntry) { mSelectedListEntry = inEntry; }
  int32_t GetSelectedListEntry() const { return mSelectedListEntry; }

 private:
  void SetCurrentObject(KDUnit* inObject);
  void BuildCommandPage(KDUnit* inObject);
  void ClearCommandButtons();
  void BuildObjectButtons(KDComplexUnit& inObject);
  void BuildCivTechPage();
  void RefreshTimers(KDComplexUnit& inObject);
  void RefreshCounts(KDUnit* inObject);
  void PlaceHelpLabel(uint32_t inBackground);
  /// Sets the list's buttons up for inEntries (hiding the unused ones).
  void BuildSelectionList(std::vector<KDUIFMGListEntry> inEntries);
  /// Per update: a changed set of units rebuilds the list; otherwise only
  /// the counts and health bars follow.
  void RefreshSelectionList();
  /// Takes the object's behaviour when it is one the panel shows.
  void TakeBehavior(KDUnit* inObject);
  /// Binds the hot key of technology inTechID to inControl (and with Shift
  /// when inWithShift).
  void BindHotKey(int32_t inTechID, int32_t inCivilization, UIControl* inControl, bool inWithShift);
  void SetBehaviorButton(UIControl* inButton);
  void SetFormationButton(UIControl* inButton);
  void CopyIcons(uint32_t inSource, UIControl* inButton);

  std::unique_ptr<KDUIFMGStatusBox> mStatusBox;
  int32_t mBehavior = -1;          ///< 0, 1, 2 or 5; -1 none
  bool mIsOwnObject = false;
  int32_t mObjectHitPoints = 0;    ///< when the panel was last built
  uint32_t mObjectID = 0;
  uint8_t mCivTechPage = 0;        ///< 0: the object's commands; 1: the civilization page
  int32_t mSelectedListEntry = 0;
  bool mHasObject = false;
  bool mRefreshRequested = false;
  uint32_t mRebuilds = 0;
  std::vector<KDUIFMGListEntry> mListEntries;  ///< shown on 404 onwards
};
