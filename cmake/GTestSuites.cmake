# One CTest test per GoogleTest suite, where GoogleTest's own module adds one per test. Each CTest
# test is a process of its own, and under the sanitizers or Wine a process costs a tenth of a
# second or more before its first test starts: over some 900 tests, more than the tests
# themselves. A suite's tests share one process, as GoogleTest runs them by default, and a
# failure's output still names its test. A single test runs with the program's own
# --gtest_filter.
#
# The suites are listed when ctest starts and the program is newer than its list, by running it
# with --gtest_list_tests (under Wine for a Windows build): ListGTestSuites.cmake.

set(DIGIREC_LIST_GTEST_SUITES ${CMAKE_CURRENT_LIST_DIR}/ListGTestSuites.cmake)

# digirec_gtest_suites(<target> [PROPERTIES <name> <value>...]): CTest tests named
# <target>/<suite>, each with these test properties, run in this folder of the build.
function(digirec_gtest_suites target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-suites.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-suites-include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT "\
set(program [==[$<TARGET_FILE:${target}>]==])
set(list_file [==[${list_file}]==])
if(NOT EXISTS \"\${program}\")
    add_test([==[${target}/NOT_BUILT]==] [==[${target}/NOT_BUILT]==])
    return()
endif()
if(NOT EXISTS \"\${list_file}\" OR \"\${program}\" IS_NEWER_THAN \"\${list_file}\"
        OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${list_file}\")
    set(emulator [==[$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>]==])
    set(prefix [==[${target}]==])
    set(working_folder [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(properties [==[${arg_PROPERTIES}]==])
    include([==[${DIGIREC_LIST_GTEST_SUITES}]==])
endif()
include(\"\${list_file}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
