// An area-effect template: what a kind of area effect does, read by the
// zones made from it. Templates are game data, fixed once loaded; zones
// point at them and never outlive the table.
#pragma once

#include <cstdint>

class KDComplexUnit;

struct KDAreaEffectTemplate {
  int32_t mIndex = 0;        ///< its entry in the template table (1 and up)
  int32_t mKind = 0;         ///< 1..14; the zone kind follows from it
  float mValue = 0.0f;       ///< the effect value (a rate, a level or a factor)
  float mSecondValue = 0.0f;
  int32_t mIconIndex = 0;    ///< the entry icon a unit inside shows
  int32_t mEffectEvent = 0;  ///< the effect event the zone starts on a unit it acts on; 0 none
  int32_t mShapeKind = 1;    ///< 1 square, 2 circle
  int32_t mRelationCode = 2; ///< which players' units, relative to the zone's owner
  float mRadiusFactor = 1.0f;
  int32_t mUnitSetIndex = -1;  ///< the unit classes it acts on; below 0 every class
  int32_t mButtonIndex = 0;    ///< below 1: none
  int32_t mParams[5] = {-1, -1, -1, -1, -1};           ///< P1..P5, read by the kinds
  float mFloats[5] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};  ///< F1..F5
  float mWorkingFloatD = 0.15f;
  // The name and help texts the interface shows: string ids, 0 for none.
  int32_t mNameStringID = 0;
  int32_t mHelpStringID = 0;
  int32_t mAdvancedHelpStringID = 0;  ///< shown with "Use Advanced Help"
  uint8_t mFlags[6] = {0, 0, 0, 0, 0, 0};

  /// Whether a zone of the owner's acts on the unit: its class is in the
  /// unit set, the owner stands in the relation to its player, and it is
  /// complete.
  bool Accepts(int32_t inOwnerPlayerIndex, const KDComplexUnit* inUnit) const;
};
