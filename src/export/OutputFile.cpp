/*
 * Writes a file under a temporary name and renames it once it has closed without error. The calls
 * go Create, any number of Writes, then Commit; a failed Write or Commit discards the temporary
 * file, and later ones report that nothing is open until Create runs again. Discard acts on
 * whichever of file_ and temporary_ is still set, so a second call, or the destructor after
 * Commit, finds nothing to do.
 */
#include "export/OutputFile.h"

#include <cerrno>
#include <random>
#include <system_error>

#include "export/Utf8File.h"

OutputFile::~OutputFile() {
    Discard();
}

std::string OutputFile::Create(const std::string& path) {
    Discard();
    path_ = path;
    std::error_code error;
    if (std::filesystem::is_directory(Utf8File::Path(path), error))
        return path + ": cannot be written: it is a folder";
    // A name no other export picks at the same time: two exports to the same file must not
    // write into one temporary file.
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.part", random(), random());
    temporary_ = path + suffix;
    errno = 0;
    file_ = Utf8File::Open(temporary_, "wb");
    if (file_ == nullptr) {
        // Nothing was opened, so Discard must find no name to remove.
        temporary_.clear();
        return Fail("cannot be written", errno);
    }
    // Writers hand over large blocks of their own; the stream's buffer would only copy them.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return {};
}

std::string OutputFile::Write(const void* data, size_t bytes) {
    if (file_ == nullptr) return path_ + ": cannot be written: not open";
    if (bytes == 0) return {};
    errno = 0;
    if (std::fwrite(data, 1, bytes, file_) != bytes) {
        // Taken before Discard, whose closing and removing can change errno. A short write that
        // set no errno is reported as a full disk.
        const int error = errno != 0 ? errno : ENOSPC;
        Discard();
        return Fail("cannot be written", error);
    }
    return {};
}

std::string OutputFile::Commit() {
    if (file_ == nullptr) return path_ + ": cannot be written: not open";
    errno = 0;
    const int closed = std::fclose(file_);
    // fclose ends the stream even when it fails, so Discard must not close it again.
    file_ = nullptr;
    if (closed != 0) {
        const int error = errno != 0 ? errno : EIO;
        Discard();
        return Fail("cannot be written", error);
    }
    std::error_code error;
    std::filesystem::rename(Utf8File::Path(temporary_), Utf8File::Path(path_), error);
    if (error) {
        Discard();
        return path_ + ": cannot be written: " + error.message();
    }
    temporary_.clear();
    return {};
}

void OutputFile::Discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(Utf8File::Path(temporary_), ignored);
        temporary_.clear();
    }
}

std::string OutputFile::Fail(const std::string& what, int error) {
    return path_ + ": " + what + ": " + Utf8File::ErrorText(error);
}
