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

# velmora_form(<target> <ui file>)
# A static library holding one window form compiled from its Qt Designer
# file (AUTOUIC). The form's handler slots, as the file's connections name
# them, are routed by name to the methods its form class publishes; the
# library offers velmora::FormDescription_<file name>() in
# "<file name>_form.h".
function(velmora_form target ui)
  cmake_path(GET CMAKE_CURRENT_FUNCTION_LIST_DIR PARENT_PATH _root)
  get_filename_component(_name ${ui} NAME_WE)
  get_filename_component(_uidir ${_root}/${ui} DIRECTORY)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/forms/${_name})
  file(READ ${_root}/${ui} _xml)
  string(REGEX MATCH "<class>([A-Za-z0-9_]+)</class>" _m "${_xml}")
  set(VELMORA_FORM_CLASS ${CMAKE_MATCH_1})
  string(REGEX MATCHALL "<slot>[A-Za-z_][A-Za-z0-9_]*\\(\\)</slot>" _slots "${_xml}")
  list(REMOVE_DUPLICATES _slots)
  set(VELMORA_FORM_SLOTS "")
  foreach(_s ${_slots})
    string(REGEX REPLACE "<slot>([A-Za-z0-9_]+)\\(\\)</slot>" "\\1" _n "${_s}")
    string(APPEND VELMORA_FORM_SLOTS "  void ${_n}() { Dispatch(\"${_n}\"); }\n")
  endforeach()
  set(VELMORA_FORM_NAME ${_name})
  configure_file(${_root}/platform/gui/FormDescription.cpp.in ${_out}/${_name}_form.cpp @ONLY)
  configure_file(${_root}/platform/gui/FormDescription.h.in ${_out}/${_name}_form.h @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_root}/${ui})
  add_library(${target} STATIC ${_out}/${_name}_form.cpp ${_root}/${ui})
  set_target_properties(${target} PROPERTIES AUTOUIC ON AUTOMOC ON AUTOUIC_SEARCH_PATHS ${_uidir})
  target_include_directories(${target} PUBLIC ${_out})
  target_link_libraries(${target} PUBLIC velmora_gui)
endfunction()
