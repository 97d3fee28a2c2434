# Debian's hardening flags (dpkg-buildflags with every hardening feature):
# the stack protector, _FORTIFY_SOURCE, format checks, and a read-only
# relocation table bound at start (-z relro -z now), so that the package
# is built as Debian builds its own. Only the hardening words are taken:
# the build type keeps its optimisation and debug information. Fortify
# needs optimisation, and the sanitizer builds check memory their own way.
option(ORV_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(ORV_HARDENING AND DPKG_BUILDFLAGS AND NOT ORV_SANITIZE AND NOT ORV_FUZZ
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(ORV_HARDENING_${kind} "")
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^(-D_FORTIFY_SOURCE=|-fstack-protector|-fstack-clash-protection|-fcf-protection|-Wformat|-Werror=format-security|-Wl,-z,)")
        list(APPEND ORV_HARDENING_${kind} ${flag})
      endif()
    endforeach()
  endforeach()
  add_compile_options(${ORV_HARDENING_CPPFLAGS} ${ORV_HARDENING_CXXFLAGS})
  add_link_options(${ORV_HARDENING_LDFLAGS})
  message(STATUS "Hardening: ${ORV_HARDENING_CPPFLAGS} ${ORV_HARDENING_CXXFLAGS} ${ORV_HARDENING_LDFLAGS}")
  set(ORV_HARDENED ON)  # the test of the built programs holds them to it
endif()
