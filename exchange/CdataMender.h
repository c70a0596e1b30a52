#pragma once
#include <string>
#include <string_view>

// Mends a way of writing "]]>" inside a CDATA section that breaks the XML:
// "]]<![CDATA[>]]>", which is right outside CDATA (the text "]]" and a CDATA
// section holding ">") and which some exporters also write inside the CDATA
// section that holds a note's body. Inside a CDATA section it becomes
// "]]]]><![CDATA[>", which ends the section after "]]" and opens another at
// ">": the same text, well-formed. Nothing else changes. Fed the file in
// pieces of any size; what it holds back (a few bytes it cannot tell yet)
// comes out with the next piece or Finish.
class CCdataMender {
public:
    // Appends the mended bytes of `piece` to `out`.
    void Feed(std::string_view piece, std::string& out);
    // Appends what is held back.
    void Finish(std::string& out);

private:
    enum class State { Outside, Comment, Cdata };
    State m_state = State::Outside;
    std::string m_held;
};
