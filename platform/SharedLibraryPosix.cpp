/*
 * Wraps dlopen and dlsym, closing the handle on destruction and keeping dlerror's text, or a
 * fallback naming the file or symbol, after each failure.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

CSharedLibrary::~CSharedLibrary()
{
    if (m_handle)
        ::dlclose(m_handle);
}

bool CSharedLibrary::Open(const char* fileName)
{
    // Already open: the first library stays, whatever `fileName` names now.
    if (m_handle)
        return true;
    m_handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = ::dlerror();
        m_error = why ? why : std::string("cannot open ") + fileName;
    }
    return m_handle != nullptr;
}

void* CSharedLibrary::Symbol(const char* symbol)
{
    if (!m_handle)
        return nullptr;
    ::dlerror();
    // dlerror was cleared just before, so an error read below belongs to this lookup.
    void* address = ::dlsym(m_handle, symbol);
    if (!address) {
        const char* why = ::dlerror();
        m_error = why ? why : std::string("no symbol ") + symbol;
    }
    return address;
}
