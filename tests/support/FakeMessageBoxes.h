#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "form/MessageBoxes.h"

//! Message boxes that a test answers: each box is recorded, and answered with the next
//! scripted answer (OK for warnings and errors, Cancel for questions when none is left).
class FakeMessageBoxes : public MessageBoxes {
public:
    enum class Kind { Question, Warning, Error };
    struct Box {
        Kind kind;
        std::string caption;
        std::string text;
        unsigned buttons;
        Button defaultButton;
    };

    std::deque<Button> answers;
    std::vector<Box> shown;
    //! Runs while a box is "open", as the user's wait would let events run.
    std::function<void()> whileOpen;

    Button Question(const std::string& caption, const std::string& text, unsigned buttons,
                    Button defaultButton) override {
        return Show({Kind::Question, caption, text, buttons, defaultButton}, Cancel);
    }
    Button Warning(const std::string& caption, const std::string& text) override {
        return Show({Kind::Warning, caption, text, Ok, Ok}, Ok);
    }
    Button Error(const std::string& caption, const std::string& text) override {
        return Show({Kind::Error, caption, text, Ok, Ok}, Ok);
    }

private:
    Button Show(Box box, Button fallback) {
        shown.push_back(std::move(box));
        if (whileOpen) whileOpen();
        if (answers.empty()) return fallback;
        const Button answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
