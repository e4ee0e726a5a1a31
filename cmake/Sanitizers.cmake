# Builds for finding faults rather than for use. TARDEX_SANITIZE puts every program and test under
# AddressSanitizer and UndefinedBehaviorSanitizer, each stopping at its first report, so that a
# report fails the test that caused it. TARDEX_FUZZ (clang only) adds libFuzzer's instrumentation
# to the same, and the fuzz targets of fuzz/ become fuzzers instead of corpus replays.
option(TARDEX_SANITIZE "Build everything under AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TARDEX_FUZZ "Build the fuzz targets as libFuzzer programs (clang)" OFF)

set(TARDEX_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
if(TARDEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARDEX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(${TARDEX_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(${TARDEX_SANITIZER_FLAGS})
elseif(TARDEX_SANITIZE)
  add_compile_options(${TARDEX_SANITIZER_FLAGS})
  add_link_options(${TARDEX_SANITIZER_FLAGS})
  # g++ warns of uninitialised values inside <regex> and <functional> once the sanitizers
  # rewrite the code (its manual says the sanitizers raise this warning's false positives); the
  # plain build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
