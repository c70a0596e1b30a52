#pragma once
#include <minizip/ioapi.h>

// File functions for minizip's reader: pread at a position of their own, with
// small reads (headers come a few bytes at a time, data 16 KB at a time)
// served from a 64 KB window read ahead. No seek per read, as the stdio
// functions need.
zlib_filefunc64_def PositionalReadFunctions();
