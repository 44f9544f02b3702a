// The engine's linear congruential generators. The whole state is four
// 32-bit words {state, multiplier, modulus, increment}, in that order in
// memory and in files, so that a generator can sit inside a record shared
// with a plug-in module. Every result is computed in integers, so that every
// machine of a lock-step game draws the same sequence from the same seed.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

class FSBasicFile;

/// The constants the game uses for all of its generators.
inline constexpr uint32_t kuRandomMultiplier = 214013u;
inline constexpr uint32_t kuRandomIncrement = 2531011u;
inline constexpr uint32_t kuRandomModulus = 0x80000000u;  ///< 2^31

class URandom {
 public:
  /// The game's constants with seed 1.
  URandom() = default;
  /// A modulus of 0 stands for 2^32.
  URandom(uint32_t inMultiplier, uint32_t inModulus, uint32_t inIncrement, uint32_t inSeed);

  void Setup(uint32_t inMultiplier, uint32_t inModulus, uint32_t inIncrement, uint32_t inSeed);
  void SetSeed(uint32_t inSeed) { mState = inSeed; }

  /// One step: state := (state × multiplier + increment) mod modulus; returns
  /// the new state, which is below the modulus.
  uint32_t NextInSeries();
  /// The next value as a float in [0, 1): floor(state × 2^24 / modulus) / 2^24
  /// after one step. Exact in single precision, so never 1.0.
  float Generate();

  uint32_t GetSeed() const { return mState; }
  uint32_t GetMultiplier() const { return mMultiplier; }
  /// The range of NextInSeries: a raw value divided by it is a fraction in
  /// [0, 1). 0 stands for 2^32.
  uint32_t GetModulus() const { return mModulus; }
  uint32_t GetIncrement() const { return mIncrement; }

  /// The four words, little-endian: state, multiplier, modulus, increment.
  ESResult Save(FSBasicFile& inFile) const;
  /// Reads the four words; on an error the generator is left as it was.
  ESResult Load(FSBasicFile& inFile);

  friend bool operator==(const URandom& inLeft, const URandom& inRight) = default;

 protected:
  /// The modulus as a 64-bit number (2^32 for 0).
  uint64_t GetFullModulus() const { return mModulus == 0 ? (uint64_t{1} << 32) : mModulus; }

 private:
  // Saved, in this order.
  uint32_t mState = 1;
  uint32_t mMultiplier = kuRandomMultiplier;
  uint32_t mModulus = kuRandomModulus;
  uint32_t mIncrement = kuRandomIncrement;
};

/// The same generator drawing integers; adds no state, so it has the same
/// four-word form.
class URandomIntegers : public URandom {
 public:
  using URandom::URandom;

  /// An integer from inLow to inHigh, both included, after one step:
  /// inLow + floor(value × (inHigh − inLow + 1) / modulus). Bounds given the
  /// wrong way round are swapped.
  int32_t Generate(int32_t inLow, int32_t inHigh);
  /// The float draw of the base, still reachable by its usual name.
  float Generate() { return URandom::Generate(); }
};

static_assert(sizeof(URandom) == 16 && sizeof(URandomIntegers) == 16);
