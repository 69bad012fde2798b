#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "MessageBoxes.h"

//! Message boxes that a test answers: each box is recorded, and answered with the next
//! scripted answer (OK for warnings and errors, Cancel for questions when none is left).
class FakeMessageBoxes : public MessageBoxes {
public:
    enum class Kind { Question, Warning, Error };
    struct Box {
        Kind kind;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };

    std::deque<QMessageBox::StandardButton> answers;
    std::vector<Box> shown;
    //! Runs while a box is "open", as the user's wait would let events run.
    std::function<void()> whileOpen;

    QMessageBox::StandardButton Question(QWidget*, const QString& caption, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override {
        return Show({Kind::Question, caption, text, buttons, defaultButton}, QMessageBox::Cancel);
    }
    QMessageBox::StandardButton Warning(QWidget*, const QString& caption,
                                        const QString& text) override {
        return Show({Kind::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok},
                    QMessageBox::Ok);
    }
    QMessageBox::StandardButton Error(QWidget*, const QString& caption,
                                      const QString& text) override {
        return Show({Kind::Error, caption, text, QMessageBox::Ok, QMessageBox::Ok},
                    QMessageBox::Ok);
    }

private:
    QMessageBox::StandardButton Show(Box box, QMessageBox::StandardButton fallback) {
        shown.push_back(std::move(box));
        if (whileOpen) whileOpen();
        if (answers.empty()) return fallback;
        const QMessageBox::StandardButton answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
