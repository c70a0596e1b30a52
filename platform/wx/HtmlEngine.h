#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxWindow;
class wxWebView;
class wxWebViewEvent;
class wxWebViewEventTarget;

// The format at the caret as the document last reported it.
struct CFormatState {
    bool known = false; // nothing reported since the document loaded
    bool bold = false, italic = false, underline = false;
    bool bulletList = false, numberedList = false;
    bool justifyLeft = false, justifyCenter = false, justifyRight = false;
    int fontSize = 0;     // the engine's step 1 to 7; 0 when mixed or unknown
    std::string fontName; // the first family of the font at the caret
    bool operator==(const CFormatState&) const = default;
};

// What the engine tells its owner. Every callback runs on the UI thread and
// may be left empty.
struct CHtmlEngineEvents {
    std::function<void(const std::string& url)> loaded;      // a document finished loading
    std::function<void(const std::string& url)> loadFailed;  // the document at `url` could not be loaded
    std::function<bool(const std::string& url)> navigating;  // a link followed after loading; true lets it proceed
    std::function<void(const std::string& url)> linkClicked; // a link clicked in design mode or meant for a new window
    std::function<void()> changed;                           // the first change to the document since it was loaded or saved
    std::function<void()> focused;                           // the document took the keyboard focus (a click, a key, the program)
    std::function<void()> formatChanged;                     // the format at the caret changed (FormatState())
    // A key pressed (`down`) or released in the document, before the engine
    // sees it: a wx key code (letters upper case) and wxMOD_ flags. True
    // keeps it from the engine.
    std::function<bool(int key, int modifiers, bool down)> key;
    // A context menu asked for at (x, y) in the view, over text or a
    // selection; true when the owner shows its own (links, pictures and
    // media always get the engine's menu).
    std::function<bool(int x, int y)> contextMenu;
    // Files from another program let go over the view at (x, y): their
    // local paths. The engine does nothing with them itself.
    std::function<void(const std::vector<std::string>& paths, int x, int y)> filesDropped;
    // Something pasted or dropped into the document holds pictures from the web.
    std::function<void()> pastedRemotePictures;
};

// One HTML editing engine (a web view) with page scripts switched off,
// driven by the program's own scripts. UI thread only. A script call runs
// the event loop while it waits, so handlers can be entered from inside it:
// ScriptDepth() tells them. Every call that asks the page says whether it
// could: a call made inside the wait of another call on the same view would
// take that call's answer, so it is refused (false), and said so on stderr.
class CHtmlEngine {
public:
    CHtmlEngine(wxWindow* parent, CHtmlEngineEvents events);
    ~CHtmlEngine();
    CHtmlEngine(const CHtmlEngine&) = delete;
    CHtmlEngine& operator=(const CHtmlEngine&) = delete;

    wxWindow* Window() const;
    // Loads a URL; `loaded` follows (or `loadFailed`).
    void Navigate(const std::string& url);
    // Shows `html` as the document at `baseUrl` (relative links resolve against it).
    void ShowHtml(const std::string& html, const std::string& baseUrl);
    bool IsLoading() const { return m_loading; }
    // Pictures from the web in the document loaded last, held back by the
    // content filter.
    int RemotePictures() const { return m_remotePictures; }
    // Lets pictures from the web into the next document loaded into this
    // view, and that one only; `ready(true)` once that holds.
    void ShowRemotePicturesOnce(std::function<void(bool done)> ready);
    bool ShowsRemotePictures() const { return m_picturesThrough && !m_picturesForNextLoad; }
    // Where a load stands, in words, for a report of one that never ended.
    std::string DescribeLoad() const;

    [[nodiscard]] bool SetDesignMode(bool on);
    [[nodiscard]] bool DesignMode();
    // Changed since the load or the last ClearDirty (asks the page; true
    // when the page could not be told of its changes at its load).
    [[nodiscard]] bool IsDirty();
    // A page that cannot be asked to forget its changes cannot be read for a
    // save either: nothing to tell.
    void ClearDirty();
    // Counts the document as changed again (a save that could not be
    // written); ChangeHint() holds it should the page not be told.
    void MarkDirty();
    // Set by the page's first change message; free to read, cleared with ClearDirty.
    bool ChangeHint() const { return m_changeHint; }

    // Empty when the engine gave nothing.
    std::string OuterHtml();
    std::string BodyText();
    // The document and its visible text as they are now, with the changed
    // flag cleared in the same step inside the page: whatever is typed while
    // the answer comes back counts as a change for the next take. Nothing
    // (and the flag as it was) when the engine gave no document.
    struct CPageText {
        std::string html, text;
    };
    std::optional<CPageText> TakeChanges();
    // The document's command: false when it did nothing or could not be asked.
    [[nodiscard]] bool ExecCommand(const std::string& name, const std::string& value = {});
    // ExecCommand only when the document says the command is supported and
    // enabled here; false otherwise.
    [[nodiscard]] bool RunCommand(const std::string& name, const std::string& value = {});
    const CFormatState& FormatState() const { return m_format; }
    [[nodiscard]] bool QueryCommandState(const std::string& name);
    // Empty when the engine gave nothing.
    std::string QueryCommandValue(const std::string& name);
    [[nodiscard]] bool QueryCommandSupported(const std::string& name);
    [[nodiscard]] bool QueryCommandEnabled(const std::string& name);
    // Pastes an HTML fragment at the current selection.
    [[nodiscard]] bool InsertHtml(const std::string& html);
    // The engine's own history of edits (typing, deleting, pasting, formatting).
    void Undo();
    void Redo();
    // The clipboard commands of the engine, on the current selection.
    void Cut();
    void Copy();
    void Paste();
    // True when the selection is a range of text (not only a caret).
    [[nodiscard]] bool SelectionIsText();
    // What a search found: how many matches the document holds, and which of
    // them (from 1, in the document's order) is selected now; 0 when none is.
    struct CFindResult {
        int count = 0;
        int current = 0;
    };
    // Selects the next (or previous) match of `text` after the selection,
    // going round at the end, and highlights every match; a new text (or
    // case rule, or document) starts a new search. An empty text clears
    // the highlight and finds nothing.
    CFindResult Find(const std::string& text, bool backwards, bool matchCase);
    // Gives the document the keyboard focus with a caret in it: where the
    // selection is, or at the start of the body when there is none (a page
    // that cannot be asked keeps the caret the engine gives it).
    void Focus();
    bool HasFocus() const;
    // Puts the caret at the text nearest to (x, y) in the view.
    [[nodiscard]] bool PlaceCaretAt(int x, int y);
    // Runs the program's own JavaScript in the document; `result` gets its
    // value as text. False when the engine is not ready, the script failed,
    // or another call waits in this view.
    [[nodiscard]] bool RunScript(const std::string& js, std::string* result = nullptr);
    // A script call of this view waits for its answer.
    bool ScriptWaiting() const { return m_scriptWaiting; }

