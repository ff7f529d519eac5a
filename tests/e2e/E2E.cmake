include_guard(GLOBAL)

# End-to-end tests: each test case runs in its own private X session (Xvfb, openbox, a D-Bus
# session bus, temporary HOME and XDG folders) started and stopped by with-x-session.sh.
#
# sorvel_add_e2e_test(name SOURCES … LIBS … [ENVIRONMENT VAR=value …] [TIMEOUT seconds]
#                     [PREFIX text])
#   One GoogleTest executable linked with sorvel_e2e_support (E2ESupport.h) and
#   sorvel_test_support; every test case becomes one CTest
#   test with the label e2e, run (and listed) through the script. TIMEOUT bounds one case
#   (default 90 s); the script stops the case itself 10 s before CTest would.
#   The cases see LANG=ko_KR.UTF-8, the ENVIRONMENT given, and SORVEL_TESTWINDOW, the path of the
#   project's test window program; HOME, XDG_* and DISPLAY come from the script. PREFIX goes
#   before every case's CTest name, for one source built for several sessions
#   (ENVIRONMENT SORVEL_E2E_WM=…). SCRIPT names another session script than with-x-session.sh
#   (with-mutter-session.sh: a headless GNOME Wayland session with XWayland; with-sway.sh: a
#   headless sway with XWayland). A script answers 77 where the desktop it starts is not
#   installed: such a case shows as skipped.
set(SORVEL_E2E_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/with-x-session.sh)
set(SORVEL_E2E_MUTTER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/with-mutter-session.sh)
set(SORVEL_E2E_SWAY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/with-sway.sh)

# The paste target and second clipboard owner of the tests (see testwindow/main.cpp).
add_executable(sorvel-testwindow ${CMAKE_CURRENT_LIST_DIR}/testwindow/main.cpp)
target_link_libraries(sorvel-testwindow PRIVATE Qt6::Widgets)

# The keyboard of a headless mutter session's user (see mutterkeyboard/main.cpp).
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
add_executable(sorvel-mutter-keyboard ${CMAKE_CURRENT_LIST_DIR}/mutterkeyboard/main.cpp)
target_link_libraries(sorvel-mutter-keyboard PRIVATE Qt6::DBus)

# Processes, xclip, xdotool and the test window for the tests (E2ESupport.h).
add_library(sorvel_e2e_support STATIC ${CMAKE_CURRENT_LIST_DIR}/E2ESupport.cpp)
target_include_directories(sorvel_e2e_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sorvel_e2e_support PUBLIC sorvel_test_support Qt6::Core PRIVATE PkgConfig::XCB)

function(sorvel_add_e2e_test name)
    cmake_parse_arguments(T "SERIAL" "TIMEOUT;PREFIX;SCRIPT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    if(NOT T_SCRIPT)
        set(T_SCRIPT ${SORVEL_E2E_SCRIPT})
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 90)
    endif()
    math(EXPR script_timeout "${T_TIMEOUT} - 10")
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE sorvel_e2e_support sorvel_test_support ${T_LIBS})
    add_dependencies(${name} sorvel-testwindow)
    # The environment goes on the command line (env VAR=… script test …): gtest_discover_tests
    # of CMake 3.25 splits a list-valued ENVIRONMENT property into separate properties, so only
    # its first variable would arrive. Listing the cases runs through the script as well.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
        "env;LANG=ko_KR.UTF-8;SORVEL_E2E_TIMEOUT=${script_timeout};SORVEL_TESTWINDOW=$<TARGET_FILE:sorvel-testwindow>;${T_ENVIRONMENT};${T_SCRIPT}")
    # SERIAL: the test runs alone, for programs that are slow to answer on a loaded machine in
    # ways the test cannot wait out (a file manager's accessibility tree lags behind its keys).
    set(serial)
    if(T_SERIAL)
        set(serial RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name}
        TEST_PREFIX "${T_PREFIX}"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS e2e TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77 ${serial}
    )
endfunction()
