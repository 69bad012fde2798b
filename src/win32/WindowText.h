#pragma once

#include <string>
#include <string_view>

#include "win32/WinApi.h"

//! UTF-16 text from the Windows API as the program's own UTF-8. Unpaired surrogates turn into
//! replacement characters rather than failing.
std::string Narrow(std::wstring_view wide);

//! A window's text (a control's caption, a window's title) as UTF-8.
std::string WindowText(HWND window);
