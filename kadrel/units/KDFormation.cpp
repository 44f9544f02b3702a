// The formation shapes: lines, wedges and circles, and their factory.
#include "kadrel/units/KDFormation.h"

#include <algorithm>

#include "engine/um/UMFastMath.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitHeadings.h"

namespace {
// The full angles between a wedge's two arms, in radians: pi / 4 is 45 degrees and 1.3962634 is 80
// degrees. KDFWedge halves them, so each arm leans 22.5 or 40 degrees from straight back.
constexpr float kDeepOpening = 0.785398163f;
constexpr float kShallowOpening = 1.3962634f;
// One apex and five pairs. The count must be odd: KDFWedge::ComputeSlots steps by one after an
// apex and then by two, so with an even count the index would pass over the next multiple and no
// second apex would start.
constexpr int32_t kUnitsPerWedge = 11;
constexpr int32_t kRowsPerBlockMark = 6;

// inStart is a floor as well as the result for an empty list.
float LargestSize(const std::vector<KDComplexUnit*>& inUnits, float inStart) {
  float theLargest = inStart;
  for (const KDComplexUnit* theUnit : inUnits) theLargest = std::max(theLargest, KDFormation::GetUnitSize(theUnit));
  return theLargest;
}
}  // namespace

float KDFormation::GetUnitSize(const KDComplexUnit* inUnit) {
  // A missing unit or class has size 0 and so adds nothing to the spacing.
  return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->GetScaledRate(false) : 0.0f;
}

// Heading and rotation must change together: slots take their facing from mHeading and their
// positions from mTransformation. The translation stays at the origin because Place adds the
// centre itself, so SetCentre needs no new matrix.
void KDFormation::SetHeading(float inHeading) {
  mHeading = inHeading;
  mTransformation.Set(GE3DPoint(), inHeading, 0.0f, 0.0f);
}

GE3DPoint KDFormation::Place(const GE3DPoint& inOffset) const {
  const GEVector theTurned = mTransformation.Rotate(GEVector(inOffset.x, inOffset.y, inOffset.z));
  return GE3DPoint(mCentre.x + theTurned.x, mCentre.y + theTurned.y, mCentre.z + theTurned.z);
}

void KDFormation::ArrangeGroup(const KDGroup& inGroup, std::vector<KDFormationSlot>& ioSlots, bool inRelayout) {
  std::vector<KDComplexUnit*> theUnits;
  theUnits.reserve(inGroup.GetMemberCount());
  for (uint32_t i = 0; i < inGroup.GetMemberCount(); ++i) theUnits.push_back(inGroup.GetMember(i));
  ComputeSlots(theUnits, ioSlots, inRelayout);
}

// ------------------------------------------------------------------ lines
KDFLine::KDFLine(int32_t inType, float inStep, float inStagger, int32_t inColumns, int32_t inRowsPerBlock)
    : KDFormation(inType), mStep(inStep), mStagger(inStagger), mColumns(inColumns), mBlock(inRowsPerBlock + 1) {
  // From the centre outward, left before right.
  mColumnOffsets.resize(static_cast<size_t>(inColumns));
  // Offsets are in units of the spacing. Five columns with step 1 give 0, -1, 1, -2, 2; ten
  // columns have no middle one and give -0.5, 0.5, -1.5, 1.5 and so on to 4.5.
  const bool theOdd = (inColumns % 2) != 0;
  for (int32_t c = 0; c < inColumns; ++c) {
    if (theOdd) {
      const auto theRing = static_cast<float>((c + 1) / 2);
      mColumnOffsets[static_cast<size_t>(c)] = (c % 2 == 1 ? -theRing : theRing) * inStep;
    } else {
      const float theRing = static_cast<float>(c / 2) + 0.5f;
      mColumnOffsets[static_cast<size_t>(c)] = (c % 2 == 0 ? -theRing : theRing) * inStep;
    }
  }
}

void KDFLine::ComputeSlots(const std::vector<KDComplexUnit*>& inUnits, std::vector<KDFormationSlot>& ioSlots,
                           bool inRelayout) {
  if (inRelayout) {
    ComputeRelayout(inUnits, ioSlots);
    return;
  }
  ioSlots.clear();
  const auto theCount = static_cast<int32_t>(inUnits.size());
  if (theCount == 0) return;
  float theSum = 0.0f;
  for (int32_t i = 1; i < theCount; ++i) theSum += GetUnitSize(inUnits[static_cast<size_t>(i)]);
  float theSpacing = theSum / static_cast<float>(theCount);
  // The largest unit sets one spacing for the whole shape: sizes 1, 1 and 3 give 3.
  theSpacing = std::max(theSpacing, LargestSize(inUnits, 0.0f));
  float theRowY = 0.0f;
  // Rows count from 1, so even rows are the staggered ones and multiples of mBlock are the empty
  // ones.
  int32_t theRow = 1;
  ioSlots.reserve(inUnits.size());
  for (int32_t i = 0; i < theCount; ++i) {
    const int32_t theColumn = i % mColumns;
    float theX = theSpacing * mColumnOffsets[static_cast<size_t>(theColumn)];
    // The stagger is a plain distance, not multiplied by the spacing as the column offset is.
    if (theRow % 2 == 0) theX += mStagger;
    ioSlots.push_back({Place(GE3DPoint(theX, theRowY, 0.0f)), inUnits[static_cast<size_t>(i)], mHeading});
    if (theColumn == mColumns - 1) {
      theRowY -= theSpacing * mStep;
      ++theRow;
      // Skipping the counter along with the space keeps the block rhythm. With five columns and
      // mBlock 6, units 0 to 24 fill rows 1 to 5, row 6 stays empty, and unit 25 opens row 7.
      if (theRow % mBlock == 0) {
        theRowY -= theSpacing * mStep;
        ++theRow;
      }
    }
  }
}

