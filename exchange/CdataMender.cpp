/*
 * Scans XML bytes with three states (outside, inside a comment, inside CDATA) that last across
 * Feed calls, and rewrites the broken sequence only in the CDATA state. Each Feed appends the
 * piece to m_held, scans it, sends the decided prefix to out and keeps the undecided tail for the
 * next call. Finish lets the tail out unchanged.
 */
#include "exchange/CdataMender.h"

#include <algorithm>

namespace {

constexpr std::string_view kBroken = "]]<![CDATA[>]]>";
constexpr std::string_view kMended = "]]]]><![CDATA[>";
constexpr std::string_view kCdataStart = "<![CDATA[";

} // namespace

void CCdataMender::Feed(std::string_view piece, std::string& out)
{
    m_held.append(piece);
    const std::string_view text(m_held);
    // `done` is where the bytes not yet copied to `out` start; `at` is the scan position.
    // Everything before `at` is decided.
    size_t done = 0, at = 0;
    while (at < text.size()) {
        if (m_state == State::Cdata) {
            const size_t close = text.find("]]", at);
            if (close == std::string_view::npos) {
                // A "]" at the very end may start a "]]".
                at = text.size() - (text.back() == ']' ? 1 : 0);
                break;
            }
            // For example, a piece that ends in "]]<![CD" is a prefix of kBroken, so it waits.
            if (text.size() - close < kBroken.size() && kBroken.starts_with(text.substr(close))) {
                at = close; // too little to tell yet
                break;
            }
            if (text.substr(close).starts_with(kBroken)) {
                out.append(text.substr(done, close - done));
                out.append(kMended);
                at = done = close + kBroken.size();
                // The state stays Cdata, because the mended text opens a new section at '>'.
                continue;
            }
            // With fewer than three bytes from the "]]", it cannot yet be told whether this is
            // "]]>".
            if (text.size() - close < 3) {
                at = close;
                break;
            }
            if (text[close + 2] == '>') {
                m_state = State::Outside;
                at = close + 3;
            } else {
                // A one-byte step lets "]]]>" find the "]]" that ends at '>'.
                at = close + 1;
            }
            continue;
        }
        const std::string_view open = m_state == State::Comment ? std::string_view("-->") : std::string_view("<");
        const size_t found = text.find(open, at);
        if (found == std::string_view::npos) {
            // A "--" at the very end may start a "-->".
            at = m_state == State::Comment ? std::max(at, text.size() - std::min<size_t>(text.size(), 2)) : text.size();
            break;
        }
        if (m_state == State::Comment) {
            m_state = State::Outside;
            at = found + 3;
            continue;
        }
        const std::string_view rest = text.substr(found);
        // "<!-" could begin either a comment or CDATA.
        if (rest.size() < kCdataStart.size() &&
            (kCdataStart.starts_with(rest) || std::string_view("<!--").starts_with(rest))) {
            at = found;
            break;
        }
        if (rest.starts_with(kCdataStart)) {
            m_state = State::Cdata;
            at = found + kCdataStart.size();
        } else if (rest.starts_with("<!--")) {
            m_state = State::Comment;
            at = found + 4;
        } else {
            at = found + 1;
        }
    }
    // What is decided goes out; an undecided tail (from `at`) waits for more.
    out.append(text.substr(done, at - done));
    // Bytes from `done` to `at` go out; m_held keeps only what follows `at`.
    m_held.erase(0, at);
}

void CCdataMender::Finish(std::string& out)
{
    // A partial sequence that is still held comes out unmended.
    out.append(m_held);
    m_held.clear();
}
