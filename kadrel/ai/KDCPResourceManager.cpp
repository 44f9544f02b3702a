// The resource manager's needs.
#include <algorithm>

#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"

void KDCPResourceManager::AddNeed(int32_t inKind, int32_t inAmount) {
  if (inKind < 0 || inKind >= static_cast<int32_t>(mNeeds.size())) return;
  int32_t& theNeed = mNeeds[static_cast<size_t>(inKind)];
  theNeed = std::max(0, theNeed + inAmount);
}

void KDCPResourceManager::AddCostToNeeds(const KDTechTreeNode* inNode, int32_t inCount) {
  if (inNode == nullptr || mCivilization == nullptr || mCivilization->mPlayer == nullptr) return;
  const KDComputerPlayer& thePlayer = *mCivilization->mPlayer;
  for (int32_t theKind = 2; theKind <= 6; ++theKind)
    AddNeed(theKind, inCount * thePlayer.AdjustCost(inNode->GetCost(theKind, 0, 1.0f)));
}