    // Script calls under way in the whole process.
    static int ScriptDepth();
    // Runs `action` from the event loop, at its next turn when no script call
    // is under way then, else right after the last call under way has ended:
    // never inside a call's wait, where a script call could take another
    // call's answer and a loop of its own would hold the call until it ends.
    // (Asking again at once instead would spin inside the wait and keep it
    // from ending.) Nothing runs when `window` has gone by then.
    static void CallWhenNoScriptRuns(wxWindow* window, std::function<void()> action);

private:
    void OnLoaded(wxWebViewEvent& event);
    void OnNavigating(wxWebViewEvent& event);
    void OnError(wxWebViewEvent& event);
    void OnNewWindow(wxWebViewEvent& event);
    void OnScriptMessage(wxWebViewEvent& event);
    void FinishLoad(const std::string& url);
    static std::string CommandScript(const std::string& name, const std::string& value, bool onlyWhenEnabled);
    void StartPending();
    // Before any new document: what belonged to the last one ends.
    void BeforeDocument();
    // Asks for the first blank page again while it has not come.
    void WatchFirstPage();

    wxWebView* m_view = nullptr;
    CHtmlEngineEvents m_events;
    bool m_ready = false;      // the first blank page has loaded and the message handler is there
    bool m_localOnly = false;  // loads from the network are blocked: documents may load
    bool m_loading = false;
    bool m_inLoadHandler = false;
    bool m_changeHint = false;
    CFormatState m_format;
    std::string m_expectUrl;   // the document being loaded
    std::string m_pendingUrl;  // asked for before the engine was ready
    std::string m_pendingHtml;
    bool m_pendingIsHtml = false;
    int m_loads = 0;            // documents loaded so far: a search does not go on into another
    std::string m_findKey;      // the search going on: its text, case rule and document
    int m_findCount = 0;
    std::shared_ptr<bool> m_alive;
    int m_blankTries = 0; // loads of the first blank page asked for again
    bool m_scriptWaiting = false; // a script call of this view waits for its answer
    bool m_untracked = false;     // the page could not be given its script: IsDirty always says yes
    int m_remotePictures = 0;
    bool m_picturesThrough = false;    // the view lets pictures from the web through
    bool m_picturesForNextLoad = false; // for the document about to be loaded
};

// Done once in the process, before the first engine and after the log
// target is set: points wxWidgets at its WebKit extension where Debian
// installs it, and keeps a notice of every new engine, which reports no
// fault, out of the log.
void PrepareHtmlEngineEnvironment();
// Switches off scripts that a loaded document carries (the program's own
// script calls keep working). Before the first load.
void DisablePageScripts(wxWebView* view);
// Gives the keyboard focus to the engine's own native view.
void FocusNativeView(wxWebView* view);
bool NativeViewHasFocus(wxWebView* view);
// Calls `onKey` with every key pressed or released in the engine's native
// view before the engine sees it (a wx key code, wxMOD_ flags); true keeps
// the key from the engine.
void WatchNativeKeys(wxWebView* view, std::function<bool(int key, int modifiers, bool down)> onKey);
// Calls `onMenu` when the engine is about to show its context menu over text
// or a selection (not over a link, a picture or media), with the point in
// the view; true shows none of the engine's.
void WatchContextMenu(wxWebView* view, std::function<bool(int x, int y)> onMenu);
// Calls `onFocus` whenever the engine's native view takes the keyboard focus
// or is clicked.
void WatchNativeFocus(wxWebView* view, std::function<void()> onFocus);
// Calls `onDrop` with the local paths of files let go over the view from
// another program, at (x, y) in the view; the engine sees no such drop.
void WatchFileDrops(wxWebView* view, std::function<void(const std::vector<std::string>& paths, int x, int y)> onDrop);
// Blocks every load of the view that is not a local file, data: or blob:
// (pages, pictures, style sheets, fonts, frames, media from the network);
// `ready` runs once that holds, before which the view must load nothing.
void KeepToLocalFiles(wxWebView* view, std::function<void()> ready);
// Lets pictures from the web through the view's filter too (`through`), or
// keeps it to local files again; `ready(true)` once the filter is in place.
void LetPicturesThrough(wxWebView* view, bool through, std::function<void(bool done)> ready);
// "Noto Sans" of a CSS font-family list such as "'Noto Sans', sans-serif".
std::string FirstFontFamily(const std::string& cssFamilies);
// A JavaScript string literal holding `text`.
std::string JsQuote(const std::string& text);
