# The two header-only libraries the programs use, from Debian's packages:
# CLI11 (libcli11-dev) for command-line options and toml++
# (libtomlplusplus-dev) for the table's settings file. Their headers are
# copied into the build, so the Windows cross builds, which must not search
# the system's own include folder, compile the very same headers.
find_path(STEPTABLE_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
find_path(STEPTABLE_TOMLPP_INCLUDE toml++/toml.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT STEPTABLE_CLI11_INCLUDE OR NOT STEPTABLE_TOMLPP_INCLUDE)
  message(FATAL_ERROR "CLI11 and toml++ are needed: apt-get install libcli11-dev libtomlplusplus-dev "
                      "(tools/install-deps build installs them)")
endif()

set(header_libraries ${CMAKE_BINARY_DIR}/header_libraries)
file(COPY ${STEPTABLE_CLI11_INCLUDE}/CLI DESTINATION ${header_libraries})
file(COPY ${STEPTABLE_TOMLPP_INCLUDE}/toml++ DESTINATION ${header_libraries})

add_library(cli11 INTERFACE)
target_include_directories(cli11 SYSTEM INTERFACE ${header_libraries})

add_library(tomlplusplus INTERFACE)
target_include_directories(tomlplusplus SYSTEM INTERFACE ${header_libraries})
# Header-only: Debian also ships a compiled toml++, which the Windows
# builds cannot link.
target_compile_definitions(tomlplusplus INTERFACE TOML_HEADER_ONLY=1)
