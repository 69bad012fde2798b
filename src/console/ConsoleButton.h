#pragma once

#include "form/ButtonControl.h"

//! A button without a screen: only its state, which the form reads back.
class ConsoleButton : public ButtonControl {
public:
    ConsoleButton(bool enabled, bool visible) : enabled_(enabled), visible_(visible) {}
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }
    void SetVisible(bool visible) override { visible_ = visible; }
    bool Visible() const override { return visible_; }

private:
    bool enabled_;
    bool visible_;
};
