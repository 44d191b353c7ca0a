# Installing and packaging: the program, its desktop entry, icons, AppStream metadata and
# manual page, and the Debian package that scripts/package makes with CPack.
include(GNUInstallDirs)
install(TARGETS marlovent RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
