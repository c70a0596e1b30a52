#pragma once
#include <functional>
#include <wx/colour.h>
#include <wx/popupwin.h>

class wxColourDialog;

// A drop-down of colour swatches under a button, with "More Colors..." for
// the standard colour dialog. Chosen tells the colour once, then the popup
// goes; closing it any other way chooses nothing.
class CColourPopup : public wxPopupTransientWindow {
public:
    using Chosen = std::function<void(const wxColour&)>;
    // Shown below `anchor`'s lower-left corner, `initial` marked.
    static CColourPopup* Open(wxWindow* anchor, const wxColour& initial, Chosen chosen);

    // The swatch colours, row by row.
    static const wxColour* Palette(size_t& count);
    // What a click on swatch `index` does (tests use it).
    void ChooseSwatch(size_t index);
    void ChooseMore();
    // Closes it choosing nothing.
    void Cancel();
    ~CColourPopup() override;

private:
    CColourPopup(wxWindow* parent, const wxColour& initial, Chosen chosen);
    void Choose(const wxColour& colour);
    void Close();
    bool m_closing = false;
    void OnDismiss() override;

    wxColour m_initial;
    Chosen m_chosen;
};
