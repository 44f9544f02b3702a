// Selection and saved-group messages: every change of a player's selection
// travels, so that orders act on the same selection on every machine. The
// lasso selections carry their unit ids packed (KDPackedUnitIDs).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMessage.h"

// Each class here carries one selection change: a one-byte kID and a label name the message,
// public members hold the payload, WalkFields goes through that payload and Execute acts on it. A
// default constructor leaves the members zero, false or empty, ready for a field walk to fill;
// where there is a payload, a second constructor takes it from arguments. Every class passes false
// as KDMessage's second argument. Creating and clearing a saved group keep the base class's answer
// about sending during a pause, while the others answer true.
class KDMSelectUnit : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x48;
  KDMSelectUnit() : KDMessage(kID, false) {}
  explicit KDMSelectUnit(uint32_t inUnitID);
  const char* GetMessageLabel() const override { return "Select Unit"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint32_t mUnitID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMAddUnitToSelectedGroup : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x49;
  KDMAddUnitToSelectedGroup() : KDMessage(kID, false) {}
  // Five classes in this header take a lone uint32_t unit id. Explicit keeps a bare id from
  // turning silently into one of them, where select, add and remove would be easy to confuse.
  explicit KDMAddUnitToSelectedGroup(uint32_t inUnitID);
  const char* GetMessageLabel() const override { return "Add Unit To Selected Group"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint32_t mUnitID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMRemoveUnitFromSelectedGroup : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x4A;
  KDMRemoveUnitFromSelectedGroup() : KDMessage(kID, false) {}
  explicit KDMRemoveUnitFromSelectedGroup(uint32_t inUnitID);
  const char* GetMessageLabel() const override { return "Remove Unit From Selected Group"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint32_t mUnitID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// There is no payload, so the class neither overrides WalkFields nor needs a second constructor: a
// default-constructed object is already the complete message.
class KDMUnselectAllUnits : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x4B;
  KDMUnselectAllUnits() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Unselect All Units"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }
};

// A message of its own beside KDMAddUnitToSelectedGroup, with the same payload. The two differ by
// kID, so code that sends one must not substitute the other.
class KDMAlwaysAddUnitToSelectedGroup : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x76;
  KDMAlwaysAddUnitToSelectedGroup() : KDMessage(kID, false) {}
  explicit KDMAlwaysAddUnitToSelectedGroup(uint32_t inUnitID);
  const char* GetMessageLabel() const override { return "Always Add Units To Selected Group"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint32_t mUnitID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSavedGroupAddSelection : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x82;
  KDMSavedGroupAddSelection() : KDMessage(kID, false) {}
  explicit KDMSavedGroupAddSelection(uint8_t inGroupNumber);
  const char* GetMessageLabel() const override { return "Add Selection To Saved Group"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  // One byte, so the type alone admits 0 to 255. A default-constructed message names group 0 until
  // its field is filled.
  uint8_t mGroupNumber = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// This class does not override GetCanSendWhilePaused, unlike the messages that add to or select a
// saved group, so the base class decides.
class KDMSavedGroupCreate : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x83;
  KDMSavedGroupCreate() : KDMessage(kID, false) {}
  explicit KDMSavedGroupCreate(uint8_t inGroupNumber);
  const char* GetMessageLabel() const override { return "Create Saved Group"; }
  void Execute() override;

  uint8_t mGroupNumber = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSavedGroupSelect : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x84;
  KDMSavedGroupSelect() : KDMessage(kID, false) {}
  // Two required arguments, so the camera choice has to be spelled out at each call.
  KDMSavedGroupSelect(uint8_t inGroupNumber, bool inCentreCamera);
  const char* GetMessageLabel() const override { return "Select Saved Group"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint8_t mGroupNumber = 0;
  bool mCentreCamera = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// As with KDMSavedGroupCreate, the pause answer is inherited. Adding an override here would change
// when the message may be sent.
class KDMSavedGroupClear : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x93;
  KDMSavedGroupClear() : KDMessage(kID, false) {}
  explicit KDMSavedGroupClear(uint8_t inGroupNumber);
  const char* GetMessageLabel() const override { return "Clear Saved Group"; }
  void Execute() override;

  uint8_t mGroupNumber = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSelectTheseUnits : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x96;
  KDMSelectTheseUnits() : KDMessage(kID, false) {}
  explicit KDMSelectTheseUnits(const std::vector<uint32_t>& inUnitIDs);
  const char* GetMessageLabel() const override { return "Select These Units"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  // The message owns its list, so it does not depend on the caller's vector staying alive after
  // construction. It is empty by default.
  std::vector<uint32_t> mUnitIDs;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Only one id is carried, although the class name is plural.
class KDMSwapSelectedUnits : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xB9;
  KDMSwapSelectedUnits() : KDMessage(kID, false) {}
  explicit KDMSwapSelectedUnits(uint32_t inUnitID);
  const char* GetMessageLabel() const override { return "Swap Selected Unit"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint32_t mUnitID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};
