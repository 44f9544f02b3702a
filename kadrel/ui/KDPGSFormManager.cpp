// The post-game summary's graphs and player records.
#include "kadrel/ui/KDPGSFormManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/ge/GETypes.h"
#include "kadrel/ui/KDUIPGSLineGraph.h"
#include "kadrel/world/KDGameSummary.h"

namespace {
constexpr uint32_t kPGSStatisticEpoch = 12;
constexpr uint32_t kPGSGraphCombined = 23;
constexpr uint32_t kPGSGraphMilitaryE = 13;
constexpr uint32_t kPGSGraphTechnologyA = 14;

std::unique_ptr<KDPGSFormManager> sPGSFormManager;

uint32_t PGSPackColour(const GEColor& inColour) {
  return (GEColor::ChannelToByte(inColour.mRed) << 16) | (GEColor::ChannelToByte(inColour.mGreen) << 8) |
         GEColor::ChannelToByte(inColour.mBlue);
}

void PGSAddPoint(UGraph& ioGraph, double inValue, uint32_t inColour) {
  UGraphSeries theSeries;
  theSeries.AddPoint(0.0f, static_cast<float>(inValue));
  theSeries.RecomputeMinMaxValues();
  ioGraph.AddSeries(theSeries, inColour, 0, 0);
}
}  // namespace

uint32_t KDPGSFormManager::CountRows(const KDGameSummary& inSummary) {
  const size_t theSize = std::min<size_t>(inSummary.mEntries.size(), kMaxRows + 1);
  return theSize > 0 ? static_cast<uint32_t>(theSize - 1) : 0;
}

int32_t KDPGSFormManager::ComputeRate(uint32_t inMax20, uint32_t inMax21, uint32_t inEndTime) {
  // A game that ended at time 0 has no rate: dividing would give an
  // infinite value that no integer holds.
  const double theSeconds = static_cast<double>(inEndTime) * 0.001;
  if (theSeconds <= 0.0) return 0;
  const double theRate = (3.0 * inMax20 + static_cast<double>(inMax21)) * 1000.0 / theSeconds + 0.5;
  return static_cast<int32_t>(std::clamp(std::floor(theRate), 0.0, 2147483647.0));
}

int32_t KDPGSFormManager::ComputePercentage(int32_t inLatest24, uint32_t inMapTotal) {
  if (inMapTotal == 0) return 0;
  const double thePercent = static_cast<double>(inLatest24) / static_cast<double>(inMapTotal) * 100.0 + 0.5;
  return static_cast<int32_t>(std::clamp(std::floor(thePercent), -2147483648.0, 2147483647.0));
}

void KDPGSFormManager::BuildGraphs(const KDGameSummary& inSummary, KDUIPGSLineGraph* inGraph) {
  for (UGraph& theGraph : mGraphs) theGraph.Clear();
  mLowestStartingEpoch = 14;
  mHighestEpoch = 0;
  const uint32_t theRows = CountRows(inSummary);
  for (uint32_t r = 1; r <= theRows; ++r) {
    const KDPlayerStatisticsEntry& theEntry = inSummary.mEntries[r];
    const uint32_t theColour = PGSPackColour(theEntry.mColor);
    if (inGraph != nullptr) {
      for (uint32_t u = 1; u < KDPlayerStatistics::kCount; ++u) {
        std::vector<KDUIPGSLineGraph::Pair> thePairs;
        for (const auto& [theValue, theTime] : theEntry.mStats[u].mSamples) {
          thePairs.emplace_back(static_cast<int32_t>(theValue), theTime);
        }
        inGraph->AddSeries(thePairs, u, theColour, 0, 0);
      }
    }
    mHighestEpoch = std::max(mHighestEpoch, static_cast<int32_t>(theEntry.GetStatMaximum(kPGSStatisticEpoch)));
    const auto& theEpochs = theEntry.mStats[kPGSStatisticEpoch].mSamples;
    const int32_t theStart = theEpochs.size() >= 2 ? static_cast<int32_t>(theEpochs[1].first) : 0;
    mLowestStartingEpoch = std::min(mLowestStartingEpoch, theStart);

    int64_t theTotal = theEntry.GetStatMaximum(18);
    for (uint32_t u = 7; u <= 11; ++u) theTotal += theEntry.GetStatMaximum(u);
    int64_t theAdjustments = 0;
    for (int32_t theAdjustment : theEntry.mResources) theAdjustments += theAdjustment;
    using Score = KDPlayerStatisticsEntry::Score;
    PGSAddPoint(mGraphs[kS1], static_cast<double>(theTotal), theColour);
    PGSAddPoint(mGraphs[kS2], static_cast<double>(std::max<int64_t>(theTotal - theAdjustments, 0)), theColour);
    PGSAddPoint(mGraphs[kS6], ComputeRate(theEntry.GetStatMaximum(20), theEntry.GetStatMaximum(21), theEntry.mLeaveTime),
             theColour);
    PGSAddPoint(mGraphs[kS8], theEntry.mScores[Score::kTotal], theColour);
    PGSAddPoint(mGraphs[kS0], theEntry.mScores[Score::kEconomy], theColour);
    PGSAddPoint(mGraphs[kS3], theEntry.mScores[Score::kProgress], theColour);
    PGSAddPoint(mGraphs[kS4], theEntry.mScores[Score::kMilitary], theColour);
    PGSAddPoint(mGraphs[kS7], theEntry.mScores[Score::kTechnology], theColour);
  }
  // No shown player: the time line has no column.
  if (theRows == 0) mLowestStartingEpoch = 0;
  if (inGraph == nullptr) return;
  const UGraph* const theMilitary = inGraph->GetGraph(kPGSGraphMilitaryE);
  const UGraph* const theTechnology = inGraph->GetGraph(kPGSGraphTechnologyA);
  UGraph theCombined = *theTechnology;
  theCombined.CombineGraph(*theMilitary);
  for (uint32_t r = 1; r <= theRows; ++r) theCombined.SetSeriesColour(r - 1, PGSPackColour(inSummary.mEntries[r].mColor));
  inGraph->SetGraph(theCombined, kPGSGraphCombined);
  inGraph->ShowGraph(kPGSGraphCombined);
}

void KDPGSFormManager::BuildRecords(const KDGameSummary& inSummary) {
  mRecords.assign(inSummary.mEntries.empty() ? 0 : inSummary.mEntries.size() - 1, KDPGSPlayerRecord());
  uint32_t theComputers = 0;
  const uint32_t theRows = CountRows(inSummary);
  for (uint32_t r = 1; r <= theRows; ++r) {
    const KDPlayerStatisticsEntry& theEntry = inSummary.mEntries[r];
    KDPGSPlayerRecord& theRecord = mRecords[r - 1];
    theRecord.mName = theEntry.mPlayerName.ToUTF8();
    if (theEntry.mIsHuman == 0) {
      char theNumber[16];
      std::snprintf(theNumber, sizeof theNumber, "%.2u", ++theComputers);
      theRecord.mName += theNumber;
    }
    theRecord.mGameStartStamp = static_cast<int32_t>(inSummary.mGameNumber);
    theRecord.mGameOverState = theEntry.mGameOverState;
    theRecord.mHuman = theEntry.mIsHuman != 0 ? 1 : 0;
  }
}

KDPGSFormManager* KDGetPGSFormManager() { return sPGSFormManager.get(); }

KDPGSFormManager& KDResetPGSFormManager() {
  sPGSFormManager = std::make_unique<KDPGSFormManager>();
  return *sPGSFormManager;
}
