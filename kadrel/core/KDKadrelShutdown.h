// The shutdown callbacks that the start-up steps register, each undoing what
// its step made. The engine runs them last registered first.
#pragma once

/// A: end of the program: the instance lock, the recording, the preferences.
void KDShutdownEngine(bool inClean);
/// E: the sound managers.
void KDShutdownSounds(bool inClean);
/// C: the display: fonts, mode list, the unit-descriptor, model and texture
/// managers, the rasterizer and the game window.
void KDShutdownDisplay(bool inClean);
/// B: the effect definitions: says which definitions are still in use,
/// then clears and deletes the effect cache.
void KDShutdownEffectClasses(bool inClean);
/// D: message registration (nothing to undo).
void KDShutdownMessages(bool inClean);
/// F: the game data and the string tables.
void KDShutdownGameData(bool inClean);
/// G: the game services.
void KDShutdownGameServices(bool inClean);
/// H: the worker objects and the user-interface object.
void KDShutdownWorkerObjects(bool inClean);
/// The persistent list, as a recorded callback.
void KDShutdownPersistentTypes(bool inClean);

struct KDPreLoadingHooks;
/// The pre-loading hooks the entry was given.
const KDPreLoadingHooks& KDGetEntryPreLoadingHooks();
const KDUserInterfaceHooks& KDGetEntryUserInterfaceHooks();
