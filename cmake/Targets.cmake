# Shared compile settings and helpers that make one static library per source folder.

add_library(tavlen_warnings INTERFACE)
target_compile_options(tavlen_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Werror -Wnon-virtual-dtor -Woverloaded-virtual $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)

add_library(tavlen_qt_defines INTERFACE)
target_compile_definitions(tavlen_qt_defines INTERFACE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
    QT_NO_CAST_FROM_BYTEARRAY QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_FOREACH)

# lld, where it is installed, links the large test programs in a third of GNU ld's time (the application's tests,
# sanitized: 6.6 s against 21 s on one core).
find_program(TAVLEN_LLD ld.lld)
if(TAVLEN_LLD)
    add_link_options(-fuse-ld=lld)
endif()

if(TAVLEN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    # Clang readies every function's frame for a check of stack frames used after their function returned, which
    # the suite never turns on (nor did GCC's build have it): that alone took a third of a test of our own code's
    # time (the chart's readings, 13.3 s of processor time against 10.1 s).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-fsanitize-address-use-after-return=never)
    endif()
    # Programs linked at a fixed address: a test program starts 40 % sooner without the millions of relocations its
    # loader applies first (the view tests: 0.6 s against 1.05 s), and the suite starts one for every test.
    add_link_options(-fsanitize=address,undefined -no-pie)
endif()

# The fuzz build (clang only): every library carries libFuzzer's coverage hooks; fuzz/ adds the drivers.
if(TAVLEN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TAVLEN_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
    endif()
    # -O1 after the build type's flags: several times the executions per second of -O0, assertions kept.
    # Clang 14 cannot emit coroutines with coverage and the function-type check together ("cannot represent a
    # difference across sections"): that one check of UBSan is left out.
    add_compile_options(-O1 -gline-tables-only -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=function
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Unity batches: a folder's files compile several to a translation unit, so the headers and templates they share are
# compiled once a batch instead of once a file. A file that defines a name of its own (in an anonymous namespace)
# that another file of its folder defines too is compiled alone: it is listed below. TAVLEN_UNITY_BUILD=OFF compiles
# file by file.
option(TAVLEN_UNITY_BUILD "Compile each folder's files in batches" ON)
set(TAVLEN_UNITY_ALONE
    src/bridge/WireParser.cpp src/bridge/WireSchema.cpp src/storage/MonitorCheckRecord.cpp
    src/browser/BrowserConnections.cpp src/providers/OllamaChat.cpp src/providers/OpenAIReadingAnswer.cpp
    src/providers/OpenAIReadingRequest.cpp src/history/ChartSnapshotReader.cpp src/ui/kit/TavlenButtonPainter.cpp
    src/ui/settings/AddModelView.cpp src/ui/settings/ProviderKeyFields.cpp src/ui/steps/StepsDelayStepper.cpp
    src/ui/steps/StepsReadingResults.cpp src/ui/steps/StepsScreenshotFrame.cpp src/ui/steps/StepsOpenPageCard.cpp
    src/ui/history/MonitorHistoryView.cpp src/ui/workspace/MonitorSchedulePanes.cpp src/ui/workspace/WorkspaceView.cpp
    tests/execution/SQLiteScheduleRepositoryTest.cpp tests/history/ChartSeriesCompactTest.cpp
    tests/history/ChartWindowReadingsDifferentialTest.cpp tests/history/MonitorChartsTest.cpp
    tests/workspace/ScheduleDraftTest.cpp tests/workspace/StepsSessionTest.cpp tests/bridge/BrowserListenerTest.cpp
    tests/bridge/WireCheckDifferentialTest.cpp tests/browser/BrowserSessionTest.cpp tests/e2e/CaptureWindowTest.cpp
    tests/e2e/ManualCheckTest.cpp tests/providers/HttpExchangeTest.cpp tests/providers/OllamaClientTest.cpp
    tests/providers/StatusMappingTest.cpp tests/steps/StepsModelTest.cpp tests/storage/ReadOnlyWorkspaceTest.cpp
    tests/ui/steps/StepsEditorStateTest.cpp tests/ui/steps/StepsValidationFocusTest.cpp tests/runtime/TimeoutTest.cpp
    tests/e2e/PlainPartPagesTest.cpp tests/e2e/StillPagesMeasurement.cpp
    # The steps editor's texts, which it includes, and the workspace view's declare the same names in one namespace.
    tests/ui/workspace/ConfigurationPopoverSettlingAtFontDpiTest.cpp)
list(TRANSFORM TAVLEN_UNITY_ALONE PREPEND "${PROJECT_SOURCE_DIR}/")

# tavlen_unity(<target> [BATCH <files>]): sixteen files a unit unless told. A test program's files share their
# doubles and fixtures, whose templates a unit compiles once: two of its batches of eight compiled as one unit took
# 61 s against 104 s.
function(tavlen_unity target)
    cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
    if(NOT TAVLEN_UNITY_BUILD)
        return()
    endif()
    if(NOT ARG_BATCH)
        set(ARG_BATCH 16)
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_BATCH})
    # Source properties belong to the directory that adds the target, which is the caller's.
    set_source_files_properties(${TAVLEN_UNITY_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    # GCC warns of a type of an anonymous namespace held by another type (a lambda in a template's coroutine frame)
    # outside a unit's main file, which every file of a batch is.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# tavlen_folder_library(<folder> [QT] DEPS <targets...>)
# Builds every .cpp in src/<folder> (except main.cpp) into the static library tavlen_<folder>.
# Headers are included by their file name; a folder's headers are visible only to targets linking it.
function(tavlen_folder_library folder)
    cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
    string(REPLACE "/" "_" name "${folder}")
    set(target "tavlen_${name}")
    file(GLOB sources CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/src/${folder}/*.h")
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    add_library(${target} STATIC ${sources})
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src/${folder}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE tavlen_warnings)
    if(ARG_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        target_link_libraries(${target} PUBLIC tavlen_qt_defines)
    endif()
    tavlen_unity(${target})
endfunction()
