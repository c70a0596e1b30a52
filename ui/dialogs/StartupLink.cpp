#include "ui/dialogs/StartupLink.h"

#include <memory>

#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

std::string StartupLinkPath()
{
    return UserConfigFolder() + "/autostart/Quillnote.desktop";
}

bool StartupLinkExists()
{
    return DefaultFileSystem().Exists(StartupLinkPath());
}

std::string StartupLinkText(const std::string& program)
{
    // Exec takes a quoted argument: within quotes ", `, $ and \ are escaped
    // with a backslash, and the key's value escapes every backslash again.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c; // two backslashes, then the character
        else if (c == '\\')
            quoted += "\\\\\\\\"; // four backslashes
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    quoted += "\"";
    return "[Desktop Entry]\nType=Application\nName=Quillnote\nComment=Notes organiser\nExec=" + quoted +
           "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

bool CreateStartupLink(const std::string& program)
{
    IFileSystem& fs = DefaultFileSystem();
    const std::string folder = UserConfigFolder();
    (void)fs.CreateFolder(folder);
    (void)fs.CreateFolder(folder + "/autostart");
    return fs.WriteFileAtomic(StartupLinkPath(), StartupLinkText(program));
}

bool RemoveStartupLink()
{
    return DefaultFileSystem().RemoveFile(StartupLinkPath());
}
