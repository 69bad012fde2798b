# The layers of src/, one static library each: platform at the bottom; device and description
# on it; capture on both; form on capture; the faces on form; export and commands on
# description; the command line and the program on top. Headers are included as
# "<layer>/Name.h". A layer's public include folder, in the build tree, holds one entry: a link
# named <layer> to src/<layer>. So a target finds the headers of the layers it links and of
# none other: a layer that includes one above it (or beside it) does not compile.

set(digirec_layer_folder ${CMAKE_BINARY_DIR}/layer-headers)

# digirec_layer(<layer> [LIBRARY <name>] [SOURCES <files>] [LINKS <targets>]): the library
# digirec_<layer> (or <name>) of src/<layer>/*.cpp (or of SOURCES, in src/<layer>), linking LINKS
# publicly: the layers whose headers its own include.
function(digirec_layer layer)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIBRARY" "SOURCES;LINKS")
    set(library digirec_${layer})
    if(arg_LIBRARY)
        set(library ${arg_LIBRARY})
    endif()
    set(folder ${CMAKE_SOURCE_DIR}/src/${layer})
    if(arg_SOURCES)
        list(TRANSFORM arg_SOURCES PREPEND ${folder}/ OUTPUT_VARIABLE sources)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    endif()
    add_library(${library} STATIC ${sources})
    set(root ${digirec_layer_folder}/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${layer} SYMBOLIC)
    target_include_directories(${library} PUBLIC ${root})
    target_link_libraries(${library} PUBLIC ${arg_LINKS})
    if(DIGIREC_UNITY_LAYERS)
        digirec_batches(${library})
    endif()
endfunction()
