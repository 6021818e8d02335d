# Settings shared by every target of the project: the language level, the warnings
# and the strict Qt string macros. Link it PRIVATE from each library and executable.
# scripts/check-strict-qt.py proves that each macro reaches every compilation and acts; Qt 6.4
# has no macro against connections without a context object, scripts/check-qt-connect.py
# refuses them instead.
add_library(tandrel_common INTERFACE)
target_compile_features(tandrel_common INTERFACE cxx_std_20)
target_compile_options(tandrel_common INTERFACE -Wall -Wextra)
# CI builds with warnings as errors, so that a warning never lands; a developer's own build may
# go on past one while they work.
option(TANDREL_WERROR "Treat compiler warnings as errors" OFF)
if(TANDREL_WERROR)
    target_compile_options(tandrel_common INTERFACE -Werror)
endif()
target_compile_definitions(tandrel_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS)
set(CMAKE_CXX_EXTENSIONS OFF)

# Debian's hardening set (what dpkg-buildflags gives with hardening=+all) for the builds that are
# shipped: stack protector, fortified C library calls, position-independent executables and a
# read-only relocation table bound at start. Off by default for Debug and the sanitizer and fuzz
# builds, whose checks it would only blur; fortification needs optimisation, so it is left out of
# a Debug build that asks for the rest.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR TANDREL_SANITIZE OR TANDREL_TSAN OR TANDREL_FUZZ)
    set(hardening_default OFF)
else()
    set(hardening_default ON)
endif()
option(TANDREL_HARDENING "Build with Debian's hardening flags (default on outside Debug and sanitizer builds)"
    ${hardening_default})
if(TANDREL_HARDENING)
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
        $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
endif()

if(TANDREL_SANITIZE AND TANDREL_TSAN)
    message(FATAL_ERROR "TANDREL_SANITIZE and TANDREL_TSAN cannot be combined")
endif()
if(TANDREL_SANITIZE)
    # Set globally so that the flags reach every object file and the link of every executable.
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(TANDREL_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
if(TANDREL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TANDREL_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    if(TANDREL_TSAN)
        message(FATAL_ERROR "TANDREL_FUZZ and TANDREL_TSAN cannot be combined")
    endif()
    # Every library gets the fuzzer's coverage instrumentation, so that the fuzzer is guided by
    # the code under test and not only by its entry point; the fuzz targets add the fuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# tandrel_add_test(<name> [GUI | DESKTOP] SOURCES ... LIBS ...): one GoogleTest executable per
# subsystem, each test case registered with CTest. GUI tests get a QApplication and the helpers that
# answer modal dialogs; they run on the offscreen platform. DESKTOP marks a test without widgets of
# its own that drives the wizard program. Every other test is labelled "core" and built by the
# target tandrel_core_tests, which CI also runs under the sanitizers without building the widgets.
add_custom_target(tandrel_core_tests)
function(tandrel_add_test name)
    cmake_parse_arguments(ARG "GUI;DESKTOP" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_GUI)
        set(test_main tandrel_test_gui_main tandrel_test_gui)
    else()
        set(test_main tandrel_test_main)
    endif()
    if(ARG_GUI OR ARG_DESKTOP)
        set(label gui)
    else()
        set(label core)
        add_dependencies(tandrel_core_tests ${name})
    endif()
    target_link_libraries(${name} PRIVATE tandrel_common ${ARG_LIBS} ${test_main} GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS ${label})
endfunction()
