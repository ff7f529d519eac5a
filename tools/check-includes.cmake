# Fails when a library includes a header of a library it may not use, or links an
# implementation of the platform. The arrows point down,
# each library may use every one below it:
#   app → settings → panel → system → store → search, and platform below all of them.
# platform/desktop and platform/memory are the two implementations of platform: only app/ (the
# composition root), the tests and the benchmarks include them, and neither includes the other.
# recognition (finding text in images, keeping the better reading of a line) stands apart,
# below platform/desktop, whose Tesseract binding is the only library that uses it; it uses
# nothing of ours.
#
# Every quoted #include of a library's sources is resolved as the compiler resolves it (beside
# the including file first, then from the top of the tree); headers that are not in the tree
# (Qt's, generated ones) are not looked at.
#
# usage: cmake -DSOURCE_DIR=<top of the tree> -P check-includes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "check-includes: give -DSOURCE_DIR=<top of the tree>")
endif()

# Which library a file of the tree belongs to: its folder, with the platform's two
# implementations as libraries of their own. Empty for files outside the libraries.
function(library_of path out)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${path}")
    set(library "")
    if(relative MATCHES "^platform/(desktop|memory)/")
        set(library "platform/${CMAKE_MATCH_1}")
    elseif(relative MATCHES "^(recognition|platform|search|store|system|panel|settings|app)/")
        set(library "${CMAKE_MATCH_1}")
    endif()
    set(${out} "${library}" PARENT_SCOPE)
endfunction()

# What each library may include besides itself.
set(allowed_recognition "")
set(allowed_platform "")
set(allowed_platform/desktop platform recognition)
set(allowed_platform/memory platform)
set(allowed_search platform)
set(allowed_store search platform)
set(allowed_system store search platform)
set(allowed_panel system store search platform)
set(allowed_settings panel system store search platform)
set(allowed_app settings panel system store search platform platform/desktop platform/memory)

set(libraries recognition platform search store system panel settings app)
set(violations "")
set(checked 0)
foreach(top ${libraries})
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.cpp")
    foreach(source ${sources})
        library_of("${source}" from)
        if(from STREQUAL "")
            continue()
        endif()
        get_filename_component(folder "${source}" DIRECTORY)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        foreach(line ${includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
            if(EXISTS "${folder}/${name}")
                get_filename_component(header "${folder}/${name}" ABSOLUTE)
            elseif(EXISTS "${SOURCE_DIR}/${name}")
                get_filename_component(header "${SOURCE_DIR}/${name}" ABSOLUTE)
            else()
                continue()
            endif()
            math(EXPR checked "${checked} + 1")
            library_of("${header}" to)
            if(to STREQUAL "" OR to STREQUAL from)
                continue()
            endif()
            if(NOT to IN_LIST allowed_${from})
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
                list(APPEND violations "${shown}: includes \"${name}\" of ${to}, which ${from} may not use")
            endif()
        endforeach()
    endforeach()
endforeach()

# The link lines say the same: no library but app/ links an implementation of the platform (a
# library that did would pull X11 and D-Bus into every test of it).
foreach(top recognition search store system panel settings)
    if(EXISTS "${SOURCE_DIR}/${top}/CMakeLists.txt")
        file(READ "${SOURCE_DIR}/${top}/CMakeLists.txt" build)
        string(REGEX MATCHALL "sorvel_platform_(desktop|memory)" linked "${build}")
        list(REMOVE_DUPLICATES linked)
        foreach(implementation ${linked})
            list(APPEND violations "${top}/CMakeLists.txt: links ${implementation}, which ${top} may not use")
        endforeach()
    endif()
endforeach()

if(violations)
    list(LENGTH violations count)
    list(JOIN violations "\n  " shown)
    message(FATAL_ERROR "check-includes: ${count} place(s) against the arrows of the layout:\n  ${shown}")
endif()
message(STATUS "check-includes: ${checked} includes of the tree, all along the arrows")
