# Precompiled headers: the system headers that nearly every batch of a kind
# of target parses (the test framework for the tests, the standard library
# for the layer libraries and the fuzz targets) are parsed once per build
# instead of once per batch. Each kind makes one header, in the first target
# of that kind, and the others reuse it: the targets of one kind compile with
# the same flags (clang refuses a header built with other sanitizer or
# position-independence flags, so a mismatch fails loudly).
#
# Only system headers go in: a header of the tree would rebuild every user
# whenever it changed and would hide a source's missing includes.
#
# The compiler cache hits again for a build tree built afresh in the same
# checkout, but not from another checkout: the compile names the
# precompiled header by its path in the build tree, and clang writes that
# path into it. Developers who share one cache between several checkouts
# and build each from the start may turn it off (ORVANE_PCH=OFF
# scripts/build debug) to keep those hits.
#
# Clang only (the sanitized tree that CI builds); other compilers and trees
# without unity builds (which check each file's own includes) go without.
option(ORVANE_PCH "Precompiled headers (clang unity builds)" ON)

set(ORVANE_PCH_HEADERS_test
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread> <vector>)
set(ORVANE_PCH_HEADERS_library
  <algorithm> <array> <atomic> <cstdint> <deque> <functional> <map> <memory> <mutex>
  <set> <string> <string_view> <utility> <vector>)
set(ORVANE_PCH_HEADERS_fuzz ${ORVANE_PCH_HEADERS_library})

# orvane_precompiled_headers(TARGET KIND)
# KIND is test, library or fuzz.
function(orvane_precompiled_headers TARGET KIND)
  if(NOT ORVANE_PCH OR NOT ORVANE_UNITY OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  get_property(theOwner GLOBAL PROPERTY ORVANE_PCH_OWNER_${KIND})
  if(theOwner)
    target_precompile_headers(${TARGET} REUSE_FROM ${theOwner})
  else()
    target_precompile_headers(${TARGET} PRIVATE ${ORVANE_PCH_HEADERS_${KIND}})
    set_property(GLOBAL PROPERTY ORVANE_PCH_OWNER_${KIND} ${TARGET})
  endif()
  # Without the source files' times in it, the precompiled header reads the
  # same byte for byte when built again, so the objects that use it still hit
  # the compiler cache (the cache's sloppiness is set in the top CMakeLists).
  target_compile_options(${TARGET} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
endfunction()
