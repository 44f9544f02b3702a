// The calamity manager: the one owner of every calamity class (the class
// table, from database table 21) and every running calamity. Casts come
// through its four cast operations; the tick advances the calamities with
// Update; the world shows and hides their ground areas, hands over the
// calamities of a loaded game and tells it of replaced units. Simulation
// thread, under the world write lock; the interface reads the class table
// under the read lock (it never changes after start-up). Times are ms.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityClass.h"

class FSBasicFile;
class KDPlayer;
class KDUnit;

/// A test of active calamities for FindActiveCalamities.
class KDCMActiveCalamityScreenBase {
 public:
  virtual ~KDCMActiveCalamityScreenBase() = default;
  virtual bool Test(const KDCalamity& inCalamity) const = 0;
};

/// Accepts the calamities of a type's class (any class for type 111) that
/// aim at the unit, cover its tile with their area, or target its tile.
class KDCMActiveCalamityScreenAffectingUnit : public KDCMActiveCalamityScreenBase {
 public:
  KDCMActiveCalamityScreenAffectingUnit(const KDUnit& inUnit, int32_t inType);
  bool Test(const KDCalamity& inCalamity) const override;

 private:
  uint32_t mUnitID;
  GE3DPoint mPosition;
  int32_t mTileX;
  int32_t mTileY;
  const KDCalamityClass* mClass;
};

/// Accepts the calamities the unit cast.
class KDCMActiveCalamityScreenByCaster : public KDCMActiveCalamityScreenBase {
 public:
  explicit KDCMActiveCalamityScreenByCaster(const KDUnit* inCaster) : mCaster(inCaster) {}
  bool Test(const KDCalamity& inCalamity) const override;

 private:
  const KDUnit* mCaster;
};

/// Accepts the calamities of a class kind cast by one of the player's units.
class KDCMActiveCalamityScreenByType : public KDCMActiveCalamityScreenBase {
 public:
  KDCMActiveCalamityScreenByType(const KDPlayer* inPlayer, int32_t inKind) : mPlayer(inPlayer), mKind(inKind) {}
  bool Test(const KDCalamity& inCalamity) const override;

 private:
  const KDPlayer* mPlayer;
  int32_t mKind;
};

class KDTechTreeNode;

class KDCalamityManager {
 public:
  /// The manager, made on first use with empty lists.
  static KDCalamityManager& Instance();
  virtual ~KDCalamityManager();

  virtual void ShowAllCalamityAreas();
  virtual void ShowPlayerCalamityAreas(const KDPlayer* inPlayer);
  virtual ESResult Dump(FSBasicFile& outFile) const;
  virtual uint32_t GetChecksum() const;
  virtual void HideAllCalamityAreas();
  virtual void HidePlayerCalamityAreas(const KDPlayer* inPlayer);

  /// Fills the class table from the table file (a count, then 264-byte
  /// records). A count the file cannot hold fails before anything is made;
  /// the first record that cannot be read ends the load with its error.
  ESResult LoadClasses(FSBasicFile& inFile);
  /// The class of a type as the family or kind T; false and null otherwise.
  template <class T>
  bool FindCalamityClass(int32_t inType, T*& outClass) const {
    outClass = dynamic_cast<T*>(GetCalamityClass(inType));
    return outClass != nullptr;
  }
  /// Null past the end of the table or for an empty entry.
  KDCalamityClass* GetCalamityClass(int32_t inType) const;
  /// The power a technology grants: its command parameter for a special
  /// power (kind 5), or for a command button or one-time technology (kinds
  /// 3 and 8) whose command is the cast (41); 0 otherwise and without one.
  static int32_t GetTechnologyCalamityType(const KDTechTreeNode* inRecord);
  /// The class of the power a technology grants, or null.
  KDCalamityClass* GetTechnologyCalamityClass(const KDTechTreeNode* inRecord) const {
    return GetCalamityClass(GetTechnologyCalamityType(inRecord));
  }
  bool GetCalamityClassOffsetToSave(const KDCalamityClass* inClass, int32_t& outIndex) const;
  bool GetTargetKindOfType(int32_t inType, int32_t& outKind) const;
  uint32_t GetClassCount() const { return static_cast<uint32_t>(mCalamityClasses.size()); }

