# Run by scripts/check-windows.sh: compiles every file named in
# BUILD_DIR/windows-check-sources.txt with COMPILER (a MinGW-w64 g++) in
# syntax-only mode, with the include folders and definitions of its own
# compile command in BUILD_DIR/compile_commands.json. Nothing is linked and
# nothing runs. Fails when any file does not compile.
file(READ ${BUILD_DIR}/compile_commands.json database)
file(STRINGS ${BUILD_DIR}/windows-check-sources.txt sources)

# The compile command of each source file, by path.
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON file GET "${database}" ${i} file)
    string(JSON command GET "${database}" ${i} command)
    string(SHA1 key "${file}")
    set(command_${key} "${command}")
endforeach()

set(failed)
list(LENGTH sources total)
foreach(source ${sources})
    string(SHA1 key "${source}")
    if(NOT DEFINED command_${key})
        message(SEND_ERROR "no compile command for ${source}")
        list(APPEND failed ${source})
        continue()
    endif()
    separate_arguments(arguments UNIX_COMMAND "${command_${key}}")
    # Keep the include folders, definitions and language options; drop the
    # host compiler, the object file and position-independent code (no
    # meaning for Windows objects).
    list(POP_FRONT arguments)
    set(options)
    set(skipNext FALSE)
    foreach(argument ${arguments})
        if(skipNext)
            set(skipNext FALSE)
        elseif(argument STREQUAL "-o" OR argument STREQUAL "-c" OR argument STREQUAL "-MF"
               OR argument STREQUAL "-MT")
            set(skipNext TRUE)
        elseif(NOT argument MATCHES "^-(fPIC|MD|MMD)$")
            list(APPEND options ${argument})
        endif()
    endforeach()
    execute_process(COMMAND ${COMPILER} ${options} -fsyntax-only ${source}
                    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE errors)
    if(NOT result EQUAL 0)
        message("${errors}")
        message(SEND_ERROR "does not compile for Windows: ${source}")
        list(APPEND failed ${source})
    elseif(errors)
        message("${errors}")
    endif()
endforeach()
list(LENGTH failed failures)
if(failures)
    message(FATAL_ERROR "${failures} of ${total} sources do not compile for Windows")
endif()
message(STATUS "all ${total} sources compile for Windows (syntax only, nothing linked)")
