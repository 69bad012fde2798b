# Fails unless each of PROGRAMS (a list) is marked large-address-aware in its header, as a
# 32-bit Windows program needs to be for more than 2 GiB. OBJDUMP comes with the cross compiler.
find_program(objdump_path ${OBJDUMP})
if(NOT objdump_path)
    message(FATAL_ERROR "no ${OBJDUMP} to read the programs' headers with")
endif()
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND ${objdump_path} -p ${program} OUTPUT_VARIABLE dump
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot read ${program}")
    endif()
    # The header's characteristics, one flag a line after their value.
    if(NOT dump MATCHES "Characteristics 0x[0-9a-fA-F]+\n([^\n]*\n)*[ \t]*large address aware")
        message(FATAL_ERROR "${program} is not large-address-aware")
    endif()
    message("${program}: large address aware")
endforeach()
