#pragma once
#include <functional>
#include <map>

class wxCommandEvent;
class wxFrame;
class wxUpdateUIEvent;

// Where every menu, accelerator and pop-up command goes and when it is
// enabled. A command nobody registered is disabled and does nothing, so the
// parts that come later plug in with Register(). The parts of the window
// reach each other's commands through it, by id.
class CAppCommands {
public:
    // Takes the menu and update events of `frame`, which outlives it.
    explicit CAppCommands(wxFrame& frame);

    void Register(int id, std::function<void()> run, std::function<bool()> enabled = {});
    bool IsEnabled(int id) const;
    // Runs the command as the menu would; false when it is disabled (or
    // nobody registered it).
    [[nodiscard]] bool Run(int id);

private:
    struct CCommand {
        std::function<void()> run;
        std::function<bool()> enabled;
    };
    void OnCommand(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);

    wxFrame& m_frame;
    std::map<int, CCommand> m_commands;
};
