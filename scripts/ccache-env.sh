# Sourced by the build scripts: sets LAUNCHER to CMake's compiler-launcher
# options when ccache is installed, so that compilations are kept between
# runs, whichever folder the repository is cloned into (paths inside it are
# hashed relative to it). Empty otherwise.
LAUNCHER=""
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  CCACHE_BASEDIR=$(pwd)
  CCACHE_NOHASHDIR=1
  export CCACHE_BASEDIR CCACHE_NOHASHDIR
fi
