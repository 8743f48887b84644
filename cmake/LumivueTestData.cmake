# lv_find_testdata(): sets LUMIVUE_TESTDATA to the folder of pictures written by
# others that the tests and benchmarks read: the cache value or the environment
# variable LUMIVUE_TESTDATA when given, else ../shared/testdata beside the
# checkout when it is there; empty otherwise (the tests that need it skip).
function(lv_find_testdata)
  set(LUMIVUE_TESTDATA "${LUMIVUE_TESTDATA}" CACHE PATH "Folder of third-party test pictures")
  set(folder "${LUMIVUE_TESTDATA}")
  if(NOT folder AND DEFINED ENV{LUMIVUE_TESTDATA})
    set(folder "$ENV{LUMIVUE_TESTDATA}")
  endif()
  if(NOT folder AND EXISTS "${CMAKE_SOURCE_DIR}/../shared/testdata/SOURCES.md")
    set(folder "${CMAKE_SOURCE_DIR}/../shared/testdata")
  endif()
  if(folder)
    get_filename_component(folder "${folder}" ABSOLUTE)
  endif()
  set(LUMIVUE_TESTDATA "${folder}" PARENT_SCOPE)
endfunction()
