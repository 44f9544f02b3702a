// A scenario effect: one action of a scenario's script, referred to by its
// index in the manager's effect list. The record, its file layout and the
// upkeep of its references to the other scenario lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class KDCPUnitRequirement;
class KDComputerPlayer;
class KDPlayer;
class KDSMObject;
class KDScenarioManager;

/// One answer of a question: its button text and the effect it fires.
struct KDSMEQuestionAnswer {
  UWideString mAnswerText;
  int32_t mAnswerEffect = -1;  ///< -1 none

  bool operator==(const KDSMEQuestionAnswer&) const = default;
};

/// One step handed to the animation manager.
struct KDSMEAnimationData {
  float mTime = 0.0f;  ///< ms
  int32_t mSlot = 0;
  uint8_t mLoop = 0;

  bool operator==(const KDSMEAnimationData&) const = default;
};

/// Effect categories.
enum KDSMEffectCategory : int32_t {
  kkdsmeNone = 0,
  kkdsmeObject = 1,
  kkdsmePlayer = 2,
  kkdsmeTrigger = 3,
  kkdsmeMedia = 4,
  kkdsmeGame = 5,
  kkdsmeComputerPlayer = 6,
};

/// Media subtype of a question.
inline constexpr int32_t kkdsmeQuestion = 4;

class KDSMEffect {
 public:
  KDSMEffect() { SetDefaults(); }
  KDSMEffect(const UWideString& inName, int32_t inCategory) {
    SetDefaults();
    mName = inName;
    mCategory = inCategory;
  }
  virtual ~KDSMEffect() = default;
  KDSMEffect(const KDSMEffect&) = default;
  KDSMEffect& operator=(const KDSMEffect&) = default;

  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void RemapAreaIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveAreaIndex(int32_t inA, int32_t inB);
  virtual void RemapEffectIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveEffectIndex(int32_t inA, int32_t inB);
  virtual void RemapObjectIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveObjectIndex(int32_t inA, int32_t inB);
  virtual void RemapTriggerIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveTriggerIndex(int32_t inA, int32_t inB);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;

  void SetDefaults();
  /// Takes every field of another effect.
  void CopyFrom(const KDSMEffect& inOther) { *this = inOther; }
  /// A new effect with the same values (the caller owns it).
  KDSMEffect* Copy() const { return new KDSMEffect(*this); }

  bool RefersToTrigger(int32_t inTrigger) const;
  bool RefersToObject(int32_t inObject) const;
  bool RefersToArea(int32_t inArea) const;
  /// Whether one of this question's answers fires effect inEffect.
  bool AnswersWith(int32_t inEffect) const;

  bool operator==(const KDSMEffect&) const = default;

  /// Sets (mode 0), adds (1) or subtracts (2) inValue to the player value
  /// of code inCode; sums saturate at the int range.
  void ApplyPlayerValue(KDScenarioManager& ioManager, KDPlayer& ioPlayer, int32_t inCode, int32_t inMode,
                        int32_t inValue) const;
  /// Judges the auto battle just fought, logs it and sets up the next one
  /// (KDSMEffectAutoBattle.cpp).
  void WriteAutoBattleLog(KDScenarioManager& ioManager) const;

  // Object effects (KDSMEffectObject.cpp): run by the executor on the
  // simulation thread under the world write lock.
  /// Runs the object effect of mObjectSubtype.
  void RunObjectEffect(KDScenarioManager& ioManager) const;
  void CreateObjectUnits(KDScenarioManager& ioManager) const;
  void FreezeObjectUnits(KDScenarioManager& ioManager, bool inFreeze) const;
  /// Kills (inKill) or removes without a death.
  void KillObjectUnits(KDScenarioManager& ioManager, bool inKill) const;
  void CommandObjectUnits(KDScenarioManager& ioManager) const;
  void SetObjectAttribute(KDScenarioManager& ioManager) const;
  void ChangeObjectOwner(KDScenarioManager& ioManager) const;
  /// Renames the units themselves (inUnits) or their owners' type copies.
  void SetObjectNames(KDScenarioManager& ioManager, bool inUnits) const;
  void TurnObjectUnits(KDScenarioManager& ioManager) const;
  void ReplaceObjectUnits(KDScenarioManager& ioManager) const;
  void SetObjectUpgradeOption(KDScenarioManager& ioManager) const;

  // Object orders (KDSMEffectOrders.cpp)
  void OrderObjectToObject(KDScenarioManager& ioManager) const;
  void OrderObjectToArea(KDScenarioManager& ioManager) const;

