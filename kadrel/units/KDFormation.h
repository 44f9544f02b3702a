// Formations: shapes that turn a list of units and a reference placement (a
// centre and a heading on the map) into one slot per unit, the point where
// the unit is to stand and the facing it is to take. Lines, wedges and
// circles; every group owns one, made by type id through KDCreateFormation.
// Simulation thread only. Formations keep no units between calls; their
// type id is saved with the group that holds them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETransformation.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UReferenceCounter.h"

class KDComplexUnit;
class KDGroup;

/// One place of a formation: where the unit stands and its facing (radians).
struct KDFormationSlot {
  GE3DPoint mPosition;
  KDComplexUnit* mUnit = nullptr;  ///< not owned
  float mFacing = 0.0f;
};

/// Formation type ids (8 in a saved group: none).
enum KDFormationType : int32_t {
  kkdftShortLine = 0,
  kkdftLongLine = 1,
  kkdftLooseLine = 2,
  kkdftStaggeredLine = 3,
  kkdftDeepWedge = 4,
  kkdftShallowWedge = 5,
  kkdftInwardCircle = 6,
  kkdftOutwardCircle = 7,
  kkdftNone = 8,
};

class KDFormation : public UReferenceCounter {
 public:
  explicit KDFormation(int32_t inType) : mType(inType) {}
  ~KDFormation() override = default;

  /// The group's members in member order, laid out by ComputeSlots.
  virtual void ArrangeGroup(const KDGroup& inGroup, std::vector<KDFormationSlot>& ioSlots, bool inRelayout);
  /// Relayout false: ioSlots becomes one slot per unit. Relayout true: the
  /// existing slots (one per unit, in unit order) get new positions.
  virtual void ComputeSlots(const std::vector<KDComplexUnit*>& inUnits, std::vector<KDFormationSlot>& ioSlots,
                            bool inRelayout) = 0;

  void SetCentre(const GE3DPoint& inCentre) { mCentre = inCentre; }
  const GE3DPoint& GetCentre() const { return mCentre; }
  /// Turns the formation to face inHeading (radians; 0 faces +y).
  void SetHeading(float inHeading);
  float GetHeading() const { return mHeading; }
  int32_t GetType() const { return mType; }

  /// The size of a unit in formation space: its class's spacing.
  static float GetUnitSize(const KDComplexUnit* inUnit);

  GETransformation mTransformation;  ///< rotation only: formation offsets to map directions
  GE3DPoint mCentre;                 ///< the front-centre slot or the circle centre
  float mHeading = 0.0f;
  int32_t mType = 0;
  uint8_t mEnabled = 1;

 protected:
  /// The map point of an offset in formation space (+y is the front).
  GE3DPoint Place(const GE3DPoint& inOffset) const;
};

/// Rows of columns filled from the centre outward, left before right.
class KDFLine : public KDFormation {
 public:
  KDFLine(int32_t inType, float inStep, float inStagger, int32_t inColumns, int32_t inRowsPerBlock);
  void ComputeSlots(const std::vector<KDComplexUnit*>& inUnits, std::vector<KDFormationSlot>& ioSlots,
                    bool inRelayout) override;
  const std::vector<float>& GetColumnOffsets() const { return mColumnOffsets; }

 private:
  void ComputeRelayout(const std::vector<KDComplexUnit*>& inUnits, std::vector<KDFormationSlot>& ioSlots);
  std::vector<float> mColumnOffsets;
  float mStep;
  float mStagger;
  int32_t mColumns;
  int32_t mBlock;  ///< rows per block + 1: an empty row follows every block
};

/// Wedges of an apex and pairs along two arms, one wedge behind the other.
class KDFWedge : public KDFormation {
 public:
  KDFWedge(int32_t inType, float inArmLength, float inOpeningAngle, int32_t inUnitsPerWedge);
  void ComputeSlots(const std::vector<KDComplexUnit*>& inUnits, std::vector<KDFormationSlot>& ioSlots,
                    bool inRelayout) override;
  float GetBlockDepth() const { return mBlockDepth; }
  const GEVector& GetLeftArm() const { return mLeftArm; }

 private:
  GEVector mLeftArm;
  GEVector mRightArm;
  float mArmLength;
  float mBlockDepth;
  int32_t mUnitsPerWedge;
};

/// A ring around the centre; facing mode 0 the heading, 1 inward, 2 outward.
class KDFCircle : public KDFormation {
 public:
  KDFCircle(int32_t inType, int32_t inFacingMode) : KDFormation(inType), mFacingMode(inFacingMode) {}
  void ComputeSlots(const std::vector<KDComplexUnit*>& inUnits, std::vector<KDFormationSlot>& ioSlots,
                    bool inRelayout) override;

  float mSpan = 3.14159265f;  ///< half the angle the ring covers (pi: a full ring)
  float mSpareA = 0.5f;       ///< read by no shape
  float mSpareB = 0.5f;       ///< read by no shape
  float mMinimumRadius = 0.5f;
  int32_t mFacingMode = 0;
  uint8_t mSpareFlag = 0;  ///< read by no shape
};

/// A new formation of the type (reference count 1); null for a type
/// outside 0 to 7.
KDFormation* KDCreateFormation(int32_t inType);
