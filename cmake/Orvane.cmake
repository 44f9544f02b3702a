# Build helpers shared by every layer.

# orvane_unity_sources(OUT NAME SOURCES ...)
# With ORVANE_UNITY, sets OUT to the sources of target NAME gathered into
# batches of ORVANE_UNITY_BATCH, each a generated source that includes its
# members by their path below the source folder (the target must have the
# source folder on its include path), so that a batch reads the same in
# every checkout and hits the compiler cache from any of them. The sources
# in ORVANE_UNITY_EXCLUSIONS stay on their own.
function(orvane_unity_sources OUT NAME)
  if(NOT ORVANE_UNITY)
    set(${OUT} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(theResult "")
  set(theMembers "")
  set(theIndex 0)
  set(theCount 0)
  set(theSources ${ARGN})
  list(APPEND theSources "") # an empty last item writes the last batch
  foreach(theSource IN LISTS theSources)
    if(theSource)
      file(RELATIVE_PATH theRel ${CMAKE_SOURCE_DIR} ${theSource})
      if(theRel IN_LIST ORVANE_UNITY_EXCLUSIONS)
        list(APPEND theResult ${theSource})
        continue()
      endif()
      string(APPEND theMembers "#include \"${theRel}\"\n")
      math(EXPR theCount "${theCount} + 1")
    endif()
    if(theMembers AND (NOT theSource OR theCount EQUAL ORVANE_UNITY_BATCH))
      set(theBatch ${CMAKE_CURRENT_BINARY_DIR}/unity/${NAME}.unity${theIndex}.cpp)
      set(theText "// Generated: one compile for several sources of ${NAME}.\n${theMembers}")
      # Written only when it changes, so that configuring again rebuilds nothing.
      set(theOld "")
      if(EXISTS ${theBatch})
        file(READ ${theBatch} theOld)
      endif()
      if(NOT theOld STREQUAL theText)
        file(WRITE ${theBatch} "${theText}")
      endif()
      list(APPEND theResult ${theBatch})
      set(theMembers "")
      set(theCount 0)
      math(EXPR theIndex "${theIndex} + 1")
    endif()
  endforeach()
  # Batches left from a larger target would mislead scripts/unity-clashes.
  file(GLOB theOldBatches ${CMAKE_CURRENT_BINARY_DIR}/unity/${NAME}.unity*.cpp)
  foreach(theOldBatch ${theOldBatches})
    if(NOT theOldBatch IN_LIST theResult)
      file(REMOVE ${theOldBatch})
    endif()
  endforeach()
  set(${OUT} ${theResult} PARENT_SCOPE)
endfunction()

# orvane_layer_library(NAME DIR [DIRS ...] [DEPS ...])
# One static library holding every source below DIR (and the further DIRS).
# A layer with no sources yet is an interface target, so that the layers
# above can already link it.
function(orvane_layer_library NAME DIR)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(theSources "")
  foreach(theDir ${DIR} ${ARG_DIRS})
    file(GLOB_RECURSE theDirSources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${theDir}/*.cpp)
    list(APPEND theSources ${theDirSources})
  endforeach()
  if(theSources)
    orvane_unity_sources(theSources ${NAME} ${theSources})
    if(ORVANE_SHARED)
      add_library(${NAME} SHARED ${theSources})
    else()
      add_library(${NAME} STATIC ${theSources})
    endif()
    target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPS})
    # No <name>_EXPORTS macro (nothing reads it): every layer library then
    # compiles with the same definitions and shares one precompiled header.
    set_target_properties(${NAME} PROPERTIES DEFINE_SYMBOL "")
    orvane_precompiled_headers(${NAME} library)
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${NAME} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# orvane_test_folders()
# One GoogleTest executable per folder under tests/ that holds sources,
# named test_<folder path with underscores>, linked with the layer that the
# folder's first component names (engine, rts, kadrel, tools).
# ORVANE_TEST_MODULE_DIR names the folder of the plug-in modules built for the
# module service's tests.
function(orvane_test_folders)
  file(GLOB_RECURSE theSources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
  set(theFolders "")
  foreach(theSource ${theSources})
    get_filename_component(theDir ${theSource} DIRECTORY)
    file(RELATIVE_PATH theRel ${CMAKE_SOURCE_DIR}/tests ${theDir})
    if(theRel MATCHES "^(support|data)(/|$)")
      continue()
    endif()
    list(APPEND theFolders ${theRel})
  endforeach()
  list(REMOVE_DUPLICATES theFolders)
  file(GLOB theSupport CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  set(thePaths ${CMAKE_SOURCE_DIR}/tests/support/TestPaths.cpp)
  list(REMOVE_ITEM theSupport ${thePaths})

  # The tree's folders reach the tests through one small library, so that no
  # test object holds an absolute path (see support/TestPaths.h).
  add_library(orvane_test_paths STATIC ${thePaths})
  target_include_directories(orvane_test_paths PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(orvane_test_paths PRIVATE
    ORVANE_SOURCE_FOLDER="${CMAKE_SOURCE_DIR}"
    ORVANE_BINARY_FOLDER="${CMAKE_BINARY_DIR}"
    ORVANE_TEST_MODULE_FOLDER="${ORVANE_TEST_MODULE_DIR}")

  foreach(theRel ${theFolders})
    file(GLOB theFolderSources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${theRel}/*.cpp)
    string(REPLACE "/" "_" theName "test_${theRel}")
    string(REGEX MATCH "^[^/]+" theLayer ${theRel})
    # A test folder of a service family links that family's library alone, so
    # that one family's unfinished work does not stop another's tests.
    string(REGEX MATCH "^[^/]+/[^/]+" theFamily ${theRel})
    string(REPLACE "/" "_" theFamily "${theFamily}")
    if(theFamily AND TARGET ${theFamily})
      set(theLayer ${theFamily})
    endif()
    orvane_unity_sources(theFolderSources ${theName} ${theFolderSources} ${theSupport})
    add_executable(${theName} ${theFolderSources})
    target_include_directories(${theName} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${theName} PRIVATE ${theLayer} orvane_test_paths
      GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${theName} PRIVATE
      ORVANE_SOURCE_DIR=gOrvaneSourceDir
      ORVANE_BINARY_DIR=gOrvaneBinaryDir
      ORVANE_TEST_MODULE_DIR=gOrvaneTestModuleDir)
    target_compile_options(${theName} PRIVATE -include support/TestPaths.h)
    orvane_precompiled_headers(${theName} test)
    # A folder whose games run for minutes of real time (ORVANE_TEST_SHARDS_<name>)
    # is split into shards that ctest runs side by side, each in its own time
    # limit.
    # The games the tests play run their clock as fast as the machine lets
    # them (at most 25 times real time): a tick stands for the same game time
    # at any pace, so they reach the same states without waiting on the clock.
    # A folder whose machines time each other out on the network
    # (ORVANE_TEST_REAL_CLOCK_<name>) keeps real time.
    set(theClock "ORVANE_CLOCK_PERCENT=2500")
    if(ORVANE_TEST_REAL_CLOCK_${theName})
      set(theClock "ORVANE_CLOCK_PERCENT=100")
    endif()
    set(theEnvironment "ORVANE_HEADLESS=1;${theClock};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
    if(DEFINED ORVANE_TEST_SHARDS_${theName} AND ORVANE_TEST_SHARDS_${theName} GREATER 1)
      set(theShards ${ORVANE_TEST_SHARDS_${theName}})
      math(EXPR theLastShard "${theShards} - 1")
      foreach(theShard RANGE ${theLastShard})
        add_test(NAME ${theName}_${theShard} COMMAND ${theName})
        set_tests_properties(${theName}_${theShard} PROPERTIES
          WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
          TIMEOUT 600
          ENVIRONMENT "${theEnvironment};GTEST_TOTAL_SHARDS=${theShards};GTEST_SHARD_INDEX=${theShard}")
      endforeach()
    else()
      add_test(NAME ${theName} COMMAND ${theName})
      set_tests_properties(${theName} PROPERTIES
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        TIMEOUT 600
        ENVIRONMENT "${theEnvironment}")
    endif()
  endforeach()
endfunction()
