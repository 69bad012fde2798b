#include "win32/WindowFont.h"

#include <cwchar>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

namespace {

constexpr const wchar_t* kLayoutFace = L"MS Sans Serif";
constexpr int kLayoutFontHeight = 11;  // character height in pixels at 96 dpi

int CALLBACK NoteFaceFound(const LOGFONTW* /*font*/, const TEXTMETRICW* /*metrics*/,
                           DWORD /*type*/, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;  // one is enough
}

//! Whether the system has face itself: asked for a face it lacks, CreateFontW quietly maps to
//! whatever it finds closest, which need not even be a sans serif face.
bool FaceInstalled(const wchar_t* face) {
    const auto release = [](HDC dc) { ::ReleaseDC(nullptr, dc); };
    const std::unique_ptr<std::remove_pointer_t<HDC>, decltype(release)> screen(
        ::GetDC(nullptr), release);
    if (!screen) return false;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    ::EnumFontFamiliesExW(screen.get(), &wanted, NoteFaceFound, reinterpret_cast<LPARAM>(&found),
                          0);
    return found;
}

//! The face of the system's message boxes: the sans serif face its own dialogs use.
std::wstring SystemSansSerifFace() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0] != L'\0') {
        return metrics.lfMessageFont.lfFaceName;
    }
    return L"MS Shell Dlg 2";
}

}  // namespace

FontHandle MakeWindowFont(const DpiScale& scale) {
    const std::wstring face = FaceInstalled(kLayoutFace) ? kLayoutFace : SystemSansSerifFace();
    // A negative height asks for the character height, not the cell height, as the layout's
    // figure is given.
    HFONT font = ::CreateFontW(-scale(kLayoutFontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face.c_str());
    if (font == nullptr) {
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "CreateFontW");
    }
    return FontHandle(font);
}
