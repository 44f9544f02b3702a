// The movement model of hovercraft: land movement that also floats on water,
// where the craft keeps bobbing; it eases back to level on land.
#pragma once

#include "kadrel/physics/KDPMLand.h"

class KDPMHovercraft : public KDPMLand {
 public:
  KDPMHovercraft() = default;
  ~KDPMHovercraft() override;

  /// The step of the physics action, then collisions; force objects act
  /// only on a dying craft.
  void UpdateMotion(KDComplexUnit* inUnit) override;
  /// Bobbing on water (the orientation in the stored form, roll negated).
  void ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation& inOrientation) override;
  void EngageStep(KDComplexUnit* inUnit) override;
  /// Coasts while moving or turning, else keeps bobbing.
  void UpdateIfMoving(KDComplexUnit* inUnit) override;
  /// Places the craft on the ground or the water at the point.
  void SetPosition(KDComplexUnit* inUnit, const GE3DPoint& inPoint) override;
  void CoastStep(KDComplexUnit* inUnit) override;
  void FaceHeadingStep(KDComplexUnit* inUnit) override;
  /// One tick of bobbing: the phases advance on water and return to 0 on
  /// land; the craft shows the orientation rocked by them.
  virtual void BobStep(KDComplexUnit* inUnit, const KDOrientation& inOrientation);

 private:
  /// The ground point under the point, raised as the class places its
  /// units, with the swim floor (playing the floating animation there).
  static GE3DPoint PlaceOnGround(KDComplexUnit* inUnit, const GE3DPoint& inPoint);
  /// The travel step's tilt at the point: straighten or follow at the
  /// rate, level at once when the move did not stand.
  static void TravelTilt(const KDComplexUnit* inUnit, float inYaw, const GE3DPoint& inPoint, float inRate, bool inStood,
                         float& outPitch, float& outRoll);
};
