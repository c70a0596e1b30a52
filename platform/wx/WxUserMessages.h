#pragma once
#include "platform/UserMessages.h"

// Message boxes as modal dialogs, owned by the main window when there is one,
// with the caption as their title and the icon of their kind.
class CWxUserMessages : public IUserMessages {
public:
    MsgResult ShowMessage(const std::string& text, const std::string& caption, MsgButtons buttons,
                          MsgIcon icon) override;
};

// Message boxes that worker threads ask for too: asked from a worker, the
// text goes to stderr and the box is shown later on the UI thread, while the
// worker is answered "OK" at once; asked on the UI thread, as above.
class CPostedUserMessages : public IUserMessages {
public:
    MsgResult ShowMessage(const std::string& text, const std::string& caption, MsgButtons buttons,
                          MsgIcon icon) override;
};
