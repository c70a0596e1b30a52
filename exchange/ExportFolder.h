#pragma once
// The folder an export writes into. Every name it gives is made from a
// title or a file name made safe on any system, and unique in its folder
// (letter case ignored); it never replaces a file it did not write itself
// (at this export or an earlier one into the same folder, which a list in
// the folder remembers), never writes through a symbolic link below the
// folder, and replaces each file atomically.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class IFileHandle;
class IFileSystem;

// `title` as a file name on Linux, Windows and macOS alike: no '/', '\',
// ':', '*', '?', '"', '<', '>', '|' or control character (each made '_'),
// no blank or '.' at either end, no name Windows keeps for devices (CON,
// NUL, COM1...), at most 120 bytes of UTF-8; "Untitled" when nothing is left.
std::string SafeFileStem(std::string_view title);

class CExportFolder {
public:
    // The file that lists what exports wrote into the folder.
    static constexpr const char* kManifestName = ".quillnote-export";

    CExportFolder(IFileSystem& fs, std::string root);

    // Makes the folder (and its parents) when missing and reads the list of
    // an earlier export. False with `error` when it is not a folder or cannot be made.
    [[nodiscard]] bool Open(std::string& error);
    const std::string& Root() const { return m_root; }

    // A name "<stem><extension>" in the folder `folder` (relative, "" for
    // the top), numbered "<stem> (2)<extension>" ... when this export gave it
    // already or something else is there.
    std::string Reserve(const std::string& folder, const std::string& stem, std::string_view extension);
    // Makes the folder `relative` (its parent made already); false with
    // `error` when something that is not a real folder is there.
    [[nodiscard]] bool MakeFolder(const std::string& relative, std::string& error);
    // Writes `bytes` as the file `relative` (its name from Reserve).
    [[nodiscard]] bool Write(const std::string& relative, std::string_view bytes, std::string& error);
    // Copies the open file `from` as the file `relative`.
    [[nodiscard]] bool Copy(IFileHandle& from, const std::string& relative, std::string& error);
    // Writes the list of what was written, and puts everything on the disk.
    [[nodiscard]] bool Finish(std::string& error);

private:
    std::string PathOf(const std::string& relative) const;
    // Whether a name is taken in `folder` by something this export may not replace.
    bool Foreign(const std::string& folder, const std::string& name);
    bool Place(const std::string& relative, const std::function<bool(IFileHandle&)>& fill, std::string& error);

    IFileSystem& m_fs;
    std::string m_root;
    std::set<std::string> m_earlier; // relative paths an earlier export wrote
    std::set<std::string> m_written; // this export's, folders with a trailing "/"
    std::map<std::string, std::set<std::string>> m_given;    // folder -> lower-cased names given
    std::map<std::string, std::set<std::string>> m_present;  // folder -> lower-cased names found there
    std::map<std::string, std::set<std::string>> m_mine;     // folder -> lower-cased names of the earlier list
};
