# One static library per module of src/layers.txt, linking only the modules
# below it, so that the layers hold at link time too:
#
#   orv_module(NAME store SOURCES a.h a.cc ... DEPENDS base [LIBS ...] [WIDGETS])
#
# makes the library orv_store. DEPENDS names modules, each of which must lie
# on a lower level of layers.txt (else configuring fails); LIBS are outside
# libraries. A module without WIDGETS may use Qt Core at most: the guard
# directory makes a Qt Gui, Widgets or PrintSupport include an error.
#
# A static library links nothing by itself, so each module also gets a
# link check, orv_NAME_links: every object of the module linked with the
# modules it names and nothing else. A call into a module it does not name,
# one of a higher level above all, is an undefined reference there, however
# it was reached (an include or a declaration written by hand).

set(ORV_LAYERS_FILE "${PROJECT_SOURCE_DIR}/src/layers.txt" CACHE FILEPATH
    "The layers the modules are held against")
set(ORV_LINK_CHECK_MAIN "${CMAKE_CURRENT_LIST_DIR}/link_check_main.cc")

# The level of each module, as orv_level_<module>.
file(STRINGS "${ORV_LAYERS_FILE}" orv_layer_lines)
foreach(line IN LISTS orv_layer_lines)
  if(line MATCHES "^[ \t]*([0-9]+)[ \t]+([a-z_]+)")
    set(orv_level_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
  endif()
endforeach()

function(orv_module name)
  cmake_parse_arguments(M "WIDGETS" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  if(NOT DEFINED orv_level_${name})
    message(FATAL_ERROR "module ${name} is not in ${ORV_LAYERS_FILE}")
  endif()
  foreach(dep IN LISTS M_DEPENDS)
    if(NOT DEFINED orv_level_${dep} OR NOT orv_level_${dep} LESS orv_level_${name})
      message(FATAL_ERROR "module ${name} (level ${orv_level_${name}}) may not link ${dep}"
                          " (level ${orv_level_${dep}}): only modules below it")
    endif()
  endforeach()

  set(target orv_${name})
  add_library(${target} STATIC ${M_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  list(TRANSFORM M_DEPENDS PREPEND orv_ OUTPUT_VARIABLE dep_targets)
  target_link_libraries(${target} PUBLIC ${dep_targets} ${M_LIBS})
  if(M_WIDGETS)
    target_link_libraries(${target} PUBLIC Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
  else()
    target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/core_guard)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  endif()

  add_executable(${target}_links ${ORV_LINK_CHECK_MAIN})
  target_link_libraries(${target}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  set_target_properties(${target}_links PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# A table written from ICU when building, so that the programs need no ICU
# when they run:
#
#   orv_icu_table(MODULE base GENERATOR make_fold_table OUTPUT case_folds.inc)
#
# builds GENERATOR from GENERATOR.cc (beside the caller) against ICU, runs it
# to write OUTPUT into the caller's binary directory, and lets the module's
# sources include it.
function(orv_icu_table)
  cmake_parse_arguments(T "" "MODULE;GENERATOR;OUTPUT" "" ${ARGN})
  add_executable(${T_GENERATOR} ${T_GENERATOR}.cc)
  target_link_libraries(${T_GENERATOR} PRIVATE PkgConfig::ICU)
  set_target_properties(${T_GENERATOR} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${T_OUTPUT})
  add_custom_command(OUTPUT ${out} COMMAND ${T_GENERATOR} ${out} DEPENDS ${T_GENERATOR} VERBATIM)
  add_custom_target(${T_GENERATOR}_output DEPENDS ${out})
  add_dependencies(orv_${T_MODULE} ${T_GENERATOR}_output)
  target_include_directories(orv_${T_MODULE} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
