#include "platform/wx/SingleInstance.h"

#include <cstring>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/ipc.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

namespace {

constexpr const char* kName = "__Quillnote__";
constexpr const char* kTopic = "raise";
constexpr const char* kStorePrefix = "store:";

wxString SocketPath()
{
    return CSingleInstance::RuntimeFolder() + "/" + kName + ".ipc";
}

// The request's item carries the store the new start asked for; the answer
// is the store this copy has open when it differs, else empty.
class CRaiseConnection : public wxConnection {
public:
    explicit CRaiseConnection(CSingleInstance::RaiseHandler onRaise) : m_onRaise(std::move(onRaise)) {}
    const void* OnRequest(const wxString& topic, const wxString& item, size_t* size, wxIPCFormat) override
    {
        m_answer.clear();
        if (topic == kTopic && item.StartsWith(kStorePrefix) && m_onRaise)
            m_answer = m_onRaise(std::string(item.Mid(std::char_traits<char>::length(kStorePrefix)).utf8_str()));
        // wx reads the answer as text up to its end: one byte at least.
        m_answer.push_back('\0');
        if (size)
            *size = m_answer.size();
        return m_answer.data();
    }

private:
    CSingleInstance::RaiseHandler m_onRaise;
    std::string m_answer;
};

class CRaiseServer : public wxServer {
public:
    explicit CRaiseServer(CSingleInstance::RaiseHandler onRaise) : m_onRaise(std::move(onRaise)) {}
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override
    {
        return topic == kTopic ? new CRaiseConnection(m_onRaise) : nullptr;
    }

private:
    CSingleInstance::RaiseHandler m_onRaise;
};

} // namespace

CSingleInstance::CSingleInstance() = default;

CSingleInstance::~CSingleInstance()
{
    if (m_server) {
        m_server.reset();
        ::unlink(SocketPath().utf8_str());
    }
}

wxString CSingleInstance::RuntimeFolder()
{
    wxString folder;
    if (wxGetEnv("XDG_RUNTIME_DIR", &folder) && !folder.empty() && wxFileName::DirExists(folder))
        return folder;
    return wxGetHomeDir();
}

bool CSingleInstance::Acquire()
{
    m_checker = std::make_unique<wxSingleInstanceChecker>();
    if (!m_checker->Create(kName, RuntimeFolder()))
        return true; // no lock could be made: run rather than refuse to start
    return !m_checker->IsAnotherRunning();
}

bool CSingleInstance::Serve(RaiseHandler onRaise)
{
    // We hold the lock, so a socket left by a copy that crashed is stale.
    wxString path = SocketPath();
    if (wxFileName::Exists(path, wxFILE_EXISTS_ANY))
        ::unlink(path.utf8_str());
    m_server = std::make_unique<CRaiseServer>(std::move(onRaise));
    if (!m_server->Create(path)) {
        m_server.reset();
        return false;
    }
    return true;
}

bool CSingleInstance::AskRunningCopyToRaise(const std::string& storeDir, std::string* openStore)
{
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("localhost", SocketPath(), kTopic));
    if (!connection)
        return false;
    size_t size = 0;
    const void* answer = connection->Request(kStorePrefix + wxString::FromUTF8(storeDir), &size);
    if (answer && openStore) {
        const char* text = static_cast<const char*>(answer);
        *openStore = std::string(text, strnlen(text, size));
    }
    connection->Disconnect();
    return answer != nullptr;
}
