#pragma once

#include "form/ButtonControl.h"

class QPushButton;

//! A QPushButton as one of the form's buttons.
class QtButton : public ButtonControl {
public:
    explicit QtButton(QPushButton& button) : button_(button) {}
    void SetEnabled(bool enabled) override;
    bool Enabled() const override;
    void SetVisible(bool visible) override;
    bool Visible() const override;

private:
    QPushButton& button_;
};
