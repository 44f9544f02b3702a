// The weather state of one game: an ambient-weather switch, a weather value
// that jumps by the synchronized generator and drifts back to its target, and
// the storms a saved game carried. Saved with the game (section 12).
//
// Runs inside the simulation tick and the world's set-up and clear, under the
// world write lock; no lock of its own. Times are game-clock milliseconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSPersistent.h"
#include "engine/ge/GETypes.h"

class URandom;

/// One storm. A game never starts one: a storm exists only when a saved game
/// holds it, and it is carried and saved again unchanged.
class KDEMStorm {
 public:
  struct Point {
    int32_t mX = 0;
    int32_t mY = 0;
  };
  explicit KDEMStorm(int32_t inKind = 0) : mKind(inKind) { mName = NameOf(inKind); }
  virtual ~KDEMStorm() = default;
  /// Reads the storm's record; the first failed read's result.
  virtual ESResult Restore(FSBasicFile& inFile);
  /// Names the storm from its kind; a storm saved while moving (state 2)
  /// waits (state 8). Always succeeds.
  virtual bool RepairPointers();
  virtual ESResult Save(FSBasicFile& outFile) const;

  /// "Rain", "Snow", … for a kind; "Type Not defined" outside 0..8.
  static const char* NameOf(int32_t inKind);

  // Saved.
  std::vector<Point> mPoints;
  int32_t mArea[4] = {0, 0, 0, 0};  ///< the area rectangle's four words
  Point mPosition;
  Point mDestination;
  float mValues[3] = {1.0f, 1.0f, 0.02f};
  int32_t mKind = 0;
  int32_t mState = 0;
  int32_t mWordA = 0;
  uint8_t mSevere = 0;  ///< kinds 3 and 4
  int32_t mWordB = -1;
  // Derived from the kind.
  std::string mName;
};

class KDEnvironmentManager : public FSPersistent {
 public:
  static constexpr float kInitialWeather = 1.25e-6f;
  static constexpr float kHighestWeather = 1.4285714e-6f;
  static constexpr float kInitialStep = 1.3333333e-6f;
  static constexpr float kSmallestStep = 1e-8f;
  /// The graphic effects the ambient weather shows.
  static constexpr int32_t kWeatherEffects[2] = {84, 172};

  KDEnvironmentManager();
  ~KDEnvironmentManager() override;

  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDEnvironmentManager(); }

  /// Acts only on a change: on acquires the weather effects' media; off
  /// removes every storm, then releases them.
  void SetWeatherEnabled(bool inOn);
  bool GetWeatherEnabled() const { return mWeatherOn; }

  /// The tick's update with the simulation's generator and the world's pace.
  void Update(uint32_t inNow);
  /// When due and switched on: drifts the weather value, or jumps it by one
  /// draw of inRandom; schedules the next update after the interval × pace.
  void Update(uint32_t inNow, URandom& ioRandom, float inPaceFactor);

  const std::vector<std::unique_ptr<KDEMStorm>>& GetStorms() const { return mStorms; }
  /// Writes the saved state to the debug output, after inWhat ("saved").
  void LogState(const char* inWhat) const;
  float GetWeather() const { return mWeather; }
  float GetTarget() const { return mTarget; }
  float GetStep() const { return mStep; }
  uint32_t GetNextUpdateTime() const { return mNextUpdateTime; }
  uint32_t GetStateWord() const { return mStateWord; }

 private:
  // Saved.
  std::vector<std::unique_ptr<KDEMStorm>> mStorms;
  GEColor mColorB;
  GEColor mColorA;
  uint32_t mStateWord = 0;
  float mWeather = kInitialWeather;
  float mTarget = kInitialWeather;
  float mStep = kInitialStep;
  uint32_t mNextUpdateTime = 0;
  uint32_t mReserved = 0;
  uint32_t mUpdateInterval = 5000;  ///< ms
  // Not saved: the world sets it when it prepares a game.
  bool mWeatherOn = false;
};

/// The world's weather state, or null outside a game.
KDEnvironmentManager* KDGetWeather();
