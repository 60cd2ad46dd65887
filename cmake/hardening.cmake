# The hardening Debian builds its packages with: dpkg-buildflags' flags
# with every hardening feature on, where dpkg-buildflags is installed, and
# the same set where it is not.  Only the flags that harden are taken;
# the optimisation and debug flags stay the build type's.  -fno-ident
# leaves out the compiler's .comment section, which a package need not
# carry.  Sanitized and unoptimised builds go without: the sanitizers
# intercept what _FORTIFY_SOURCE checks, which needs optimisation.
option(SMALLTOOLS_HARDENING "Build with the hardening flags Debian builds its packages with" ON)
if(NOT SMALLTOOLS_HARDENING OR SMALLTOOLS_SANITIZED OR SMALLTOOLS_FUZZ OR
   CMAKE_BUILD_TYPE STREQUAL "Debug")
  return()
endif()

set(hardening_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
    -Werror=format-security)
set(hardening_link -Wl,-z,relro -Wl,-z,now)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  set(hardening_compile "")
  set(hardening_link "")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^-Wl,-z,")
        list(APPEND hardening_link ${flag})
      elseif(flag MATCHES "^(-D_FORTIFY_SOURCE|-fstack-protector|-fstack-clash-protection|-fcf-protection|-Wformat|-Werror=format-security)")
        list(APPEND hardening_compile ${flag})
      endif()
    endforeach()
  endforeach()
endif()
add_compile_options(${hardening_compile} -fno-ident)
add_link_options(${hardening_link})
set(SMALLTOOLS_HARDENED ON)  # for the test that reads the flags off the programs
