#pragma once
// Driving a modal dialog from a test through its own controls.
#include <gtest/gtest.h>
#include <functional>
#include <wx/button.h>
#include <wx/testing.h>

// Fills a dialog of type `Dialog` through its controls when it is shown, and
// answers what its buttons left as the dialog's result.
template <class Dialog>
class CFillDialog : public wxExpectModalBase<Dialog, CFillDialog<Dialog>> {
public:
    explicit CFillDialog(std::function<void(Dialog&)> fill) : m_fill(std::move(fill)) {}

protected:
    int OnInvoked(Dialog* dialog) const override
    {
        dialog->SetReturnCode(0);
        m_fill(*dialog);
        return dialog->GetReturnCode();
    }

private:
    std::function<void(Dialog&)> m_fill;
};

// What a click on the button `id` of `dialog` does; fails the test when the
// button is missing or disabled.
inline void ClickButton(wxWindow& dialog, int id)
{
    auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    ASSERT_TRUE(button->IsEnabled()) << "button " << id << " is disabled";
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}
