/*
 * Keeps the lines in memory and echoes each added one to the stream, if there is one, through the
 * printer when given.
 */
#include "console/ConsoleListBox.h"

#include "console/ConsoleOutput.h"

void ConsoleListBox::Clear() {
    lines_.clear();
    selected_ = -1;
}

int ConsoleListBox::Add(const std::string& text) {
    lines_.push_back(text);
    if (echo_ == nullptr) return Count() - 1;
    if (printer_) {
        printer_(echo_, text);
    } else {
        ConsoleOutput::PrintLine(echo_, text);
    }
    return Count() - 1;
}

std::string ConsoleListBox::Line(int index) const {
    // Selected() can be -1, which gives an empty string here.
    if (index < 0 || index >= Count()) return {};
    return lines_[static_cast<size_t>(index)];
}
