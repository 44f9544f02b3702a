// The thirty-two kind classes of unit classes: the class tree that the
// loader picks from by kind code. The kinds' own behaviour comes with the
// unit behaviour; here each kind has its constructor, its movement model
// and the one-line answers that the loader and the class tests read.
#pragma once

#include <cstdint>

#include "kadrel/units/KDUnitClass.h"

class KDUCAmbient : public KDUnitClass {
 public:
  explicit KDUCAmbient(const KDRecord& inRecord) : KDUnitClass(false, inRecord, KDMovementModelType::kNone) {}
  bool CanBeConverted(const KDUnit* inUnit) override;
  bool CanDoSpecial(const KDUnit* inUnit) override;
};

class KDUCResource : public KDUnitClass {
 public:
  explicit KDUCResource(const KDRecord& inRecord) : KDUnitClass(false, inRecord, KDMovementModelType::kNone) {}
  int32_t GetTargetCategory() override;
};

class KDUCLand : public KDUnitClass {
 public:
  explicit KDUCLand(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kLand) {}
  bool CanAct(const KDUnit* inUnit) override;
  void UpdateUnit(KDUnit* inUnit) override;
 protected:
  KDUCLand(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCHovercraft : public KDUCLand {
 public:
  explicit KDUCHovercraft(const KDRecord& inRecord) : KDUCLand(inRecord, KDMovementModelType::kHovercraft) {}
};

class KDUCLandPriest : public KDUCLand {
 public:
  explicit KDUCLandPriest(const KDRecord& inRecord) : KDUCLand(inRecord, KDMovementModelType::kLand) {}
};

class KDUCLandMilitaryHero : public KDUCLand {
 public:
  explicit KDUCLandMilitaryHero(const KDRecord& inRecord) : KDUCLand(inRecord, KDMovementModelType::kLand) {}
};

class KDUCBasicCitizen : public KDUnitClass {
 protected:
  KDUCBasicCitizen(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCLandCitizen : public KDUCBasicCitizen {
 public:
  explicit KDUCLandCitizen(const KDRecord& inRecord) : KDUCBasicCitizen(inRecord, KDMovementModelType::kLand) {}
  void UpdateUnit(KDUnit* inUnit) override;
};

class KDUCNavalCitizen : public KDUCBasicCitizen {
 public:
  explicit KDUCNavalCitizen(const KDRecord& inRecord) : KDUCBasicCitizen(inRecord, KDMovementModelType::kNaval) {}
};

class KDUCAirplane : public KDUnitClass {
 public:
  explicit KDUCAirplane(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kAirplane) {}
 protected:
  KDUCAirplane(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCAirAnimal : public KDUCAirplane {
 public:
  explicit KDUCAirAnimal(const KDRecord& inRecord) : KDUCAirplane(inRecord, KDMovementModelType::kAirAnimal) {}
};

class KDUCHelicopter : public KDUnitClass {
 public:
  explicit KDUCHelicopter(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kHelicopter) {}
};

class KDUCHelicopterPriest : public KDUnitClass {
 public:
  explicit KDUCHelicopterPriest(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kHelicopter) {}
};

class KDUCNaval : public KDUnitClass {
 public:
  explicit KDUCNaval(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kNaval) {}
 protected:
  KDUCNaval(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCNavalPriest : public KDUCNaval {
 public:
  explicit KDUCNavalPriest(const KDRecord& inRecord) : KDUCNaval(inRecord, KDMovementModelType::kNaval) {}
};

class KDUCSubmergedNaval : public KDUnitClass {
 public:
  explicit KDUCSubmergedNaval(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kSubmergedNaval) {}
 protected:
  KDUCSubmergedNaval(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCSeaAnimal : public KDUCSubmergedNaval {
 public:
  explicit KDUCSeaAnimal(const KDRecord& inRecord) : KDUCSubmergedNaval(inRecord, KDMovementModelType::kSeaAnimal) {}
};

class KDUCProjectile : public KDUnitClass {
 public:
  explicit KDUCProjectile(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kProjectile) {}
 protected:
  KDUCProjectile(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCBomb : public KDUCProjectile {
 public:
  explicit KDUCBomb(const KDRecord& inRecord) : KDUCProjectile(inRecord, KDMovementModelType::kProjectile) {}
};

class KDUCMissile : public KDUnitClass {
 public:
  explicit KDUCMissile(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kMissile) {}
 protected:
  KDUCMissile(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCTorpedo : public KDUCMissile {
 public:
  explicit KDUCTorpedo(const KDRecord& inRecord) : KDUCMissile(inRecord, KDMovementModelType::kMissile) {}
};

class KDUCBuilding : public KDUnitClass {
 public:
  explicit KDUCBuilding(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kBuilding) {}
  bool IsBuilding() override;
  /// Working buildings (unit set 108) take the working update, every other
  /// building the building update with production (KDUnitClassBuildingSteps.cpp).
  void UpdateUnit(KDUnit* inUnit) override;
 protected:
  KDUCBuilding(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCGate : public KDUCBuilding {
 public:
  explicit KDUCGate(const KDRecord& inRecord) : KDUCBuilding(inRecord, KDMovementModelType::kBuilding) {}
};

class KDUCMiningBuilding : public KDUCBuilding {
 public:
  explicit KDUCMiningBuilding(const KDRecord& inRecord) : KDUCBuilding(inRecord, KDMovementModelType::kBuilding) {}
};

class KDUCMobileBuilding : public KDUCBuilding {
 public:
  explicit KDUCMobileBuilding(const KDRecord& inRecord) : KDUCBuilding(inRecord, KDMovementModelType::kLand) {}
};

class KDUCNavalBuilding : public KDUCBuilding {
 public:
  explicit KDUCNavalBuilding(const KDRecord& inRecord) : KDUCBuilding(inRecord, KDMovementModelType::kNaval) {}
  bool IsBuilding() override;
};

/// The shared base of the transport kinds; its ten operations come after
/// the base class's.
class KDUCTransport : public KDUnitClass {
 public:
  virtual bool CanLoad(const KDUnit* inUnit, const KDUnit* inPassenger);
  virtual bool GetLoadPoint(const KDUnit* inUnit, UMVector3& outPoint);
  virtual bool FindUnloadTile(const KDUnit* inUnit, U2DPoint& outTile);
  virtual uint32_t GetUnloadDelay(const KDUnit* inUnit);
  virtual bool CanUnloadPassenger(const KDUnit* inUnit, const KDUnit* inPassenger);
  virtual bool AcceptsPassengerClass(const KDUnitClass* inPassengerClass);
  virtual bool IsUnloadTileValid(const KDUnit* inUnit, const U2DPoint& inTile);
  virtual bool PlacePassenger(KDUnit* inUnit, KDUnit* inPassenger, const U2DPoint& inTile);
  virtual void UnloadPassengers(KDUnit* inUnit);
  virtual void UnloadAllAt(KDUnit* inUnit, const U2DPoint& inTile);

 protected:
  KDUCTransport(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCHelicopterTransport : public KDUCTransport {
 public:
  explicit KDUCHelicopterTransport(const KDRecord& inRecord) : KDUCTransport(inRecord, KDMovementModelType::kHelicopter) {}
};

class KDUCNavalTransport : public KDUCTransport {
 public:
  explicit KDUCNavalTransport(const KDRecord& inRecord) : KDUCTransport(inRecord, KDMovementModelType::kNaval) {}
};

class KDUCLandTransport : public KDUCTransport {
 public:
  explicit KDUCLandTransport(const KDRecord& inRecord) : KDUCTransport(inRecord, KDMovementModelType::kLand) {}
  /// The land kinds' steps move the transport; its passengers ride off the
  /// map. Garrison exits and passengers acting from inside come with the
  /// transports' own behaviour.
  void UpdateUnit(KDUnit* inUnit) override;
 protected:
  KDUCLandTransport(const KDRecord& inRecord, KDMovementModelType inModel) : KDUCTransport(inRecord, inModel) {}
};

class KDUCFortress : public KDUCLandTransport {
 public:
  explicit KDUCFortress(const KDRecord& inRecord) : KDUCLandTransport(inRecord, KDMovementModelType::kBuilding) {}
};

class KDUCTowerTransport : public KDUCLandTransport {
 public:
  explicit KDUCTowerTransport(const KDRecord& inRecord) : KDUCLandTransport(inRecord, KDMovementModelType::kBuilding) {}
};
