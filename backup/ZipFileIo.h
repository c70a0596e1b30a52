#pragma once
#include <minizip/ioapi.h>

// File functions for minizip's reader that read with pread at a position of
// their own: no seek and no stdio buffer per read, which the stdio functions
// pay for every 16 KB of compressed data.
zlib_filefunc64_def PositionalReadFunctions();
