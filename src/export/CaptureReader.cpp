#include "export/CaptureReader.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <system_error>

#include "platform/ErrorText.h"
#include "platform/Utf8Path.h"

std::string CaptureReader::Open(const std::string& path) {
    file_.Close();
    path_ = path;
    problem_.clear();
    std::error_code ignored;
    if (std::filesystem::is_directory(platform::Utf8Path(path), ignored))
        return path + ": is a folder, not a capture file";
    if (const uint32_t error = file_.Open(path)) return Fail("cannot be opened", error);
    samples_ = file_.Size() / 2;
    halfSample_ = file_.Size() % 2 != 0;
    next_ = 0;
    return {};
}

std::string CaptureReader::Seek(uint64_t sample) {
    if (!file_.IsOpen()) return path_ + ": not open";
    if (sample > samples_) {
        return path_ + ": sample " + std::to_string(sample) + " is beyond its end (" +
               std::to_string(samples_) + " samples)";
    }
    if (const uint32_t error = file_.Seek(2 * sample)) return Fail("cannot be read", error);
    problem_.clear();
    next_ = sample;
    return {};
}

size_t CaptureReader::Read(std::span<uint16_t> block) {
    if (!file_.IsOpen() || !problem_.empty() || Stopped()) return 0;
    const auto wanted = static_cast<size_t>(std::min<uint64_t>(block.size(), samples_ - next_));
    auto* bytes = reinterpret_cast<char*>(block.data());
    size_t have = 0;
    while (have < 2 * wanted) {
        size_t got = 0;
        if (const uint32_t error = file_.Read(bytes + have, 2 * wanted - have, got)) {
            Fail("cannot be read", error);
            return 0;
        }
        if (got == 0) {
            // The size was taken at the open: a file cut short since is as wrong as a failed
            // read.
            problem_ = path_ + ": ended after " + std::to_string(next_ + have / 2) + " of its " +
                       std::to_string(samples_) + " samples (was it cut short while reading?)";
            return 0;
        }
        have += got;
    }
    if constexpr (std::endian::native == std::endian::big) {
        for (uint16_t& sample : block.first(wanted))
            sample = static_cast<uint16_t>((sample >> 8) | (sample << 8));
    }
    next_ += wanted;
    return wanted;
}

bool CaptureReader::Stopped() {
    if (stop_ == nullptr || !stop_->load(std::memory_order_relaxed)) return false;
    if (problem_.empty()) problem_ = "stopped by a termination request";
    return true;
}

std::string CaptureReader::Fail(const std::string& what, uint32_t error) {
    problem_ = path_ + ": " + what + ": " + platform::ErrorText(error);
    return problem_;
}
