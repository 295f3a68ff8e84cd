# Shared settings for every project target: strict warnings, sanitizers, Qt strictness.
set(LUMO_WARNINGS -Wall -Wextra -Werror -Wshadow -Wnon-virtual-dtor -Wold-style-cast)

function(lumo_apply_settings target)
    target_compile_options(${target} PRIVATE ${LUMO_WARNINGS})
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
    if(LUMO_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
            -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
    if(LUMO_BUILD_FUZZ)
        # The fuzzers steer by the coverage of the code they reach and catch its memory errors,
        # so everything they link is instrumented, not only their own files.
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    endif()
endfunction()

# Targets share one precompiled header per kind (core, widgets) instead of building one
# each: with debug information and sanitizers every header costs some 300 MB of disk and most of
# a minute on two cores. GCC uses a shared header whenever the macros it depends on agree; clang
# refuses any difference on the command line, so there every target builds its own.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(LUMO_SHARED_PCH ON)
else()
    set(LUMO_SHARED_PCH OFF)
endif()

# lumo_add_pch(target HEADERS ... DONOR donor DEPS ...): gives target the donor's header, creating
# the donor (an empty library built with DEPS) the first time it is asked for.
function(lumo_add_pch target)
    cmake_parse_arguments(ARG "" "DONOR" "HEADERS;DEPS" ${ARGN})
    if(NOT LUMO_SHARED_PCH)
        target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
        return()
    endif()
    if(NOT TARGET ${ARG_DONOR})
        add_library(${ARG_DONOR} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_donor.cpp)
        target_link_libraries(${ARG_DONOR} PRIVATE ${ARG_DEPS})
        target_precompile_headers(${ARG_DONOR} PRIVATE ${ARG_HEADERS})
        set_target_properties(${ARG_DONOR} PROPERTIES AUTOMOC OFF)
        lumo_apply_settings(${ARG_DONOR})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${ARG_DONOR})
endfunction()

# lumo_add_library(name SOURCES ... DEPS ... [WIDGETS]): one static library per source folder.
function(lumo_add_library name)
    cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if(ARG_WIDGETS)
        lumo_add_pch(${name} HEADERS <QtWidgets/QtWidgets> DONOR lumo_pch_widgets DEPS Qt6::Widgets)
    else()
        lumo_add_pch(${name} HEADERS <QtCore/QtCore> DONOR lumo_pch_core DEPS Qt6::Core)
    endif()
    lumo_apply_settings(${name})
endfunction()

# lumo_add_feature(name STORE ... UI ... [STORE_DEPS ...] [UI_DEPS ...]): one feature of the client,
# as two libraries. <name>_store holds its statements, state words, batches and rules on Qt Core
# and Network only, so tests drive it headless; <name>_ui holds its windows and links the store.
# Without LUMO_BUILD_GUI only the store is built. A store that reaches Qt Widgets through any of its
# dependencies fails the configure step (see lumo_check_stores).
function(lumo_add_feature name)
    cmake_parse_arguments(ARG "" "" "STORE;UI;STORE_DEPS;UI_DEPS" ${ARGN})
    if(ARG_STORE)
        lumo_add_library(${name}_store SOURCES ${ARG_STORE} DEPS lumo_client_session ${ARG_STORE_DEPS})
        set_property(GLOBAL APPEND PROPERTY LUMO_STORES ${name}_store)
    endif()
    if(ARG_UI AND LUMO_BUILD_GUI)
        set(store)
        if(ARG_STORE)
            set(store ${name}_store)
        endif()
        lumo_add_library(${name}_ui SOURCES ${ARG_UI} DEPS ${store} lumo_client_ui ${ARG_UI_DEPS} Qt6::Widgets WIDGETS)
    endif()
endfunction()

# Collects every library `target` links, directly or through others.
function(lumo_linked_closure target out)
    set(seen ${${out}})
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    if(NOT links)
        return()
    endif()
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(link MATCHES "^\\$<" OR link IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${link})
        if(TARGET ${link})
            lumo_linked_closure(${link} seen)
        endif()
    endforeach()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Run once every target is known: no store may link Qt Widgets.
function(lumo_check_stores)
    get_property(stores GLOBAL PROPERTY LUMO_STORES)
    foreach(store IN LISTS stores)
        set(closure)
        lumo_linked_closure(${store} closure)
        if("Qt6::Widgets" IN_LIST closure OR "Qt::Widgets" IN_LIST closure)
            message(FATAL_ERROR "${store} links Qt Widgets; a store holds no windows (move them to the feature's ui)")
        endif()
    endforeach()
endfunction()

# Tests and benchmarks share the core header: Qt Test's own headers change with every Qt module
# a test links, so a header holding them could not be shared.
function(lumo_add_test_pch target)
    lumo_add_pch(${target} HEADERS <QtCore/QtCore> DONOR lumo_pch_core DEPS Qt6::Core)
endfunction()

function(lumo_add_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    lumo_apply_settings(${name})
endfunction()

# lumo_add_test(name SOURCES ... DEPS ... [GUI]): one Qt Test executable per feature, run by CTest;
# a GUI test (one that opens windows) is left out when the windows are not built.
function(lumo_add_test name)
    cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
    if(ARG_GUI AND NOT LUMO_BUILD_GUI)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test lumo_test_support ${ARG_DEPS})
    lumo_add_test_pch(${name})
    lumo_apply_settings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set(env "QT_QPA_PLATFORM=offscreen;LUMO_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
    if(LUMO_SANITIZE)
        list(APPEND env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    set(timeout 300)
    if(ARG_TIMEOUT)
        set(timeout ${ARG_TIMEOUT})
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
endfunction()
