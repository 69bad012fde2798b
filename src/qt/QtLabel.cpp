/*
 * Passes a report line's text to and from its QLabel, converting between UTF-8 and QString.
 */
#include "qt/QtLabel.h"

#include <QLabel>

void QtLabel::SetText(const std::string& text) {
    label_.setText(QString::fromStdString(text));
}

std::string QtLabel::Text() const {
    return label_.text().toStdString();
}
