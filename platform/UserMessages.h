#pragma once
#include <string>

// Message boxes, as the core asks for them. The window shows them; the CLI
// prints them on stderr; tests record them.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { Information, Question, Warning, Error };
enum class MsgResult { Ok, Cancel, Yes, No };

class IUserMessages {
public:
    virtual ~IUserMessages() = default;
    // `caption` is one of the program's fixed captions ("Message", "Error", ...).
    virtual MsgResult ShowMessage(const std::string& text, const std::string& caption,
                                  MsgButtons buttons = MsgButtons::Ok,
                                  MsgIcon icon = MsgIcon::Information) = 0;
};

// Answers every question with its first button and shows nothing.
class CSilentMessages : public IUserMessages {
public:
    MsgResult ShowMessage(const std::string&, const std::string&, MsgButtons buttons, MsgIcon) override
    {
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
    }
};
