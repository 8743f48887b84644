# Included by the top level before any target when LUMIVUE_BUILD_FUZZ is on:
# everything the fuzz targets link (our libraries and plug-in sources) reports
# its coverage to libFuzzer. libFuzzer comes with clang only.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "LUMIVUE_BUILD_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link)
