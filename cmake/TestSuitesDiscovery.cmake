# Run by ctest before the tests (see tavlen_discover_test_suites in cmake/TestSuites.cmake): lists a test program's
# GoogleTest cases and writes one ctest test for each plain suite, which runs all of its cases in one process, one for
# each test of a parameterized suite, which runs it with all of its parameters in one process ("Prefix/Suite.test"),
# and one for each case of a typed suite, named as gtest_discover_tests names it. With TEST_EACH_CASE, every case of a
# parameterized suite is a test of its own too.
#
# In: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_FILTER (a gtest filter, or empty), TEST_EACH_CASE, TEST_PROPERTIES (a
# list of property and value), CTEST_FILE, TEST_DISCOVERY_TIMEOUT.

set(filter_args)
set(negative "")
if(TEST_FILTER)
    set(filter_args "--gtest_filter=${TEST_FILTER}")
    # A suite's own filter keeps out what the program's filter keeps out.
    string(FIND "${TEST_FILTER}" "-" dash)
    if(dash EQUAL 0)
        string(SUBSTRING "${TEST_FILTER}" 1 -1 negative)
    else()
        message(FATAL_ERROR "A test program's filter for its suites may only leave tests out: ${TEST_FILTER}")
    endif()
endif()

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests ${filter_args}
    WORKING_DIRECTORY "${TEST_WORKING_DIR}"
    TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE output
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}")
endif()

# Every value is written in bracket quotes, so that no text of a name or a property is read as CMake syntax.
function(bracket out value)
    set(eq "=")
    while(value MATCHES "]${eq}]")
        string(APPEND eq "=")
    endwhile()
    set(${out} "[${eq}[${value}]${eq}]" PARENT_SCOPE)
endfunction()

set(properties "")
foreach(item IN LISTS TEST_PROPERTIES)
    bracket(quoted "${item}")
    string(APPEND properties " ${quoted}")
endforeach()

set(script "")
macro(add_one name filter)
    bracket(quoted_name "${name}")
    bracket(quoted_filter "--gtest_filter=${filter}")
    bracket(quoted_exe "${TEST_EXECUTABLE}")
    bracket(quoted_dir "${TEST_WORKING_DIR}")
    string(APPEND script "add_test(${quoted_name} ${quoted_exe} ${quoted_filter})\n")
    string(APPEND script "set_tests_properties(${quoted_name} PROPERTIES WORKING_DIRECTORY ${quoted_dir}${properties})\n")
endmacro()

string(REPLACE "\n" ";" lines "${output}")
set(suite "")
set(suite_listed FALSE)
set(methods_listed "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        set(suite_listed FALSE)
    elseif(suite AND line MATCHES "^  ([^ #]+)")
        set(test "${CMAKE_MATCH_1}")
        if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
            continue()
        endif()
        if(suite MATCHES "/" AND test MATCHES "^([^/]+)/" AND NOT TEST_EACH_CASE)
            # A parameterized test's cases, one process for all of its parameters.
            set(method "${suite}.${CMAKE_MATCH_1}")
            list(FIND methods_listed "${method}" listed_at)
            if(listed_at EQUAL -1)
                list(APPEND methods_listed "${method}")
                if(negative)
                    add_one("${method}" "${method}/*:-${negative}")
                else()
                    add_one("${method}" "${method}/*")
                endif()
            endif()
        elseif(suite MATCHES "/")
            add_one("${suite}.${test}" "${suite}.${test}")
        elseif(NOT suite_listed)
            set(suite_listed TRUE)
            if(negative)
                add_one("${suite}" "${suite}.*:-${negative}")
            else()
                add_one("${suite}" "${suite}.*")
            endif()
        endif()
    endif()
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
