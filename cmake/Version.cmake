# The version lives once, in project(); this makes ui/Version.h from it for the program's
# caption, title and --version, and the banner page. Targets reach the header through
# marlovent_version.
configure_file(${PROJECT_SOURCE_DIR}/ui/Version.h.in
               ${PROJECT_BINARY_DIR}/generated/ui/Version.h @ONLY)
add_library(marlovent_version INTERFACE)
target_include_directories(marlovent_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
