#pragma once

//! A push button as the form uses one. The form performs a click by calling the button's
//! handler itself, whether or not the button is visible or enabled, so a button knows nothing
//! of its handler here.
class ButtonControl {
public:
    virtual ~ButtonControl() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Visible() const = 0;

protected:
    ButtonControl() = default;
    ButtonControl(const ButtonControl&) = default;
    ButtonControl& operator=(const ButtonControl&) = default;
};
