# Fails unless PROGRAM is marked large-address-aware in its header, as a 32-bit Windows program
# needs to be for more than 2 GiB. OBJDUMP comes with the cross compiler.
find_program(objdump_path ${OBJDUMP})
if(NOT objdump_path)
    message(FATAL_ERROR "no ${OBJDUMP} to read the program's header with")
endif()
execute_process(COMMAND ${objdump_path} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot read ${PROGRAM}")
endif()
# The header's characteristics, one flag a line after their value.
if(NOT dump MATCHES "Characteristics 0x[0-9a-fA-F]+\n([^\n]*\n)*[ \t]*large address aware")
    message(FATAL_ERROR "${PROGRAM} is not large-address-aware")
endif()
message("${PROGRAM}: large address aware")
