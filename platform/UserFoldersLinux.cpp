/*
 * Resolves the user's home, settings, desktop and documents folders from environment variables,
 * with fixed names under home as the fallback. Desktop and documents first look up their key in
 * user-dirs.dirs under the settings folder through XdgUserDir, which strips quotes, expands a
 * leading $HOME, and rejects a relative result or home itself.
 */
#include "platform/UserFolders.h"

#include <cstdlib>
#include <fstream>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace {

std::string EnvValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The folder user-dirs.dirs names for `key` ("XDG_DESKTOP_DIR"); empty when
// the file does not name one, or names $HOME itself (the folder is disabled).
std::string XdgUserDir(std::string_view key, const std::string& home)
{
    std::ifstream in(JoinPath(UserConfigFolder(), "user-dirs.dirs"));
    std::string line, found;
    while (std::getline(in, line)) {
        std::string_view t = TrimWhite(line);
        // A line matches only when '=' follows the key directly: "XDG_DESKTOP_DIR =" or
        // "XDG_DESKTOP_DIR2=" is skipped.
        if (t.size() <= key.size() || t.substr(0, key.size()) != key || t[key.size()] != '=')
            continue;
        std::string_view v = TrimWhite(t.substr(key.size() + 1));
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        std::string value(v);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        // Each matching line overwrites found, so the last one in the file decides: with home
        // /home/u, "$HOME/Desktop/" becomes /home/u/Desktop.
        found = (!value.empty() && value.front() == '/' && value != home) ? value : std::string();
    }
    return found;
}

} // namespace

std::string HomeFolder()
{
    std::string home = EnvValue("HOME");
    // Trailing slashes go but a lone "/" is kept, so HOME="/" stays "/" rather than becoming
    // empty, which callers treat as unset.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

std::string UserConfigFolder()
{
    const std::string config = EnvValue("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored and the folder under home is used.
    if (!config.empty() && config.front() == '/')
        return config;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : JoinPath(home, ".config");
}

std::string DesktopFolder()
{
    const std::string home = HomeFolder();
    if (home.empty())
        return {};
    std::string desktop = XdgUserDir("XDG_DESKTOP_DIR", home);
    return desktop.empty() ? JoinPath(home, "Desktop") : desktop;
}

std::string DocumentsFolder()
{
    const std::string home = HomeFolder();
    if (home.empty())
        return {};
    std::string documents = XdgUserDir("XDG_DOCUMENTS_DIR", home);
    return documents.empty() ? JoinPath(home, "Documents") : documents;
}