  /// Caster id -1: none. Each is true when the calamity was made and started.
  bool CastGlobalCalamity(int32_t inType, int32_t inCasterID, uint32_t inPlayer);
  bool CastLocationCalamity(int32_t inType, int32_t inCasterID, const GE3DPoint& inPoint, uint32_t inPlayer,
                            int32_t inTargetID);
  bool CastLocationCalamityAtTile(int32_t inType, int32_t inCasterID, int32_t inTileX, int32_t inTileY,
                                  uint32_t inPlayer, int32_t inTargetID);
  bool CastUnitCalamity(int32_t inType, int32_t inCasterID, int32_t inTargetID, uint32_t inPlayer);

  /// Shows the area and starts the calamity; on success the manager owns it.
  /// On refusal the area is hidden again and the caller keeps it.
  bool AddCalamity(std::unique_ptr<KDCalamity>& ioCalamity);
  /// A calamity made during the update, started at the next one.
  void QueueCalamity(std::unique_ptr<KDCalamity> inCalamity);
  /// The per-tick step: the pending calamities start, then every active one
  /// is updated; those that answer kkdCalamityFinished end.
  void Update(float inElapsed);
  /// Ends and deletes an active calamity; false when it is not active.
  bool RemoveCalamity(KDCalamity* inCalamity);
  /// Appends the active calamities the screen accepts, last first.
  void FindActiveCalamities(const KDCMActiveCalamityScreenBase& inScreen, std::vector<KDCalamity*>& ioList) const;
  bool FindOtherCalamityAffectingUnit(const KDCalamity* inCalamity, const KDUnit& inUnit, KDCalamity*& outOther) const;
  const std::vector<std::unique_ptr<KDCalamity>>& GetActiveCalamities() const { return mActiveCalamities; }
  const std::vector<std::unique_ptr<KDCalamity>>& GetPendingCalamities() const { return mPendingCalamities; }
  KDCalamity* GetActiveCalamity(uint32_t inIndex) const;
  bool FindActiveCalamityIndex(const KDCalamity* inCalamity, int32_t& outIndex) const;
  void AddMediaReference(int32_t inType, KDPlayer* inPlayer);
  void RemoveMediaReference(int32_t inType, KDPlayer* inPlayer);
  void ReplaceUnit(KDUnit* inOld, KDUnit* inNew);
  void ReapplyEffectsOnUnit(KDUnit* inUnit);
  /// Deletes every calamity, then takes the restored ones as active (their
  /// areas shown) and the restored pending ones as pending (unshown).
  void RestoreActiveCalamities(std::vector<std::unique_ptr<KDCalamity>>& ioActive,
                               std::vector<std::unique_ptr<KDCalamity>>& ioPending);
  /// Ends every active calamity and deletes all.
  void DeleteActiveCalamities();
  /// At shutdown: the calamities, then the classes.
  void DeleteClasses();
  /// Puts a class at its type's entry (the table grows to hold it).
  void SetCalamityClass(std::unique_ptr<KDCalamityClass> inClass);

 private:
  KDCalamityManager();
  /// Finish and hide.
  static void End(KDCalamity& ioCalamity);
  /// Abort and delete a calamity whose start was refused.
  static void Discard(std::unique_ptr<KDCalamity>& ioCalamity);
  bool StartMade(std::unique_ptr<KDCalamity> inCalamity);

  std::vector<std::unique_ptr<KDCalamity>> mActiveCalamities;
  std::vector<std::unique_ptr<KDCalamityClass>> mCalamityClasses;
  std::vector<std::unique_ptr<KDCalamity>> mPendingCalamities;
};

/// The manager once made; null before.
extern KDCalamityManager* gCalamityManager;
