// The replacement classes the replace-object effect offers: every
// registered class marked as a player unit, ids 0 to 2048 read through the
// class table by id, listed by name; a stored class no longer offered shows
// the first line.
#include <gtest/gtest.h>

#include "kadrel/editor/KDSETSETObject.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/editor/KDSEUnitFixture.h"

namespace {

class KDSETSETReplaceObjectTest : public KDSEUnitFixture {};

TEST_F(KDSETSETReplaceObjectTest, OffersMarkedClassesByNameUpToTheLastId) {
  // Ids at both ends of the table and one between; the class at 0 is never
  // a replacement, the one at 2048 is, and an unmarked class is left out.
  ASSERT_NE(AddClass(0, 5, "Aardvark"), nullptr);
  ASSERT_NE(AddClass(2048, 5, "Wagon"), nullptr);
  ASSERT_NE(AddClass(700, 5, "Archer"), nullptr);
  KDUnitClass* theUnmarked = AddClass(701, 5, "Bowman");
  ASSERT_NE(theUnmarked, nullptr);
  theUnmarked->mFlags.Clear(8);
  const KDSETSETReplaceObject theEditor;
  EXPECT_EQ(theEditor.mCandidates, (std::vector<int32_t>{700, 2048}));
  // The combo's lines map back through the list; a class not offered shows
  // line 0 and an empty list none.
  EXPECT_EQ(KDSETSECandidateLine(theEditor.mCandidates, 2048), 1);
  EXPECT_EQ(KDSETSECandidateLine(theEditor.mCandidates, 701), 0);
  EXPECT_EQ(KDSETSECandidateLine({}, 700), -1);
}

}  // namespace
