#pragma once
#include <string>

// A shared library opened while the program runs, for a dependency that few
// runs need: a program that never opens it does not pay for loading it (and
// everything it links) at every start.
class CSharedLibrary {
public:
    CSharedLibrary() = default;
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;
    ~CSharedLibrary();

    // Opens the library by its file name (looked up as the system looks up
    // the program's own libraries); false, with Error() set, when it cannot.
    bool Open(const char* fileName);
    // The address of `symbol`, or null (with Error() set).
    void* Symbol(const char* symbol);
    const std::string& Error() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};
