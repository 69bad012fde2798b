#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

//! The program's modal message boxes, behind a seam so that tests can answer them. Each call
//! returns the button that closed the box. The real boxes keep the window thread dispatching
//! events while they are open.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    //! A question with the given buttons; defaultButton is what Enter presses.
    virtual QMessageBox::StandardButton Question(QWidget* parent, const QString& caption,
                                                 const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
    //! A warning with an OK button.
    virtual QMessageBox::StandardButton Warning(QWidget* parent, const QString& caption,
                                                const QString& text) = 0;
    //! An error with an OK button.
    virtual QMessageBox::StandardButton Error(QWidget* parent, const QString& caption,
                                              const QString& text) = 0;

protected:
    MessageBoxes() = default;
    MessageBoxes(const MessageBoxes&) = default;
    MessageBoxes& operator=(const MessageBoxes&) = default;
};
