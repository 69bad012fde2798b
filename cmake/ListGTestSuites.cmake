# Writes <list_file>: one CTest test per GoogleTest suite of <program>, named <prefix>/<suite>,
# running that suite's tests (--gtest_filter=<suite>.*) in <working_folder> under <emulator>
# (none, or Wine), with the test properties in <properties>. Included by ctest when it reads the
# build's tests (GTestSuites.cmake says when).

execute_process(COMMAND ${emulator} "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${working_folder}" TIMEOUT 120
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} could not list its tests (${result}):\n${listing}${errors}")
endif()

# A suite's line is its name and a dot, then perhaps a comment; its tests' lines are indented.
# Lines before them are the program's own (GoogleTest's main says where it comes from).
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
        list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
endforeach()
if(NOT suites)
    message(FATAL_ERROR "${program} lists no tests:\n${listing}")
endif()

set(command "")
foreach(word IN LISTS emulator ITEMS "${program}")
    string(APPEND command " [==[${word}]==]")
endforeach()
set(test_properties " WORKING_DIRECTORY [==[${working_folder}]==]")
foreach(word IN LISTS properties)
    string(APPEND test_properties " [==[${word}]==]")
endforeach()
set(content "")
foreach(suite IN LISTS suites)
    set(name "[==[${prefix}/${suite}]==]")
    string(APPEND content "add_test(${name}${command} [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties(${name} PROPERTIES${test_properties})\n")
endforeach()
# Whole or not at all: a list cut short would drop suites without a word.
file(WRITE "${list_file}.new" "${content}")
file(RENAME "${list_file}.new" "${list_file}")
