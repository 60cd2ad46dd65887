# What is installed besides the programs, and the Debian package that
# cpack -G DEB makes of it from a build folder.
include(GNUInstallDirs)

# The C library's start files bring a .comment section of the compiler's
# name that the installed programs need not carry.
if(CMAKE_OBJCOPY)
  foreach(program stacker flipper probe)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                  COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()

# The manual pages and the changelog are installed gzipped, as Debian
# wants them; -n keeps the name and time out, so the bytes depend only on
# the text.
set(gzipped "")
foreach(file man/stacker.1 man/flipper.1 man/probe.1 packaging/changelog)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
            ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/${file} > ${output}
    DEPENDS ${file})
  list(APPEND gzipped ${output})
endforeach()
add_custom_target(gzipped ALL DEPENDS ${gzipped})
list(POP_BACK gzipped changelog)
install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence, in Debian's machine-readable copyright format: the text of
# LICENSE, each line indented, blank lines as " .".
file(READ LICENSE license)
string(REGEX REPLACE "\n$" "" license "${license}")
string(REPLACE "\n" ";" license "${license}")
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: smalltools

Files: *
Copyright: 2026 the smalltools developers
License: Expat
")
foreach(line IN LISTS license)
  if(line STREQUAL "")
    string(APPEND copyright " .\n")
  else()
    string(APPEND copyright " ${line}\n")
  endif()
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright "${copyright}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB, from a build folder, makes the Debian package.
set(CPACK_PACKAGE_NAME smalltools)
set(CPACK_PACKAGE_CONTACT "The smalltools developers <developers@smalltools.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "tower height, sequence reversal and heap probe tools")
set(CPACK_PACKAGE_DESCRIPTION
    "Three small console programs.\n\
stacker reads weight/strength pairs up to a pair whose strength is 0, lists\n\
the men sorted by weight and writes the height of a tower built greedily\n\
from them. flipper reads a count and that many integers and writes them in\n\
reverse order. probe takes a 5-byte heap block and writes a fixed series of\n\
values around it.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are those of the libraries the programs link, the C++
# runtime among them, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
