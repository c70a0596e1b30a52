#pragma once
#include <functional>
#include <map>

class CAppContext;
class CMainFrame;
class wxCommandEvent;
class wxUpdateUIEvent;

// Where every menu, accelerator and pop-up command goes and when it is
// enabled. A command nobody registered is disabled and does nothing, so the
// parts that come later plug in with Register().
class CAppCommands {
public:
    explicit CAppCommands(CMainFrame& frame);

    void Register(int id, std::function<void()> run, std::function<bool()> enabled = {});
    bool IsEnabled(int id) const;
    // Runs the command as the menu would; false when it is disabled (or
    // nobody registered it).
    [[nodiscard]] bool Run(int id);

    // Creates a note and shows it first in the list.
    void NewNote();

private:
    struct CCommand {
        std::function<void()> run;
        std::function<bool()> enabled;
    };
    void OnCommand(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void RegisterOwnCommands();

    CMainFrame& m_frame;
    CAppContext& m_ctx;
    std::map<int, CCommand> m_commands;
};