void KDFLine::ComputeRelayout(const std::vector<KDComplexUnit*>& inUnits, std::vector<KDFormationSlot>& ioSlots) {
  // Units and slots are paired by index, and the shorter list sets the limit. Only positions are
  // rewritten; each slot keeps its unit and facing.
  const size_t theCount = std::min(inUnits.size(), ioSlots.size());
  const size_t theFirstRow = std::min(theCount, static_cast<size_t>(mColumns));
  float theSpacing = 0.0f;
  // The summed sizes are shared among the gaps, one fewer than the units: five units of size 1
  // give 5 / 4 = 1.25. A lone unit has no gap, so the spacing stays 0 and the division by zero is
  // avoided.
  if (theFirstRow >= 2) {
    float theSum = 0.0f;
    for (size_t i = 0; i < theFirstRow; ++i) theSum += GetUnitSize(inUnits[i]);
    theSpacing = theSum / static_cast<float>(theFirstRow - 1);
  }
  float theRowY = 0.0f;
  int32_t theRow = 1;
  for (size_t i = 0; i < theCount; ++i) {
    const int32_t theColumn = static_cast<int32_t>(i % static_cast<size_t>(mColumns));
    float theX = theSpacing * mColumnOffsets[static_cast<size_t>(theColumn)];
    if (theRow % 2 == 0) theX += mStagger;
    ioSlots[i].mPosition = Place(GE3DPoint(theX, theRowY, 0.0f));
    if (theColumn != mColumns - 1) continue;
    theRowY -= theSpacing * mStep;
    ++theRow;
    if (theRow % mBlock == 0) {
      theRowY -= theSpacing * mStep;
      ++theRow;
    }
    // The next rows are spaced by the sizes of the units that follow.
    const size_t theEnd = std::min(theCount, i + static_cast<size_t>(mColumns));
    float theSum = 0.0f;
    for (size_t k = i; k < theEnd; ++k) theSum += GetUnitSize(inUnits[k]);
    const float theNewSpacing = theSum / static_cast<float>(theEnd - i);
    // theRowY has already moved back by the old spacing, so only the difference is added when the
    // new one is wider. A narrower spacing keeps the gap already made.
    if (theNewSpacing > theSpacing) theRowY -= (theNewSpacing - theSpacing) * mStep;
    theSpacing = theNewSpacing;
  }
}

// ----------------------------------------------------------------- wedges
KDFWedge::KDFWedge(int32_t inType, float inArmLength, float inOpeningAngle, int32_t inUnitsPerWedge)
    : KDFormation(inType), mArmLength(inArmLength), mUnitsPerWedge(inUnitsPerWedge) {
  const float theHalf = inOpeningAngle * 0.5f;
  const float theSin = UMFastSinFullFunction(theHalf);
  const float theCos = inOpeningAngle == 0.0f ? 1.0f : UMFastCosFullFunction(theHalf);
  // Each arm is the step from one unit to the next along its side for a unit size of 1. Both point
  // backward, since +y is the front.
  mLeftArm = GEVector(-inArmLength * theSin, -inArmLength * theCos, 0.0f);
  mRightArm = GEVector(inArmLength * theSin, -inArmLength * theCos, 0.0f);
  mBlockDepth = static_cast<float>(inUnitsPerWedge) * inArmLength * 0.5f;
  // The cotangent bound is the depth at which the arms stand one arm length to either side of the
  // centre line, so the next apex nests between them. For 45 degrees it is 1 / tan(22.5 degrees),
  // about 2.41, well below the 5.5 from eleven units.
  if (inOpeningAngle != 0.0f && theSin != 0.0f) mBlockDepth = std::min(mBlockDepth, inArmLength * theCos / theSin);
}

