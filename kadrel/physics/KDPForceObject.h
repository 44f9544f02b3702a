// Force objects: the small time-limited pushes (gravity, drag, terrain
// friction, ground straightening) attached to a unit while it is thrown
// about. Each adds a force and a torque once per tick of the movement
// model's force integration; each class comes from its own object pool.
#pragma once

#include <cstdint>
#include <list>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"

class FSBasicFile;
class KDComplexUnit;

class KDPForceObject {
 public:
  /// Class numbers.
  static constexpr int32_t kGravity = 1;
  static constexpr int32_t kDrag = 2;
  static constexpr int32_t kTerrainFriction = 3;
  static constexpr int32_t kGroundStraightening = 4;
  /// The lifetime CreateDefault gives every class, game ms.
  static constexpr int32_t kDefaultLifeTime = 50000;

  KDPForceObject() = default;
  KDPForceObject(const KDPForceObject&) = delete;
  KDPForceObject& operator=(const KDPForceObject&) = delete;

  // Virtual operations, in slot order.
  /// Gives the object back to its class's pool.
  virtual void Release() = 0;
  virtual ESResult DumpOOSInformation(FSBasicFile& outFile) const;
  /// Adds this object's contribution to the force and torque, from the
  /// unit's force positional and rotational velocities.
  virtual void ApplyForce(const KDComplexUnit& inUnit, const GEVector& inPositionalVelocity,
                          const GEVector& inRotationalVelocity, GEVector& ioForce, GEVector& ioTorque) = 0;
  virtual uint32_t GetChecksum() const;
  /// Reads the record written by Persist; a record of another class is
  /// corrupt data and leaves the object as it was.
  virtual ESResult Restore(FSBasicFile& inFile, uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Persist(FSBasicFile& outFile) const;
  /// Counts one tick off the remaining life; true while some is left.
  virtual bool UpdateLifetime(const KDComplexUnit& inUnit);
  virtual ~KDPForceObject() = default;
  /// Sets the type, the lifetime (remaining life too) and the parameters of
  /// the class; releases the unit from force control.
  virtual void Initialize(int32_t inClassNumber, int32_t inLifeTime, float inP1, float inP2, float inP3, float inP4);

  /// A fresh object of the class from its pool (parameters unset); null for
  /// a number that names no class.
  static KDPForceObject* Create(int32_t inClassNumber);
  /// Create, then Initialize with the class's default lifetime and
  /// parameters.
  static KDPForceObject* CreateDefault(int32_t inClassNumber);
  /// Sizes the four pools (block size, most blocks, blocks made at once).
  static void ReservePools(uint32_t inBlockSize, uint32_t inMaxBlocks, uint32_t inInitialBlocks);
  /// Gives back the pools' blocks; false when objects are still taken.
  static bool FreePools();

  /// The remaining life starts again from the lifetime.
  void Renew() { mRemainingLife = mLifeTime; }
  int32_t GetClass() const { return mClass; }
  int32_t GetType() const { return mType; }
  int32_t GetLifeTime() const { return mLifeTime; }
  int32_t GetRemainingLife() const { return mRemainingLife; }
  bool HoldsUnitUnderControl() const { return mHoldsUnitUnderControl != 0; }
  void SetHoldsUnitUnderControl(bool inHolds) { mHoldsUnitUnderControl = inHolds ? 1 : 0; }

 protected:
  /// The subclass's part of the record: read all of it and keep it only
  /// when every field was read.
  virtual ESResult ReadParameters(FSBasicFile& inFile) = 0;
  virtual ESResult WriteParameters(FSBasicFile& outFile) const = 0;

  // Saved, checksummed, dumped.
  std::list<int32_t> mList;  ///< only its size is used, by the checksum and the dump
  int32_t mClass = 0;
  int32_t mType = 0;           ///< the class number it was made for
  int32_t mLifeTime = 0;       ///< game ms
  int32_t mRemainingLife = 0;  ///< game ms; spent at 0 or less
  uint8_t mHoldsUnitUnderControl = 0;
};

/// Pulls the unit down.
class KDPFOGravity final : public KDPForceObject {
 public:
  KDPFOGravity() { mClass = kGravity; }
  void Release() override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  void ApplyForce(const KDComplexUnit& inUnit, const GEVector& inPositionalVelocity, const GEVector& inRotationalVelocity,
                  GEVector& ioForce, GEVector& ioTorque) override;
  uint32_t GetChecksum() const override;
  void Initialize(int32_t inClassNumber, int32_t inLifeTime, float inP1, float inP2, float inP3, float inP4) override;

  float mGravity = 0.0f;  ///< saved

 protected:
  ESResult ReadParameters(FSBasicFile& inFile) override;
  ESResult WriteParameters(FSBasicFile& outFile) const override;
};

/// Damps the unit's movement and spin; hard in water for a unit that does
/// not swim.
class KDPFODrag final : public KDPForceObject {
 public:
  KDPFODrag() { mClass = kDrag; }
  void Release() override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  void ApplyForce(const KDComplexUnit& inUnit, const GEVector& inPositionalVelocity, const GEVector& inRotationalVelocity,
                  GEVector& ioForce, GEVector& ioTorque) override;
  uint32_t GetChecksum() const override;
  void Initialize(int32_t inClassNumber, int32_t inLifeTime, float inP1, float inP2, float inP3, float inP4) override;

  float mPositionalDrag = 0.0f;  ///< saved
  float mRotationalDrag = 0.0f;  ///< saved

 protected:
  ESResult ReadParameters(FSBasicFile& inFile) override;
  ESResult WriteParameters(FSBasicFile& outFile) const override;
};

/// Brakes the unit while it touches the ground.
class KDPFOTerrainFriction final : public KDPForceObject {
 public:
  KDPFOTerrainFriction() { mClass = kTerrainFriction; }
  void Release() override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  void ApplyForce(const KDComplexUnit& inUnit, const GEVector& inPositionalVelocity, const GEVector& inRotationalVelocity,
                  GEVector& ioForce, GEVector& ioTorque) override;
  uint32_t GetChecksum() const override;
  void Initialize(int32_t inClassNumber, int32_t inLifeTime, float inP1, float inP2, float inP3, float inP4) override;

  float mFriction = 0.0f;                   ///< saved
  int32_t mLastTerrainCollsionCount = 0;    ///< saved: the unit's clamp-to-terrain count at the last contact

 protected:
  ESResult ReadParameters(FSBasicFile& inFile) override;
  ESResult WriteParameters(FSBasicFile& outFile) const override;
};

/// Turns the unit back upright along the slope under it.
class KDPFOGroundStraightening final : public KDPForceObject {
 public:
  KDPFOGroundStraightening() { mClass = kGroundStraightening; }
  void Release() override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  void ApplyForce(const KDComplexUnit& inUnit, const GEVector& inPositionalVelocity, const GEVector& inRotationalVelocity,
                  GEVector& ioForce, GEVector& ioTorque) override;
  uint32_t GetChecksum() const override;
  void Initialize(int32_t inClassNumber, int32_t inLifeTime, float inP1, float inP2, float inP3, float inP4) override;

  float mGroundStraighteningMultiplier = 0.0f;  ///< saved

 protected:
  ESResult ReadParameters(FSBasicFile& inFile) override;
  ESResult WriteParameters(FSBasicFile& outFile) const override;
};
