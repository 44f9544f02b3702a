// Fuzzes the game screen's input: any sequence of pointer modes, pointer
// moves (off the window too), button presses and releases, keys and
// modifier keys, each followed by the form's keyboard and mouse updates,
// with soldiers of the local player selected on a small map. The mode must
// stay one of the 29, and every message the form sends must export to
// bytes that read back to the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ne/NEMessage.h"
#include "fuzz/FuzzGameForm.h"
#include "fuzz/FuzzMessages.h"
#include "fuzz/FuzzScenarioWorld.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/communications/KDMessage.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {
constexpr int32_t kFZSide = 32;
constexpr uint32_t kFZStepSize = 5;
constexpr size_t kFZMaxSteps = 400;

/// An armed walking class of kind 3, with both players' records of it.
KDUnitClass* FZSoldierClass(KDPlayer* inFirst, KDPlayer* inSecond) {
  KDParsedTable theTable;
  std::string theError;
  if (KDParseTable("table = DBUnits\n[record]\nName = \"soldier\"\nClassID = 31\nIsEnabled = 1\nKind = 3\n"
                   "BaseHitPoints = 100\nBaseAttack = 10\nBaseRange = 3\nLineOfSight = 6\nPassableTerrain0 = 1\n",
                   theTable, theError) != keseOK) {
    std::abort();
  }
  KDUnitClass* theClass = KDMakeUnitClass(3, theTable.mRecords.at(0));
  auto* theUpgrade = new KDUnitClassUpgrade(*theClass);
  theUpgrade->mHitPoints = 100;
  theUpgrade->mAttack = 10.0f;
  theUpgrade->mSpeed = 2.0f;
  inFirst->mUnitClassUpgrades[31] = theUpgrade;
  inSecond->mUnitClassUpgrades[31] = theUpgrade;
  return theClass;
}

KDComplexUnit* FZUnit(KDUnitClass* inClass, KDPlayer* inOwner, float inX, float inY) {
  UMMatrix theTransformation;
  theTransformation(3, 0) = inX;
  theTransformation(3, 1) = inY;
  KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(inClass, theTransformation, inOwner, false);
  theUnit->mHitPoints = theUnit->GetMaxHitPoints();
  return theUnit;
}

/// The world, the view, the keyboard and the message check, made once for
/// the run: player 1 is local, at war with player 2, and has three soldiers
/// selected.
struct FZSetting {
  FZSetting() {
    fuzz::RegisterMessages();
    auto* theOwner = new KDPlayer(1);
    auto* theEnemy = new KDPlayer(2);
    fuzz::SetUpScenarioWorld(kFZSide, {theOwner, theEnemy});
    gWorld.mLocalPlayerIndex = 1;
    theOwner->mStance[2] = 1;
    KDUnitClass* theClass = FZSoldierClass(theOwner, theEnemy);
    for (int32_t i = 0; i < 3; ++i) theOwner->mSelection->AddMember(FZUnit(theClass, theOwner, 10.0f + 2.0f * i, 10.0f));
    FZUnit(theClass, theEnemy, 20.0f, 20.0f);
    // The view looks straight down on the middle of the map.
    GEViewport& theViewport = KDRenderObject::GetGameViewport();
    theViewport.SetViewRectangle({0, 0, 1024, 768});
    theViewport.SetAspectRatio(1024.0f / 768.0f);
    UMMatrix theCamera;
    theCamera(2, 2) = -1.0f;
    theCamera(3, 0) = 16.0f;
    theCamera(3, 1) = 16.0f;
    theCamera(3, 2) = 30.0f;
    theViewport.SetCamera(theCamera);
    theViewport.SetFrontClippingDistance(1.0f);
    theViewport.SetRearClippingDistance(1000.0f);
    mCameraViewport = theViewport;
    gCameraControl.SetViewport(&mCameraViewport);
    gISKeyboard = &mKeyboard;
    mKeyboard.StartThread();
    KDGetCommunicationsLink().mSendToAll = [](KDMessage* inMessage) { CheckAndDrop(inMessage); };
    KDGetCommunicationsLink().mGameAlreadyPaused = [] { return false; };
  }
  /// The message reads back from its bytes as the same message.
  static void CheckAndDrop(NEMessage* inMessage) {
    std::vector<uint8_t> theFirst;
    inMessage->ExportMessage(theFirst);
    if (theFirst.size() != inMessage->ExportSize()) std::abort();
    NEMessage* theCopy = NEMessage::CreateMessage(theFirst.data(), static_cast<uint32_t>(theFirst.size()));
    if (theCopy == nullptr || theCopy->mType != inMessage->mType) std::abort();
    std::vector<uint8_t> theSecond;
    theCopy->ExportMessage(theSecond);
    if (theSecond != theFirst) std::abort();
    theCopy->Dereference();
    inMessage->Dereference();
  }
  GEViewport mCameraViewport;
  ISKeyboard mKeyboard;
};

/// The keys the game screen reads most, and any other key code.
uint32_t FZKey(uint8_t inByte) {
  constexpr uint32_t kNamed[] = {kgeKeyShift, kgeKeyControl, kgeKeyAlt, kgeKeyEscape, kgeKeyLeftShift, kgeKeyEnter};
  return inByte < 6 * 16 ? kNamed[inByte % 6] : inByte;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > kFZStepSize * kFZMaxSteps) return 0;
  static FZSetting* const sSetting = new FZSetting;
  UIManager& theManager = fuzz::GameFormManager();
  KDUIFMainGame theForm(&theManager, fuzz::GameFormRecord());
  theManager.Push(&theForm, false);
  // Five bytes a step: what, then four of arguments.
  for (size_t theAt = 0; theAt + kFZStepSize <= inSize; theAt += kFZStepSize) {
    const uint8_t* const theStep = inData + theAt;
    // Points reach a window beyond each edge.
    const int32_t theX = static_cast<int32_t>(theStep[1] | theStep[2] << 8) % 1400 - 200;
    const int32_t theY = static_cast<int32_t>(theStep[3] | theStep[4] << 8) % 1100 - 200;
    const UIPoint thePoint{static_cast<float>(theX), static_cast<float>(theY)};
    switch (theStep[0] % 7) {
      case 0: theForm.SetPointerMode(theStep[1] % kkduiPointerModeCount); break;
      case 1: theManager.UpdateMouse(theX, theY); break;
      case 2: theForm.MouseDown(thePoint, theStep[3] % 3); break;
      case 3: theForm.MouseUp(thePoint, theStep[3] % 3); break;
      case 4: case 5: {
        GEInputEvent theEvent;
        theEvent.mKind = theStep[0] % 7 == 4 ? GEInputEvent::kKeyDown : GEInputEvent::kKeyUp;
        theEvent.mKey = FZKey(theStep[1]);
        sSetting->mKeyboard.Apply({theEvent});
        break;
      }
      default: break;
    }
    theForm.UpdateKeyboard();
    theForm.Update();
    if (theForm.GetPointerModeNumber() < 0 || theForm.GetPointerModeNumber() >= kkduiPointerModeCount) std::abort();
  }
  // The next input starts with no key held.
  for (const uint32_t theKey : {static_cast<uint32_t>(kgeKeyShift), static_cast<uint32_t>(kgeKeyControl),
                                static_cast<uint32_t>(kgeKeyAlt), static_cast<uint32_t>(kgeKeyLeftShift)}) {
    GEInputEvent theEvent;
    theEvent.mKind = GEInputEvent::kKeyUp;
    theEvent.mKey = theKey;
    sSetting->mKeyboard.Apply({theEvent});
  }
  theManager.Pop(false);
  return 0;
}
