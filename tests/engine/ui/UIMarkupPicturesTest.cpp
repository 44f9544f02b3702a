// Pictures named by a list row's markup drawn from their textures: the
// row's border and its icon come from the texture cache in their places
// among the row's items, a border's part turned into texture coordinates; a
// picture without a file stays a box, and its name is not searched for
// again on every frame.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "../fs/FSTestFolder.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkupPictures.h"
#include "engine/ui/UIPictureDrawing.h"

namespace {
class UIMarkupPicturesTest : public FSTestFolder {
 protected:
  void SetUp() override {
    FSTestFolder::SetUp();
    PutPicture("data/textures/border.tga", 64, 32);
    PutPicture("data/textures/icon.tga", 8, 8);
    mPath = new FSPath("", "data\\");
    gTextureManager = new GETextureManager(mPath);
    UIMarkupPictures::Shared().Clear();
  }
  void TearDown() override {
    UIMarkupPictures::Shared().Clear();
    delete gTextureManager;
    gTextureManager = nullptr;
    mPath->Dereference();
    FSTestFolder::TearDown();
  }
  void PutPicture(const std::string& inRelative, uint32_t inWidth, uint32_t inHeight) {
    GESurface theSurface(inWidth, inHeight);
    FSMemoryFile theFile;
    ASSERT_EQ(theSurface.SaveAsTGA(theFile), keseOK);
    Put(inRelative, std::string(theFile.GetBytes().begin(), theFile.GetBytes().end()));
  }

  FSPath* mPath = nullptr;
};

/// The items in drawing order: a drawing from textures as "{names}", a
/// picture without one as "[name]", a text as itself, the selection as "#"
/// and any other rectangle as "_".
std::string DrawnWithPictures(const UIDrawList& inItems) {
  std::string theOrder;
  for (const UIDrawItem& theItem : inItems) {
    if (!theOrder.empty()) theOrder += ' ';
    if (theItem.mKind == UIDrawItem::kHook) {
      const auto* theDrawing = dynamic_cast<const UIPictureDrawing*>(theItem.mHook.get());
      std::string theNames;
      for (const UIPictureDrawing::Picture& thePicture : theDrawing->GetPictures()) {
        theNames += (theNames.empty() ? "" : ",") + thePicture.mTexture->GetName().ToUTF8();
      }
      theOrder += "{" + theNames + "}";
    } else if (theItem.mKind == UIDrawItem::kPicture) {
      theOrder += "[" + theItem.mPicture + "]";
    } else if (theItem.mKind == UIDrawItem::kText) {
      theOrder += theItem.mText;
    } else {
      theOrder += theItem.mColour == (UIColour{0.3f, 0.3f, 0.5f, 1.0f}) ? "#" : "_";
    }
  }
  return theOrder;
}

const UIPictureDrawing::Picture& TheOnlyPicture(const UIDrawItem& inItem) {
  const auto* theDrawing = dynamic_cast<const UIPictureDrawing*>(inItem.mHook.get());
  EXPECT_NE(theDrawing, nullptr);
  EXPECT_EQ(theDrawing->GetPictures().size(), 1u);
  return theDrawing->GetPictures().front();
}
}  // namespace

TEST_F(UIMarkupPicturesTest, ARowsBorderAndIconDrawFromTheirTexturesAndAMissingOneStaysABox) {
  UIManager theManager{nullptr, nullptr, 800, 600, nullptr, 0};
  ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms>
    <form id="1" name="Rows"><control type="listbox" id="1" rect="100 50 228 40" height="10"/></form>
  </forms>)"),
            keseOK);
  auto* const theList = theManager.GetFormByID(1)->GetControl<UIListBox>(1);
  ASSERT_NE(theList, nullptr);
  theList->AppendLine("/avc/tb[textures\\border]r0#0#32#16#/t[textures\\icon]/fp28#1200#/co0#ann/t[textures\\gone]");
  theList->SetCurrentSelection(0);
  UIDrawList theItems;
  theList->CopyData(theItems);
  // The list's back; the row's border; the selection over it; then what
  // stands on the row, the icons in one drawing after the texts.
  EXPECT_EQ(DrawnWithPictures(theItems), "_ {textures\\border} # ann [textures\\gone] {textures\\icon}");
  ASSERT_EQ(theItems.size(), 6u);
  const UIPictureDrawing::Picture& theBorder = TheOnlyPicture(theItems[1]);
  EXPECT_EQ(theBorder.mRectangle, (UIRectangle{100, 50, 228, 14}));  // the whole row
  // Its part, 32 × 16 of the picture's 64 × 32 pixels.
  EXPECT_EQ((std::array<float, 4>{theBorder.mU0, theBorder.mV0, theBorder.mU1, theBorder.mV1}),
            (std::array<float, 4>{0.0f, 0.0f, 0.5f, 0.5f}));
  const UIPictureDrawing::Picture& theIcon = TheOnlyPicture(theItems[5]);
  EXPECT_EQ(theIcon.mRectangle, (UIRectangle{100, 51, 12, 12}));  // one line high, centred in the row
  EXPECT_EQ((std::array<float, 4>{theIcon.mU0, theIcon.mV0, theIcon.mU1, theIcon.mV1}),
            (std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(theIcon.mColour, (UIColour{1, 1, 1, 1}));

  // A file that comes later is not searched for frame by frame: the name
  // stays without a picture until the kept pictures are let go.
  PutPicture("data/textures/gone.tga", 8, 8);
  theItems.clear();
  theList->CopyData(theItems);
  EXPECT_EQ(DrawnWithPictures(theItems), "_ {textures\\border} # ann [textures\\gone] {textures\\icon}");
  UIMarkupPictures::Shared().Clear();
  theItems.clear();
  theList->CopyData(theItems);
  EXPECT_EQ(DrawnWithPictures(theItems), "_ {textures\\border} # ann {textures\\icon,textures\\gone}");
}

// Each frame's drawing holds its own reference to the textures it draws, so
// a frame still being drawn keeps them after the kept pictures and the
// texture cache have let them go.
TEST_F(UIMarkupPicturesTest, AFramesDrawingKeepsItsTexturesAfterTheManagerLetsThemGo) {
  UIDrawList theItems;
  {
    UIManager theManager{nullptr, nullptr, 800, 600, nullptr, 0};
    ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms>
      <form id="1" name="Label"><control type="label" id="1" rect="0 0 200 20" text="/t[textures\icon]x"/></form>
    </forms>)"),
              keseOK);
    theManager.GetFormByID(1)->GetControlByID(1)->CopyData(theItems);
  }
  UIMarkupPictures::Shared().Clear();
  gTextureManager->Clear();
  ASSERT_FALSE(theItems.empty());
  ASSERT_EQ(theItems.back().mKind, UIDrawItem::kHook);
  const UIPictureDrawing::Picture& theIcon = TheOnlyPicture(theItems.back());
  EXPECT_EQ(theIcon.mTexture->GetReferenceCount(), 1);
  EXPECT_EQ(theIcon.mTexture->GetName().ToUTF8(), "textures\\icon");
}
