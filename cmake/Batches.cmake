# Compiling sources in batches: one file that includes eight of a target's sources, compiled in
# their place. Most of a source's compile time goes to the headers it shares with the others
# (the standard library, GoogleTest, Qt, the JSON and command-line libraries), so a batch takes
# far less than its sources one by one: measured from scratch, the tests' compile time halves,
# the layers' drops by a quarter. ./test.sh builds its tests this way everywhere,
# and the layers too where the build does not make the Linux package (DIGIREC_UNITY_TESTS,
# DIGIREC_UNITY_LAYERS); a build without them compiles each source alone.
#
# A batch includes its sources by their path relative to its own folder, never by an absolute
# one, so that ccache finds it compiled in a clone in another folder. Sources in one batch
# share a file: names in their anonymous namespaces must not clash.

set(DIGIREC_BATCH_SIZE 8 CACHE STRING "Sources compiled in one batch")

# digirec_batches(<target>): the target's .cpp sources, as they stand now, compiled in batches.
function(digirec_batches target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_folder ${target} SOURCE_DIR)
    get_target_property(binary_folder ${target} BINARY_DIR)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(TRANSFORM sources PREPEND ${source_folder}/ REGEX "^[^/]")
    set(folder ${binary_folder}/batches)
    list(LENGTH sources count)
    set(batches "")
    set(first 0)
    set(number 0)
    while(first LESS count)
        math(EXPR length "${count} - ${first}")
        if(length GREATER DIGIREC_BATCH_SIZE)
            set(length ${DIGIREC_BATCH_SIZE})
        endif()
        list(SUBLIST sources ${first} ${length} members)
        set(content "")
        foreach(member IN LISTS members)
            file(RELATIVE_PATH included ${folder} ${member})
            string(APPEND content "#include \"${included}\"\n")
        endforeach()
        # Written only when its list changes, so that configuring again rebuilds nothing.
        set(batch ${folder}/${target}-${number}.cpp)
        file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
        list(APPEND batches ${batch})
        math(EXPR first "${first} + ${length}")
        math(EXPR number "${number} + 1")
    endwhile()
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
        PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batches})
    # A source in a batch is not the main file: GCC then warns of a type in the anonymous
    # namespace used by one outside it (a test fixture and its tests), as it would in a header.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
