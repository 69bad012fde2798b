#pragma once

#include <cstdint>
#include <optional>

#include "capture/TriggerCondition.h"

//! How the command line asks a run to keep its samples from a condition on (--trigger,
//! --pre-trigger, --stop-trigger); inactive without either condition.
struct TriggerOptions {
    std::optional<TriggerCondition> start;  //!< --trigger: nothing is kept before it
    std::optional<TriggerCondition> stop;   //!< --stop-trigger: the run ends at it
    //! --pre-trigger: the history kept from before the trigger, as a number of samples...
    std::optional<uint64_t> preSamples;
    //! ...or as a time, in milliseconds, which needs the board's clock.
    std::optional<uint64_t> preMs;
    //! --rearm: after each event (ended by the limits or the stop condition) wait for the
    //! next trigger, and write each event as a segment of its own.
    bool rearm = false;

    bool Active() const { return start.has_value() || stop.has_value(); }
};
