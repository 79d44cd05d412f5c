# ccache, when present, makes rebuilds and builds of sibling work trees fast:
# paths below the checkout's parent folder are hashed relative to it.
# Included by the main build and by the fuzz targets' own project.
find_program(QUILLORA_CCACHE ccache)
if(QUILLORA_CCACHE)
    cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH quillora_checkout)
    cmake_path(GET quillora_checkout PARENT_PATH quillora_ccache_base)
    set(quillora_launcher /usr/bin/env CCACHE_BASEDIR=${quillora_ccache_base} CCACHE_NOHASHDIR=1
        ${QUILLORA_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${quillora_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${quillora_launcher})
endif()
