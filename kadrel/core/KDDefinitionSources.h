// The effect and sound definitions that unit descriptors and database sound
// objects use, answered by the two caches (gEffectClassManager,
// gSoundDefinitionManager) with the engine's media managers; and the report
// of the definitions in use.
#pragma once

#include <string>

class RTSUnitEffectSource;
class RTSUnitSoundSource;

RTSUnitEffectSource* KDGetEffectClassSource();
RTSUnitSoundSource* KDGetSoundDefinitionSource();

/// One line per effect tree or sound definition somebody uses, with its
/// users and media uses; empty when none is used.
std::string KDDumpDefinitionsInUse();
