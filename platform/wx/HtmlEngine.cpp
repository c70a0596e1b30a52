#include "platform/wx/HtmlEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/webview.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

// The script calls under way in every engine, and the work put off until
// none is: each call waits in the one event loop of the process.
struct CScriptCalls {
    int depth = 0;
    std::vector<std::pair<wxWeakRef<wxWindow>, std::function<void()>>> afterwards;
    bool flushPosted = false;
};

CScriptCalls& ScriptCalls()
{
    static CScriptCalls calls; // process-wide: a script call's wait runs the event loop of the whole process
    return calls;
}

// Runs the work put off until no script call is under way. Posted when the
// last call ends; inside a new call's wait it leaves the work for that
// call's end.
void RunPutOffWork()
{
    CScriptCalls& calls = ScriptCalls();
    calls.flushPosted = false;
    if (calls.depth > 0)
        return;
    auto work = std::move(calls.afterwards);
    calls.afterwards.clear();
    for (auto& [alive, action] : work)
        if (alive)
            action();
}

constexpr const char* kHandlerName = "quillnote";

// Installed into every loaded document: the changed flag, the change message
// and the capture of link clicks while the document is being edited.
constexpr const char* kPageScript = R"JS((function(){
// Pictures the document would fetch from the web (the content filter held them back).
function remotePictures(){
  var n = 0;
  for (var i = 0; i < document.images.length; ++i) {
    var img = document.images[i];
    if (/^https?:/i.test(img.src) || /https?:/i.test(img.getAttribute('srcset') || '')) ++n;
  }
  return n;
}
if (window.qnInstalled) return String(remotePictures());
window.qnInstalled = true;
window.qnDirty = false;
function post(m){ try { window.webkit.messageHandlers.quillnote.postMessage(m); } catch (e) {} }
function mark(){ if (!window.qnDirty) { window.qnDirty = true; post('changed'); } }
document.addEventListener('input', mark, true);
new MutationObserver(mark).observe(document.documentElement,
    {subtree: true, childList: true, attributes: true, characterData: true});
// The format at the caret, posted when it changes (the toolbar follows it
// without asking the page on every tick).
var lastFormat = null, formatQueued = false;
function formatNow(){
  formatQueued = false;
  var s = '';
  try {
    ['bold','italic','underline','insertUnorderedList','insertOrderedList','justifyLeft','justifyCenter','justifyRight']
      .forEach(function(c){ s += document.queryCommandState(c) ? '1' : '0'; });
    s += '|' + document.queryCommandValue('fontSize') + '|' + document.queryCommandValue('fontName');
  } catch (e) { return; }
  if (s !== lastFormat) { lastFormat = s; post('format:' + s); }
}
window.qnFormatSoon = function(){ if (!formatQueued) { formatQueued = true; setTimeout(formatNow, 30); } };
document.addEventListener('selectionchange', window.qnFormatSoon, true);
document.addEventListener('input', window.qnFormatSoon, true);
document.addEventListener('click', function(e){
  if (e.button !== 0 || document.designMode !== 'on') return;
  var n = e.target;
  while (n && !(n.nodeType === 1 && n.tagName.toLowerCase() === 'a' && n.href)) n = n.parentNode;
  if (!n) return;
  e.preventDefault(); e.stopPropagation();
  post('link:' + n.href);
}, true);
// Pasted or dropped content may bring pictures from the web.
document.addEventListener('input', function(e){
  if ((e.inputType === 'insertFromPaste' || e.inputType === 'insertFromDrop') && remotePictures() > 0)
    post('pasted-remote');
}, true);
return String(remotePictures());
})())JS";

