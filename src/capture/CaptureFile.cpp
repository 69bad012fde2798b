#include "capture/CaptureFile.h"

#include "platform/ErrorText.h"

CaptureFile::~CaptureFile() {
    Close();
}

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
    compressed_ = {};
    zstd_.reset();
    if (compress_) {
        zstd_ = std::make_unique<SeekableZstdWriter>([this](const void* data, size_t bytes) {
            const Piece piece{data, bytes};
            return file_.Write(std::span<const Piece>(&piece, 1));
        });
    }
    return 0;
}

uint32_t CaptureFile::CutTo(uint64_t length) {
    if (!zstd_) return file_.Truncate(length);
    // Samples already in a frame on the disk stay; a frame half written goes.
    if (!zstd_->CutTo(length)) (void)zstd_->CutTo(zstd_->ContentWritten());
    return file_.Truncate(zstd_->FileBytes());
}

uint32_t CaptureFile::Finish() {
    if (!zstd_) return 0;
    const uint32_t error = zstd_->Finish();
    compressed_ = {zstd_->FileBytes(), zstd_->FileChecksum().Hex()};
    return error;
}

uint32_t CaptureFile::Sync() {
    return file_.Sync();
}

uint32_t CaptureFile::Write(std::span<const Piece> pieces) {
    if (!zstd_) return file_.Write(pieces);
    for (const Piece& piece : pieces) {
        if (const uint32_t error = zstd_->Write(piece.data, piece.bytes)) return error;
    }
    return 0;
}

uint32_t CaptureFile::Close() {
    // A file this run made and never rewrote holds nothing of it: removed while still
    // locked, so that a run that saves nothing leaves no empty file behind. Removal is best
    // effort; what counts is the close's own report.
    if (file_.Created() && !rewritten_) (void)file_.Remove();
    const uint32_t finishError = IsOpen() ? Finish() : 0;
    zstd_.reset();
    const uint32_t closeError = file_.Close();
    return finishError != 0 ? finishError : closeError;
}

bool CaptureFile::IsOpen() const {
    return file_.IsOpen();
}

std::string CaptureFile::ErrorText(uint32_t code) {
    if (code == SeekableZstdWriter::CompressionFailed) return "zstd could not compress (no memory)";
    if (code != InUse) return platform::ErrorText(code);
    // Where the lock keeps out every writer, the one holding the file need not be digirec.
    return platform::File::LockKeepsOutEveryWriter ? "in use by another digirec run or program"
                                                   : "in use by another digirec run";
}

size_t CaptureFile::PiecesPerCall() {
    return platform::File::PiecesPerCall();
}
