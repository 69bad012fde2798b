#pragma once

#include "win32/WinApi.h"

//! The dots per inch a window is drawn at, and the layout's pixels (drawn at 96 dpi) scaled to
//! them, so that the window keeps its proportions on a display of any density.
class DpiScale {
public:
    //! The density the layout's pixel figures are given for.
    static constexpr unsigned DesignDpi = 96;

    explicit DpiScale(unsigned dpi = DesignDpi) : dpi_(dpi == 0 ? DesignDpi : dpi) {}

    //! The density window is drawn at now. Windows before 10 (version 1607) have no figure per
    //! window; the screen's then stands in.
    static DpiScale OfWindow(HWND window);

    unsigned Dpi() const { return dpi_; }
    //! designPixels, given at 96 dpi, at this density.
    int operator()(int designPixels) const;

    //! The outer size of a window whose client area is clientSize at this density.
    SIZE WindowSize(SIZE clientSize, DWORD style, DWORD exStyle) const;

private:
    unsigned dpi_;
};
