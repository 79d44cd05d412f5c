# The library helper and the warnings every target of ours builds with.
# Included by the main build and by the fuzz targets' own project, which
# builds the same libraries from the same folders with its own flags.

# The checkout's root, which headers are included from ("common/text.h"),
# whichever project includes this file.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH QUILLORA_SOURCE_ROOT)

# Our own code builds with every warning as an error.
function(quillora_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
        -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Clang's conversion family is wider (every implicit narrowing of an
        # integer literal's type, for one); GCC's is the one our code keeps.
        target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # Checks the GUARDED_BY/REQUIRES annotations (platform/thread_annotations.h).
        target_compile_options(${target} PRIVATE -Wthread-safety)
    endif()
    if(QUILLORA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC 12's flow analysis under the sanitizers reports std::regex and
        # std::function internals as maybe-uninitialized; keep it a warning.
        target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
    endif()
endfunction()

# quillora_library(NAME SOURCES ... [LIBS ...])
# A static library of one subsystem folder; its headers are included by
# path from the repository root ("common/text.h").
function(quillora_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${QUILLORA_SOURCE_ROOT})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    quillora_warnings(${name})
endfunction()
