# Every printed number depends on IEEE double arithmetic rounded after each
# operation, in the order the source gives. These settings apply to every
# target of the project: no contraction into fused multiply-add, no value-
# changing optimisations, and SSE2 rather than the x87 unit on 32-bit x86.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffp-contract=off -fno-fast-math)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "86")
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
elseif(MSVC)
  add_compile_options(/fp:precise)
endif()