void KDFWedge::ComputeSlots(const std::vector<KDComplexUnit*>& inUnits, std::vector<KDFormationSlot>& ioSlots,
                            bool inRelayout) {
  const size_t theCount = inRelayout ? std::min(inUnits.size(), ioSlots.size()) : inUnits.size();
  if (!inRelayout) {
    ioSlots.clear();
    ioSlots.reserve(theCount);
  }
  const float theLargest = LargestSize(inUnits, 0.0f);
  // A fresh layout appends, so calls must come in rising index order for slot i to belong to unit
  // i.
  const auto thePut = [&](size_t inIndex, const GE3DPoint& inOffset) {
    if (inRelayout) {
      ioSlots[inIndex].mPosition = Place(inOffset);
    } else {
      ioSlots.push_back({Place(inOffset), inUnits[inIndex], mHeading});
    }
  };
  GE3DPoint theApex, theLeft, theRight;
  const auto thePerWedge = static_cast<size_t>(std::max(mUnitsPerWedge, 1));
  for (size_t i = 0; i < theCount;) {
    if (i % thePerWedge == 0) {
      // The apex moves straight back from the previous apex, not from the last pair. With eleven
      // per wedge, units 0, 11 and 22 are apexes.
      if (i > 0) theApex.y -= theLargest * mBlockDepth;
      thePut(i, theApex);
      theLeft = theRight = theApex;
      ++i;
      continue;
    }
    // A fresh layout steps evenly by the largest size; a relayout steps by each unit's own size,
    // so small units close up along their arm.
    const float theLeftSize = inRelayout ? GetUnitSize(inUnits[i]) : theLargest;
    theLeft = GE3DPoint(theLeft.x + theLeftSize * mLeftArm.x, theLeft.y + theLeftSize * mLeftArm.y, theLeft.z);
    thePut(i, theLeft);
    // With an odd unit left over, the left arm gets it and the right place stays empty.
    if (i + 1 < theCount) {
      const float theRightSize = inRelayout ? GetUnitSize(inUnits[i + 1]) : theLargest;
      theRight = GE3DPoint(theRight.x + theRightSize * mRightArm.x, theRight.y + theRightSize * mRightArm.y, theRight.z);
      thePut(i + 1, theRight);
    }
    i += 2;
  }
}

// ---------------------------------------------------------------- circles
void KDFCircle::ComputeSlots(const std::vector<KDComplexUnit*>& inUnits, std::vector<KDFormationSlot>& ioSlots,
                             bool inRelayout) {
  // Rings have no relayout: the existing slots keep their old positions, even if the centre has
  // moved.
  if (inRelayout) return;
  ioSlots.clear();
  const auto theCount = static_cast<int32_t>(inUnits.size());
  if (theCount == 0) return;
  if (theCount == 1) {
    ioSlots.push_back({mCentre, inUnits[0], 0.0f});
    return;
  }
  const float theSize = LargestSize(inUnits, 0.5f);
  // The covered arc, 2 * mSpan * radius, must hold all units side by side. Twelve units of size 1
  // need 12 / 6.283, about 1.91; two of size 0.5 need only 0.16 and get mMinimumRadius.
  const float theRadius = std::max(static_cast<float>(theCount) * theSize / (mSpan * 2.0f), mMinimumRadius);
  const float theStep = mSpan / static_cast<float>(theCount) * 2.0f;
  float theYaw = theStep;
  const GE2DPoint theCentre{mCentre.x, mCentre.y};
  // Slots are appended from the last unit to the first, so here a slot's index is not its unit's
  // index; go by mUnit. Unit 0 comes last, at the full angle, straight toward +y for a full ring.
  // The points do not pass through Place, so the heading never turns the ring.
  for (int32_t i = theCount - 1; i >= 0; --i) {
    const GE3DPoint thePoint(mCentre.x - theRadius * UMFastSinFullFunction(theYaw),
                             mCentre.y + theRadius * UMFastCosFullFunction(theYaw), mCentre.z);
    theYaw += theStep;
    float theFacing = 0.0f;
    switch (mFacingMode) {
      case 0: theFacing = mHeading; break;
      case 1: theFacing = KDGetHeadingBetweenPoints(GE2DPoint{thePoint.x, thePoint.y}, theCentre); break;
      case 2: theFacing = KDGetHeadingBetweenPoints(theCentre, GE2DPoint{thePoint.x, thePoint.y}); break;
      default: break;
    }
    ioSlots.push_back({thePoint, inUnits[static_cast<size_t>(i)], theFacing});
  }
}

// The ids are saved with groups, so a case must keep its number and its meaning.
KDFormation* KDCreateFormation(int32_t inType) {
  switch (inType) {
    case kkdftShortLine: return new KDFLine(inType, 1.0f, 0.0f, 5, kRowsPerBlockMark - 1);
    case kkdftLongLine: return new KDFLine(inType, 1.0f, 0.0f, 10, kRowsPerBlockMark - 1);
    case kkdftLooseLine: return new KDFLine(inType, 2.0f, 0.0f, 5, kRowsPerBlockMark - 1);
    case kkdftStaggeredLine: return new KDFLine(inType, 1.5f, 0.75f, 5, kRowsPerBlockMark - 1);
    case kkdftDeepWedge: return new KDFWedge(inType, 1.0f, kDeepOpening, kUnitsPerWedge);
    case kkdftShallowWedge: return new KDFWedge(inType, 1.0f, kShallowOpening, kUnitsPerWedge);
    case kkdftInwardCircle: return new KDFCircle(inType, 1);
    case kkdftOutwardCircle: return new KDFCircle(inType, 2);
    default: return nullptr;
  }
}
