/*
 * Makes CQuillnoteApp the application class and the program's entry point.
 */
#include "ui/app/QuillnoteApp.h"

wxIMPLEMENT_APP(CQuillnoteApp);
