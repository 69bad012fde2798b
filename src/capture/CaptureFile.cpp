#include "capture/CaptureFile.h"

#include "platform/ErrorText.h"

CaptureFile::~CaptureFile() { Close(); }

uint32_t CaptureFile::Open(const std::string& path) {
    Close();
    rewritten_ = false;
    openError_ = file_.Open(path);
    return openError_;
}

uint32_t CaptureFile::Create(const std::string& path) {
    if (const uint32_t error = Open(path)) return error;
    return Rewrite();
}

uint32_t CaptureFile::Rewrite() {
    if (const uint32_t error = file_.Truncate()) return error;
    rewritten_ = true;
    return 0;
}

uint32_t CaptureFile::CutTo(uint64_t length) { return file_.Truncate(length); }

uint32_t CaptureFile::Sync() { return file_.Sync(); }

uint32_t CaptureFile::Write(std::span<const Piece> pieces) { return file_.Write(pieces); }

uint32_t CaptureFile::Close() {
    // A file this run made and never rewrote holds nothing of it: removed while still
    // locked, so that a run that saves nothing leaves no empty file behind. Removal is best
    // effort; what counts is the close's own report.
    if (file_.Created() && !rewritten_) (void)file_.Remove();
    return file_.Close();
}

bool CaptureFile::IsOpen() const { return file_.IsOpen(); }

std::string CaptureFile::ErrorText(uint32_t code) {
    if (code != InUse) return platform::ErrorText(code);
    // Where the lock keeps out every writer, the one holding the file need not be digirec.
    return platform::File::LockKeepsOutEveryWriter ? "in use by another digirec run or program"
                                                   : "in use by another digirec run";
}

size_t CaptureFile::PiecesPerCall() { return platform::File::PiecesPerCall(); }
