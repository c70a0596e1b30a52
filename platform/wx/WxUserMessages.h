#pragma once
#include "platform/UserMessages.h"

// Message boxes as modal dialogs, owned by the main window when there is one,
// with the caption as their title and the icon of their kind.
class CWxUserMessages : public IUserMessages {
public:
    MsgResult ShowMessage(const std::string& text, const std::string& caption, MsgButtons buttons,
                          MsgIcon icon) override;
};
