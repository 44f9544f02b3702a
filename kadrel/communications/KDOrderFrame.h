// The way an order message turns its sender's selection into groups under
// orders: one active group per unit category, each filtered for the order,
// given the order's goal and code, and acknowledged by a member drawn from
// the synchronized generator on every machine alike. Simulation thread,
// under the world write lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class KDActiveGroup;
class KDComplexUnit;
class KDPlayer;
class KDUnitGoal;

/// What one order asks of the frame.
struct KDOrderFrame {
  int32_t mSorter = 0;          ///< 0 formation order, 1 increasing speed
  int32_t mMode = 1;            ///< the goal type the category test serves
  int32_t mSkippedCategory = 0; ///< a category the order leaves out (0: none)
  /// One group of every selected unit (category 0) instead of one per
  /// category 1 to 14.
  bool mSingleGroup = false;
  int32_t mOrderCode = 8000;
  bool mQueue = false;
  /// The queue flag goes into the group as soon as it is filled (before the
  /// filter may split members off into a group of their own).
  bool mQueueBeforeFilter = false;
  /// The acknowledging member is drawn right after the filter, and a group
  /// that came out empty gets no goal; otherwise the draw follows the order.
  bool mDrawAfterFilter = false;
  std::function<void(KDActiveGroup&)> mFilter;
  /// The group's goal; null gives the group none.
  std::function<std::unique_ptr<KDUnitGoal>(KDActiveGroup&)> mMakeGoal;
};

/// Runs the order for the sender's selection, categories 1 to 14 in order
/// (or category 0 alone).
/// Only the sender's own units are taken: another player's unit may sit in
/// a selection for inspection, and no order reaches it.
void KDRunOrderFrame(KDPlayer& inSender, const KDOrderFrame& inFrame);
/// Draws a member of the group on every machine and lets the sender
/// acknowledge the order through it; nothing when the group is empty.
void KDAcknowledgeGroupOrder(KDPlayer& inSender, const KDActiveGroup& inGroup);

/// The sender of an order by its one-byte id, when it has a selection.
KDPlayer* KDFindOrderSender(uint8_t inSource);
/// The sender's selected units that the sender owns, in selection order: a
/// foreign unit selected for inspection takes no order.
std::vector<KDComplexUnit*> KDOwnSelectedUnits(const KDPlayer& inSender);
/// The whole of which the unit is a part (the unit itself when it is none).
KDComplexUnit* KDMainUnitOf(KDComplexUnit* inUnit);
/// The player-event type that tells of a refusal reason of the build and
/// afford tests: 2 → 9, 3 → 13, 4 → 12, 5 → 10, 8 → 14, any other → 8.
int32_t KDRefusalEventType(int32_t inReason);
/// The living unit of the id as its main unit, when the sender owns it;
/// null for another player's unit, so that no peer commands or spends it.
KDComplexUnit* KDOwnLivingMainUnit(const KDPlayer& inSender, uint32_t inID);
/// A player's order to walk to (x, y) on the ground, forced or not, with no
/// facing.
std::unique_ptr<KDUnitGoal> KDMakeMoveGoal(float inX, float inY, bool inForced);
/// The unit takes the goal first in its queue 0, then the action and its
/// class's dispatch.
void KDPushGoalAndAct(KDComplexUnit& ioUnit, std::unique_ptr<KDUnitGoal> inGoal, int32_t inAction);
/// A land or naval citizen (class kinds 6 and 22).
bool KDIsCitizen(const KDComplexUnit& inUnit);
