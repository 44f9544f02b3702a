// The player's research: the research test, the research queue (queue,
// per-tick progress, cancel, reorder), one-time technologies, the epoch
// tests, the civilization hand-over and the civilization-specific defines.
#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDUnitClassDataPosts.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitHelpers.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {
// String ids handed back through outStringID to say why CanResearchTech refused.
constexpr int32_t kStringCost = 10042, kStringCostOther = 10061, kStringRoom = 10059, kStringNotQueued = 10072;
constexpr int32_t kStringUnitLimit = 23000, kStringUnique = 33233;
constexpr int32_t kRoomCode = 8;
// World table rows giving how many epochs past the start epoch count as the last; the two
// IsAtLastEpoch tests read one each.
constexpr int32_t kLastEpochRow = 95, kLastEpochTwinRow = 96;

// Kinds 2 and 12 both count as epoch technologies here. Code that compares with 2 alone, such as
// the batch reroll, leaves kind 12 out.
bool IsEpochKind(const KDTechTreeNode* inNode) { return inNode->GetKind() == 2 || inNode->GetKind() == 12; }
void SetText(int32_t* outStringID, int32_t inID) {
  if (outStringID != nullptr) *outStringID = inID;
}

/// Built-in classes of the defines 0..28 (0 where none).
constexpr int32_t kDefineDefaults[29] = {32, 0, 827, 41, 35, 43, 34, 64, 63, 68, 39, 36, 66, 928, 965,
                                         126, 463, 0,  830, 874, 62, 1597, 0, 0, 0, 0, 0, 0, 37};
}  // namespace

// Two ways to pass: the node can be researched now, or it is civilization-specific and its
// prerequisites are already queued. The checks on the unit it makes belong to the first way only.
// outCode is reset at the start, but outStringID is written only by some refusals, so the caller
// must set it beforehand.
bool KDPlayer::CanResearchTech(int32_t inTechID, int32_t inProducerClassID, int32_t inCount, bool inCheckCost,
                               int32_t inLimitMode, bool, bool inCheckRoom, int32_t* outStringID, int32_t* outCode) const {
  if (outCode != nullptr) *outCode = 0;
  const KDTechTreeNode* theNode = mTechTree != nullptr ? mTechTree->GetDatabaseRecord(inTechID) : nullptr;
  if (theNode == nullptr) return false;
  if (theNode->CanResearch()) {
    const KDUnitClass* theProduct =
        theNode->HasFlag(kkdtfUnitTechnology) ? KDGetUnitClass(theNode->mData->mUnitClass) : nullptr;
    if (theProduct != nullptr) {
      const KDPlayerClassValues& theValues = KDGetPlayerClassValues(theProduct);
      // A kind 4 product is refused while the player owns one of its class. Passing this test
      // skips the population check, which is the other branch.
      if (theNode->GetKind() == 4) {
        std::vector<KDUnit*> theOwned;
        if (KDCollectPlayerUnitsOfClass(theProduct->mClassID, mNumber, theOwned, false, true) > 0) {
          SetText(outStringID, kStringUnique);
          return false;
        }
      } else if (inCheckRoom && theValues.mNeedsPopulationRoom) {
        // Filling the limit exactly is allowed: with a limit of 100 and no extra room, population
        // 98 takes a cost of 2 but not 3.
        const int32_t theNeeded = mPopulation + GetPopulationCost(theProduct);
        if (theNeeded > GetExtraPopulationRoom(theProduct->mClassID) + GetPopulationLimit(false)) {
          if (outCode != nullptr) *outCode = kRoomCode;
          SetText(outStringID, kStringRoom);
          return false;
        }
      }
      // Mode 0 skips the cap; the other modes choose which counters are summed. Reaching the cap
      // already refuses, so with a cap of 10 the last unit passes at a count of 9.
      if (theValues.mUnitType == 27 && inLimitMode != 0) {
        const int32_t theCount = inLimitMode == 3 ? GetCounterSum(true, true) : inLimitMode == 1 ? GetCounterSum(false, true)
                                                                                              : GetCounterSum(true, false);
        if (theCount >= mLimitedUnitCap) {
          SetText(outStringID, kStringUnitLimit);
          return false;
        }
      }
    }
    // Cost comes last, so a refusal for uniqueness, room or cap is reported ahead of missing
    // resources.
    if (inCheckCost && !CanAffordItem(theNode, inProducerClassID, inCount, 1.0f, outCode)) {
      SetText(outStringID, kStringCost);
      return false;
    }
    return true;
  }
  // Only a civilization-specific technology may pass on queued prerequisites.
  if (theNode->mData->mIsCivSpecific != 1) return false;
  if (IsEpochKind(theNode) && mTechTree->mCurrentEpoch >= mTechTree->mLastEpoch) return false;
  // CanResearch has said no without giving a reason, so being obsolete or already researched is
  // ruled out here before the queue is looked at.
  if (theNode->IsObsolete() || theNode->mIsResearched != 0) return false;
  bool thePasses = false;
  const int32_t theCiv = mTechTree->mCivilization;
  if (!IsEpochKind(theNode)) {
    std::vector<int32_t> thePrerequisites;
    theNode->CollectCivPrerequisites(theCiv, thePrerequisites);
    // One queued prerequisite is enough; an empty queue never passes.
    for (const KDPResearchNode& theEntry : mResearchQueue) {
      thePasses = thePasses || std::find(thePrerequisites.begin(), thePrerequisites.end(), theEntry.mTechnologyID) !=
                                   thePrerequisites.end();
    }
  } else {
    const KDTechTreeEpoch* theNext = mTechTree->GetEpoch(mTechTree->mCurrentEpoch + 1);
    // For an epoch, five prerequisite bits must all be set, 31 being binary 11111. The next
    // epoch's mask gives the starting bits, and each queued kind 2 technology adds its bits for
    // this civilization: 15 with a queued 16 makes 31 and passes. Without a next epoch the mask
    // starts at 0.
    int32_t theMask = theNext != nullptr ? theNext->GetPrerequisiteMask() : 0;
    for (const KDPResearchNode& theEntry : mResearchQueue) {
      const KDTechTreeNode* theQueued = mTechTree->GetDatabaseRecord(theEntry.mTechnologyID);
      if (theQueued != nullptr && theQueued->GetKind() == 2 && theCiv >= 1 && theCiv < 12) {
        // Civilizations count from 1 and the array from 0, hence the range test and the
        // subtraction.
        theMask |= theQueued->mData->mCivEpochBits[static_cast<size_t>(theCiv - 1)];
      }
    }
    thePasses = theMask == 31;
  }
  if (!thePasses) {
    SetText(outStringID, kStringNotQueued);
    return false;
  }
  if (inCheckCost && !CanAffordItem(theNode, inProducerClassID, inCount, 1.0f, outCode)) {
    SetText(outStringID, kStringCostOther);
    return false;
  }
  return true;
}

