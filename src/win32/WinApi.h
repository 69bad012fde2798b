#pragma once

// The Windows API as this face includes it: wide throughout (the stock resource names such as
// IDC_ARROW too), the functions called by their wide names (DispatchMessageW, not
// DispatchMessage), no min/max macros to break std::min and std::max.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// windows.h maps DispatchMessage to DispatchMessageA or DispatchMessageW, which would rename the
// form's handler of that name (TMainForm::DispatchMessage) wherever both are seen. The face
// calls the Windows function by its wide name only, so the macro goes.
#undef DispatchMessage
