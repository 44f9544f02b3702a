# Build helpers shared by every layer.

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
    add_library(${NAME} STATIC ${theSources})
    target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPS})
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${NAME} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# orvane_test_folders(ROOT)
# One GoogleTest executable per folder under tests/ that holds sources,
# named test_<folder path with underscores>, linked with the layer that the
# folder's first component names (engine, rts, kadrel, tools).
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
    add_executable(${theName} ${theFolderSources} ${theSupport})
    target_include_directories(${theName} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${theName} PRIVATE ${theLayer} GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${theName} PRIVATE
      ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      ORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${theName} COMMAND ${theName})
    set_tests_properties(${theName} PROPERTIES
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      TIMEOUT 600
      ENVIRONMENT "ORVANE_HEADLESS=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
  endforeach()
endfunction()
