// What the calamity kinds share: their contagion helpers, their sounds and
// effects from the record, the synchronized draws and shuffles, and the
// players and units a calamity names. Simulation thread, under the world
// write lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDCalamity;
class KDCalamityClass;
class KDComplexUnit;
class KDContagionFunctor;
class KDContagionHelper;
class KDPlayer;
class KDRecord;
class KDSoundObject;
class KDUnit;

/// The farthest a record may reach, in tiles: radii and square sizes are
/// outside data, and no area is wider than the largest map.
inline constexpr int32_t kkdMostCalamityReach = 256;
/// A record's radius within 0 .. the reach (0 when it is no number).
float KDBoundedReach(float inRadius);
/// A record's tile count within 0 .. the reach.
uint32_t KDBoundedTiles(int32_t inTiles);

/// The helper's id, or -1 when the world has no contagion manager.
int32_t KDCreateCalamityHelper(KDContagionFunctor* inFunctor, KDCalamity& ioCalamity, KDUnit* inFirstUnit);
KDContagionHelper* KDFindCalamityHelper(int32_t inID);
void KDDestroyCalamityHelper(int32_t inID);

/// The sound object of a record's sound slot (0 or 1); null for 0 or an
/// index outside the sound table.
KDSoundObject* KDCalamityRecordSound(const KDRecord& inRecord, uint32_t inSlot);
/// The record's first visual effect (an index of the new-graphic-effect
/// table, -1 for none).
int32_t KDCalamityRecordEffect(const KDRecord& inRecord);
/// Takes (or gives back) one use of each sound's media.
void KDAcquireCalamitySounds(std::initializer_list<KDSoundObject*> inSounds);
void KDReleaseCalamitySounds(std::initializer_list<KDSoundObject*> inSounds);
/// Starts the sound at the point and holds it as the calamity's first sound;
/// false when nothing started.
bool KDStartCalamitySoundAt(KDCalamity& ioCalamity, KDSoundObject* inSound, const GE3DPoint& inPoint);
bool KDStartCalamitySound(KDCalamity& ioCalamity, KDSoundObject* inSound);

/// A draw of the synchronized generator in [0, 1).
float KDSynchronizedRandomFloat();
/// For k = 1 .. n-1, element k trades places with a synchronized draw of
/// 0 .. k.
template <class T>
void KDShuffleSynchronized(std::vector<T>& ioList);
int32_t KDSynchronizedRandomIndex(int32_t inHigh);

/// The player of the calamity's player number; null when there is none.
KDPlayer* KDCalamityPlayer(const KDCalamity& inCalamity);
/// The caster's complex part; null without one.
KDComplexUnit* KDCalamityCaster(const KDCalamity& inCalamity);
/// The caster's player; null without a caster.
KDPlayer* KDCalamityCasterPlayer(const KDCalamity& inCalamity);
/// The tile under a point: floor(x + 0.5), floor(y + 0.5).
U2DPoint KDCalamityTileOf(const GE3DPoint& inPoint);
/// The terrain height at the point; 0 off the mesh.
float KDCalamityGroundHeight(float inX, float inY);

/// The unit's class is in the power's target unit set.
bool KDInCalamityTargetSet(const KDCalamityClass& inClass, const KDUnit* inUnit);
/// The unit is there and has hit points above 0.
bool KDCalamityUnitAlive(const KDUnit* inUnit);
/// The player marks the unit's owner hostile, and the two differ.
bool KDCalamityIsHostileTarget(const KDPlayer* inPlayer, const KDUnit& inTarget);
/// Starts (stops) an effect event on the unit; nothing for event 0 or
/// without a unit.
void KDStartCalamityUnitEffect(KDUnit* inUnit, int32_t inEvent, KDUnit* inOther = nullptr);
void KDStopCalamityUnitEffect(KDUnit* inUnit, int32_t inEvent);
/// Takes the unit off the map for a power that brings it back later; its
/// owner keeps an off-map record of it.
void KDSendCalamityUnitOffMap(KDComplexUnit& ioUnit);
/// Puts the unit back on the map at the point, facing the yaw; the owner's
/// off-map record of it goes.
void KDReturnCalamityUnitToMap(KDComplexUnit& ioUnit, const GE3DPoint& inPoint, float inYaw);

template <class T>
void KDShuffleSynchronized(std::vector<T>& ioList) {
  for (std::size_t k = 1; k < ioList.size(); ++k) {
    const auto j = static_cast<std::size_t>(KDSynchronizedRandomIndex(static_cast<int32_t>(k)));
    std::swap(ioList[k], ioList[j]);
  }
}
