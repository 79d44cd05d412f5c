# Helpers that give every target of ours the same warnings and test set-up.
include(${CMAKE_CURRENT_LIST_DIR}/QuilloraLibrary.cmake)

# Tests never touch the real user's files: every test process gets a home,
# data folder, config folder, runtime folder and registry folder of its own
# below the build tree. Fixtures that need a clean slate make their own.
set(QUILLORA_TEST_SANDBOX ${CMAKE_BINARY_DIR}/test-sandbox)
# Nor do they see the session they are run from: a developer's display,
# bus, desktop or Wayland compositor would change what the programs choose.
# A test that needs one starts its own.
set(QUILLORA_TEST_SESSION_VARIABLES
    DISPLAY XAUTHORITY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE XDG_SESSION_ID DESKTOP_SESSION
    KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID
    QUILLORA_DESKTOP QUILLORA_LOCKER)
set(QUILLORA_TEST_ENVIRONMENT)
foreach(variable ${QUILLORA_TEST_SESSION_VARIABLES})
    list(APPEND QUILLORA_TEST_ENVIRONMENT -u ${variable})
endforeach()
list(APPEND QUILLORA_TEST_ENVIRONMENT
    "HOME=${QUILLORA_TEST_SANDBOX}/home"
    "XDG_DATA_HOME=${QUILLORA_TEST_SANDBOX}/home/.local/share"
    "XDG_CONFIG_HOME=${QUILLORA_TEST_SANDBOX}/home/.config"
    "XDG_RUNTIME_DIR=${QUILLORA_TEST_SANDBOX}/run"
    "QUILLORA_REGISTRY_DIR=${QUILLORA_TEST_SANDBOX}/registry"
    "LC_ALL=C.UTF-8")
# The session bus of the tests that need one keeps its files in the runtime
# folder, which must exist before they start.
file(MAKE_DIRECTORY ${QUILLORA_TEST_SANDBOX}/run)

# That bus activates only the services the tests start on purpose (xfconf's
# daemon), so a desktop installed on the machine, with its own notification
# or screensaver service, changes no test's outcome.
set(QUILLORA_TEST_BUS_SERVICES ${CMAKE_BINARY_DIR}/test-bus/services)
file(MAKE_DIRECTORY ${QUILLORA_TEST_BUS_SERVICES})
foreach(service org.xfce.Xfconf.service)
    if(EXISTS /usr/share/dbus-1/services/${service})
        configure_file(/usr/share/dbus-1/services/${service} ${QUILLORA_TEST_BUS_SERVICES}/${service}
            COPYONLY)
    endif()
endforeach()
set(QUILLORA_TEST_BUS_CONFIG ${CMAKE_BINARY_DIR}/test-bus/session.conf)
configure_file(${PROJECT_SOURCE_DIR}/tests/support/test_session_bus.conf.in
    ${QUILLORA_TEST_BUS_CONFIG} @ONLY)

# quillora_test(NAME SOURCES ... LIBS ... [LABELS ...] [SESSION_BUS] [RESOURCE_LOCK NAME])
# One GoogleTest program per tested folder; every case becomes a CTest test.
# SESSION_BUS runs each case on a private D-Bus session bus of its own
# (dbus-run-session with the test bus above). No test waits for another: a
# case that runs the programs gives them a runtime folder of its own, and the
# programs look for each other only within theirs (one session), so cases
# run side by side, and beside another checkout's tests, without seeing each
# other. RESOURCE_LOCK names something of the machine that the cases take in
# turns (the system's package database), so CTest never runs two at once.
function(quillora_test name)
    cmake_parse_arguments(ARG "SESSION_BUS" "RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    quillora_warnings(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(labels unit)
    if(ARG_LABELS)
        set(labels ${ARG_LABELS})
    endif()
    # The sandbox environment goes in through env(1) as the test's launcher:
    # a list-valued ENVIRONMENT property does not survive test discovery.
    set(launcher "/usr/bin/env;${QUILLORA_TEST_ENVIRONMENT}")
    if(ARG_SESSION_BUS)
        list(APPEND launcher "/usr/bin/dbus-run-session;--config-file=${QUILLORA_TEST_BUS_CONFIG};--")
    endif()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    set(properties LABELS "${labels}" TIMEOUT 120)
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ${properties})
endfunction()
