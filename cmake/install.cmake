# What a Linux installation holds, and its Debian package: the program, its
# manual page, bash and zsh completion and the documentation. The Windows
# builds install nothing.
include(GNUInstallDirs)

# Directories and files with the modes a package expects, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual page and the changelog go compressed, as Debian keeps them; gzip
# -n leaves out the time, so the package is the same on every build.
find_program(TRELKA_GZIP gzip REQUIRED)
function(trelka_gzipped source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${TRELKA_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
set(manual ${CMAKE_CURRENT_BINARY_DIR}/trelka.1.gz)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
trelka_gzipped(${CMAKE_SOURCE_DIR}/docs/trelka.1 ${manual})
trelka_gzipped(${CMAKE_SOURCE_DIR}/docs/changelog ${changelog})
add_custom_target(trelka_docs ALL DEPENDS ${manual} ${changelog})

install(TARGETS trelka RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/completions/trelka.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME trelka)
install(FILES ${CMAKE_SOURCE_DIR}/completions/_trelka
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/guide.md
              ${CMAKE_SOURCE_DIR}/docs/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME trelka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "trelka developers <trelka@orvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "protect files with Reed-Solomon recovery data")
set(CPACK_PACKAGE_DESCRIPTION
    "trelka cuts a group of files into slices, checksums every slice and file and\n"
    "computes recovery blocks with a Reed-Solomon code. It verifies damaged,\n"
    "truncated, shifted, renamed or moved files against that recovery set and\n"
    "repairs them.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
