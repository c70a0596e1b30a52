#!/usr/bin/env python3
"""Fails when a file includes across the layers the code is built in, or when
window code keeps state in mutable globals.

    check_layering.py SOURCE_DIR CORE_SOURCE... [--gui GUI_SOURCE...]   check the tree
    check_layering.py --self-test                                      check that every rule catches its fault

The layers, bottom up: the core (platform/ and store/; reminders/, backup/,
notes/ and tools/ on the store; sync/ on both; exchange/, imports and
exports, on the store and the core of notes/), then the window: platform/wx/, ui/base/,
ui/views/, ui/reminders/, ui/dialogs/, ui/app/. The rules:
  - no file of store/ includes reminders/, backup/, sync/, exchange/, notes/, tools/ or the window;
  - no file of the core's folders includes the window (ui/, platform/wx/), and
    every source the build lists as window code (QN_GUI_SOURCES) lives in a
    window folder: the core's folders hold no window code (platform/ holds
    the system's side of interfaces that only the program links, such as its
    sound, without wx);
  - no core source (those the folders' sources.cmake list in QN_CORE_SOURCES)
    reaches a wxWidgets header, itself or through the project headers it includes;
  - a window folder includes only the window folders below it in the order
    above, never one above it, so no two window folders include each other
    (a cycle is reported with its path); views, dialogs and the reminders'
    window reach the program through the context (ui/base/AppContext.h) and
    commands by id (ui/base/AppCommands.h), never through ui/app/; a folder of
    ui/ not in the order is refused until it is given its place;
  - no file of backup/ or sync/ reaches a POSIX system header (<unistd.h>, <sys/...>),
    itself or through the project headers it includes: its system calls go
    through the interfaces of platform/, so that it builds on Windows too;
  - no window source (those listed in QN_GUI_SOURCES), nor the header of the
    same name beside it, keeps a mutable variable of static storage: one at
    namespace scope, a static data member, or a function-local static. The
    window's state lives in its context (ui/base/AppContext.h) or in the object
    that uses it, made and ended by its owner while wxWidgets still runs.
    Where something must be process-wide, a comment on its line says why:
    "// process-wide: <reason>".
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
HEADER_ENDINGS = (".h", ".hpp")
# Headers of POSIX systems that the C and C++ standards do not have.
POSIX_HEADERS = {
    "aio.h", "arpa/inet.h", "dirent.h", "dlfcn.h", "fcntl.h", "fnmatch.h", "glob.h", "grp.h", "libgen.h",
    "netdb.h", "poll.h", "pthread.h", "pwd.h", "sched.h", "semaphore.h", "spawn.h", "strings.h", "syslog.h",
    "termios.h", "unistd.h", "utime.h", "wordexp.h",
}
POSIX_PREFIXES = ("sys/", "arpa/", "net/", "netinet/")
# The folders whose files keep to portable headers.
PORTABLE_FOLDERS = ("backup", "sync")
# The core's folders (platform/ without its wx/ folder).
CORE_FOLDERS = ("platform", "store", "reminders", "backup", "sync", "exchange", "notes", "tools")
# The window's folders, bottom up: each may include those before it.
WINDOW_LAYERS = ("platform/wx", "ui/base", "ui/views", "ui/reminders", "ui/dialogs", "ui/app")
WINDOW_PREFIXES = ("ui/", "platform/wx/")


def includes_of(path):
    """(line number, included name, quoted) of each #include in the file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for m in INCLUDE.finditer(text):
        yield text.count("\n", 0, m.start()) + 1, m.group(2), m.group(1) == '"'


def is_wx(name):
    return name.startswith("wx/") or name.startswith("platform/wx/")


def is_posix(name):
    return name in POSIX_HEADERS or name.startswith(POSIX_PREFIXES)


