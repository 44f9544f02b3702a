// Sub-parts found in a model by node name, their speeds and sizes, and the
// player-colour, no-burn and mount-point results of walking the model.
#include <gtest/gtest.h>

#include "RTSUnitsTestSupport.h"
#include "engine/ge/GEModelManager.h"
#include "rts/units/RTSOrbital.h"
#include "rts/units/RTSSubPartName.h"
#include "rts/units/RTSTread.h"
#include "rts/units/RTSTurret.h"
#include "rts/units/RTSUnitManager.h"
#include "rts/units/RTSWheel.h"

namespace {

TEST(RTSSubPartName, KindByPrefixInTableOrder) {
  // Case does not matter, and just the start of the name counts: "wheel_turret" is a wheel. The
  // turret prefix includes its underscore, so a bare "turret" is nothing, while "Wheels" needs
  // none. A name starting with "scroll_" is of the tread kind too.
  const std::pair<const char*, RTSSubPartKind> theCases[] = {
      {"Turret_Main", krtsspTurret},     {"TURRET_gun", krtsspTurret},    {"turret", krtsspNone},
      {"orbital_cw_45_rotor", krtsspOrbital}, {"Orbital_CCW_3", krtsspOrbital}, {"wheel_turret", krtsspWheel},
      {"turret_wheel", krtsspTurret},    {"Wheels", krtsspWheel},         {"tread_left_2.5", krtsspTread},
      {"scroll_", krtsspTread},          {"hull", krtsspNone},            {"", krtsspNone},
  };
  for (const auto& [theName, theKind] : theCases) EXPECT_EQ(RTSGetSubPartKind(UWideString(theName)), theKind) << theName;
}

TEST(RTSSubPartName, SpeedsFromTheName) {
  GEModel theModel;
  // A node's place in this list is its index, which the checks below use; the number after a name
  // is its parent's index.
  BuildTestModel(theModel, {{"root"}, {"orbital_cw_45_rotor", 0}, {"Orbital_CW_45_rotor", 0},
                            {"orbital_ccw_90_dish", 0}, {"orbital_ccw_90", 0}, {"tread_left_2.5", 0},
                            {"scroll_", 0}, {"Scroll_belt_x", 0}});
  // Degrees become radians, with clockwise negative: 45 gives -pi/4 and 90 the other way gives
  // pi/2. Node 2 shows that the speed, unlike the kind, depends on case: in capitals it is 0. Node
  // 4 has no underscore after its number and gets 0 as well.
  const std::pair<uint32_t, float> theOrbitals[] = {{1, -0.7853982f}, {2, 0.0f}, {3, 1.5707963f}, {4, 0.0f}};
  for (const auto& [theNode, theSpeed] : theOrbitals)
    EXPECT_FLOAT_EQ(RTSOrbital(theModel.GetNode(theNode)).GetAngularSpeed(), theSpeed) << theNode;
  RTSTread theTread(theModel.GetNode(5));
  // The speed is what follows the last underscore, here 2.5.
  EXPECT_FLOAT_EQ(theTread.GetScrollSpeed(), 2.5f);
  EXPECT_EQ(theTread.GetIsTread(), 1);
  EXPECT_FLOAT_EQ(theTread.GetLength(), 1.0f);
  EXPECT_EQ(RTSTread(theModel.GetNode(6)).GetScrollSpeed(), 0.0f);
  // Both prefixes give the same kind, so this flag is what tells a tread from a scrolling part.
  EXPECT_EQ(RTSTread(theModel.GetNode(6)).GetIsTread(), 0);
  EXPECT_EQ(RTSTread(theModel.GetNode(7)).GetScrollSpeed(), 0.0f) << "no number after the last _";
}

class RTSSubPartModel : public RTSUnitsFolder {};

TEST_F(RTSSubPartModel, WalkFindsSubPartsColoursNoBurnAndMounts) {
  GEModel theModel;
  // Each entry has a name, a parent, an offset from that parent, named points and material
  // indexes. The turret hangs on the hull and the dish on the turret, so positions add up along
  // the chain.
  BuildTestModel(theModel,
                 {{"hull", -1, {0, 0, 1}, {{"attack_2", {1, 0, 0}}, {"light_a", {0, 0, 2}}}, {0}},
                  {"Turret_Main", 0, {0, 1, 0}, {{"attack_1", {0, 2, 0}}, {"smoke", {0, 0, 0}}}, {1, 2}},
                  {"wheel_front", 0, {0, 0, 0}},
                  {"orbital_ccw_90_dish", 1, {0, 0, 1}},
                  {"cargo_NoBurn", 0},
                  {"noburn_cargo", 0}},
                 {"hull paint", "player color alpha", "player color"});
  PutModel("tank", theModel);
  RTSUnitDescriptor theSource;
  for (auto& theMedia : theSource.mAnimationMedia) theMedia.mModelName = "tank";
  // The first name is a point on the turret, the second is in no node, which gives one effect with
  // an attachment and one without.
  for (const char* thePoint : {"smoke", "nowhere"}) {
    auto* theEffect = new RTSUnitDescriptor::GraphicEffect();
    theEffect->mAttachPointName = thePoint;
    theSource.mGraphicEffects.push_back(theEffect);
  }
  PutDescriptor("tank", theSource);
  RTSUnitManager theManager(mPath);
  GEModelManager theModels(mPath);
  RTSUnitDescriptor* theDescriptor = theManager.GetDescriptor("tank", true, false);
  ASSERT_NE(theDescriptor, nullptr);
  ASSERT_EQ(theDescriptor->AcquireMedia(&theModels, nullptr, nullptr, nullptr, nullptr, false), keseOK);

  ASSERT_EQ(theDescriptor->mTurrets[2].size(), 1u);
  const RTSTurret& theTurret = *theDescriptor->mTurrets[2][0];
  // The hull's (0, 0, 1) plus the turret's own (0, 1, 0): the pivot is in model space, not
  // relative to the parent.
  EXPECT_EQ(theTurret.GetPivot(), (UMVector3{0, 1, 1}));
  ASSERT_EQ(theDescriptor->mWheels[2].size(), 1u);
  EXPECT_FLOAT_EQ(theDescriptor->mWheels[2][0]->GetRadius(), 0.5f);
  ASSERT_EQ(theDescriptor->mOrbitals[2].size(), 1u);
  uint32_t theIndex = 99;
  EXPECT_TRUE(theDescriptor->FindTurret(theTurret.GetNode(), theIndex));
  EXPECT_EQ(theIndex, 0u);
  EXPECT_FALSE(theDescriptor->FindTurret(theModel.GetRoot(), theIndex));

  // "player color alpha" came first: the mode stays 2, the later one is not listed.
  EXPECT_EQ(theDescriptor->mPlayerColorMode, 2u);
  const auto* theData = theDescriptor->mAnimationMedia[0].mModelData;
  ASSERT_EQ(theData->mPlayerColorMaterials[0].size(), 1u);
  // The second value counts within the node's own materials, not the model's: the turret has model
  // materials 1 and 2, so "player color alpha" is its number 0.
  EXPECT_EQ(theData->mPlayerColorMaterials[0][0].second, 0u);
  theDescriptor->ApplyPlayerColorAlpha({1, 0, 0, 1}, 0, 0, 0.5f);
  GEModelNode* theTurretNode = theData->mPlayerColorMaterials[0][0].first;
  // Applying the colour switches it on for the alpha material and stops the drawing of the plain
  // "player color" one beside it. Clearing has to undo both.
  EXPECT_TRUE(theTurretNode->GetMaterial(0)->GetPlayerColorSwitch());
  EXPECT_FALSE(theTurretNode->GetMaterial(1)->GetDrawSwitch());
  theDescriptor->ClearPlayerColorAlpha(0, 0);
  EXPECT_FALSE(theTurretNode->GetMaterial(0)->GetPlayerColorSwitch());
  EXPECT_TRUE(theTurretNode->GetMaterial(1)->GetDrawSwitch());

  // A name ending in noburn (any case) marks the node; one starting with it does not.
  ASSERT_FALSE(theData->mNoBurnNodes.empty());
  for (const GEModelNode* theNode : theData->mNoBurnNodes) EXPECT_EQ(theNode->GetName(), UWideString("cargo_NoBurn"));
  theDescriptor->SetNoBurnNodesMarked(0, true);
  EXPECT_TRUE(theData->mNoBurnNodes[0]->GetBurnSkip());

  // attack_1 sorts before attack_2 in both mount types that share the prefix.
  for (uint32_t theType : {0u, 5u}) {
    // The hull with attack_2 comes before the turret with attack_1 in the model, so this order can
    // come just from sorting by name.
    const auto& theList = theData->mMountPoints[2].at(theType);
    ASSERT_EQ(theList.size(), 2u);
    EXPECT_EQ(theList[0].first->GetPointName(theList[0].second), UWideString("attack_1"));
  }
  // The hull's offset of 1 and the point's own 2 along z make 3.
  EXPECT_EQ(theData->mMountPositions[2][7], (UMVector3{0, 0, 3})) << "light_a carried by the hull";

  // The effect on "smoke" follows the turret; the other has no attachment.
  uint32_t theKind = 9;
  theDescriptor->GetAttachInfo(0, 5, theKind, theIndex);
  EXPECT_EQ(theKind, 2u);
  // The point is at the turret's origin, (0, 1, 1) in the model. Scale 2 makes that (0, 2, 2), and
  // the unit's move by 10 is added after scaling, so it is not doubled.
  EXPECT_EQ(theDescriptor->GetAttachPoint(0, 0, 0, 0, 0.0f, 2.0f, UMMatrixTranslation(10, 0, 0)),
            (UMVector3{10, 2, 2}));
  theDescriptor->GetAttachInfo(1, 0, theKind, theIndex);
  EXPECT_EQ(theKind, 0u);
  // Without an attachment the effect falls back to the unit's own position.
  EXPECT_EQ(theDescriptor->GetAttachPoint(1, 0, 0, 0, 0.0f, 1.0f, UMMatrixTranslation(4, 5, 6)), (UMVector3{4, 5, 6}));

  theDescriptor->ReleaseMedia(&theModels, nullptr, nullptr, nullptr);
  EXPECT_TRUE(theDescriptor->mTurrets[2].empty());
  theDescriptor->Release();
}

TEST_F(RTSSubPartModel, HalvedFramesAreDroppedFromLongHalvableSlots) {
  GEModel theModel;
  BuildTestModel(theModel, {{"root"}}, {}, 20);
  PutModel("walker", theModel);
  RTSUnitDescriptor theSource;
  theSource.mAnimationMedia[0].mModelName = "walker";
  theSource.mAnimationMedia[1].mModelName = "WALKER";
  // Slot 0 plays frames 10 to 14 and loses every second one, 11 and 13. Slot 1 with 0 to 3 keeps
  // all of its frames; both slots share one map, so a frame dropped there would show in it.
  theSource.mAnimationTimings[0] = {10, 14};
  theSource.mAnimationTimings[1] = {0, 3};
  PutDescriptor("walker", theSource);
  RTSUnitManager theManager(mPath);
  GEModelManager theModels(mPath);
  RTSUnitDescriptor* theDescriptor = theManager.GetDescriptor("walker", true, false);
  ASSERT_NE(theDescriptor, nullptr);
  ASSERT_EQ(theDescriptor->AcquireMedia(&theModels, nullptr, nullptr, nullptr, nullptr, true), keseOK);
  EXPECT_EQ(theDescriptor->mAnimationMedia[1].mModelData, theDescriptor->mAnimationMedia[0].mModelData)
      << "names differing in case share one model data";
  const std::map<uint32_t, int32_t> theExpected{{11, -1}, {13, -1}};
  EXPECT_EQ(theDescriptor->mAnimationMedia[0].mModelData->mFrameMap, theExpected);
  // The map holds an offset to add: 13 has -1 and shows frame 12. Frame 12 has no entry and stays
  // itself.
  EXPECT_EQ(theDescriptor->GetModelFrame(0, 13), 12u);
  EXPECT_EQ(theDescriptor->GetModelFrame(0, 12), 12u);
  theDescriptor->ReleaseMedia(&theModels, nullptr, nullptr, nullptr);
  theDescriptor->Release();
}

}  // namespace
