// The interface fixture with the game's manager at 1024 x 768 over forms
// that hold the screens of the manager's tests, and the interface object
// as gUserInterfaceThread.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterfaceTestSupport.h"
#include "support/TestPaths.h"

/// The game's own form database, as the sample data holds it.
inline std::string KDReadGameForms() {
  std::ifstream theFile(std::string(gOrvaneSourceDir) + "/data/ui/forms.xml");
  std::stringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

inline constexpr const char* kkduiManagerTestForms = R"(<forms>
  <form id="3" name="Save and load"/>
  <form id="11" name="Game"><control type="label" id="1" rect="0 0 10 10"/></form>
  <form id="12" name="Main"><control type="button" id="5" rect="300 370 200 40"><event trigger="released" event="185"/></control></form>
  <form id="46" name="Hot keys">
    <control type="button" id="2" rect="20 50 80 26"/>
    <control type="button" id="3" rect="104 50 80 26"/>
    <control type="listbox" id="14" rect="20 90 240 420" height="14"/>
    <control type="listbox" id="15" rect="280 90 500 420" height="14"/>
    <control type="button" id="16" rect="20 540 120 36"/>
    <control type="button" id="17" rect="400 540 120 36"/>
    <control type="button" id="18" rect="530 540 120 36"/>
    <control type="button" id="19" rect="660 540 120 36"/>
  </form>
  <form id="91" name="Unit sounds">
    <control type="button" id="1" rect="220 100 170 30"><event trigger="released" event="107"/></control>
    <control type="button" id="11" rect="300 460 200 36"><event trigger="released" event="117"/></control>
  </form>
  <form id="75" name="Civilization choice">
    <background id="1" rect="150 120 500 360" colour="30 34 58"/>
    <control type="label" id="0" rect="170 130 460 30"/>
    <control type="label" id="1" rect="170 165 460 30"/>
    <control type="button" id="2" rect="170 220 140 40"/><control type="label" id="3" rect="170 265 140 24"/>
    <control type="button" id="4" rect="330 220 140 40"/><control type="label" id="5" rect="330 265 140 24"/>
    <control type="button" id="6" rect="490 220 140 40"/><control type="label" id="7" rect="490 265 140 24"/>
    <control type="button" id="8" rect="220 320 160 40"/><control type="label" id="9" rect="220 365 160 24"/>
    <control type="button" id="10" rect="420 320 160 40"/><control type="label" id="11" rect="420 365 160 24"/>
  </form>
  <form id="90" name="Sample"><control type="edit" id="2" rect="0 0 200 20" max="40"/></form>
  <backgroundtable id="195" colour="28 30 52"/>
  <backgroundtable id="13" colour="52 58 96"/>
  <font id="28" face="DejaVu Sans"/>
  <font id="4" face="DejaVu Sans" bold="1"/>
</forms>)";

class KDUIManagerFixture : public KDUserInterfaceFixture {
 public:
  void SetUp() override {
    KDUserInterfaceFixture::SetUp();
    Manager().TakeForms();
    gUserInterfaceThread = mInterface.get();
  }
  void TearDown() override {
    // The multiplayer screen's list of games found leaves the machine a
    // searching joining machine; the next test starts on its own.
    if (dynamic_cast<KDClient*>(gCommunications) != nullptr) KDEndNetworkGame();
    gUserInterfaceThread = nullptr;
    gWorld.mSavedState = false;
    KDUserInterfaceFixture::TearDown();
  }
  UIManager* MakeManager() override { return new KDUIManager(&mRasterizer, 1024, 768, 0); }
  std::string Forms() const override { return kkduiManagerTestForms; }
  KDUIManager& Manager() { return *static_cast<KDUIManager*>(gUIManager); }

  /// Presses and lets go mouse button 0 at the centre of inControl.
  static void Click(UIControl& inControl) {
    const UIRectangle& theRectangle = inControl.GetRectangle();
    const UIPoint thePoint{theRectangle.mLeft + theRectangle.mWidth / 2, theRectangle.mTop + theRectangle.mHeight / 2};
    inControl.GetForm()->MouseDown(thePoint, 0);
    inControl.GetForm()->MouseUp(thePoint, 0);
  }
  /// Runs passes until the mailbox has been emptied a few times.
  void Settle() {
    for (int i = 0; i < 5; ++i) mInterface->RunPass();
  }
};
