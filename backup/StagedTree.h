#pragma once
#include <string>
#include <vector>

class IFileSystem;

// Moves everything in the staging folder `staging` to the same places in
// the storage folder `storage`, replacing files there. A folder the store
// lacks, or holds only empty folders at, moves whole with one rename;
// otherwise its entries move one by one. Nothing is moved through a file or
// a symbolic link of the store where a folder belongs. Returns the paths,
// relative to the storage folder, of the files (or of a staged folder that
// could not be listed) that could not be moved. `fs` lists the folders and
// copies across file systems.
std::vector<std::string> MoveStagedTree(const std::string& staging, const std::string& storage, IFileSystem& fs);
