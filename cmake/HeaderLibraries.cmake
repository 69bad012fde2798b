# The header-only libraries: CLI11 (the command line), nlohmann-json and xxHash (the sidecar),
# stb_image_write (inspect's PNG pictures; libstb-dev also has a shared library, but its
# headers alone serve both builds).
# Debian installs them into /usr/include, which the Windows cross-build must not search: it
# holds the Linux C library's headers, which would shadow MinGW's. So both builds see them
# through a folder of the build tree that holds links to exactly these headers and no others.
# xxhash.h is used with XXH_INLINE_ALL, so there is no xxHash library to link.

set(digirec_header_folder ${CMAKE_BINARY_DIR}/header-libraries)
file(MAKE_DIRECTORY ${digirec_header_folder})

# Finds <header> (a path below an include folder) on the build machine, also when
# cross-building, and links <header>'s first component into the folder above.
function(digirec_header_library header debian_package)
    string(MAKE_C_IDENTIFIER "DIGIREC_INCLUDE_${header}" variable)
    find_path(${variable} ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ${variable})
        message(FATAL_ERROR "${header} was not found on this machine; install Debian's "
            "${debian_package} (apt-get install ${debian_package}), or set ${variable} to the "
            "folder that holds ${header}")
    endif()
    string(REGEX REPLACE "/.*" "" top ${header})
    file(CREATE_LINK ${${variable}}/${top} ${digirec_header_folder}/${top} SYMBOLIC)
endfunction()

digirec_header_library(CLI/CLI.hpp libcli11-dev)
digirec_header_library(nlohmann/json.hpp nlohmann-json3-dev)
digirec_header_library(xxhash.h libxxhash-dev)
digirec_header_library(stb/stb_image_write.h libstb-dev)

add_library(digirec_header_libraries INTERFACE)
# SYSTEM: their own warnings are not ours to fix, and -Werror would otherwise stop the build.
target_include_directories(digirec_header_libraries SYSTEM INTERFACE ${digirec_header_folder})
