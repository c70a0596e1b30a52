#pragma once
#include <string>

// The status bar's three counter panes: 1 "total", 2 "tab", 3 "deleted".
class IStatusPanes {
public:
    virtual ~IStatusPanes() = default;
    // Replaces the text of one pane and repaints it at once.
    virtual void SetPaneText(int pane, const std::string& text) = 0;
};

class CNoStatusPanes : public IStatusPanes {
public:
    void SetPaneText(int, const std::string&) override {}
};
