// The game's manager makes its own background kinds from the form
// database, and a form's opening and closing load and unload them.
#include <gtest/gtest.h>

#include <string>

#include "kadrel/ui/KDUIB3DScene.h"
#include "kadrel/ui/KDUIBAnimationBackground.h"
#include "kadrel/ui/KDUIBGenericBackground.h"
#include "kadrel/ui/KDUIBMapBackground.h"
#include "tests/kadrel/ui/KDUIManagerTestSupport.h"

namespace {
class KDUIBackgroundFactoryTest : public KDUIManagerFixture {
 protected:
  std::string Forms() const override {
    std::string theForms = kkduiManagerTestForms;
    theForms.insert(theForms.rfind("</forms>"), R"(<form id="140" name="Scenes">
      <background id="1" type="103" picture="no_such_scene"/>
      <background id="2" type="101" picture="panel" rect="100 100 200 100" frame="1 0 1" corner="10 10" tiling="9"/>
      <background id="3" type="104" picture="maps\no_such.jpg"/>
      <background id="4" type="102" graphic="99999" size-factor="2" rect="0 0 100 80"/>
      <background id="5" colour="1 2 3"/>
    </form>)");
    return theForms;
  }
};
}  // namespace

TEST_F(KDUIBackgroundFactoryTest, RecordTypesMakeTheGameKindsThatLoadWithTheForm) {
  UIForm* theForm = Manager().GetFormByID(140);
  ASSERT_NE(theForm, nullptr);
  auto* theScene = dynamic_cast<KDUIB3DScene*>(theForm->GetBackgroundByID(1));
  auto* thePanel = dynamic_cast<KDUIBGenericBackground*>(theForm->GetBackgroundByID(2));
  auto* thePicture = dynamic_cast<KDUIBMapBackground*>(theForm->GetBackgroundByID(3));
  auto* theAnimation = dynamic_cast<KDUIBAnimationBackground*>(theForm->GetBackgroundByID(4));
  ASSERT_NE(theScene, nullptr);
  ASSERT_NE(thePanel, nullptr);
  ASSERT_NE(thePicture, nullptr);
  ASSERT_NE(theAnimation, nullptr);
  EXPECT_EQ(dynamic_cast<KDUIB3DScene*>(theForm->GetBackgroundByID(5)), nullptr);
  EXPECT_EQ(theScene->GetFileName(), "User Interface\\no_such_scene.xml");
  EXPECT_EQ(thePanel->GetFlags(), KDUIBGenericBackground::kFrame | KDUIBGenericBackground::kSidePieces | 0x90u);
  // Half the shorter side of 128 x 102 window pixels, twice over.
  EXPECT_FLOAT_EQ(theAnimation->GetSize(), 102.0f);

  EXPECT_FALSE(theScene->IsLoaded());
  Manager().Push(theForm, true);
  EXPECT_TRUE(theScene->IsLoaded());
  EXPECT_TRUE(theScene->GetModels().empty());
  // At 1024 x 768 the 10-pixel corners become 12.
  EXPECT_EQ(thePanel->GetScaledCornerWidth(), 12u);
  // The missing picture leaves the background empty.
  EXPECT_EQ(thePicture->GetColumns(), 0u);
  Manager().CopyData();
  Manager().Pop(true);
  EXPECT_FALSE(theScene->IsLoaded());
}