bool KDPlayer::QueueResearch(int32_t inTechID) {
  if (!CanResearchTech(inTechID, 0, 1, true, 3, false, true, nullptr, nullptr)) return false;
  KDTechTreeNode* theNode = mTechTree->GetDatabaseRecord(inTechID);
  // The offer is tested before paying, so a technology that is already queued, and therefore
  // withdrawn, costs nothing when asked for again.
  if (theNode->mIsOffered == 0 || !PayItemCost(theNode, 0, 1.0f)) return false;
  // The time factor is applied once, at queueing: a time of 40 with factor 0.5 stores 20. A later
  // change of the factor does not reach this entry by itself.
  mResearchQueue.push_back({static_cast<float>(theNode->GetResearchTime()) * mResearchTimeFactor, inTechID});
  theNode->SetOffered(0);
  if (gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatus();
  KDPostLoadTechnologyData(mNumber, inTechID);
  if (IsEpochKind(theNode)) {
    if (KDTechTreeEpoch* theEpoch = mTechTree->GetEpoch(mTechTree->mCurrentEpoch)) {
      // Queueing an epoch withdraws the current epoch's civilization technologies; CancelResearch
      // offers them again if the epoch is cancelled.
      theEpoch->SetCivTechnologiesOffered(static_cast<uint32_t>(mTechTree->mCivilization - 1), 0);
    }
  }
  return true;
}

// Without parallel research only the front entry advances, and at most one finishes per call; time
// left over is not carried to the next. With it, every entry receives the full elapsed time.
// Instant mode finishes an entry whatever remains.
void KDPlayer::AdvanceResearchQueue(float inElapsed) {
  size_t i = 0;
  while (i < mResearchQueue.size()) {
    KDPResearchNode& theEntry = mResearchQueue[i];
    theEntry.mRemaining -= inElapsed;
    if (theEntry.mRemaining > 0.0f && mInstantMode == 0) {
      if (mParallelResearch == 0) return;
      ++i;
      continue;
    }
    const int32_t theID = theEntry.mTechnologyID;
    // Must come before the steps below, which read costs, times and the epoch as the finished
    // technology leaves them.
    mTechTree->ResearchTech(theID, nullptr);
    const KDTechTreeNode* theNode = mTechTree->GetDatabaseRecord(theID);
    // After these technologies, entries further back get back the difference between their
    // recorded cost and the present one, per resource: 500 recorded and 400 now returns 100. A
    // cost that rose takes nothing.
    if (theID == 6445 || theID == 10254) {
      for (size_t j = i + 1; j < mResearchQueue.size(); ++j) {
        const KDTechTreeNode* theLater = mTechTree->GetDatabaseRecord(mResearchQueue[j].mTechnologyID);
        if (theLater == nullptr) continue;
        for (int32_t r = kFirstResource; r <= kLastResource; ++r) {
          const int32_t theGiven = theLater->mData->mCosts[static_cast<size_t>(r)] - theLater->GetCost(r, 0, 1.0f);
          if (theGiven > 0) AddResourceAmount(r, theGiven);
        }
      }
    }
    if (theID == 6447 || theID == 9499 || theID == 10237) {
      for (size_t j = i + 1; j < mResearchQueue.size(); ++j) {
        const KDTechTreeNode* theLater = mTechTree->GetDatabaseRecord(mResearchQueue[j].mTechnologyID);
        if (theLater != nullptr) {
          // The remaining time becomes the full time at today's values: 30 with factor 0.5 gives
          // 15, even if only 4 was left. Progress made in parallel research therefore starts over.
          mResearchQueue[j].mRemaining = static_cast<float>(theLater->GetResearchTime()) * mResearchTimeFactor;
        }
      }
    }
    // An epoch advance orders the waiting unit batches again at the new
    // epoch's classes.
    if (theNode != nullptr && theNode->GetKind() == 2) RerollUnitBatches();
    // A civilization choice gives that civilization's powers through the
    // player's civilization, which applies each at once or keeps it
    // waiting for its epoch (the entry lists power numbers, not ids).
    const int32_t theChosen = theNode != nullptr && theNode->mData != nullptr ? theNode->mData->mCivilization : 0;
    if (theNode != nullptr && IsEpochKind(theNode) && theChosen >= 1 && theChosen <= 11) {
      if (const KDCivilizationEntry* theEntryCiv = KDGetCivilizationTableEntry(theChosen)) {
        for (int32_t thePower : theEntryCiv->mPowers) {
          // Table numbers are offsets: number 5 becomes kFirstPower + 5.
          mCivilization.AddAttribute(static_cast<uint16_t>(thePower + KDCivPowersManager::kFirstPower), mNumber, false);
        }
      }
    }
    // Ends the data load that QueueResearch posted for this technology.
    KDPostUnloadTechnologyData(mNumber, theID);
    if (gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatus();
    // Erased last, as the loops above start at i + 1 and count on the finished entry still being
    // in place. In parallel research i stays, because the next entry slides into its position.
    mResearchQueue.erase(mResearchQueue.begin() + static_cast<std::ptrdiff_t>(i));
    if (mParallelResearch == 0) return;
  }
}

void KDPlayer::CancelResearch(int32_t inTechID) {
  const auto theFound = std::find_if(mResearchQueue.begin(), mResearchQueue.end(),
                                     [&](const KDPResearchNode& e) { return e.mTechnologyID == inTechID; });
  if (theFound == mResearchQueue.end()) return;
  KDTechTreeNode* theNode = mTechTree->GetDatabaseRecord(inTechID);
  // The refund is worked out at the present cost, not at a stored sum paid.
  if (theNode != nullptr) AddCostToResources(theNode, 0, 1.0f);
  mResearchQueue.erase(theFound);
  if (theNode != nullptr) {
    theNode->SetOffered(1);
    // Asked after the erase, so the cancelled technology does not count itself. While an epoch is
    // still queued the technology stays withdrawn, in keeping with what QueueResearch does when an
    // epoch is queued.
    const bool theEpochQueued = std::any_of(mResearchQueue.begin(), mResearchQueue.end(), [&](const KDPResearchNode& e) {
      const KDTechTreeNode* n = mTechTree->GetDatabaseRecord(e.mTechnologyID);
      return n != nullptr && IsEpochKind(n);
    });
    if (theEpochQueued) theNode->SetOffered(0);
    if (IsEpochKind(theNode)) {
      if (KDTechTreeEpoch* theEpoch = mTechTree->GetEpoch(mTechTree->mCurrentEpoch)) {
        theEpoch->SetCivTechnologiesOffered(static_cast<uint32_t>(mTechTree->mCivilization - 1), 1);
      }
    }
  }
  if (gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatus();
  KDPostUnloadTechnologyData(mNumber, inTechID);
  // Cancelling may remove what a queued entry rested on, so the rest are tested again with the
  // arguments QueueResearch uses. The first to fail is cancelled by recursion, which rescans the
  // queue itself; the return is needed because its erase invalidates this loop. Each call removes
  // one entry, so the chain ends.
  for (const KDPResearchNode& theEntry : mResearchQueue) {
    if (!CanResearchTech(theEntry.mTechnologyID, 0, 1, true, 3, false, true, nullptr, nullptr)) {
      CancelResearch(theEntry.mTechnologyID);
      return;
    }
  }
}

// Cancels, then moves a prerequisite queued behind the technology that needs it to just in front.
// With C, A, B queued and C needing B, the result is B, C, A. C is then at the next position and
// is examined again, so a second prerequisite is also found.
void KDPlayer::CancelResearchAndReorder(int32_t inTechID) {
  CancelResearch(inTechID);
  if (mResearchQueue.size() < 2) return;
  for (size_t i = 0; i < mResearchQueue.size(); ++i) {
    for (size_t j = i + 1; j < mResearchQueue.size(); ++j) {
      const KDTechTreeNode* theNode = mTechTree->GetDatabaseRecord(mResearchQueue[i].mTechnologyID);
      if (theNode == nullptr) continue;
      std::vector<int32_t> thePrerequisites;
      theNode->CollectCivPrerequisites(mTechTree->mCivilization, thePrerequisites);
      if (std::find(thePrerequisites.begin(), thePrerequisites.end(), mResearchQueue[j].mTechnologyID) ==
          thePrerequisites.end()) {
        continue;
      }
      // Copied because the erase destroys the entry. As j is greater than i, the erase leaves
      // position i valid for the insert.
      const KDPResearchNode theMoved = mResearchQueue[j];
      mResearchQueue.erase(mResearchQueue.begin() + static_cast<std::ptrdiff_t>(j));
      mResearchQueue.insert(mResearchQueue.begin() + static_cast<std::ptrdiff_t>(i), theMoved);
      break;
    }
  }
}

bool KDPlayer::GetResearchProgress(int32_t inTechID, int32_t& outElapsed) const {
  for (const KDPResearchNode& theEntry : mResearchQueue) {
    if (theEntry.mTechnologyID != inTechID) continue;
    const KDTechTreeNode* theNode = mTechTree->GetDatabaseRecord(inTechID);
    const float theTotal = theNode != nullptr ? static_cast<float>(theNode->GetResearchTime()) * mResearchTimeFactor : 0.0f;
    // Elapsed is the total less the remainder, each rounded first: a total of 20 with 12.4 left
    // gives 20 - 12 = 8. The total uses the present time factor, while the remainder carries the
    // one from queueing.
    outElapsed = static_cast<int32_t>(std::lround(theTotal)) - static_cast<int32_t>(std::lround(theEntry.mRemaining));
    return true;
  }
  return false;
}

// mUses counts the uses beyond the first, so a new entry starts at 0. Three grants store 2, and
// UseOneTimeTech then goes to 1, to 0 and removes the entry on the third use. Data is loaded with
// the first grant and unloaded with the last use.
void KDPlayer::GrantOneTimeTech(int32_t inTechID) {
  for (KDPOneTimeUseTech& theEntry : mOneTimeTechs) {
    if (theEntry.mTechnologyID == inTechID) {
      ++theEntry.mUses;
      return;
    }
  }
  mOneTimeTechs.push_back({inTechID, 0});
  KDPostLoadTechnologyData(mNumber, inTechID);
}

void KDPlayer::UseOneTimeTech(int32_t inTechID) {
  for (auto theIt = mOneTimeTechs.begin(); theIt != mOneTimeTechs.end(); ++theIt) {
    if (theIt->mTechnologyID != inTechID) continue;
    if (theIt->mUses > 0) {
      --theIt->mUses;
    } else {
      KDPostUnloadTechnologyData(mNumber, inTechID);
      // The erase invalidates the iterator, so the loop must be left at once, as the return below
      // does.
      mOneTimeTechs.erase(theIt);
    }
    return;
  }
}

bool KDPlayer::IsAtLastEpoch() const {
  const KDTechTree& t = *mTechTree;
  // True once the current epoch reaches the start epoch plus the table value, or is the tree's
  // last: from start epoch 2 with a value of 5, that is epoch 7 onward. The tech tree must exist.
  return !(t.mStartEpoch + KDWorldTable::GetIntValue(kLastEpochRow) > t.mCurrentEpoch && t.mCurrentEpoch != t.mLastEpoch);
}

bool KDPlayer::IsAtLastEpochTwin() const {
  const KDTechTree& t = *mTechTree;
  return !(t.mStartEpoch + KDWorldTable::GetIntValue(kLastEpochTwinRow) > t.mCurrentEpoch && t.mCurrentEpoch != t.mLastEpoch);
}

int32_t KDPlayer::GetUnitUpgradeClass(const KDUnitClass* inClass) const {
  // 0 stands for no class as well as for no linked class.
  return inClass != nullptr && inClass->mLinkedClassA ? inClass->mLinkedClassA->mClassID : 0;
}

// Looks for the class in three steps: the first class of the civilization's unit set that can be
// researched now, the slot's single class if there is no set, and last the built-in default. A set
// with nothing researchable goes straight to the default. Since sets depend on the tech tree, the
// answer can change during a game.
int32_t KDPlayer::GetCivSpecificUnitClassID(int32_t inDefineID) const {
  const int32_t theCiv = GetCivilizationNumber();
  const KDCivSpecificUnitDefine* theDefine = KDCivSpecificUnitDefine::Get(inDefineID);
  int32_t theResult = 0;
  if (theDefine != nullptr && theCiv >= 1 && theCiv <= 11) {
    const uint32_t theSlot = static_cast<uint32_t>(theCiv);
    const KDUnitSet* theSet = theDefine->GetSlotSet(theSlot) >= 0 ? gUnitSetManager.GetUnitSet(theDefine->GetSlotSet(theSlot)) : nullptr;
    if (theSet != nullptr) {
      std::vector<int32_t> theClasses;
      theSet->CollectUnitClasses(theClasses);
      for (int32_t theClassID : theClasses) {
        const KDUnitClass* theClass = KDGetUnitClass(theClassID);
        const KDTechTreeNode* theNode =
            mTechTree->GetDatabaseRecord(theClass != nullptr ? theClass->mTechTreeID : kkdttNoTechnology);
        if (theNode != nullptr && theNode->CanResearch()) {
          theResult = theClassID;
          break;
        }
      }
    } else {
      // A negative slot class becomes 0, which lets the default below apply.
      theResult = std::max(theDefine->GetSlotClass(theSlot), 0);
    }
  }
  // Also serves players without a civilization from 1 to 11: define 2 then gives 827. Defines
  // outside 0 to 28 stay 0.
  if (theResult == 0 && inDefineID >= 0 && inDefineID <= 28) theResult = kDefineDefaults[inDefineID];
  return theResult;
}

bool KDPlayer::CollectUnitDefinesOfClass(int32_t inClassID, std::vector<int32_t>& ioIDs, bool inStopAtFirst) {
  // The ids are appended to what the caller's list already holds, so success is judged by growth
  // and not by the list being filled.
  const size_t theCount = ioIDs.size();
  KDFindCivSpecificUnitDefines(inClassID, ioIDs, KDCivSpecificUnitDefine::kAnySlot, inStopAtFirst);
  return ioIDs.size() > theCount;
}

void KDPlayer::OnTechnologyResearched(int32_t inID) {
  constexpr uint32_t kStatisticEpochs = 12;
  // Ids outside 0 to kkdttLastEpoch change nothing here.
  if (inID < 0 || inID > kkdttLastEpoch) return;
  const bool theAdvanced = mTechTree != nullptr && mTechTree->mCurrentEpoch > mTechTree->mStartEpoch;
  if (IsHuman()) {
    // A new epoch ends the research and cost factors that the last one's
    // effects set for a human player.
    mResearchTimeFactor = 1.0f;
    mTechCostFactor = 1.0f;
    // Only heard: the next score, when the music plays at all.
    if (theAdvanced && gMusicManager.GetStarted()) gMusicManager.SwitchScore(-1);
  }
  // Counted for computer players too, but not while the player is still at its start epoch.
  if (theAdvanced) mStatistics.AddToStat(kStatisticEpochs, 1);
}

void KDPlayer::OnEpochReached(int32_t) {
  // Only human players are reported, and only when an artificial intelligence exists; the epoch
  // number passed in is not used.
  if (IsHuman() && gArtificialIntelligence != nullptr) gArtificialIntelligence->OnHumanEpochReached(*this);
}
