#pragma once

#include <array>

#include "form/ButtonControl.h"
#include "form/EventPump.h"
#include "form/LabelControl.h"
#include "form/ListBoxControl.h"
#include "form/MessageBoxes.h"
#include "form/ReportLine.h"
#include "form/TimerControl.h"
#include "platform/MessageTarget.h"

//! What a face gives the form: its controls, its message boxes, its event loop and the target
//! of the workers' window messages (which hands each to TMainForm::DispatchMessage on the
//! form's thread). All must outlive the form.
struct FormControls {
    ButtonControl& DetectButton;
    ListBoxControl& DeviceList;
    ButtonControl& StartInButton;
    ButtonControl& StopButton;
    std::array<LabelControl*, kReportLineCount>
        RepLabel;  //!< RepLabel0 to RepLabel5; see ReportLine
    ListBoxControl& StatusList;
    TimerControl& DTCTime;
    MessageBoxes& Boxes;
    EventPump& Events;
    platform::MessageTarget& Messages;
};
