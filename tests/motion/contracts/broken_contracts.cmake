# Compiles broken_contracts.cpp with one contract broken and passes when
# the compiler refuses it naming the concept; with BREAK=NOTHING (CONCEPT
# none), passes when it compiles, so that every refusal is the break's.
#   cmake -DCOMPILER=c++ -DINCLUDE=motion/ -DSOURCE=broken_contracts.cpp
#         -DBREAK=OUTPUT_WITHOUT_DWELL -DCONCEPT=run_output -P broken_contracts.cmake
set(ENV{LC_ALL} C)  # plain quotes in the messages
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE} -D${BREAK} ${SOURCE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE printed
  ERROR_VARIABLE printed)
if(CONCEPT STREQUAL "none")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the records with nothing broken do not compile:\n${printed}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "${BREAK}: compiled, but must be refused for ${CONCEPT}")
endif()
# GCC: "required for the satisfaction of 'run_output<Output>'"; clang:
# "does not satisfy 'run_output'", or for a concept of two types
# "'walks_through<...>' evaluated to false".
if(NOT printed MATCHES "satisf[a-z]* [a-z ]*'${CONCEPT}[<']|'${CONCEPT}<[^']*' evaluated to false")
  message(FATAL_ERROR "${BREAK}: refused without naming ${CONCEPT}:\n${printed}")
endif()
