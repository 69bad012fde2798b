/*
 * Writes numbers of 10^8 and more by reusing the kept leading digits and making only the last
 * eight anew.
 */
#include "export/DecimalWriter.h"

char* DecimalWriter::WriteLong(char* out, uint64_t value) {
    // After 12345678901, high_ holds "123" and highBase_ is 12300000000, so values up to
    // 12399999999 skip this block.
    if (highBase_ == 0 || value < highBase_ || value - highBase_ >= LowDigitsBound) {
        // The digits before the last eight: new only every 10^8 steps.
        uint64_t high = value / LowDigitsBound;
        highBase_ = high * LowDigitsBound;
        char reversed[16];
        highLength_ = 0;
        do {
            reversed[highLength_++] = static_cast<char>('0' + high % 10);
            high /= 10;
        } while (high != 0);
        for (size_t i = 0; i < highLength_; ++i) high_[i] = reversed[highLength_ - 1 - i];
    }
    std::memcpy(out, high_, sizeof high_);
    out += highLength_;
    const uint64_t text = EightDigits(static_cast<uint32_t>(value - highBase_)) | AsciiZeros;
    std::memcpy(out, &text, 8);
    return out + 8;
}