// UTF-8 of what the engine gave back. A script's result can hold code
// points wx cannot encode (a lone surrogate from a page being torn down),
// on which wx's own conversion asserts: each such one becomes U+FFFD.
std::string ToUtf8(const wxString& s)
{
    std::string out;
    out.reserve(s.length());
    for (wxString::const_iterator it = s.begin(); it != s.end(); ++it) {
        uint32_t c = static_cast<uint32_t>((*it).GetValue());
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "bbbbbbbb|size|name" as the page posts it.
CFormatState ParseFormatState(const std::string& text)
{
    CFormatState state;
    state.known = true;
    bool* flags[] = {&state.bold, &state.italic, &state.underline, &state.bulletList, &state.numberedList,
                     &state.justifyLeft, &state.justifyCenter, &state.justifyRight};
    for (size_t i = 0; i < std::size(flags) && i < text.size(); ++i)
        *flags[i] = text[i] == '1';
    const size_t bar1 = text.find('|');
    const size_t bar2 = bar1 == std::string::npos ? std::string::npos : text.find('|', bar1 + 1);
    if (bar2 != std::string::npos) {
        const std::string size = text.substr(bar1 + 1, bar2 - bar1 - 1);
        state.fontSize = size.size() == 1 && size[0] >= '1' && size[0] <= '7' ? size[0] - '0' : 0;
        state.fontName = FirstFontFamily(text.substr(bar2 + 1));
    }
    return state;
}

} // namespace

std::string FirstFontFamily(const std::string& cssFamilies)
{
    std::string name = cssFamilies.substr(0, cssFamilies.find(','));
    const auto blank = [](char c) { return c == ' ' || c == '"' || c == '\''; };
    while (!name.empty() && blank(name.front()))
        name.erase(name.begin());
    while (!name.empty() && blank(name.back()))
        name.pop_back();
    return name;
}

std::string JsQuote(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': out += "\\u003c"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

CHtmlEngine::CHtmlEngine(wxWindow* parent, CHtmlEngineEvents events)
    : m_events(std::move(events)), m_alive(std::make_shared<bool>(true))
{
    m_view = wxWebView::New();
    m_view->Create(parent, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    DisablePageScripts(m_view);
    m_view->EnableContextMenu(true);
    m_view->EnableAccessToDevTools(false);
    m_view->Bind(wxEVT_WEBVIEW_LOADED, &CHtmlEngine::OnLoaded, this);
    m_view->Bind(wxEVT_WEBVIEW_NAVIGATING, &CHtmlEngine::OnNavigating, this);
    m_view->Bind(wxEVT_WEBVIEW_ERROR, &CHtmlEngine::OnError, this);
    m_view->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CHtmlEngine::OnNewWindow, this);
    m_view->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &CHtmlEngine::OnScriptMessage, this);
    std::weak_ptr<bool> alive = m_alive;
    WatchNativeKeys(m_view, [this, alive](int key, int modifiers, bool down) {
        return alive.lock() && *alive.lock() && m_events.key && m_events.key(key, modifiers, down);
    });
    WatchContextMenu(m_view, [this, alive](int x, int y) {
        return alive.lock() && *alive.lock() && m_events.contextMenu && m_events.contextMenu(x, y);
    });
    WatchFileDrops(m_view, [this, alive](const std::vector<std::string>& paths, int x, int y) {
        if (alive.lock() && *alive.lock() && m_events.filesDropped)
            m_events.filesDropped(paths, x, y);
    });
    WatchNativeFocus(m_view, [this, alive] {
        if (alive.lock() && *alive.lock() && m_events.focused)
            m_events.focused();
    });
    WatchFirstPage();
    KeepToLocalFiles(m_view, [this, alive] {
        if (!alive.lock() || !*alive.lock())
            return;
        m_localOnly = true;
        if (m_ready)
            StartPending();
    });
}

CHtmlEngine::~CHtmlEngine()
{
    *m_alive = false;
    if (m_view) {
        m_view->Unbind(wxEVT_WEBVIEW_LOADED, &CHtmlEngine::OnLoaded, this);
        m_view->Unbind(wxEVT_WEBVIEW_NAVIGATING, &CHtmlEngine::OnNavigating, this);
        m_view->Unbind(wxEVT_WEBVIEW_ERROR, &CHtmlEngine::OnError, this);
        m_view->Unbind(wxEVT_WEBVIEW_NEWWINDOW, &CHtmlEngine::OnNewWindow, this);
        m_view->Unbind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &CHtmlEngine::OnScriptMessage, this);
        m_view->Destroy();
    }
}

wxWindow* CHtmlEngine::Window() const
{
    return m_view;
}

std::string CHtmlEngine::DescribeLoad() const
{
    return std::string(m_ready ? "ready" : "not ready (the first blank page never loaded)") +
           (m_localOnly ? "" : ", network loads not blocked yet") +
           (m_loading ? ", loading " + m_expectUrl : ", not loading") +
           (m_inLoadHandler ? ", in its load handler" : "") + ", the view at " +
           ToUtf8(m_view->GetCurrentURL()) + (m_view->IsBusy() ? " (busy)" : "");
}

