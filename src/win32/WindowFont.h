#pragma once

#include "win32/DpiScale.h"
#include "win32/FontHandle.h"

//! The window's font at the window's density: the face the layout was drawn for, 11 pixels
//! high at 96 dpi; where that face is missing the system's own sans serif face stands in.
FontHandle MakeWindowFont(const DpiScale& scale);
