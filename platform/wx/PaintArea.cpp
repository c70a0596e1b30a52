/*
 * Decides whether a paint has anything of its own to draw by taking shown child windows'
 * rectangles out of the update region.
 */
#include "platform/wx/PaintArea.h"

#include <wx/region.h>
#include <wx/window.h>

bool PaintReachesOwnArea(wxWindow& window)
{
    wxRegion own(window.GetUpdateRegion());
    if (own.IsEmpty())
        return true; // nothing says what to repaint: draw everything
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsShown() && !child->IsTopLevel())
            own.Subtract(child->GetRect());
        if (own.IsEmpty())
            return false;
    }
    return true;
}
