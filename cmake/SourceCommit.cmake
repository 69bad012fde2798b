# Writes the header that names the commit digirec is built from, run at every build so that a
# new commit shows in `digirec --version` without configuring again. The header is rewritten
# only when the commit changed, so an unchanged tree rebuilds nothing.
#   -DSOURCE_DIR=<the sources>  -DOUTPUT=<the header>  [-DCOMMIT=<a commit given by hand>]
# Where the commit comes from, first found first: COMMIT (for builders whose copy of the
# sources has neither history nor a commit stamped in); git, in a clone ("-modified" when files
# differ from that commit); cmake/source-commit.txt, which `git archive` stamps (its
# export-subst attribute). Without any of these, no commit is named.
set(commit "${COMMIT}")
if(commit STREQUAL "" AND EXISTS "${SOURCE_DIR}/.git")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
            OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain
                --untracked-files=no
            OUTPUT_VARIABLE changes ERROR_QUIET)
        if(commit AND changes)
            string(APPEND commit "-modified")
        endif()
    endif()
endif()
if(commit STREQUAL "" AND EXISTS "${SOURCE_DIR}/cmake/source-commit.txt")
    file(STRINGS "${SOURCE_DIR}/cmake/source-commit.txt" stamped LIMIT_COUNT 1)
    # Unstamped, the file still holds git's placeholder.
    if(stamped MATCHES "^[0-9a-f]+$")
        set(commit "${stamped}")
    endif()
endif()
set(text "// Made by cmake/SourceCommit.cmake at build time.\n#define DIGIREC_COMMIT \"${commit}\"\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
