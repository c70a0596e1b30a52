#include "platform/wx/SingleInstance.h"

#include <unistd.h>
#include <wx/filename.h>
#include <wx/ipc.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

namespace {

constexpr const char* kName = "__Quillnote__";
constexpr const char* kTopic = "raise";

wxString SocketPath()
{
    return CSingleInstance::RuntimeFolder() + "/" + kName + ".ipc";
}

class CRaiseConnection : public wxConnection {
public:
    explicit CRaiseConnection(std::function<void()> onRaise) : m_onRaise(std::move(onRaise)) {}
    bool OnExec(const wxString& topic, const wxString&) override
    {
        if (topic == kTopic && m_onRaise) {
            // Not from inside the socket handler: the raise may show dialogs.
            auto run = m_onRaise;
            wxTheApp->CallAfter([run] { run(); });
        }
        return true;
    }

private:
    std::function<void()> m_onRaise;
};

class CRaiseServer : public wxServer {
public:
    explicit CRaiseServer(std::function<void()> onRaise) : m_onRaise(std::move(onRaise)) {}
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override
    {
        return topic == kTopic ? new CRaiseConnection(m_onRaise) : nullptr;
    }

private:
    std::function<void()> m_onRaise;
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

bool CSingleInstance::Serve(std::function<void()> onRaise)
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

bool CSingleInstance::AskRunningCopyToRaise()
{
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("localhost", SocketPath(), kTopic));
    if (!connection)
        return false;
    bool ok = connection->Execute(kTopic);
    connection->Disconnect();
    return ok;
}
