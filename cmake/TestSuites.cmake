# tavlen_discover_test_suites(<target> [EACH_CASE] [TEST_FILTER <negative gtest filter>]
#                             [PROPERTIES <property value>...])
#
# As gtest_discover_tests, listed when ctest starts, but a plain suite's cases run in one process, as one ctest test
# named after the suite: every test program start under the sanitizers costs 0.3 s to 0.6 s before its first case
# (loading, registering globals, a QApplication, the leak check at exit), which the suite paid about 1,700 times.
# A parameterized test runs with all of its parameters in one process too ("FontDpi/Suite.test"): a view test program
# takes 1.2 s to 1.6 s of processor time to start and end, and the view tests that run each case again on a screen of
# their own start a second one for it anyway. A typed suite's cases keep a ctest test each, and with EACH_CASE every
# parameterized case does. TEST_FILTER may only leave tests out ("-Suite.*:Other.*").
set(TAVLEN_TEST_SUITES_DISCOVERY "${CMAKE_CURRENT_LIST_DIR}/TestSuitesDiscovery.cmake")

function(tavlen_discover_test_suites target)
    cmake_parse_arguments(ARG "EACH_CASE" "TEST_FILTER" "PROPERTIES" ${ARGN})
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    string(CONCAT content
        "set(TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])\n"
        "set(TEST_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
        "set(TEST_FILTER [==[${ARG_TEST_FILTER}]==])\n"
        "set(TEST_EACH_CASE ${ARG_EACH_CASE})\n"
        "set(TEST_PROPERTIES [==[${ARG_PROPERTIES}]==])\n"
        "set(CTEST_FILE [==[${ctest_file}]==])\n"
        "set(TEST_DISCOVERY_TIMEOUT 60)\n"
        "if(EXISTS \"\${TEST_EXECUTABLE}\")\n"
        "  if(NOT EXISTS \"\${CTEST_FILE}\" OR NOT \"\${CTEST_FILE}\" IS_NEWER_THAN \"\${TEST_EXECUTABLE}\" OR\n"
        "     NOT \"\${CTEST_FILE}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
        "     NOT \"\${CTEST_FILE}\" IS_NEWER_THAN [==[${TAVLEN_TEST_SUITES_DISCOVERY}]==])\n"
        "    include([==[${TAVLEN_TEST_SUITES_DISCOVERY}]==])\n"
        "  endif()\n"
        "  include(\"\${CTEST_FILE}\")\n"
        "else()\n"
        "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
