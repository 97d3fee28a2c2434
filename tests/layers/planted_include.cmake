# The include check against includes planted in a copy of the layers: each
# planted form must fail the check, the tree without them must pass.
#
#   cmake -DCHECK=<check_layers.cmake> -DLAYERS=<src/layers.txt> -DWORK=<dir> -P planted_include.cmake

function(check_tree expect_ok what)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: refused\n${err}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "${what}: passed the check")
  endif()
endfunction()

function(plant file text)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${LAYERS} DESTINATION ${WORK}/src)
  file(WRITE ${WORK}/src/shell/main_window.h "#pragma once\n")
  file(WRITE ${WORK}/src/store/folder.h "#pragma once\n")
  file(WRITE ${WORK}/src/base/status.h "#pragma once\n")
  file(WRITE ${WORK}/tests/support/temp_files.h "#include \"store/folder.h\"\n")
  file(WRITE ${WORK}/tests/shell/window_fixture.h "#include \"shell/main_window.h\"\n")
  file(WRITE ${WORK}/tests/reliability/whole_test.cc
       "#include \"shell/main_window.h\"\n#include \"support/temp_files.h\"\n")
  file(WRITE ${WORK}/src/store/good.cc
       "#include \"store/folder.h\"\n#include <base/status.h>\n#include <vector>\n")
  if(NOT file STREQUAL "")
    file(WRITE ${WORK}/${file} "${text}")
  endif()
endfunction()

plant("" "")
check_tree(TRUE "the tree without a planted include")
foreach(planted
    "src/store/a.cc|#include <shell/main_window.h>\n"
    "src/store/a.cc|#include \"../shell/main_window.h\"\n"
    "src/store/a.cc|#include \"shell/main_window.h\"\n"
    "src/base/a.h|#include <store/folder.h>\n"
    "tests/store/a_test.cc|#include \"shell/main_window.h\"\n"
    "tests/store/a_test.cc|#include \"shell/window_fixture.h\"\n"
    "tests/support/a.h|#include \"shell/main_window.h\"\n"
    "fuzz/a.cc|#include \"tests/reliability/whole_test.cc\"\n"
    "src/newfolder/a.cc|#include <vector>\n")
  string(REPLACE "|" ";" parts "${planted}")
  list(GET parts 0 file)
  list(GET parts 1 text)
  string(REPLACE "\\n" "\n" text "${text}")
  plant("${file}" "${text}")
  check_tree(FALSE "${file}: ${text}")
endforeach()
file(REMOVE_RECURSE ${WORK})
