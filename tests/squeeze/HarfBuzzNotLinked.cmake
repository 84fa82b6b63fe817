# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CTest: the helper starts afresh for every job, and most jobs carry no
# CFF program, so it loads HarfBuzz only when a font program needs it; linked,
# HarfBuzz and the libraries it brings would be loaded at every start.
#   cmake -DHELPER=helper -P HarfBuzzNotLinked.cmake
execute_process(COMMAND readelf --dynamic ${HELPER} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "readelf could not read ${HELPER}")
endif()
if(NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*libqpdf")
    message(FATAL_ERROR "${HELPER} shows no libraries it needs: the check cannot see them")
endif()
if(dynamic MATCHES "\\(NEEDED\\)[^\n]*libharfbuzz")
    message(FATAL_ERROR "${HELPER} links HarfBuzz")
endif()
