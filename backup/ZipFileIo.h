#pragma once
#include <minizip/ioapi.h>

class IFileSystem;

// File functions for minizip's reader: positional reads through `fs`, with
// small reads (headers come a few bytes at a time, data 16 KB at a time)
// served from a 64 KB window read ahead. No seek per read, as the stdio
// functions need. `fs` must outlive every archive opened with them.
zlib_filefunc64_def PositionalReadFunctions(IFileSystem& fs);
