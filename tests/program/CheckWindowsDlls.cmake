# Fails when PROGRAM imports a DLL that is not part of Windows (a compiler runtime, say), so
# that digirec.exe stays one file that runs on any Windows. OBJDUMP comes with the cross
# compiler.
find_program(objdump_path ${OBJDUMP})
if(NOT objdump_path)
    message(FATAL_ERROR "no ${OBJDUMP} to read the program's imports with")
endif()
execute_process(COMMAND ${objdump_path} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
set(windows_own KERNEL32.dll msvcrt.dll SHELL32.dll USER32.dll GDI32.dll ADVAPI32.dll
    COMCTL32.dll ntdll.dll)
foreach(line IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    list(FIND windows_own "${dll}" known)
    if(known EQUAL -1)
        message(FATAL_ERROR "${PROGRAM} needs ${dll}, which Windows does not have")
    endif()
    message("imports ${dll}")
endforeach()