void CHtmlEngine::WatchFirstPage()
{
    // On a loaded machine the engine's first page now and then never comes
    // (its web process started too late for it): asked for again, it does.
    constexpr int kWaitMs = 8000;
    constexpr int kTries = 3;
    std::weak_ptr<bool> alive = m_alive;
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [this, alive, timer](wxTimerEvent&) {
        timer->Stop();
        if (alive.lock() && *alive.lock() && !m_ready && m_blankTries < kTries) {
            ++m_blankTries;
            std::fprintf(stderr, "quillnote: the editor's first page did not come; asking again\n");
            m_view->LoadURL("about:blank");
            WatchFirstPage();
        }
        // Nothing owns the timer: it goes once its event is over.
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    timer->StartOnce(kWaitMs);
}

int CHtmlEngine::ScriptDepth()
{
    return ScriptCalls().depth;
}

void CHtmlEngine::CallWhenNoScriptRuns(wxWindow* window, std::function<void()> action)
{
    wxWeakRef<wxWindow> alive(window);
    wxTheApp->CallAfter([alive, action = std::move(action)]() mutable {
        if (!alive)
            return;
        CScriptCalls& calls = ScriptCalls();
        if (calls.depth == 0)
            action();
        else // inside a wait: run once the last call has ended
            calls.afterwards.emplace_back(alive, std::move(action));
    });
}

void CHtmlEngine::BeforeDocument()
{
    m_remotePictures = 0;
    // Pictures from the web were let through for one document: not for the next.
    if (m_picturesThrough && !m_picturesForNextLoad) {
        m_picturesThrough = false;
        LetPicturesThrough(m_view, false, [](bool) {});
    }
    m_picturesForNextLoad = false;
}

void CHtmlEngine::ShowRemotePicturesOnce(std::function<void(bool)> ready)
{
    std::weak_ptr<bool> alive = m_alive;
    LetPicturesThrough(m_view, true, [this, alive, ready = std::move(ready)](bool done) {
        if (!alive.lock() || !*alive.lock())
            return;
        m_picturesThrough = done;
        m_picturesForNextLoad = done;
        ready(done);
    });
}

void CHtmlEngine::Navigate(const std::string& url)
{
    BeforeDocument();
    m_loading = true;
    m_expectUrl = url;
    m_changeHint = false;
    m_format = {};
    if (!m_ready || !m_localOnly) {
        m_pendingUrl = url;
        m_pendingIsHtml = false;
        return;
    }
    m_view->LoadURL(wxString::FromUTF8(url));
}

void CHtmlEngine::ShowHtml(const std::string& html, const std::string& baseUrl)
{
    BeforeDocument();
    m_loading = true;
    m_expectUrl = baseUrl;
    m_changeHint = false;
    m_format = {};
    if (!m_ready || !m_localOnly) {
        m_pendingUrl = baseUrl;
        m_pendingHtml = html;
        m_pendingIsHtml = true;
        return;
    }
    m_view->SetPage(wxString::FromUTF8(html), wxString::FromUTF8(baseUrl));
}

void CHtmlEngine::StartPending()
{
    if (!m_loading)
        return;
    if (m_pendingIsHtml)
        m_view->SetPage(wxString::FromUTF8(m_pendingHtml), wxString::FromUTF8(m_pendingUrl));
    else
        m_view->LoadURL(wxString::FromUTF8(m_pendingUrl));
    m_pendingHtml.clear();
    m_pendingUrl.clear();
}

void CHtmlEngine::OnLoaded(wxWebViewEvent& event)
{
    const std::string url = ToUtf8(event.GetURL());
    if (!m_ready) {
        // The blank page every new view starts with. The message handler can
        // only be added once it is there.
        m_ready = true;
        m_view->AddScriptMessageHandler(kHandlerName);
        if (m_localOnly)
            StartPending();
        return;
    }
    if (!m_loading || url != m_expectUrl)
        return;
    if (m_inLoadHandler) {
        std::weak_ptr<bool> alive = m_alive;
        m_view->CallAfter([this, alive, url] {
            if (alive.lock() && *alive.lock() && m_loading && url == m_expectUrl)
                FinishLoad(url);
        });
        return;
    }
    FinishLoad(url);
}

void CHtmlEngine::FinishLoad(const std::string& url)
{
    std::weak_ptr<bool> alive = m_alive;
    if (m_scriptWaiting) {
        // Inside the wait of a script call of this view, whose answer the
        // questions below would take: once that call is over.
        CallWhenNoScriptRuns(m_view, [this, alive, url] {
            if (alive.lock() && *alive.lock() && m_loading && url == m_expectUrl)
                FinishLoad(url);
        });
        return;
    }
    // A failed load reports the page it kept as loaded too: only the
    // document that now stands at the URL counts.
    std::string href;
    if (!RunScript("location.href", &href) || href != url)
        return;
    ++m_loads;
    m_inLoadHandler = true;
    std::string remote;
    // Without its script the page reports no change: asked once more, then
    // every save writes it, so that nothing typed is lost.
    bool tracked = RunScript(kPageScript, &remote);
    if (!alive.lock())
        return;
    if (!tracked) {
        tracked = RunScript(kPageScript, &remote);
        if (!alive.lock())
            return;
    }
    m_untracked = !tracked;
    if (!tracked)
        std::fprintf(stderr, "quillnote: the page %s could not be given its script; each save writes it whole\n",
                     url.c_str());
    m_remotePictures = std::atoi(remote.c_str());
    m_loading = false;
    m_changeHint = false;
    if (m_events.loaded)
        m_events.loaded(url);
    if (alive.lock())
        m_inLoadHandler = false;
}

namespace {

std::string WithoutFragment(const std::string& url)
{
    return url.substr(0, url.find('#'));
}

} // namespace

void CHtmlEngine::OnNavigating(wxWebViewEvent& event)
{
    if (!m_ready)
        return; // the first blank page
    const std::string url = ToUtf8(event.GetURL());
    // The document asked for is the one place the view may go; a jump within
    // it (a link to an anchor) stays on it.
    const bool samePage = !m_expectUrl.empty() && WithoutFragment(url) == WithoutFragment(m_expectUrl);
    if (m_loading) {
        // A document that sends the view elsewhere while it loads (a
        // refresh, a redirect) goes nowhere.
        if (!samePage)
            event.Veto();
        return;
    }
    // Navigation that the engine reports as started by the document itself
    // never leaves the page. (This WebKit backend reports no kind at all for
    // a click, so an unknown kind counts as the user's.)
    if (event.GetNavigationAction() == wxWEBVIEW_NAV_ACTION_OTHER) {
        if (!samePage || url.find('#') == std::string::npos)
            event.Veto();
        return;
    }
    // A link the user followed goes to the desktop, never into the view.
    if (!m_events.navigating || !m_events.navigating(url))
        event.Veto();
}

void CHtmlEngine::OnError(wxWebViewEvent& event)
{
    const std::string url = ToUtf8(event.GetURL());
    if (m_loading && url == m_expectUrl && m_events.loadFailed)
        m_events.loadFailed(url);
}

void CHtmlEngine::OnNewWindow(wxWebViewEvent& event)
{
    if (event.GetNavigationAction() != wxWEBVIEW_NAV_ACTION_OTHER && m_events.linkClicked)
        m_events.linkClicked(ToUtf8(event.GetURL()));
}

void CHtmlEngine::OnScriptMessage(wxWebViewEvent& event)
{
    const std::string message = ToUtf8(event.GetString());
    if (message == "changed") {
        m_changeHint = true;
        if (m_events.changed)
            m_events.changed();
    } else if (message.rfind("format:", 0) == 0) {
        m_format = ParseFormatState(message.substr(7));
        if (m_events.formatChanged)
            m_events.formatChanged();
    } else if (message == "pasted-remote") {
        if (m_events.pastedRemotePictures)
            m_events.pastedRemotePictures();
    } else if (message.rfind("link:", 0) == 0 && m_events.linkClicked) {
        m_events.linkClicked(message.substr(5));
    }
}

bool CHtmlEngine::RunScript(const std::string& js, std::string* result)
{
    if (result)
        result->clear();
    if (!m_ready)
        return false;
    if (m_scriptWaiting) {
        // The view keeps one answer at a time: this call would take the
        // waiting call's (a handler run inside the wait should have waited).
        std::fprintf(stderr, "quillnote: a script call inside the wait of another in its view was refused: %.60s\n",
                     js.c_str());
        return false;
    }
    wxString out;
    std::weak_ptr<bool> alive = m_alive;
    CScriptCalls& calls = ScriptCalls();
    m_scriptWaiting = true;
    ++calls.depth;
    bool ok = m_view->RunScript(wxString::FromUTF8(js), &out);
    --calls.depth;
    if (alive.lock())
        m_scriptWaiting = false;
    // The work put off meanwhile runs from the event loop, not from the
    // middle of this call's caller.
    if (calls.depth == 0 && !calls.afterwards.empty() && !calls.flushPosted) {
        calls.flushPosted = true;
        wxTheApp->CallAfter([] { RunPutOffWork(); });
    }
    if (result && ok)
        *result = ToUtf8(out);
    return ok;
}

bool CHtmlEngine::PlaceCaretAt(int x, int y)
{
    std::string out;
    return RunScript("(function(x,y){var r=document.caretRangeFromPoint(x,y); if(!r) return 0;"
                     " var s=getSelection(); s.removeAllRanges(); s.addRange(r); return 1;})(" +
                         std::to_string(x) + "," + std::to_string(y) + ")",
                     &out) &&
           out == "1";
}

bool CHtmlEngine::SetDesignMode(bool on)
{
    return !m_loading && RunScript(on ? "document.designMode = 'on'" : "document.designMode = 'off'");
}

bool CHtmlEngine::DesignMode()
{
    std::string out;
    return RunScript("document.designMode", &out) && out == "on";
}

bool CHtmlEngine::IsDirty()
{
    if (m_loading)
        return false;
    std::string out;
    return m_untracked || (RunScript("window.qnDirty === true", &out) && out == "true");
}

void CHtmlEngine::ClearDirty()
{
    m_changeHint = false;
    (void)RunScript("window.qnDirty = false"); // see the header
}

void CHtmlEngine::MarkDirty()
{
    m_changeHint = true;
    (void)RunScript("window.qnDirty = true"); // the hint holds it otherwise
}

std::string CHtmlEngine::OuterHtml()
{
    std::string out;
    return RunScript("document.documentElement.outerHTML", &out) ? out : std::string();
}

std::optional<CHtmlEngine::CPageText> CHtmlEngine::TakeChanges()
{
    if (m_loading)
        return std::nullopt;
    // The hint is cleared before asking: a change message that comes while
    // the page answers belongs to typing after the take.
    const bool hint = m_changeHint;
    m_changeHint = false;
    CPageText page;
    if (!RunScript("(function(){ window.qnDirty = false;"
                   " window.qnTakenText = document.body ? document.body.innerText : '';"
                   " return document.documentElement.outerHTML; })()",
                   &page.html)) {
        m_changeHint = hint; // the page was not asked
        return std::nullopt;
    }
    // The document's own markup or nothing: an answer that is not (another
    // call's, given back to this one by a wait inside a wait) is never saved.
    if (page.html.rfind("<html", 0) != 0 ||
        !RunScript("(function(){ var t = window.qnTakenText; window.qnTakenText = ''; return t; })()", &page.text)) {
        MarkDirty(); // taken but not read back: the next save tries again
        return std::nullopt;
    }
    return page;
}

std::string CHtmlEngine::BodyText()
{
    std::string out;
    return RunScript("document.body ? document.body.innerText : ''", &out) ? out : std::string();
}

bool CHtmlEngine::ExecCommand(const std::string& name, const std::string& value)
{
    std::string out;
    return RunScript(CommandScript(name, value, false), &out) && out == "true";
}

bool CHtmlEngine::RunCommand(const std::string& name, const std::string& value)
{
    std::string out;
    return RunScript(CommandScript(name, value, true), &out) && out == "true";
}

std::string CHtmlEngine::CommandScript(const std::string& name, const std::string& value, bool onlyWhenEnabled)
{
    // A command changes the format without moving the selection: the page
    // is asked to post it again.
    return "(function(){var n = " + JsQuote(name) + ";" +
           (onlyWhenEnabled ? " if (!document.queryCommandSupported(n) || !document.queryCommandEnabled(n)) return false;"
                            : "") +
           " var r = document.execCommand(n, false, " + JsQuote(value) +
           "); if (window.qnFormatSoon) window.qnFormatSoon(); return r;})()";
}

bool CHtmlEngine::QueryCommandState(const std::string& name)
{
    std::string out;
    return RunScript("document.queryCommandState(" + JsQuote(name) + ")", &out) && out == "true";
}

std::string CHtmlEngine::QueryCommandValue(const std::string& name)
{
    std::string out;
    const bool asked = RunScript("String(document.queryCommandValue(" + JsQuote(name) + "))", &out);
    return asked ? out : std::string();
}

bool CHtmlEngine::QueryCommandSupported(const std::string& name)
{
    std::string out;
    return RunScript("document.queryCommandSupported(" + JsQuote(name) + ")", &out) && out == "true";
}

bool CHtmlEngine::QueryCommandEnabled(const std::string& name)
{
    std::string out;
    return RunScript("document.queryCommandEnabled(" + JsQuote(name) + ")", &out) && out == "true";
}

bool CHtmlEngine::InsertHtml(const std::string& html)
{
    return ExecCommand("insertHTML", html);
}

void CHtmlEngine::Undo()
{
    m_view->Undo();
}

void CHtmlEngine::Redo()
{
    m_view->Redo();
}

void CHtmlEngine::Cut()
{
    m_view->Cut();
}

void CHtmlEngine::Copy()
{
    m_view->Copy();
}

void CHtmlEngine::Paste()
{
    m_view->Paste();
}

bool CHtmlEngine::SelectionIsText()
{
    std::string out;
    return RunScript("getSelection().type === 'Range'", &out) && out == "true";
}

CHtmlEngine::CFindResult CHtmlEngine::Find(const std::string& text, bool backwards, bool matchCase)
{
    // The view's search asks the page with a script call of its own.
    if (m_scriptWaiting)
        return {};
    int flags = wxWEBVIEW_FIND_WRAP | wxWEBVIEW_FIND_HIGHLIGHT_RESULT;
    if (backwards)
        flags |= wxWEBVIEW_FIND_BACKWARDS;
    if (matchCase)
        flags |= wxWEBVIEW_FIND_MATCH_CASE;
    const std::string key = std::to_string(m_loads) + (matchCase ? "|case|" : "|any|") + text;
    if (text.empty() || key != m_findKey) {
        // The view goes on with the search it knows of; another starts afresh,
        // and then answers with the number of matches.
        m_view->Find(wxString(), flags);
        m_findKey.clear();
        m_findCount = 0;
        if (text.empty())
            return {};
        const long count = m_view->Find(wxString::FromUTF8(text), flags);
        m_findKey = key;
        m_findCount = count > 0 ? static_cast<int>(count) : 0;
    } else if (m_findCount > 0) {
        // Later calls answer with the view's own reckoning of its place,
        // which does not follow the matches: the place is read from the page.
        m_view->Find(wxString::FromUTF8(text), flags);
    }
    if (m_findCount == 0)
        return {};
    // The selected match's place: the matches that start before it, plus
    // one, counted in the text as the search reads it (runs of white space as one).
    // Where the match is: unknown (0) when the page cannot tell.
    std::string out;
    (void)RunScript("(function(needle, matchCase){var s = getSelection(), b = document.body;"
                    "if (!b || !s.rangeCount || s.isCollapsed) return 0;"
                    "var a = s.getRangeAt(0), r = document.createRange(); r.setStart(b, 0);"
                    "try { r.setEnd(a.startContainer, a.startOffset); } catch (e) { return 0; }"
                    "var norm = function(t){ t = t.replace(/\\s+/g, ' '); return matchCase ? t : t.toLowerCase(); };"
                    "var before = norm(r.toString()), n = norm(needle); if (!n.length) return 0;"
                    "var count = 0; for (var at = before.indexOf(n); at >= 0; at = before.indexOf(n, at + n.length)) count++;"
                    "return count + 1;})(" +
                        JsQuote(text) + ", " + (matchCase ? "true" : "false") + ")",
                    &out);
    const int place = std::atoi(out.c_str());
    return {m_findCount, place > 0 ? std::min(place, m_findCount) : 0};
}

void CHtmlEngine::Focus()
{
    m_view->SetFocus();
    FocusNativeView(m_view);
    // The web view taking the focus leaves the document without a caret
    // until it is clicked: typed keys would go nowhere. A page that cannot
    // be asked keeps the caret the engine gives it (a click places one).
    (void)RunScript("(function(){var b=document.body; if(!b) return false; var s=getSelection();"
                    "if(!s.rangeCount || !b.contains(s.anchorNode)){var r=document.createRange();"
                    "r.selectNodeContents(b); r.collapse(true); s.removeAllRanges(); s.addRange(r);}"
                    "if(document.designMode==='on') b.focus(); return true;})()");
}

bool CHtmlEngine::HasFocus() const
{
    if (NativeViewHasFocus(m_view))
        return true;
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == m_view || m_view->IsDescendant(focus));
}
