# Sourced by the build scripts: sets LAUNCHER to CMake's compiler-launcher
# options when ccache is installed, so that compilations are kept between
# runs, whichever folder the repository is cloned into (paths inside it are
# hashed relative to it). Empty otherwise.
#
# The launcher itself carries the sloppiness that lets ccache keep the
# precompiled headers and the files compiled with them (CMake makes a
# precompiled header moments before its users, from the same flags), so that
# a later `cmake --build` from any shell hits the cache the same way.
LAUNCHER=""
if command -v ccache >/dev/null 2>&1; then
  launch="env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
  LAUNCHER="-DCMAKE_C_COMPILER_LAUNCHER=$launch -DCMAKE_CXX_COMPILER_LAUNCHER=$launch"
  CCACHE_BASEDIR=$(pwd)
  CCACHE_NOHASHDIR=1
  export CCACHE_BASEDIR CCACHE_NOHASHDIR
fi
