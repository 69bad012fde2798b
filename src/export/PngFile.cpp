#include "export/PngFile.h"

#include "platform/ErrorText.h"
#include "platform/OutputFile.h"

// The encoder is Debian's stb_image_write (libstb-dev), header-only, compiled into this file
// alone so that the Windows build needs no library of its own for it.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

//! Where the encoder's bytes go: the file, until the first write that fails.
struct Sink {
    platform::OutputFile& file;
    uint32_t error = 0;
};

void Append(void* context, void* data, int size) {
    auto& sink = *static_cast<Sink*>(context);
    if (sink.error == 0 && size > 0) sink.error = sink.file.Write(data, static_cast<size_t>(size));
}

}  // namespace

std::string PngFile::Write(const std::string& path, int width, int height,
                           const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return path + ": no picture to write";
    platform::OutputFile file;
    if (const uint32_t error = file.Open(path))
        return path + ": cannot be written: " + platform::ErrorText(error);
    Sink sink{file, 0};
    if (stbi_write_png_to_func(&Append, &sink, width, height, 3, rgb.data(), width * 3) == 0) {
        file.Discard();
        return path + ": the picture could not be encoded (out of memory?)";
    }
    if (sink.error != 0) {
        file.Discard();
        return path + ": cannot be written: " + platform::ErrorText(sink.error);
    }
    if (const uint32_t error = file.Commit())
        return path + ": cannot be written: " + platform::ErrorText(error);
    return {};
}
