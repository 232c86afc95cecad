find_package(GTest REQUIRED)

# One GoogleTest binary per test source file, each case registered with CTest
# under the given label ("unit", "peer" or "e2e").
#   tolmo_add_gtests(LABEL unit LIBS tvt_static SOURCES a_test.cpp b_test.cpp)
function(tolmo_add_gtests)
  cmake_parse_arguments(ARG "" "LABEL;PREFIX;TIMEOUT" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  # Tests whose work is heavy (TIMEOUT, in seconds) get a limit of their own
  # over the presets' five minutes.
  set(limit "")
  if(ARG_TIMEOUT)
    set(limit TIMEOUT ${ARG_TIMEOUT})
  endif()
  # The binaries of one call share their flags, so GoogleTest's headers are
  # compiled once, by the first, and the others reuse that.
  set(pch_host "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(name "${src}" NAME_WE)
    set(target "${ARG_PREFIX}${name}")
    add_executable(${target} "${src}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    if(pch_host)
      target_precompile_headers(${target} REUSE_FROM ${pch_host})
    else()
      target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
      set(pch_host ${target})
    endif()
    gtest_discover_tests(${target}
      PROPERTIES LABELS ${ARG_LABEL} ${limit}
      # Listing a binary's tests is quick, but not on a machine busy with other builds.
      DISCOVERY_TIMEOUT 300)
  endforeach()
endfunction()
