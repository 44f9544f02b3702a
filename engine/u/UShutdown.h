// Program shutdown: start-up steps register cleanup functions, and UShutdown
// runs them in reverse order of registration, so that what was set up last
// (worker threads) is taken down before what it uses.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

/// A cleanup function; inClean is true when the program ends normally.
using UShutdownFunction = void (*)(bool inClean);

/// Adds a cleanup function (thread-safe). A null function, or a registration
/// made once UShutdown has begun, is refused with keseFailed.
ESResult URegisterShutdown(UShutdownFunction inFunction);

/// Runs every registered function, the last registered first, each handed
/// inClean, on the calling thread. inReserved is kept for callers that pass
/// a second argument; it must be 0. A second call (or one made from inside
/// a cleanup function) does nothing and returns keseFailed.
ESResult UShutdown(bool inClean, uint32_t inReserved = 0);

/// True from the moment UShutdown begins: while the cleanup functions run
/// and afterwards, so that code run by late destructors can tell that the
/// objects it would touch are gone.
bool UShutdownInProgress();

/// Forgets the registered functions and the shutdown state, for tests and
/// for an engine that is brought up again in the same process.
void UResetShutdown();
