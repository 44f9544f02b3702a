// Fuzzes the command panel's readings of class and unit values from data:
// a unit class and one unit of it take their kind, attack, range, speed,
// rate, armour, flags, capacity, hit points and resource from the input,
// and the status box lays out and refreshes its slots for them on a form
// with the box's controls; the input's last bytes are command kinds and
// counts through the event creator table and a build button's count. No
// slot past the ninth may be written, and no value may divide by zero.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUIFMGStatusBar.h"
#include "kadrel/ui/KDUIFMGStatusBox.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
constexpr int32_t kClassID = 311;

/// Reads the input front to back; past its end every value is 0.
class Reader {
 public:
  Reader(const uint8_t* inData, size_t inSize) : mData(inData), mSize(inSize) {}
  template <class T>
  T Next() {
    T theValue{};
    const size_t theCount = mAt + sizeof(T) <= mSize ? sizeof(T) : 0;
    if (theCount != 0) std::memcpy(&theValue, mData + mAt, theCount);
    mAt += sizeof(T);
    return theValue;
  }
  bool Done() const { return mAt >= mSize; }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};

KDUnitClass* MakeClass() {
  KDParsedTable theTable;
  std::string theError;
  if (KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = " + std::to_string(kClassID) +
                       "\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 100\n",
                   theTable, theError) != keseOK) {
    return nullptr;
  }
  KDUnitClass* theClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
  if (theClass != nullptr) KDRegisterUnitClass(theClass);
  return theClass;
}

/// A form with the status box's controls where the game form has them.
UIForm* MakeForm() {
  auto* theForm = new UIForm(nullptr, UIFormRecord{});
  auto theRecord = [](uint32_t inID) {
    UIControlRecord theRecord;
    theRecord.mID = inID;
    return theRecord;
  };
  for (uint32_t i = 0; i < kkduifmgsbMaxAttributes; ++i) {
    theForm->AddControl(new KDUIFMGAttribute(theForm, theRecord(69 + i), {636, 196, 16, 12}));
    theForm->AddControl(new UITextLabel(theForm, theRecord(32 + i), {654, 196, 34, 12}));
  }
  theForm->AddControl(new KDUIFMGStatusBar(theForm, theRecord(30), {636, 174, 160, 12}));
  theForm->AddControl(new KDUIFMGStatusBar(theForm, theRecord(31), {636, 186, 160, 9}));
  theForm->AddControl(new UITextLabel(theForm, theRecord(43), {636, 150, 160, 12}));
  theForm->AddControl(new KDUIFMGUnitImprovementButton(theForm, theRecord(381), {760, 416, 18, 18}));
  theForm->AddControl(new KDUIFMGUnitImprovementButton(theForm, theRecord(382), {780, 416, 18, 18}));
  theForm->AddControl(new KDUIFMGResearchButton(theForm, theRecord(110), {636, 262, 22, 22}));
  return theForm;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static KDUnitClass* const sClass = MakeClass();
  static UIForm* const sForm = MakeForm();
  static KDPlayer* const sOwner = new KDPlayer(1);
  if (sClass == nullptr || inSize > 4096) return 0;
  Reader theInput(inData, inSize);
  KDUnitClass& c = *sClass;
  c.mKind = theInput.Next<uint8_t>() % 64;
  c.mBaseAttack = theInput.Next<int32_t>();
  c.mBaseRange = theInput.Next<float>();
  c.mMaxVelocity = theInput.Next<float>();
  c.mBaseReloadTime = theInput.Next<int32_t>();
  c.mBaseHitPoints = theInput.Next<int32_t>();
  c.mBaseMaxObjectCarry = theInput.Next<int32_t>();
  c.mContainerValues.mPassengerCapacity = theInput.Next<int32_t>();
  c.mResourceAmount = theInput.Next<int32_t>();
  for (int32_t& theArmour : c.mStatusAttributes) theArmour = theInput.Next<int32_t>();
  // The attribute flags: rate, kind 12, the six armour classes and range.
  const uint16_t theFlags = theInput.Next<uint16_t>();
  for (uint32_t theBit = 13; theBit <= 21; ++theBit) {
    if ((theFlags >> (theBit - 13)) & 1u) {
      c.mFlags.Set(theBit);
    } else {
      c.mFlags.Reset(theBit);
    }
  }
  KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(sClass, UMMatrix{}, sOwner, false);
  if (theUnit == nullptr) return 0;
  theUnit->mHitPoints = theInput.Next<int32_t>();
  theUnit->mResourceType = theInput.Next<int8_t>();
  theUnit->mResourceAmount = theInput.Next<int32_t>();
  KDUIFMGStatusBox theBox(*sForm);
  theBox.AttachControls();
  theBox.ShowObject(theUnit);
  theBox.RefreshValues(theUnit);
  theBox.RefreshUpgradeCounts(theUnit);
  if (theBox.GetAttributeCount() > kkduifmgsbMaxAttributes) __builtin_trap();
  UIDrawList theItems;
  sForm->CopyData(theItems);
  theBox.ShowObject(nullptr);
  // The creator table and a count for every kind the rest names.
  while (!theInput.Done()) {
    const int32_t theKind = theInput.Next<uint8_t>();
    const int32_t theTech = theInput.Next<int16_t>();
    if (UIEvent* theEvent = KDCreateCommandEvent(theKind, theTech)) theEvent->Dereference();
    if (auto* theButton = sForm->GetControl<KDUIFMGResearchButton>(110)) {
      theButton->SetCount(theTech);
      theButton->CopyData(theItems);
    }
  }
  theUnit->ResetComplex(1, false);
  sOwner->ScheduleUnitRemoval(theUnit, true);
  sOwner->RemoveScheduledUnits();
  return 0;
}
