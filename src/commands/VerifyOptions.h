#pragma once

#include <string>

//! What `digirec verify` is asked to check.
struct VerifyOptions {
    std::string captureFile;  //!< The capture file; its sidecar is CAPTURE_FILE.json
    bool counter = false;     //!< --counter: also check the simulated board's counter pattern
    //! --repair: first put right a run in segments that stopped without its end (RunRepair)
    bool repair = false;
};