  // Computer-player effects (KDSMEffectComputer.cpp)
  /// Runs the computer-player effect of mAISubtype.
  void RunComputerPlayerEffect(KDScenarioManager& ioManager) const;
  void SetAIMilitaryTarget(KDScenarioManager& ioManager) const;
  void CreateAIMilitaryGroup(KDScenarioManager& ioManager) const;
  void AddAIBuildRequirement(KDScenarioManager& ioManager) const;
  void SwitchAIPart(KDScenarioManager& ioManager) const;
  void SetAIAttribute(KDScenarioManager& ioManager) const;
  void SetAIFavouriteUnits(KDScenarioManager& ioManager) const;

  // Saved
  std::vector<KDSMEQuestionAnswer> mQuestionAnswers;
  std::vector<int32_t> mGroupObjects;
  std::vector<KDSMEAnimationData> mAnimationEntries;
  UWideString mName;
  UWideString mDescription;
  UWideString mText;
  UWideString mNewName;
  UWideString mMediaName;
  UWideString mExtraText;
  UWideString mValueText;
  int32_t mResourceType;
  int32_t mDiplomacyStance;
  int32_t mEditorSelector;
  int32_t mPlayers;
  int32_t mNewOwner;
  int32_t mTargetPlayers;
  int32_t mOtherPlayers;
  int32_t mAISubtype;
  int32_t mAIAttribute;
  int32_t mAIPart;
  int32_t mMediaSubtype;
  int32_t mReservedValue;
  int32_t mPlayerSubtype;
  int32_t mTriggerAction;
  int32_t mCategory;
  int32_t mObjectSubtype;
  int32_t mAttributeOperation;
  int32_t mTechnology;
  float mValue;
  int32_t mParam1;
  int32_t mParam2;
  int32_t mClassOwner;
  int32_t mFollowUpEffect;  ///< not part of the stored record
  int32_t mTargetArea;
  int32_t mAIObject;
  int32_t mCalamity;
  int32_t mArea;
  int32_t mTargetObject;
  int32_t mAmount;
  int32_t mAmount2;
  int32_t mGameSubtype;
  int32_t mDuration;
  int32_t mTextTarget;
  int32_t mAttribute;
  int32_t mAttributeValue;
  int32_t mUnitClass;
  int32_t mUnit;
  int32_t mObject;
  int32_t mCommand;
  int32_t mOrder;
  int32_t mDestinationArea;
  int32_t mDestinationObject;
  int32_t mTechnologyAction;
  int32_t mResourceMode;
  int32_t mRecordedValue;
  int32_t mZoneArea;
  int32_t mZoneObject;
  int32_t mObjectiveAction;
  int32_t mObjectiveSelector;
  int32_t mTrigger;
  int32_t mSerial;
  uint8_t mSwitch;
  uint8_t mAlternateMode;
  uint8_t mOffensive;
  uint8_t mSecondarySwitch;
  uint8_t mValidateFirst;
  uint8_t mSpareFlag;
  uint8_t mReplaceText;
  uint8_t mChoice;
  uint8_t mImmediate;
  uint8_t mEnable;
  uint8_t mAtArea;
  uint8_t mMarkKind;
};

/// The folder of the auto battle logs ("" the start-up folder, else ending
/// in a separator).
inline std::string gAutoBattleLogFolder;

/// A typed number as atoi reads it, saturated at the int range.
int32_t KDSMParseValue(const UWideString& inText);
/// Replaces the text codes of inSource ("/#OA", "/#PA", "/#OC", "/#OS", each
/// followed by a four-digit number) by their live values into outResult.
void KDSMExpandTextCodes(const KDScenarioManager& inManager, const UWideString& inSource, UWideString& outResult);
/// The same with the values given by inValue (code 0..3 in that order, the
/// number, or -1 when fewer than four characters follow the code).
void KDSMExpandTextCodesWith(const UWideString& inSource, UWideString& outResult,
                             const std::function<UWideString(size_t, int32_t)>& inValue);
/// The heading a building made by a scenario at tile (inX, inY) of a map
/// inMapSize tiles wide takes: towards the map's centre, 0 on the centre.
float KDSMBuildingHeading(int32_t inMapSize, int32_t inX, int32_t inY);

/// The wanted and upper unit numbers of a computer-player group or build
/// request over one effect's run, with its stop mark: set by an object whose
/// counts are negative or both 0, it stays for the rest of the run.
struct KDSMRequirementNumbers {
  int32_t mWanted = 0;
  int32_t mUpper = 0;
  bool mStopped = false;
};
/// Draws the object's count n and adds it to the numbers (wanted + n, upper
/// = the new wanted + n), then appends the requirement the object's
/// category filter names; false when it names none.
bool KDSMAddUnitRequirement(KDSMObject& ioObject, const KDComputerPlayer& inPlayer, KDSMRequirementNumbers& ioNumbers,
                            std::vector<KDCPUnitRequirement>& ioRequirements);
