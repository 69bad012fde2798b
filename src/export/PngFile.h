#pragma once

#include <cstdint>
#include <string>
#include <vector>

//! An RGB picture written as a PNG file, whole or not at all (through OutputFile).
class PngFile {
public:
    //! Writes width by height pixels, three bytes each (red, green, blue), row after row from
    //! the top, to path (UTF-8). Empty, or why it could not be written.
    static std::string Write(const std::string& path, int width, int height,
                             const std::vector<uint8_t>& rgb);
};