def files_of(root, folder):
    """Every source and header below `folder`, relative to `root`, with "/"."""
    out = []
    for base, _, names in os.walk(os.path.join(root, folder)):
        for name in names:
            if name.endswith((".cpp", ".c", ".cc") + HEADER_ENDINGS):
                out.append(os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/"))
    return sorted(out)


def include_path(root, rel, seen, wanted):
    """The chain of includes from `rel` to a header `wanted` accepts, or None."""
    if rel in seen:
        return None
    seen.add(rel)
    path = os.path.join(root, rel)
    if not os.path.isfile(path):
        return None
    for line, name, quoted in includes_of(path):
        if wanted(name):
            return [f"{rel}:{line}: {name}"]
        if quoted:
            chain = include_path(root, name, seen, wanted)
            if chain:
                return [f"{rel}:{line}: {name}"] + chain
    return None


def wx_path(root, rel, seen):
    """The chain of includes from `rel` to a wxWidgets header, or None."""
    return include_path(root, rel, seen, is_wx)


# The comment that lets a mutable variable of window code be process-wide,
# with the reason after it.
PROCESS_WIDE = re.compile(r"//\s*process-wide:\s*\S")
# Words that end the head of a function's body, after its parameters.
TRAILING_QUALIFIERS = {"const", "override", "final", "noexcept", "mutable", "volatile"}


def code_only(text):
    """`text` with comments, the insides of string and character literals and
    preprocessor lines blanked out; lines and offsets stay where they were."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = i
            while j < n and text[j] != "\n":
                j = j + 2 if text[j] == "\\" and j + 1 < n else j + 1
            blank(i, j)
            i = j
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
                                                         or text[i - 1] in "8uUL"):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + (m.group(1) if m else "") + '"', i)
            end = n if end < 0 or not m else end + len(m.group(1)) + 2
            blank(i + 2, end - 1)
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, min(j, n))
            i = j + 1
        else:
            i += 1
    return "".join(out)


def without_templates(text):
    """`text` without its template arguments (the balanced <...>)."""
    out, depth = [], 0
    for c in text:
        if c == "<":
            depth += 1
        elif c == ">" and depth:
            depth -= 1
        elif not depth:
            out.append(c)
    return "".join(out)


def top_level(text, wanted):
    """Offset of the first `wanted` character outside (), [], {} and <>; -1 when none."""
    depth = 0
    for k, c in enumerate(text):
        if c in wanted and not depth:
            return k
        if c in "([{<":
            depth += 1
        elif c in ")]}>" and depth:
            depth -= 1
    return -1


def looks_like_parameters(inside):
    """Whether the text between a declarator's parentheses declares
    parameters (a function) rather than passes arguments (a variable)."""
    inside = inside.strip()
    if not inside or inside == "void" or "..." in inside:
        return True
    for part in without_templates(inside).split(","):
        part = part.split("=")[0].strip()
        if re.search(r"[\w>\]]\s*[*&]", part) or "::" in part or re.match(r"(const|unsigned|signed|struct|class)\b",
                                                                           part):
            return True
        if re.search(r"[A-Za-z_]\w*\s+[*&]*[A-Za-z_]\w*\s*(\[[^\]]*\])?$", part):
            return True
    return False


def mutable_variable(statement):
    """The name a declaration makes a mutable variable of, or None (a
    function, a type, a constant, a reference, or no declaration at all)."""
    s = re.sub(r"\[\[.*?\]\]", " ", statement).strip()
    while True:
        m = re.match(r"(public|private|protected)\s*:(?!:)\s*", s)
        if not m:
            break
        s = s[m.end():]
    if not s or re.match(r"(using|typedef|template|friend|static_assert|extern|namespace|class|struct|union|enum|"
                         r"return|operator)\b", s):
        return None
    equals = top_level(s, "=")
    left = s if equals < 0 else s[:equals]
    brace = top_level(left, "{")
    if brace >= 0:
        left = left[:brace]
    paren = top_level(left, "(")
    if paren >= 0:
        after = left[paren + 1:]
        if re.match(r"\s*[*&]", after):  # a pointer to a function: (*name)(...)
            m = re.match(r"\s*[*&]+\s*(const\s+)?([A-Za-z_]\w*)", after)
            if not m:
                return None
            return None if m.group(1) else m.group(2)
        close = top_level(after, ")")
        if close < 0 or looks_like_parameters(after[:close]):
            return None
        left = left[:paren]
    if re.search(r"\boperator\b", left):
        return None
    left = re.sub(r"(\s*\[[^\]]*\])+\s*$", "", left).rstrip()
    m = re.search(r"([A-Za-z_]\w*)$", left)
    if not m:
        return None
    name, kind = m.group(1), without_templates(left[:m.start()])
    if not re.search(r"[A-Za-z_]", kind) or kind.strip() in ("return", "delete", "new", "goto", "case"):
        return None
    if re.search(r"\bconstexpr\b", kind) or "&" in kind:
        return None
    star = kind.rfind("*")
    const = re.search(r"\bconst\b", kind[star + 1:] if star >= 0 else kind)
    return None if const else name


def classify_brace(head):
    """What the `{` after `head` opens, at namespace or class scope:
    "ns", "class", "init" (an initialiser) or "body" (a function's)."""
    h = head.strip()
    while True:
        m = re.match(r"(public|private|protected)\s*:(?!:)\s*", h)
        if not m:
            break
        h = h[m.end():]
    if re.fullmatch(r"(inline\s+)?namespace(\s+[\w:]+)?", h) or re.fullmatch(r'extern\s*""', h):
        return "ns"
    depth = 0
    for c in h:
        depth += c == "("
        depth -= c == ")"
    if depth > 0:
        return "init"
    bare = re.sub(r"^template\s*<.*?>\s*", "", h, flags=re.S)
    if re.match(r"(class|struct|union|enum)\b", bare) and top_level(bare, "=") < 0:
        return "class"
    eq = top_level(without_templates(h), "=")
    if eq >= 0 and not re.search(r"\boperator\s*\S*$", without_templates(h)[:eq]):
        return "init"
    last = re.search(r"([A-Za-z_]\w*|\])\s*$", h)
    if last and last.group(1) not in TRAILING_QUALIFIERS and last.group(1) != "try":
        return "init"
    return "body"


def static_locals(code, start, end):
    """(offset, name) of each mutable static (or thread_local) variable
    declared in the function body code[start:end]."""
    found = []
    ends = set()
    for m in re.finditer(r"(?<![\w:])(static|thread_local)\b", code[start:end]):
        at = start + m.start()
        stop = at
        depth = 0
        while stop < end:
            c = code[stop]
            if c in "([<":
                depth += 1
            elif c in ")]>" and depth:
                depth -= 1
            elif c in ";{=" and not depth:
                break
            stop += 1
        if stop in ends:  # "static thread_local": one declaration
            continue
        ends.add(stop)
        # The initialiser is what follows; only the declaration decides.
        name = mutable_variable(code[at:stop])
        if name:
            found.append((at, name))
    return found


def mutable_statics(text):
    """(line, kind, name) of each mutable variable of static storage in a
    source or header that no "process-wide" comment explains."""
    code = code_only(text)
    lines = text.split("\n")
    found = []

    def line_of(offset):
        return code.count("\n", 0, offset) + 1

    def report(first, last, kind, name):
        if not any(PROCESS_WIDE.search(lines[k - 1]) for k in range(first, last + 1)):
            found.append((first, kind, name))

    stack = []  # (kind, offset of the brace)
    start = 0
    for i, c in enumerate(code):
        scope = stack[-1][0] if stack else "ns"
        if c == "{":
            if scope in ("body", "init"):
                stack.append((scope, i))
                continue
            kind = classify_brace(code[start:i])
            stack.append((kind, i))
            if kind != "init":
                start = i + 1
        elif c == "}" and stack:
            kind, opened = stack.pop()
            outer = stack[-1][0] if stack else "ns"
            if kind == "body" and outer not in ("body", "init"):
                for at, name in static_locals(code, opened + 1, i):
                    end = code.find(";", at)
                    report(line_of(at), line_of(end if end >= 0 else at), "function-local static", name)
            # An initialiser's braces belong to its statement, which goes on.
            if kind != "init" and outer in ("ns", "class"):
                start = i + 1
        elif c == ";" and scope in ("ns", "class"):
            statement = code[start:i]
            begin = start + len(statement) - len(statement.lstrip())
            start = i + 1
            if scope == "class" and not re.search(r"(?<![\w:])static\b", statement):
                continue
            name = mutable_variable(statement)
            if name:
                report(line_of(begin), line_of(i),
                       "static data member" if scope == "class" else "namespace-scope variable", name)
    return found


def window_folder(rel):
    """The window folder a file or an included name belongs to, or None."""
    if rel.startswith("platform/wx/"):
        return "platform/wx"
    if rel.startswith("ui/"):
        parts = rel.split("/")
        return "/".join(parts[:2]) if len(parts) > 2 else "ui"
    return None


def folder_cycle(edges):
    """One cycle of the folder graph `edges` ({folder: {folder: where}}) as a
    list of folders from and back to its first, or None."""
    state = {}

    def visit(folder, path):
        state[folder] = 1
        for nxt in sorted(edges.get(folder, {})):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path + [nxt])
                if found:
                    return found
        state[folder] = 2
        return None

    for folder in sorted(edges):
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def window_layer_faults(root):
    """The window folders' includes that go up the layers or round a cycle."""
    faults = []
    edges = {}
    for top in ("ui", "platform/wx"):
        for rel in files_of(root, top):
            mine = window_folder(rel)
            if mine not in WINDOW_LAYERS:
                faults.append(f"{rel}: {mine}/ is no window layer: give it its place in WINDOW_LAYERS "
                              "(tests/check_layering.py) and the README's layout")
                continue
            for line, name, quoted in includes_of(os.path.join(root, rel)):
                theirs = window_folder(name) if quoted else None
                if theirs is None or theirs == mine:
                    continue
                edges.setdefault(mine, {}).setdefault(theirs, f"{rel}:{line}: includes {name}")
                if theirs in WINDOW_LAYERS and WINDOW_LAYERS.index(theirs) > WINDOW_LAYERS.index(mine):
                    why = ("the program's frame and commands are reached through the context and commands by id"
                           if theirs == "ui/app" else f"{theirs}/ is built on {mine}/")
                    faults.append(f"{rel}:{line}: includes {name}: {why}")
    cycle = folder_cycle(edges)
    if cycle:
        steps = [edges[a][b] for a, b in zip(cycle, cycle[1:])]
        faults.append("window folders include each other: " + " -> ".join(cycle) + " (" + "; ".join(steps) + ")")
    return faults


def window_files(root, gui_sources):
    """The window sources and, beside each, its header of the same name."""
    out = []
    for rel in sorted({s.replace(os.sep, "/") for s in gui_sources}):
        out.append(rel)
        header = os.path.splitext(rel)[0] + ".h"
        if os.path.isfile(os.path.join(root, header)):
            out.append(header)
    return out


def check(root, core_sources, gui_sources=()):
    """The list of faults found; empty when the layers hold."""
    faults = []
    core = {s.replace(os.sep, "/") for s in core_sources}

    def forbid(rel, prefixes, why):
        for line, name, _ in includes_of(os.path.join(root, rel)):
            if name.startswith(prefixes):
                faults.append(f"{rel}:{line}: includes {name}: {why}")

    for rel in files_of(root, "store"):
        forbid(rel, ("reminders/", "backup/", "sync/", "exchange/", "notes/", "tools/") + WINDOW_PREFIXES,
               "the store depends on nothing above it")
    for folder in CORE_FOLDERS:
        for rel in files_of(root, folder):
            if not rel.startswith("platform/wx/"):
                forbid(rel, WINDOW_PREFIXES, f"{folder}/ is core and knows no window")
    for rel in sorted({s.replace(os.sep, "/") for s in gui_sources}):
        if rel.startswith("platform/"):
            # The system's side of a core interface that only the program links
            # (its sound, its fonts): platform code, which knows no window either.
            chain = None if rel.startswith("platform/wx/") else wx_path(root, rel, set())
            if chain:
                faults.append(f"{rel}: reaches a wxWidgets header, which belongs in platform/wx/: " + " -> ".join(chain))
        elif not rel.startswith(WINDOW_PREFIXES):
            faults.append(f"{rel}: window code in a folder of the core: it belongs in a window folder "
                          "(" + ", ".join(f + "/" for f in WINDOW_LAYERS) + ")")
    faults += window_layer_faults(root)
    for rel in sorted(core):
        chain = wx_path(root, rel, set())
        if chain:
            faults.append(f"{rel}: a core source reaches a wxWidgets header: " + " -> ".join(chain))
    for folder in PORTABLE_FOLDERS:
        for rel in files_of(root, folder):
            chain = include_path(root, rel, set(), is_posix)
            if chain:
                faults.append(f"{rel}: reaches a POSIX system header, which belongs behind platform/: " +
                              " -> ".join(chain))
    for rel in window_files(root, gui_sources):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, kind, name in mutable_statics(text):
            faults.append(f"{rel}:{line}: mutable {kind} \"{name}\" in window code: make it a member of the "
                          "context or of the object that uses it, or say why it must be process-wide "
                          "(// process-wide: <reason>)")
    return faults


def self_test():
    """Builds a small tree that keeps the rules, then breaks each rule once."""
    clean = {
        "platform/Clock.h": "#pragma once\n",
        "platform/ClockPosix.cpp": '#include "platform/Clock.h"\n#include <unistd.h>\n#include <sys/time.h>\n',
        "store/Note.h": '#include "platform/Clock.h"\n#include <string>\n',
        "store/Note.cpp": '#include "store/Note.h"\n',
        "reminders/List.cpp": '#include "store/Note.h"\n',
        "backup/Zip.h": '#include "store/Note.h"\n',
        "backup/Zip.cpp": '#include "backup/Zip.h"\n#include <cerrno>\n#include <minizip/zip.h>\n',
        "ui/views/View.h": "#include <wx/window.h>\n",
        "ui/views/View.cpp": '#include "ui/views/View.h"\n#include "store/Note.h"\n',
        "exchange/Import.cpp": '#include "store/Note.h"\n',
        "notes/Text.cpp": '#include "store/Note.h"\n',
        # Window folders that include those below them.
        "ui/base/Context.h": '#pragma once\n#include "store/Note.h"\n#include "platform/wx/Colour.h"\n',
        "ui/dialogs/Find.h": '#pragma once\n#include "ui/base/Context.h"\n',
        "ui/dialogs/Find.cpp": '#include "ui/dialogs/Find.h"\n#include "ui/views/View.h"\n#include "platform/wx/Colour.h"\n',
        "platform/wx/Colour.h": '#pragma once\n#include <wx/colour.h>\n#include "platform/Clock.h"\n',
        "ui/app/Menu.cpp": '#include "ui/dialogs/Find.h"\n#include "ui/app/Frame.h"\n#include "ui/base/Context.h"\n',
        # The core may keep globals of its own; the window's rule is not for it.
        "store/Count.cpp": "int g_count = 0;\nint Next()\n{\n    static int n = 0;\n    return ++n;\n}\n",
        # Window code with constants, functions, types, lambdas and one
        # process-wide variable that says why: none of it is state.
        "ui/app/Frame.h": """#pragma once
#include <wx/frame.h>
class CFrame : public wxFrame {
public:
    CFrame();
    static constexpr int kWidth = 300;
    static const char* const kCaption;
    static CFrame* Open(int size);
    int Count() const;
    bool Closing() const { return m_closing; }

private:
    int m_size = 0;
    std::string m_name;
    bool m_closing = false;
};
""",
        "ui/app/Frame.cpp": """#include "ui/app/Frame.h"
#include <string>

namespace {

constexpr int kColumns = 8;
const char* const kName = "static int g_inString = 0;";
const std::string kTitle("Frame");
static const int kSizes[] = {1, 2, 3};
const wxColour kPalette[] = {{0, 0, 0}, {255, 255, 255}};
// static int g_commented = 0;
/* int g_commentedToo = 0; */
int g_signalled = 0; // process-wide: the signal handler can reach nothing else
std::string Describe(const std::string& what, int times);
void Forget();
bool Sized(bool shown);
wxWindow* Top();
struct CPoint {
    int x = 0;
    static constexpr int kZero = 0;
    static CPoint Origin();
};
const auto kAdd = [](int a, int b) { return a + b; };

} // namespace

const char* const CFrame::kCaption = "Frame";

CFrame::CFrame() : m_size{3}, m_name("x")
{
    static const char* const kWords[] = {"a", "b"};
    static constexpr int kLimit = 4;
    const auto sum = [](int a) { return static_cast<long>(a); };
    struct CLocal {
        static int Twice(int v) { return 2 * v; }
    };
    m_size = static_cast<int>(sum(CLocal::Twice(kLimit)));
}

int CFrame::Count() const
{
    static bool warned = false; // process-wide: the toolkit warns once per process
    return warned ? 0 : m_size;
}
""",
    }
    core = ["platform/ClockPosix.cpp", "store/Note.cpp", "reminders/List.cpp", "backup/Zip.cpp", "store/Count.cpp",
            "notes/Text.cpp"]
    gui = ["ui/views/View.cpp", "ui/app/Frame.cpp", "ui/dialogs/Find.cpp", "ui/app/Menu.cpp"]
    # (file, text put at its end, what the fault report must name)
    breaks = [
        ("store/Note.h", '#include "reminders/List.h"\n', "store/Note.h:3: includes reminders/List.h"),
        ("store/Note.cpp", '#include "backup/Zip.h"\n', "store/Note.cpp:2: includes backup/Zip.h"),
        ("store/Note.cpp", '#  include "ui/app/Frame.h"\n', "includes ui/app/Frame.h"),
        ("store/Note.cpp", '#include "ui/views/View.h"\n', "includes ui/views/View.h"),
        ("store/Note.cpp", '#include "tools/Title.h"\n', "includes tools/Title.h"),
        ("store/Note.cpp", '#include "ui/dialogs/Find.h"\n', "store/Note.cpp:2: includes ui/dialogs/Find.h"),
        ("reminders/List.cpp", '#include "ui/dialogs/Find.h"\n', "reminders/List.cpp:2: includes ui/dialogs/Find.h"),
        ("store/Note.cpp", '#include "exchange/Import.h"\n', "store/Note.cpp:2: includes exchange/Import.h"),
        ("exchange/Import.cpp", '#include "ui/app/Frame.h"\n', "exchange/Import.cpp:2: includes ui/app/Frame.h"),
        ("exchange/Import.cpp", '#include "ui/dialogs/Find.h"\n', "exchange/Import.cpp:2: includes ui/dialogs/Find.h"),
        ("reminders/List.cpp", "#include <wx/string.h>\n", "reminders/List.cpp: a core source reaches"),
        ("platform/Clock.h", '#include "wx/defs.h"\n', "platform/Clock.h:2: wx/defs.h"),
        ("backup/Zip.cpp", '#include "platform/wx/WxColour.h"\n', "platform/wx/WxColour.h"),
        ("backup/Zip.h", '#include "ui/views/Title.h"\n', "backup/Zip.h:2: includes ui/views/Title.h"),
        ("reminders/List.cpp", '#include "ui/views/View.h"\n', "reminders/List.cpp:2: includes ui/views/View.h"),
        ("backup/Zip.cpp", "#include <unistd.h>\n", "backup/Zip.cpp:4: unistd.h"),
        ("backup/Zip.cpp", "#  include <sys/stat.h>\n", "backup/Zip.cpp: reaches a POSIX system header"),
        ("backup/Zip.h", "#include <dirent.h>\n", "backup/Zip.h:2: dirent.h"),
        ("platform/Clock.h", "#include <fcntl.h>\n", "backup/Zip.cpp: reaches a POSIX system header, which "
         "belongs behind platform/: backup/Zip.cpp:1: backup/Zip.h -> backup/Zip.h:1: store/Note.h -> "
         "store/Note.h:1: platform/Clock.h -> platform/Clock.h:2: fcntl.h"),
        ("notes/Text.cpp", '#include "platform/wx/Colour.h"\n', "notes/Text.cpp:2: includes platform/wx/Colour.h"),
        # Window folders: up the layers, round a cycle, or no layer at all.
        ("ui/views/View.cpp", '#include "ui/app/Frame.h"\n', "ui/views/View.cpp:3: includes ui/app/Frame.h: the "
         "program's frame and commands are reached through the context and commands by id"),
        ("ui/views/View.cpp", '#include "ui/dialogs/Find.h"\n', "window folders include each other: ui/dialogs -> "
         "ui/views -> ui/dialogs (ui/dialogs/Find.cpp:2: includes ui/views/View.h; ui/views/View.cpp:3: includes "
         "ui/dialogs/Find.h)"),
        ("ui/base/Context.h", '#include "ui/views/View.h"\n', "ui/base/Context.h:4: includes ui/views/View.h: "
         "ui/views/ is built on ui/base/"),
        ("platform/wx/Colour.h", '#include "ui/base/Context.h"\n', "window folders include each other: platform/wx "
         "-> ui/base -> platform/wx"),
        ("ui/extra/Panel.cpp", '#include "ui/base/Context.h"\n', "ui/extra/ is no window layer"),
        # Mutable variables of static storage in window code.
        ("ui/app/Frame.cpp", "int g_openCount = 0;\n", 'ui/app/Frame.cpp:45: mutable namespace-scope variable "g_openCount"'),
        ("ui/app/Frame.cpp", "namespace {\nstd::unique_ptr<CHelp> g_help;\n}\n", 'variable "g_help"'),
        ("ui/app/Frame.cpp", "const char* g_lastName = nullptr;\n", 'variable "g_lastName"'),
        ("ui/app/Frame.cpp", 'wxString g_label("Frame", 5);\n', 'variable "g_label"'),
        ("ui/app/Frame.cpp", "void (*g_onClose)() = nullptr;\n", 'variable "g_onClose"'),
        ("ui/app/Frame.cpp", "int g_unexplained = 0; // process-wide:\n", 'variable "g_unexplained"'),
        ("ui/app/Frame.cpp", "void Tell()\n{\n    static CMessages boxes;\n    boxes.Show();\n}\n",
         'ui/app/Frame.cpp:47: mutable function-local static "boxes"'),
        ("ui/app/Frame.cpp", 'CState& State()\n{\n    static CState state{"local", 3};\n    return state;\n}\n',
         'function-local static "state"'),
        ("ui/app/Frame.cpp", "int Next()\n{\n    if (true) {\n        thread_local int n = 0;\n        return ++n;\n    }\n}\n",
         'function-local static "n"'),
        ("ui/app/Frame.h", "inline int g_shared = 0;\n", 'ui/app/Frame.h:17: mutable namespace-scope variable "g_shared"'),
        ("ui/app/Frame.h", "struct CCounter {\n    static int s_count;\n};\n", 'static data member "s_count"'),
        ("ui/views/View.h", "class CView {\n    void Paint()\n    {\n        static int painted = 0;\n    }\n};\n",
         'ui/views/View.h:5: mutable function-local static "painted"'),
    ]
    failures = []

    def run(extra, more_gui=()):
        with tempfile.TemporaryDirectory() as root:
            files = dict(clean)
            if extra:
                files[extra[0]] = files.get(extra[0], "") + extra[1]
            for rel, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w") as f:
                    f.write(text)
            return check(root, core, gui + list(more_gui))

    if run(None):
        failures.append(f"the clean tree was refused: {run(None)}")
    for rel, text, expected in breaks:
        faults = run((rel, text))
        if not any(expected in fault for fault in faults):
            failures.append(f"{text.strip()} in {rel} was not reported as {expected!r}: {faults}")
    # A source of a core folder that the build lists as window code; a
    # platform source only the program links is platform code, without wx.
    faults = run(None, ["notes/Text.cpp"])
    if not any("notes/Text.cpp: window code in a folder of the core" in fault for fault in faults):
        failures.append(f"window code in notes/ was not reported: {faults}")
    if run(None, ["platform/ClockPosix.cpp"]):
        failures.append(f"a platform source linked by the program alone was refused: {run(None, ['platform/ClockPosix.cpp'])}")
    faults = run(("platform/ClockPosix.cpp", "#include <wx/sound.h>\n"), ["platform/ClockPosix.cpp"])
    if not any("platform/ClockPosix.cpp: reaches a wxWidgets header, which belongs in platform/wx/" in fault
               for fault in faults):
        failures.append(f"a platform source of the program reaching wx was not reported: {faults}")
    for failure in failures:
        print("self-test:", failure)
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) < 3:
        print(__doc__)
        return 2
    sources = argv[2:]
    gui = []
    if "--gui" in sources:
        at = sources.index("--gui")
        sources, gui = sources[:at], sources[at + 1:]
    faults = check(argv[1], sources, gui)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
