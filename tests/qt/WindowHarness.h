#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include "form/TMainForm.h"
#include "qt/MainWindow.h"
#include "support/FakeMessageBoxes.h"
#include "support/ScriptedDevice.h"

//! The Qt window on a scripted device, with scripted message boxes, and its controls found by
//! object name as a user of the window sees them. Its runs capture into a fresh folder and end
//! by themselves after kFrameLimit frames, once the window dispatches the limit message.
struct WindowHarness {
    static constexpr uint32_t kFrameLimit = 64;

    QTemporaryDir folder;
    const std::string captureFile = folder.filePath(QStringLiteral("capture.bin")).toStdString();
    ScriptedDevice device;
    FakeMessageBoxes boxes;
    MainWindow window{device, captureFile, boxes};
    TMainForm& form = window.Form();

    WindowHarness() { form.Limits.frameLimit = kFrameLimit; }

    template <typename T>
    T& Control(const char* name) {
        T* control = window.findChild<T*>(QString::fromLatin1(name));
        if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
        return *control;
    }
    QListWidget& DeviceList() { return Control<QListWidget>("DeviceList"); }
    QListWidget& StatusList() { return Control<QListWidget>("StatusList"); }
    QPushButton& StartInButton() { return Control<QPushButton>("StartInButton"); }
    QPushButton& StopButton() { return Control<QPushButton>("StopButton"); }
    QPushButton& DetectButton() { return Control<QPushButton>("DetectButton"); }
    QTimer& DTCTime() { return Control<QTimer>("DTCTime"); }
    QLabel& RepLabel(int n) {
        const std::string name = "RepLabel" + std::to_string(n);
        return Control<QLabel>(name.c_str());
    }

    static QStringList Lines(const QListWidget& list) {
        QStringList lines;
        for (int row = 0; row < list.count(); ++row) lines << list.item(row)->text();
        return lines;
    }
    //! The selected line of a list, -1 for none.
    static int Selected(const QListWidget& list) {
        const auto selected = list.selectedItems();
        return selected.isEmpty() ? -1 : list.row(selected.front());
    }
};

//! Lets gtest print QStrings and QStringLists in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& lines, std::ostream* out) {
    *out << '{';
    for (const QString& line : lines) *out << " \"" << line.toStdString() << '"';
    *out << " }";
}
