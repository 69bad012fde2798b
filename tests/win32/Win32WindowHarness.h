#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "form/TMainForm.h"
#include "support/FakeMessageBoxes.h"
#include "support/ScriptedDevice.h"
#include "win32/Win32MainWindow.h"
#include "win32/WindowText.h"

//! The Win32 window on a scripted device, with scripted message boxes, read back through the
//! Windows API as any program looking at the window would. Its runs capture into a fresh
//! folder and end by themselves after kFrameLimit frames.
struct Win32WindowHarness {
    static constexpr uint32_t kFrameLimit = 64;

    const std::filesystem::path folder = FreshFolder();
    const std::string captureFile = (folder / "capture.bin").string();
    ScriptedDevice device;
    FakeMessageBoxes boxes;
    std::unique_ptr<Win32MainWindow> window;
    TMainForm* form = nullptr;

    explicit Win32WindowHarness(const std::function<void(ScriptedDevice&)>& script = nullptr) {
        if (script) script(device);
        window = std::make_unique<Win32MainWindow>(device, captureFile, boxes);
        form = &window->Form();
        form->Limits.frameLimit = kFrameLimit;
    }

    ~Win32WindowHarness() {
        window.reset();
        // The window's end asks its thread's message loop to end; this thread goes on to the
        // next test, whose loop must not take that request for its own.
        MSG quit{};
        while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    HWND Handle() const { return window->Handle(); }
    HWND Control(int id) const { return ::GetDlgItem(window->Handle(), id); }
    HWND RepLabel(int n) const { return Control(Win32MainWindow::RepLabel0Id + n); }

    //! Runs the window's messages until done() holds; false when it did not within limit.
    bool DispatchUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            window->DispatchPending();
            // Sleeps until a message or a timer tick arrives, 10 ms at most.
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return true;
    }

    static std::vector<std::string> Lines(HWND list) {
        std::vector<std::string> lines;
        const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (WPARAM n = 0; static_cast<LRESULT>(n) < count; ++n) {
            std::wstring text(static_cast<size_t>(::SendMessageW(list, LB_GETTEXTLEN, n, 0)) + 1,
                              L'\0');
            const auto length =
                ::SendMessageW(list, LB_GETTEXT, n, reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<size_t>(length));
            lines.push_back(Narrow(text));
        }
        return lines;
    }
    static int Selected(HWND list) {
        return static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    }
    //! Where control stands in its parent's client area.
    static RECT PlaceOf(HWND control) {
        RECT rect{};
        ::GetWindowRect(control, &rect);
        ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    static LONG_PTR Style(HWND window) { return ::GetWindowLongPtrW(window, GWL_STYLE); }

private:
    static std::filesystem::path FreshFolder() {
        static std::atomic<int> made{0};
        const auto path = std::filesystem::temp_directory_path() /
                          ("digirec-win32-" + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(made++));
        std::filesystem::create_directories(path);
        return path;
    }
};

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

//! Lets gtest print rectangles in failure messages.
inline void PrintTo(const RECT& rect, std::ostream* out) {
    *out << '(' << rect.left << ',' << rect.top << ")-(" << rect.right << ',' << rect.bottom
         << ')';
}
