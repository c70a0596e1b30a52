#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/timer.h>

class CHtmlEngine;
class CNotePane;
class wxFocusEvent;
class wxWindow;

// The editor of one note pane: the HTML engine with the program's handling
// of loads, focus and link clicks.
class CHTMLNoteView {
public:
    CHTMLNoteView(CNotePane& pane, wxWindow* parent);
    ~CHTMLNoteView();

    void Navigate(const std::string& url);
    CHtmlEngine& Engine() { return *m_engine; }
    wxWindow* Window() const;
    void Focus();

    bool m_loading = true;

private:
    void OnNavigateComplete(const std::string& url);
    void OnLoadFailed(const std::string& url);
    bool OnBeforeNavigate(const std::string& url);
    void OnLinkClicked(const std::string& url);
    // The editor took the focus: its pane becomes the current one.
    void OnActivateView();
    // The program's keys in a note: Ctrl+N, Ctrl+K, Ctrl+H and Ctrl+D (on
    // their release), Ctrl+F and Ctrl+B in lists, Tab and Shift+Tab, F1.
    bool OnKey(int key, int modifiers, bool down);
    std::function<void()> KeyDownAction(int key, int modifiers);
    std::function<void()> KeyUpAction(int key, int modifiers);
    bool CaretInList();
    // The note's own menu (Cut, Copy, Paste, Paste as Plain Text, Copy All)
    // at (x, y); a right click in a table first gives the table a row.
    bool OnShowContextMenu(int x, int y);
    // Files let go over the note at (x, y): each inserted there, copied or
    // linked as the link-type setting says (or the user answers), then the
    // note saved.
    void OnDropFiles(const std::vector<std::string>& paths, int x, int y);
    // Pasted or dropped HTML brought pictures from the web: each is fetched
    // once, now, into the bin folder, and the note shows it from there.
    void OnPastedRemotePictures();
    void ReplacePicturesWhenFree(const std::string& script);

public:
    // Adds a row to the table at (x, y) in the view, like its last one with
    // the last row's first background; false when no table is there.
    [[nodiscard]] bool GrowTableAt(int x, int y);

private:

    CNotePane& m_pane;
    int m_pendingKeyUp = 0; // a Ctrl key whose action waits for its release
    std::unique_ptr<CHtmlEngine> m_engine;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // for work that ends after the view
};
