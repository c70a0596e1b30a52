#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

class wxButton;
class wxHtmlHelpController;
class wxWindow;

// The program's help book (resources/help, a wxHtmlHelpController book with
// contents, index and search), shown in one help window. One per main
// window, kept by its context; the help window closes when it goes, while
// wxWidgets still runs. Escape closes the help window. UI thread only.
class CHelpBook {
public:
    CHelpBook();
    ~CHelpBook();
    CHelpBook(const CHelpBook&) = delete;
    CHelpBook& operator=(const CHelpBook&) = delete;

    // Opens the topic the book maps `context` to (see tools/HelpMap.h); the
    // contents when the number has no topic. False, after a message, when
    // the book is missing.
    [[nodiscard]] bool ShowTopic(int context);
    // Opens the book at its contents page.
    [[nodiscard]] bool ShowContents();
    // Where the book is: the folder "help" beside the program or where it is
    // installed, unless a test has named another (empty: the program's own).
    std::string Folder() const;
    void SetFolder(const std::string& folder);
    // The page the help window shows (its file name), empty when none is open.
    std::string ShownPage() const;
    // The title of that page as the help window read it; empty when none is open.
    std::string ShownTitle() const;
    // The help window, when one is open.
    wxWindow* Window() const;
    // Closes the help window and forgets the book.
    void Close();
    // Shown over a dialog, the help window runs an event loop of its own (so
    // that it takes input while the dialog holds the rest), and the dialog
    // can only return once that loop has ended. Ends that loop and leaves the
    // window open.
    void EndGrab();

private:
    struct CClosing;
    // The controller with the book loaded; none when the book is missing.
    wxHtmlHelpController* Controller();
    bool Sized(bool shown);
    bool Missing() const;
    // Frees the controllers whose windows have gone.
    void ForgetClosed();

    std::string m_folder;
    std::unique_ptr<wxHtmlHelpController> m_help;
    std::map<int, std::string> m_map;
    bool m_sized = false;
    // A help window told to close is deleted at some later idle time, and
    // its destructor still calls into its controller: each closed controller
    // waits here until its window is gone.
    std::vector<std::unique_ptr<CClosing>> m_closing;
};

// A dialog's "&Help" button, numbered `id`, that opens topic `context` of
// `help` (which must outlive the dialog); F1 anywhere in the dialog opens it too.
wxButton* NewHelpButton(CHelpBook& help, wxWindow* dialog, int id, int context);
