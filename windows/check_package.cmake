# Makes the Windows package and checks its contents: the programs, the
# sample calibration and G-code program, the notes and the dry-run script
# at the top, the simulated board only in its own folder, nothing else; and
# the samples are demo/stepcfg2.txt and demo/sample.gcode.
# cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DWORK=folder -DTOP=name
#       -DBOARD_DLL=cbw64.dll "-DPROGRAM_FILES=spiralplot.exe;..."
#       -DSAMPLE=.../demo/stepcfg2.txt -DGCODE_SAMPLE=.../demo/sample.gcode
#       -P check_package.cmake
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
list(TRANSFORM PROGRAM_FILES PREPEND ${TOP}/ OUTPUT_VARIABLE expected)
list(APPEND expected
  ${TOP}/INSTALL-WINDOWS.txt
  ${TOP}/make-dry-run.cmd
  ${TOP}/sample.gcode
  ${TOP}/simulated-board/${BOARD_DLL}
  ${TOP}/simulated-board/README.txt
  ${TOP}/stepcfg2.txt)
list(SORT expected)
if(NOT entries STREQUAL expected)
  string(REPLACE ";" "\n  " entries "${entries}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "${zip} holds\n  ${entries}\nnot\n  ${expected}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unpacked)
foreach(sample_file IN ITEMS ${SAMPLE} ${GCODE_SAMPLE})
  cmake_path(GET sample_file FILENAME name)
  file(READ ${WORK}/unpacked/${TOP}/${name} packaged)
  file(READ ${sample_file} sample)
  if(NOT packaged STREQUAL sample)
    message(FATAL_ERROR "the packaged ${name} is not ${sample_file}")
  endif()
endforeach()
string(REPLACE ";" "\n  " entries "${entries}")
message(STATUS "${zip}:\n  ${entries}")
