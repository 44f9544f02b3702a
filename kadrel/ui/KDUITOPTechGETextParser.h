// The game's help-text parser for units and technologies: it expands the
// help strings' tags ("/unit", "/res", "/prereq{…}", …) into the engine's
// markup for the unit or item it describes. Texts from the database may
// hold further tags and are expanded again (to a bounded depth); texts from
// players (a unit's custom name, from a peer or a saved game) are put in
// literally and never read as tags.
//
// Interface thread, with the world read lock held by the caller.
#pragma once

#include <cstdint>
#include <string>

class KDComplexUnit;
class KDHotKeyTable;
class KDPlayer;
class KDTechTreeNode;
class KDUnitClass;

class KDUITOPTechGETextParser {
 public:
  /// Expansions of database texts nest at most this deep.
  static constexpr uint32_t kMaxDepth = 4;
  static constexpr int32_t kNoItem = 100000;
  /// Strings the expansions use.
  static constexpr uint32_t kNoCostString = 32965;
  static constexpr uint32_t kFreeString = 30280;
  static constexpr uint32_t kPrerequisitesString = 32966;
  static constexpr uint32_t kManaString = 30100;
  static constexpr uint32_t kActionNormalString = 30529;
  static constexpr uint32_t kActionMoveString = 30542;
  static constexpr uint32_t kActionOtherString = 30528;
  /// Civilization powers the costs and population shown follow.
  static constexpr int32_t kSweatShopPower = 67;
  static constexpr int32_t kSiegePower = 78;
  static constexpr int32_t kDoubleRoomPower = 90;
  /// Special powers whose mana depends on the casting unit.
  static constexpr int32_t kUnitManaPowers[] = {6, 20, 57, 58};
  /// The global hot key "hotkey" names when there is no item.
  static constexpr const char* kGlobalHotKeyName = "Global_Action Select";

  /// For inUnit (null: none) and its owner; item 100000 (none).
  explicit KDUITOPTechGETextParser(KDComplexUnit* inUnit);

  /// The pre-parse tags of inInput expanded; sets mNotEmpty.
  void PreprocessString(const std::string& inInput, std::string& outOutput);
  /// inText ready for a label: the pre-parse tags, then the draw-time tags
  /// ("mana", "hotkey", "engage", "action"). A draw-time tag whose data is
  /// missing shows its own text from the slash on.
  std::string Parse(const std::string& inText);

  KDComplexUnit* mUnit = nullptr;
  KDPlayer* mOwner = nullptr;
  int32_t mObjectType = 0;
  int32_t mItemID = kNoItem;
  /// The name the unit's owner gave it, as typed (empty: none).
  std::string mCustomName;
  /// The game form's pointer mode (for "action").
  int32_t mPointerMode = 0;
  bool mNotEmpty = false;
  /// "hotkey" names the item's key; without an item, the global select key
  /// when mGlobalHotKey.
  bool mItemHotKey = true;
  bool mGlobalHotKey = false;
  /// The keys "hotkey" reads (the interface's own table; null: none).
  const KDHotKeyTable* mHotKeyTable = nullptr;

 private:
  void Expand(const std::string& inInput, std::string& outOutput, uint32_t inDepth);
  /// A database text, expanded again one level deeper.
  void AppendDatabaseText(const std::string& inText, std::string& outOutput, uint32_t inDepth);
  const KDTechTreeNode* ItemRecord() const;
  KDUnitClass* ObjectClass() const;
  KDUnitClass* TypeClass() const;
  /// The unit's name (custom, else the class's) and whether it is feminine
  /// ("/fe" before it, which is taken off).
  std::string UnitName(bool& outFeminine, bool& outFromPlayer) const;
  /// The object type's name, else the unit's name (outFromPlayer when it
  /// is the name a player typed).
  std::string TypeName(bool& outFeminine, bool& outFromPlayer) const;
  std::string CostText() const;
  /// What the focus unit pays of the item's cost (0: nothing).
  float CostFactor(const KDTechTreeNode& inItem) const;
  /// The key text of "hotkey", "(Ctrl-A)" style; empty when none is bound.
  std::string HotKeyText() const;
  /// "mana": the mana name and what the special power the item names
  /// costs; false without such a power.
  bool ManaText(std::string& outText) const;
  bool IsLocalParser() const;
  bool HasUnmetPrerequisites(std::string& outList) const;
};
