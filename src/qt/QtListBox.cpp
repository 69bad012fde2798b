/*
 * Works the list widget through line indexes and UTF-8 strings, with -1 standing for no selection.
 */
#include "qt/QtListBox.h"

#include "qt/ListBox.h"

void QtListBox::Clear() {
    list_.clear();
}

int QtListBox::Add(const std::string& text) {
    // Text from a device library may be anything; invalid UTF-8 shows as replacement
    // characters rather than failing.
    list_.addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // The new line is the last one: added to three lines, it makes the count 4 and gets index 3.
    return list_.count() - 1;
}

void QtListBox::Select(int index) {
    // Qt keeps the selection and the current row apart, so a negative index clears both.
    if (index < 0) {
        list_.clearSelection();
        list_.setCurrentRow(-1);
        return;
    }
    list_.setCurrentRow(index);
    list_.scrollToItem(list_.currentItem());
}

// Asks for the selection rather than the current row, which can remain without being selected.
int QtListBox::Selected() const {
    const QList<QListWidgetItem*> selected = list_.selectedItems();
    return selected.isEmpty() ? -1 : list_.row(selected.front());
}

std::string QtListBox::Line(int index) const {
    // item() gives null for an index outside the list, and the line then reads as empty.
    const QListWidgetItem* item = list_.item(index);
    return item == nullptr ? std::string() : item->text().toStdString();
}

int QtListBox::Count() const {
    return list_.count();
}

void QtListBox::SetEnabled(bool enabled) {
    list_.setEnabled(enabled);
}

bool QtListBox::Enabled() const {
    return list_.isEnabled();
}
