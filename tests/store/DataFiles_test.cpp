// Where the program finds its own data files: installed under the prefix it
// runs from, or in the build tree beside it, or where the environment says.
#include <gtest/gtest.h>
#include <cstdlib>

#include "platform/DataFiles.h"

namespace {

// Sets or unsets the variable for one scope and puts back the earlier value when it ends. An
// earlier value that was set but empty is put back as unset.
class CDataDirVariable {
public:
    explicit CDataDirVariable(const char* value)
    {
        if (const char* old = std::getenv("QUILLNOTE_DATA_DIR"))
            m_old = old;
        if (value)
            setenv("QUILLNOTE_DATA_DIR", value, 1);
        else
            unsetenv("QUILLNOTE_DATA_DIR");
    }
    ~CDataDirVariable()
    {
        if (m_old.empty())
            unsetenv("QUILLNOTE_DATA_DIR");
        else
            setenv("QUILLNOTE_DATA_DIR", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};

TEST(DataFiles, FoldersComeFromTheEnvironmentThenThePrefixThenTheBuildTree)
{
    struct Case {
        const char* variable;
        const char* program;
        // Each case expects the variable's folder first when it is non-empty, then share/quillnote
        // under the parent of the program's folder, then share/quillnote under the program's
        // folder. For /usr/bin/quillnote these are /usr/share/quillnote and
        // /usr/bin/share/quillnote. An empty variable is ignored, and an empty program path gives
        // no folders.
        std::vector<std::string> folders;
    } cases[] = {
        {nullptr, "/usr/bin/quillnote", {"/usr/share/quillnote", "/usr/bin/share/quillnote"}},
        {nullptr, "/home/me/src/build/quillnote",
         {"/home/me/src/share/quillnote", "/home/me/src/build/share/quillnote"}},
        {"/opt/data", "/usr/local/bin/quillnote",
         {"/opt/data", "/usr/local/share/quillnote", "/usr/local/bin/share/quillnote"}},
        {"", "/usr/bin/quillnote", {"/usr/share/quillnote", "/usr/bin/share/quillnote"}},
        {nullptr, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        CDataDirVariable variable(c.variable);
        EXPECT_EQ(DataFolders(c.program), c.folders);
    }
}

TEST(DataFiles, FindsOnlyFilesThatExist)
{
    // QN_SOURCE_DIR has to be defined by the build; it points the variable at a folder known to
    // hold the icon.
    CDataDirVariable variable(QN_SOURCE_DIR "/packaging");
    EXPECT_EQ(FindDataFile("quillnote.svg"), QN_SOURCE_DIR "/packaging/quillnote.svg");
    EXPECT_EQ(FindDataFile("no such file.svg"), "");
    EXPECT_EQ(FindDataFile("."), "") << "a folder is not a data file";
}

} // namespace
