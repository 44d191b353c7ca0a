# The version lives once, in project(); this makes ui/Version.h from it for the program's
# caption, title and --version, and the banner page. Targets reach the header through
# marlovent_version.
configure_file(${PROJECT_SOURCE_DIR}/ui/Version.h.in
               ${PROJECT_BINARY_DIR}/generated/ui/Version.h @ONLY)
add_library(marlovent_version INTERFACE)
target_include_directories(marlovent_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The day this version was released, for the manual page, the AppStream release and the
# package's changelog.
set(MARLOVENT_RELEASE_DATE "2026-12-12")
set(MARLOVENT_RELEASE_DATE_RFC "Sat, 12 Dec 2026 00:00:00 +0000")
