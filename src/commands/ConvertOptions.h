#pragma once

#include <string>

//! What `digirec compress` and `digirec decompress` are asked to convert.
struct ConvertOptions {
    std::string captureFile;  //!< The capture to convert; its sidecar is CAPTURE_FILE.json
    bool compress = true;     //!< compress (raw to .zst), else decompress (.zst to raw)
};
