# Makes the Windows package and checks its contents: the programs, the
# sample calibration and the notes at the top, the simulated board only in
# its own folder, nothing else; and the sample is demo/stepcfg2.txt.
# cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DWORK=folder -DTOP=name
#       -DBOARD_DLL=cbw64.dll -DSAMPLE=.../demo/stepcfg2.txt -P check_package.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(zip ${WORK}/${TOP}.zip)
if(NOT status EQUAL 0 OR NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack did not make ${zip}:\n${output}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip}
                RESULT_VARIABLE status OUTPUT_VARIABLE listing)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list ${zip}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "(^|/)$")  # folders
list(SORT entries)
set(expected
  ${TOP}/INSTALL-WINDOWS.txt
  ${TOP}/dragonplot.exe
  ${TOP}/plotpreview.exe
  ${TOP}/portreset.exe
  ${TOP}/porttime.exe
  ${TOP}/simulated-board/${BOARD_DLL}
  ${TOP}/simulated-board/README.txt
  ${TOP}/spiralplot.exe
  ${TOP}/stepcfg2.txt)
list(SORT expected)
if(NOT entries STREQUAL expected)
  string(REPLACE ";" "\n  " entries "${entries}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "${zip} holds\n  ${entries}\nnot\n  ${expected}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unpacked)
file(READ ${WORK}/unpacked/${TOP}/stepcfg2.txt packaged)
file(READ ${SAMPLE} sample)
if(NOT packaged STREQUAL sample)
  message(FATAL_ERROR "the packaged stepcfg2.txt is not ${SAMPLE}")
endif()
string(REPLACE ";" "\n  " entries "${entries}")
message(STATUS "${zip}:\n  ${entries}")
