// The run time of a scenario's script: the scripting lists, the scenario
// clock and its trigger passes, the queue of effects waiting for their
// time, the players' objectives, the counter and the player selectors.
// Lifecycle and services here, the update in KDScenarioManagerUpdate.cpp,
// the selectors in KDScenarioManagerSelectors.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/fs/FSPersistent.h"
#include "engine/u/UWideString.h"
#include "kadrel/scenario/KDPScenarioDescription.h"
#include "kadrel/scenario/KDSMDialogMessage.h"
#include "kadrel/scenario/KDScenarioTypes.h"

class KDSMAnimationManager;
class KDSMArea;
class KDSMCameraPath;
class KDSMCondition;
class KDSMCounter;
class KDSMEffect;
class KDSMObject;
class KDSMTrigger;
class KDPlayer;
class KDUnit;

/// What a malformed or unknown tag of the scenario text file gives.
inline constexpr ESResult kkdsmMalformedTag = keseNotFound;

/// What a failed write or read of the scenario text file gives.
inline constexpr ESResult kkdsmTextFileFailed = keseNotFound;
/// The largest scenario text file an import reads (bytes).
inline constexpr uint32_t kkdsmLargestTextFile = 64u << 20;

/// Persistent tag of the manager.
inline constexpr uint32_t kkdScenarioManagerTag = 6;

/// An effect waiting for its due time.
struct KDSMPendingEffect {
  int32_t mEffectIndex = 0;
  uint32_t mDueTime = 0;  ///< ms of the scenario clock
  uint8_t mRunsWhilePaused = 0;
  uint8_t mFired = 0;
};

/// An objective shown to a player.
struct KDSMObjective {
  int32_t mNumber = 0;
  uint8_t mDone = 0;
  uint8_t mNew = 0;  ///< not yet seen by the player
};

/// An effect the manager executed, as the interface log shows it.
struct KDSMExecutedEffect {
  UWideString mName;
  int32_t mEffectIndex = -1;
  uint32_t mClock = 0;  ///< scenario clock when it ran, ms
};

class KDScenarioManager : public FSPersistent {
 public:
  // String ids of the built-in entries' names.
  static constexpr uint32_t kObjectZeroName = 13001;
  static constexpr uint32_t kAlwaysTrueName = 13004;
  static constexpr uint32_t kNoEffectName = 13005;
  static constexpr uint32_t kAreaZeroName = 13006;
  static constexpr uint32_t kAreaOneName = 13007;
  static constexpr uint32_t kCameraConditionName = 30514;
  static constexpr uint32_t kDialogConditionName = 30515;
  /// Built-in entries at the heads of the lists.
  static constexpr int32_t kBuiltInConditions = 3;
  static constexpr int32_t kBuiltInEffects = 1;
  static constexpr int32_t kBuiltInObjects = 1;
  static constexpr int32_t kBuiltInAreas = 2;
  /// Scenario time between two trigger passes, ms.
  static constexpr float kPassInterval = 500.0f;

  KDScenarioManager();
  ~KDScenarioManager() override;
  KDScenarioManager(const KDScenarioManager&) = delete;
  KDScenarioManager& operator=(const KDScenarioManager&) = delete;

