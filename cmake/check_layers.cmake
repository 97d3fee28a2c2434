# Holds every #include of the sources below ROOT (src/, tests/, bench/ and
# fuzz/) against the layers in ROOT/src/layers.txt. Both forms are read,
# "dir/file" and <dir/file>, and a path with ".." is resolved first; an
# include is looked up as the compiler does: beside the file, then (for
# tests) below tests/, then below src/. What resolves to none of these is a
# system or generated header and is not ours.
#
# - A file of src/M/ may include files of M and of modules on lower levels.
# - A file of tests/M/, where M is a module, is held as M's own files are,
#   and may also include tests/support/ and the fixtures of tests/N/ for any
#   N it may include (a fixture is at its folder's module's level).
#   tests/support/ may include base/ and store/ only.
# - The other folders of tests/ (whole-program tests) and bench/ and fuzz/
#   stand above every module: they may include any module of src/, the test
#   support and the fixtures of tests/, but never each other's files.
# Fails listing every include that runs the other way and every folder of
# src/ that belongs to no module.
#
#   cmake -DROOT=<source dir> -P check_layers.cmake

file(STRINGS "${ROOT}/src/layers.txt" lines)
set(modules)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*#" OR line MATCHES "^[ \t]*$")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  list(POP_FRONT words level module)
  list(APPEND modules ${module})
  foreach(folder IN LISTS words)
    string(REGEX REPLACE "/$" "" folder "${folder}")
    set(module_of_${folder} ${module})
  endforeach()
  set(level_${module} ${level})
endforeach()
set(top 1000)  # above every module
set(level_support 3)  # includes base/ and store/ only

# Where `file` (a path below ROOT) stands: its module and level, and the
# group that owns it ("src", "tests/M", "bench", "fuzz").
function(place_of file out_module out_level out_group)
  string(REGEX MATCH "^[^/]+/[^/]+" head "${file}")
  string(REGEX REPLACE "^[^/]+/" "" folder "${head}")
  set(module "")
  set(level "")
  if(file MATCHES "^src/")
    set(group "src")
    if(DEFINED module_of_${folder})
      set(module ${module_of_${folder}})
      set(level ${level_${module}})
    endif()
  elseif(file MATCHES "^tests/")
    set(group "${head}")
    if(folder STREQUAL "support")
      set(module support)
      set(level ${level_support})
    elseif(DEFINED module_of_${folder})
      set(module ${module_of_${folder}})
      set(level ${level_${module}})
    else()
      set(module "${head}")
      set(level ${top})
    endif()
  else()
    string(REGEX MATCH "^[^/]+" group "${file}")
    set(module "${group}")
    set(level ${top})
  endif()
  set(${out_module} "${module}" PARENT_SCOPE)
  set(${out_level} "${level}" PARENT_SCOPE)
  set(${out_group} "${group}" PARENT_SCOPE)
endfunction()

# The file (a path below ROOT) that `target`, included from `file`, names.
function(resolve file target out)
  get_filename_component(dir "${file}" DIRECTORY)
  set(candidates "${dir}/${target}")
  if(file MATCHES "^tests/")
    list(APPEND candidates "tests/${target}")
  endif()
  list(APPEND candidates "src/${target}" "${target}")
  foreach(c IN LISTS candidates)
    get_filename_component(full "${ROOT}/${c}" ABSOLUTE)
    if(EXISTS "${full}" AND NOT IS_DIRECTORY "${full}")
      file(RELATIVE_PATH rel "${ROOT}" "${full}")
      if(NOT rel MATCHES "^\\.\\.")
        set(${out} "${rel}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(faults)
file(GLOB src_folders LIST_DIRECTORIES true RELATIVE "${ROOT}/src" "${ROOT}/src/*")
foreach(folder IN LISTS src_folders)
  if(IS_DIRECTORY "${ROOT}/src/${folder}" AND NOT DEFINED module_of_${folder})
    list(APPEND faults "src/${folder}/ belongs to no module of layers.txt")
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
     "${ROOT}/src/*.h" "${ROOT}/src/*.cc" "${ROOT}/tests/*.h" "${ROOT}/tests/*.cc"
     "${ROOT}/bench/*.h" "${ROOT}/bench/*.cc" "${ROOT}/fuzz/*.h" "${ROOT}/fuzz/*.cc")
set(checked 0)
foreach(file IN LISTS sources)
  place_of("${file}" from from_level from_group)
  if(from STREQUAL "")
    list(APPEND faults "${file} belongs to no module of layers.txt")
    continue()
  endif()
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" target "${include}")
    resolve("${file}" "${target}" to_file)
    if(to_file STREQUAL "")
      continue()  # not one of ours (a system, library or generated header)
    endif()
    math(EXPR checked "${checked} + 1")
    place_of("${to_file}" to to_level to_group)
    set(fault "")
    if(to STREQUAL from)
      # its own module (or its own folder of tests, bench or fuzz)
    elseif(to STREQUAL "support" AND NOT from_group STREQUAL "src")
      # the test support, below every test
    elseif(to_level STREQUAL "" OR to_level EQUAL top)
      set(fault "a file of another folder")
    elseif(NOT to_level LESS from_level)
      set(fault "level ${to_level}, not below ${from_level}")
    elseif(to_group MATCHES "^tests/" AND NOT from_group MATCHES "^tests/")
      set(fault "a test's file")
    endif()
    if(fault)
      list(APPEND faults "${file} (${from}) includes ${to_file} (${to}): ${fault}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers of src/layers.txt:\n  ${text}")
endif()
message(STATUS "${checked} includes follow the layers")
