# Paths are taken from this file's own place in the tree, so that the
# functions work the same whether Velmora is the top project or a part of
# another one (add_subdirectory).

# velmora_library(<target> <folder> <deps...>)
# Builds every .cpp of <folder> into a static library. A folder without
# sources yet is skipped, so the tree can grow one folder at a time.
function(velmora_library target folder)
  cmake_path(GET CMAKE_CURRENT_FUNCTION_LIST_DIR PARENT_PATH _root)
  file(GLOB _srcs CONFIGURE_DEPENDS ${_root}/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${_root})
  set(_deps)
  foreach(d ${ARGN})
    if(TARGET ${d} OR NOT d MATCHES "^velmora_")
      list(APPEND _deps ${d})
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC ${_deps})
endfunction()

# velmora_test(<name> <folder> [SERIAL] <deps...>)
# One GoogleTest executable per tests/ sub-folder. SERIAL: its tests run in
# real time (timers, clock threads) and must not share the machine with
# other tests while they run.
function(velmora_test name folder)
  cmake_parse_arguments(_vt "SERIAL" "" "" ${ARGN})
  cmake_path(GET CMAKE_CURRENT_FUNCTION_LIST_DIR PARENT_PATH _root)
  set(_props TIMEOUT 300)
  if(_vt_SERIAL)
    list(APPEND _props RUN_SERIAL TRUE)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${_root}/tests/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_deps)
  foreach(d ${_vt_UNPARSED_ARGUMENTS})
    if(TARGET ${d} OR NOT d MATCHES "^velmora_")
      list(APPEND _deps ${d})
    endif()
  endforeach()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${_deps} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
endfunction()