  // Virtual operations. The file section is in KDScenarioManagerFile.cpp.
  void GetChecksum(ESChecksum& ioChecksum) override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDScenarioManager(); }
  uint32_t GetTagID() const override { return FSPersistent::GetTagID(); }
  virtual void PreloadCreatedUnitMedia();
  virtual void RemapAreaIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveAreaIndex(int32_t inA, int32_t inB);
  virtual void RemapCameraUnitIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveCameraUnitIndex(int32_t inA, int32_t inB);
  virtual void RemapCameraPathIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveCameraPathIndex(int32_t inA, int32_t inB);
  virtual void RemapConditionIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveConditionIndex(int32_t inA, int32_t inB);
  virtual void RemapEffectIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveEffectIndex(int32_t inA, int32_t inB);
  virtual void RemapObjectIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveObjectIndex(int32_t inA, int32_t inB);
  virtual void RemapTriggerIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveTriggerIndex(int32_t inA, int32_t inB);
  virtual void ReplaceUnitId(uint32_t inOld, uint32_t inNew);

  /// Empties the scripting lists down to their built-in entries and resets
  /// the clock, the counters and the flags.
  void Reset();

  // Game start and tick (KDScenarioManagerUpdate.cpp)
  void Update();
  void RunStartTriggers();
  void ReplayAppliedEffects();

  // Services used by triggers and effects
  void QueueEffect(int32_t inEffect, uint32_t inDueTime, uint8_t inRunsWhilePaused);
  KDSMEffect* GetPendingEffect(int32_t inIndex) const;
  void SetPendingEffectFired(const KDSMEffect* inEffect, uint8_t inFlag);
  void RemovePendingEffectsOf(int32_t inEffect);
  void RemovePendingEffectAt(int32_t inIndex);
  void RecordAppliedEffect(const KDSMEffect& inEffect);
  /// Runs an effect (KDScenarioManagerEffects.cpp, KDSMEffectPlayer.cpp,
  /// KDSMEffectGame.cpp); computer-player effects are recorded until they
  /// join.
  void ExecuteEffect(KDSMEffect& ioEffect, uint8_t inRunsWhilePaused);
  void QueueDialogMessage(const KDSMDialogMessage& inMessage) { mDialogMessages.push_back(inMessage); }
  int32_t GetDialogMessageCount() const { return static_cast<int32_t>(mDialogMessages.size()); }
  /// Shows the next waiting dialog line: the first one, in cinematic mode
  /// the first cinematic one; none: the screen's texts stop
  /// (KDScenarioManagerPresentation.cpp).
  void ShowNextDialogMessage();
  /// The simulation's answer to a dialog's end: a non-zero flag shows the
  /// next message, 0 clears the busy flag.
  void OnDialogEnded(uintptr_t inShowNext);

  // Objectives
  void AddPlayerObjective(int32_t inPlayer, int32_t inNumber, uint8_t inFlag);
  void CompletePlayerObjective(int32_t inPlayer, int32_t inNumber);
  void RemovePlayerObjective(int32_t inPlayer, int32_t inNumber);
  void MarkPlayerObjectiveSeen(int32_t inPlayer, int32_t inNumber);
  const std::vector<KDSMObjective>* GetPlayerObjectives(int32_t inPlayer) const;

  // Counter
  void StartCounter(const UWideString& inLabel, uint32_t inSeconds, bool inCountDown, bool inLabelOnly);
  void StopCounter();
  /// The counter line the game form shows; empty when none is shown.
  UWideString GetCounterLine() const;

  // Chat lines typed during the current trigger pass
  /// Appends a chat line of player inPlayer, as the in-game chat message
  /// does when it executes; a number outside the player slots adds nothing.
  void AddPlayerChatLine(int32_t inPlayer, const UWideString& inLine);
  std::vector<UWideString> GetPlayerChatLines(int32_t inPlayer) const;

  // Presentation (KDScenarioManagerPresentation.cpp): camera paths, cinematic
  // mode, the texture-set change and the camera scroll.
  /// A new camera path at inPosition (past the end: appended) with its view
  /// effect among the camera effects.
  KDSMCameraPath* NewCameraPath(int32_t inPosition);
  /// The view effect's flight along camera path inPath.
  void PlayCameraPath(int32_t inPath) const;
  void StartCinematic();
  void EndCinematic();
  /// Whether the game opens on a told story: the scenario plays as a
  /// cinematic, or a trigger that is on and true from the first pass (only
  /// the built-in true condition, no delay) starts cinematic mode. Read from
  /// the script alone, before the first tick, so that every start decides
  /// alike however soon the simulation runs the effect.
  bool OpensWithCinematic() const;
  void FinishCinematic();
  /// Ends cinematic mode at once and hands inOutcome to the scenario-finished
  /// handling.
  void LoadNextScenario(int32_t inOutcome);
  /// Whether the graphics' cinematic transition is back at rest.
  bool IsCinematicTransitionDone() const;
  void StartTextureSetChange(const UWideString& inName, int32_t inMilliseconds);
  void UpdateTextureSetChange(int32_t inElapsed);
  void UpdateCameraScroll();
  /// Whether the game camera plays a camera path.
  bool IsCameraPathPlaying() const;

  void InvalidateAreaTiles();

  // Player selectors (KDScenarioManagerSelectors.cpp)
  int32_t ResolvePlayerSelector(int32_t inCode, std::vector<int32_t>& outPlayers, bool inSingle) const;
  int32_t ResolveConditionPlayerSelector(int32_t inCode, std::vector<int32_t>& outPlayers, bool inSingle) const;

  // Element access; null out of range
  KDSMTrigger* GetTrigger(int32_t inIndex) const;
  KDSMCondition* GetCondition(int32_t inIndex) const;
  KDSMEffect* GetEffect(int32_t inIndex) const;
  KDSMObject* GetObject(int32_t inIndex) const;
  KDSMArea* GetArea(int32_t inIndex) const;
  KDSMCameraPath* GetCameraPath(int32_t inIndex) const;
  /// The automatic condition of an object and the camera effect of a camera
  /// path (at the tails of their lists); -1 when there is none.
  /// Entries by their designer numbers (an effect by its serial); null when
  /// none has it.
  KDSMObject* FindObjectByNumber(int32_t inNumber) const;
  KDSMCondition* FindConditionByNumber(int32_t inNumber) const;
  KDSMEffect* FindEffectByNumber(int32_t inNumber) const;
  int32_t GetObjectConditionIndex(int32_t inObject) const;
  int32_t GetCameraEffectIndex(int32_t inCameraPath) const;

  // Editing (KDScenarioManagerEditing.cpp): the scenario editor's changes
  // to the lists, on the interface thread under the world write lock that
  // its caller holds. Positions are list indices, built-in heads included;
  // every change renumbers the references to the changed list, so that each
  // still names the same entry, or the built-in "none" once it is gone.
  // An index outside the user entries of its list is refused: a New... or
  // Duplicate... returns null, a Delete... false, a move does nothing.
  static constexpr uint32_t kCopySuffixName = 13002;
  static constexpr uint32_t kObjectConditionSuffixName = 13003;
  static constexpr uint32_t kNewTriggerName = 30540;
  static constexpr uint32_t kNewAreaName = 30541;
  /// For each position of the old list, the position of the same element
  /// (by identity) in the new list; elements that are gone have no entry.
  static std::map<int32_t, int32_t> BuildIndexRemap(const std::vector<const void*>& inOld,
                                                    const std::vector<const void*>& inNew);
  KDSMTrigger* NewTrigger(int32_t inPosition);
  KDSMCondition* NewCondition(int32_t inPosition);
  KDSMEffect* NewEffect(int32_t inPosition);
  KDSMArea* NewArea(int32_t inPosition);
  KDSMObject* NewObject(int32_t inPosition);
  KDSMTrigger* DuplicateTrigger(int32_t inIndex);
  KDSMCondition* DuplicateCondition(int32_t inIndex);
  KDSMEffect* DuplicateEffect(int32_t inIndex);
  KDSMArea* DuplicateArea(int32_t inIndex);
  KDSMObject* DuplicateObject(int32_t inIndex);
  bool DeleteTrigger(int32_t inIndex);
  bool DeleteCondition(int32_t inIndex);
  bool DeleteEffect(int32_t inIndex);
  bool DeleteArea(int32_t inIndex);
  bool DeleteObject(int32_t inIndex);
  bool DeleteCameraPath(int32_t inIndex);
  bool DeleteCameraUnit(int32_t inIndex);
  /// A camera unit (owned by nature) standing where the world's view is and
  /// looking where it looks, named "<Camera%d>" from the camera counter; its
  /// id goes into the camera list at inPosition (appended past the end).
  /// -1 when there is no camera class or nature player.
  int32_t AddCameraUnit(int32_t inPosition);
  void MoveTriggerUp(int32_t inIndex);
  void MoveTriggerDown(int32_t inIndex);
  void MoveConditionUp(int32_t inIndex);
  void MoveConditionDown(int32_t inIndex);
  void MoveEffectUp(int32_t inIndex);
  void MoveEffectDown(int32_t inIndex);
  void MoveAreaUp(int32_t inIndex);
  void MoveAreaDown(int32_t inIndex);
  void MoveObjectUp(int32_t inIndex);
  void MoveObjectDown(int32_t inIndex);
  void MoveCameraPathUp(int32_t inIndex);
  void MoveCameraPathDown(int32_t inIndex);
  void MoveCameraUnitUp(int32_t inIndex);
  void MoveCameraUnitDown(int32_t inIndex);
  void MoveObjectiveUp(int32_t inIndex);
  void MoveObjectiveDown(int32_t inIndex);
  /// Appends an objective to the description's list.
  void AddObjective(const KDPScenarioObjective& inObjective);
  /// Replaces objective inIndex (name, help and state); out of range: nothing.
  void SetObjective(const KDPScenarioObjective& inObjective, int32_t inIndex);
  /// Erases objective inIndex; objective effects naming it name none, those
  /// naming a later one follow it down.
  void RemoveObjective(int32_t inIndex);
  void SortTriggers();
  void SortConditions();
  void SortEffects();
  void SortAreas();
  void SortObjects();
  void SortCameraPaths();
  void SortCameraUnits();
  // Name lists for the editor's list boxes: "[number]name" with
  // mShowNumbers set, else the name.
  void ListTriggerNames(std::vector<UWideString>& outNames) const;
  /// Rebuilds the object conditions' names from their objects first.
  void ListConditionNames(std::vector<UWideString>& outNames);
  void ListUserConditionNames(std::vector<UWideString>& outNames) const;
  void ListEffectNames(std::vector<UWideString>& outNames) const;
  void ListUserEffectNames(std::vector<UWideString>& outNames) const;
  void ListViewEffectNames(std::vector<UWideString>& outNames) const;
  void ListObjectNames(std::vector<UWideString>& outNames) const;
  void ListUserObjectNames(std::vector<UWideString>& outNames) const;
  void ListAreaNames(std::vector<UWideString>& outNames) const;
  void ListUserAreaNames(std::vector<UWideString>& outNames) const;
  void ListCameraPathNames(std::vector<UWideString>& outNames) const;
  void ListCameraUnitNames(std::vector<UWideString>& outNames) const;
  // Look-ups
  int32_t GetAreaIndex(const KDSMArea* inArea) const;      ///< -1 when absent
  int32_t GetObjectIndex(const KDSMObject* inObject) const;  ///< -1 when absent
  int32_t GetConditionIndex(const KDSMCondition* inCondition) const;  ///< 0 when absent
  /// View effects among the first inCount effects.
  int32_t CountViewEffects(int32_t inCount) const;
  /// The effect index of the view effect of 0-based rank inRank; the effect
  /// count when there are fewer.
  int32_t GetViewEffectIndex(int32_t inRank) const;
  /// Objective inIndex of the description; null out of range.
  const KDPScenarioObjective* GetObjective(int32_t inIndex) const;
  void SetObjectiveText(const UWideString& inText, int32_t inIndex);
  /// The first object condition (the start of the automatic tail), and the
  /// first camera effect (the last effects, one per camera path).
  int32_t GetFirstObjectCondition() const;
  int32_t GetFirstCameraEffect() const;
  /// Names a camera effect after the path it plays: the path's name, then
  /// its sound or its duration in seconds in angle brackets.
  void NameCameraEffect(KDSMEffect& ioEffect) const;

  // Tags of the scenario text file (KDScenarioManagerTexts.cpp)
  /// An effect, condition or player-name tag, or a description section tag.
  static bool IsTextTag(const UWideString& inTag);
  /// "<number>_<text index>_Effect:<name>" (and "_Condition:"); a missing
  /// part or a number past the 32-bit range is kkdsmMalformedTag.
  static ESResult ParseEffectTag(const UWideString& inTag, int32_t& outNumber, int32_t& outIndex,
                                 UWideString& outName);
  static ESResult ParseConditionTag(const UWideString& inTag, int32_t& outNumber, int32_t& outIndex,
                                    UWideString& outName);
  /// "<player index>_Player Name:<name>".
  static ESResult ParsePlayerNameTag(const UWideString& inTag, int32_t& outIndex, UWideString& outName);
  /// Writes the description's sections, then the effects', the conditions'
  /// and the players' texts, as tagged entries; kkdsmTextFileFailed when a
  /// write failed, or, writing nothing, when a text holds a line the import
  /// would take for a tag line (HasTagShapedText).
  ESResult ExportText(FSBasicFile& outFile) const;
  /// Whether a text the export writes has a line shaped like a tag line.
  bool HasTagShapedText() const;
  /// Reads the tagged entries from the file's position to its end. With
  /// inCheckFirst nothing changes unless every tag names what it should
  /// (else mImportProblems lists why); without it the entries are taken
  /// until the first that does not fit. keseOK or kkdsmTextFileFailed.
  /// inVersion is the file's text format version, read by the caller.
  ESResult ImportText(FSBasicFile& inFile, int32_t inVersion, bool inCheckFirst);
  /// The check pass of an import: fills mImportProblems.
  ESResult CheckImportedTexts(const std::vector<UWideString>& inTags);
  /// The taking pass; inGoOn goes past entries that do not fit.
  ESResult ApplyImportedTexts(const std::vector<UWideString>& inTags, const std::vector<UWideString>& inTexts,
                              bool inGoOn);

  /// The timing report of the last update in the editor's single-player
  /// game, for the debug text panel.
  const std::string& GetTimingReport() const { return mTimingReport; }
  /// Hands the tick's timing figures (inTested triggers timed) to the game
  /// screen's debug output.
  void ReportTimings(size_t inTested) const;

  // Saved
  KDPScenarioDescription mDescription;
  UWideString mTextFilePath;
  UWideString mPendingTextureSet;
  std::vector<std::pair<int32_t, int32_t>> mPreloadedUnitClasses;  ///< (player, unit class)
  std::vector<std::unique_ptr<KDSMTrigger>> mTriggers;
  std::vector<std::unique_ptr<KDSMCondition>> mConditions;
  std::vector<std::unique_ptr<KDSMEffect>> mEffects;
  std::vector<std::unique_ptr<KDSMObject>> mObjects;
  std::vector<std::unique_ptr<KDSMArea>> mAreas;
  std::vector<std::unique_ptr<KDSMEffect>> mAppliedEffects;
  std::vector<KDSMDialogMessage> mDialogMessages;
  std::vector<UWideString> mImportReport;
  std::vector<KDSMPendingEffect> mPendingEffects;
  std::array<std::vector<KDSMObjective>, kkdScenarioPlayerSlots> mPlayerObjectives;
  std::vector<int32_t> mCameraUnits;
  std::vector<std::unique_ptr<KDSMCameraPath>> mCameraPaths;
  std::vector<int32_t> mAskedQuestions;
  std::unique_ptr<KDSMCounter> mCounter;
  std::unique_ptr<KDSMAnimationManager> mAnimationManager;
  int32_t mGameOutcome = 0;
  float mScrollTargetX = 0.0f;
  float mScrollTargetY = 0.0f;
  float mClock = 0.0f;               ///< scenario clock, ms
  float mSinceLastPass = 0.0f;       ///< ms
  float mCinematicStartClock = 0.0f; ///< ms
  int32_t mTriggerCounter = 0;
  int32_t mConditionCounter = 0;
  int32_t mEffectCounter = 0;
  int32_t mObjectCounter = 0;
  int32_t mAreaCounter = 0;
  int32_t mCameraCounter = 0;
  int32_t mCameraPathCounter = 1;
  int32_t mTextureBlendTime = 0;  ///< ms
  int32_t mTextureBlendLeft = 0;  ///< ms
  int32_t mCameraArea = 0;
  uint8_t mReplaying = 1;
  /// Derived, never saved: set while the recorded effects are applied again
  /// after loading (start triggers of a new game run with mReplaying set too).
  uint8_t mApplyingRecorded = 0;
  uint8_t mScrolling = 0;
  uint8_t mShowNumbers = 0;
  uint8_t mDialogBusy = 0;
  uint8_t mCinematicEnding = 0;
  /// Derived, never saved: the scenario clock when the cinematic's ending
  /// began; the ending lasts its transition on that clock.
  float mCinematicEndingSince = 0.0f;
  uint8_t mShowCameraUnits = 1;
  uint8_t mCinematicDamage = 0;
  // Derived: lines typed since the last trigger pass, by player number;
  // emptied by every pass.
  std::array<std::vector<UWideString>, kkdScenarioPlayerSlots> mPlayerChatLines;
  // Derived: why the last checked import of the text file was refused.
  std::vector<UWideString> mImportProblems;
  // Presentation: the effects executed, in order, for the interface log.
  std::vector<KDSMExecutedEffect> mExecutedEffects;
  /// Presentation, never saved: serials of the questions put to the local
  /// player that the game screen has not shown yet, oldest first. Appended
  /// by the simulation under the world write lock; the graphics thread's
  /// data copy takes them under the read lock, the only other user.
  std::vector<int32_t> mWaitingQuestions;

  /// Takes the oldest question waiting to be shown; false when none waits.
  bool TakeWaitingQuestion(int32_t& outSerial);
  /// The question effect of serial inSerial, or null.
  const KDSMEffect* FindQuestion(int32_t inSerial) const;

  /// The body part a graphic effect starts on: list inList - 1 of the unit's
  /// current model at inIndex when the model has it; otherwise the part
  /// given in (the one the unit before used, -1 -1 at first) is kept.
  static void ChooseEffectAttachment(const KDUnit& inUnit, int32_t inList, int32_t inIndex, int32_t& ioPartID,
                                     int32_t& ioPartIndex);

 private:
  // Effects by category (KDSMEffectPlayer.cpp, KDSMEffectGame.cpp)
  void RunPlayerEffect(const KDSMEffect& inEffect, KDPlayer& ioPlayer);
  void RunTechnologyEffect(const KDSMEffect& inEffect, KDPlayer& ioPlayer);
  void RunVisibilityEffect(const KDSMEffect& inEffect, KDPlayer& ioPlayer);
  void RunMiniMapFlare(const KDSMEffect& inEffect, KDPlayer& ioPlayer);
  void RunObjectivesEffect(const KDSMEffect& inEffect, const KDPlayer& inPlayer);
  /// The local camera's move of a view effect.
  void RunViewEffect(const KDSMEffect& inEffect);
  /// The view's flight along an object's camera units, in list order,
  /// inSeconds from one to the next; a zoom step other than 0 sets the view
  /// mode and zoom of the flight.
  void FlyAlongCameraUnits(const std::vector<KDUnit*>& inCameras, int32_t inSeconds, int32_t inZoomStep);
  /// Records a copy that names the player instead of the effect's selector.
  void RecordForPlayer(const KDSMEffect& inEffect, const KDPlayer& inPlayer);
  void RunGameEffect(KDSMEffect& ioEffect);
  void RunCalamityEffect(const KDSMEffect& inEffect);
  void RunGraphicEffect(const KDSMEffect& inEffect);
  void RunMediaEffect(const KDSMEffect& inEffect, uint8_t inRunsWhilePaused);
  /// Whether the local player is among the players inSelector lists.
  bool IsLocalPlayerListed(int32_t inSelector) const;

  bool AnyHumanPlaying() const;
  bool MayRun(const KDSMPendingEffect& inEntry) const;
  /// Runs the due entries of the queue; with inStartOnly only those due at 0.
  void RunDueEffects(bool inStartOnly, std::map<uint64_t, std::string, std::greater<>>* ioTimes);
  void EraseFiredEffects();
  void SortPendingEffects();
  bool IsTiming() const;
  // Editing helpers (KDScenarioManagerEditing.cpp)
  /// Removes condition inIndex (the automatic tail included) and renumbers.
  void RemoveConditionAt(int32_t inIndex);
  /// Removes effect inIndex (the camera tail included), its pending entries
  /// first, and renumbers.
  void RemoveEffectAt(int32_t inIndex);
  void SwapEffects(int32_t inA, int32_t inB);
  /// Makes the object condition of object inObject (just inserted at that
  /// index) in its place in the tail.
  void AddObjectCondition(int32_t inObject);

  std::string mTimingReport;  ///< presentation
};

/// Whether the file being read is a scenario file rather than a saved game;
/// installed by the saved-game code (none: a saved game).
inline bool (*gScenarioIsLoadingScenarioFile)() = nullptr;

/// A hook that fills the scenario manager of a new game before it starts;
/// the game's scenario file fills it when the scenario file section joins.
inline std::function<void(KDScenarioManager&)> gScenarioStartHook;
