/*
 * Defines the program's entry point, which creates and runs CQuillnoteApp.
 */
#include "app/QuillnoteApp.h"

wxIMPLEMENT_APP(CQuillnoteApp);
