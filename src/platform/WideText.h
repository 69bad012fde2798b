#pragma once

#ifdef _WIN32
#include <string>

namespace platform {

//! UTF-8 text (the program's own, paths included) as the UTF-16 that the Windows API's wide
//! functions take; the narrow ones would read it in the local code page and garble every name
//! outside it. Empty for empty text.
std::wstring Widen(const std::string& utf8);

}  // namespace platform
#endif
