// The lasso selections: a dragged rectangle's units travel as one packed
// list of unit ids, all of one player, so that up to 63 ids fit in a
// message of a few dozen bytes. The three classes share the layout and
// differ in id and in what they do with the list.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kadrel/communications/KDMessage.h"

/// The packed id list: the owner byte (id >> 24), then runs. A run header's
/// low 6 bits count the ids of the run, its top 2 bits give the form of the
/// ids' middle 16 bits: 0 none (the bits are 0), 1 one byte follows, 2 two
/// bytes follow (high, low), 3 an empty run. Then one low byte per id.
class KDPackedUnitIDs {
 public:
  static constexpr uint32_t kMaxIDs = 63;
  static constexpr uint8_t kNoRun = 255;

  /// Packs inIDs of player inOwner: grouped by their middle bits in
  /// increasing order, input order within a group, the first 63 in that
  /// order; then unpacks, so that the sender holds what receivers decode.
  void Pack(uint8_t inOwner, const std::vector<uint32_t>& inIDs);
  /// Packs with the first id's owner (owner 0 when there is none).
  void Pack(const std::vector<uint32_t>& inIDs) { Pack(inIDs.empty() ? 0 : inIDs.front() >> 24, inIDs); }
  /// Decodes the packed bytes into mUnitIDs; a run cut short by the length
  /// ends the list.
  void Unpack();

  // Sent
  uint8_t mLength = 0;
  std::array<uint8_t, 256> mBytes{};
  // Derived from the packed bytes
  std::vector<uint32_t> mUnitIDs;
};

/// The shared layout: packed length, packed bytes, two option bytes (their
/// meaning is the player's selection operation's).
class KDMLassoMessage : public KDMessage {
 public:
  KDMLassoMessage(uint8_t inType, uint8_t inOwner, const std::vector<uint32_t>& inIDs, uint8_t inOption1,
                  uint8_t inOption2);
  explicit KDMLassoMessage(uint8_t inType) : KDMessage(inType, false) {}
  bool GetCanSendWhilePaused() const override { return true; }

  KDPackedUnitIDs mIDs;
  uint8_t mOption1 = 0;
  uint8_t mOption2 = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSelectUnits : public KDMLassoMessage {
 public:
  static constexpr uint8_t kID = 0x4E;
  KDMSelectUnits() : KDMLassoMessage(kID) {}
  KDMSelectUnits(uint8_t inOwner, const std::vector<uint32_t>& inIDs, uint8_t inOption1, uint8_t inOption2)
      : KDMLassoMessage(kID, inOwner, inIDs, inOption1, inOption2) {}
  const char* GetMessageLabel() const override { return "Select Units"; }
  void Execute() override;
};

class KDMAddUnitsToSelectedGroup : public KDMLassoMessage {
 public:
  static constexpr uint8_t kID = 0x4F;
  KDMAddUnitsToSelectedGroup() : KDMLassoMessage(kID) {}
  KDMAddUnitsToSelectedGroup(uint8_t inOwner, const std::vector<uint32_t>& inIDs, uint8_t inOption1,
                             uint8_t inOption2)
      : KDMLassoMessage(kID, inOwner, inIDs, inOption1, inOption2) {}
  const char* GetMessageLabel() const override { return "Add Units To Selected Group"; }
  void Execute() override;
};

class KDMAddAndRemoveUnitsFromSelectedGroup : public KDMLassoMessage {
 public:
  static constexpr uint8_t kID = 0x50;
  KDMAddAndRemoveUnitsFromSelectedGroup() : KDMLassoMessage(kID) {}
  KDMAddAndRemoveUnitsFromSelectedGroup(uint8_t inOwner, const std::vector<uint32_t>& inIDs, uint8_t inOption1,
                                        uint8_t inOption2)
      : KDMLassoMessage(kID, inOwner, inIDs, inOption1, inOption2) {}
  const char* GetMessageLabel() const override { return "Remove Units From Selected Group"; }
  void Execute() override;
};
