#pragma once
class wxWindow;

// True when some of what `window` is asked to repaint lies outside its shown
// children. A repaint that only a child's own drawing caused (the caret
// blinking in a note) reaches its ancestors too, clipped to the child; they
// then have nothing of their own to draw. Call from a paint handler; when
// false, skip the event (the default handling ends the repaint everywhere).
bool PaintReachesOwnArea(wxWindow& window);
