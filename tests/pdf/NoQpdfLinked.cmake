# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CTest: the window program and the command line never parse a
# document, so neither may link qpdf; the helper, which does, must, so that
# the check is seen to tell the two apart.
#   cmake -DWITHOUT="program..." -DWITH=helper -P NoQpdfLinked.cmake
function(needs_qpdf program result)
    execute_process(COMMAND readelf --dynamic ${program} OUTPUT_VARIABLE dynamic
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "readelf could not read ${program}")
    endif()
    if(dynamic MATCHES "\\(NEEDED\\)[^\n]*libqpdf")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

string(REPLACE " " ";" without "${WITHOUT}")
foreach(program IN LISTS without)
    needs_qpdf(${program} linked)
    if(linked)
        message(FATAL_ERROR "${program} links qpdf")
    endif()
endforeach()
needs_qpdf(${WITH} linked)
if(NOT linked)
    message(FATAL_ERROR "${WITH} does not link qpdf: the check cannot see it")
endif()
