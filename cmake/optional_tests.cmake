# Tests that need a tool or library this machine lacks are left out of the
# run and listed in their place as skipped, with what they need in the
# test's name: ctest shows why, and configuring never fails for them.
#
#   steptable_skip_tests(target "Suite.Test" "needs X (Debian package y)")
#     before steptable_discover_tests(target ...): the gtest pattern of the
#     tests of target that cannot run here.
#   steptable_discover_tests(target [gtest_discover_tests options])
include(GoogleTest)

function(steptable_skip_tests target pattern reason)
  set_property(TARGET ${target} APPEND PROPERTY STEPTABLE_SKIPPED_TESTS "${pattern}")
  set(name "${pattern} (skipped: ${reason})")
  add_test(NAME "${name}" COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
  set_tests_properties("${name}" PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
  message(STATUS "Skipping ${pattern}: ${reason}")
endfunction()

function(steptable_discover_tests target)
  get_property(skipped TARGET ${target} PROPERTY STEPTABLE_SKIPPED_TESTS)
  set(filter)
  if(skipped)
    list(JOIN skipped ":" patterns)
    set(filter TEST_FILTER "-${patterns}")
  endif()
  gtest_discover_tests(${target} ${filter} ${ARGN})
endfunction()
