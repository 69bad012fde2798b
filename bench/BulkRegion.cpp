/*
 * Maps anonymous memory and has every page present before the constructor returns, so that later
 * use of the region takes no first-touch faults.
 */
#include "BulkRegion.h"

#include <new>

#include <sys/mman.h>

namespace bench {

namespace {
constexpr size_t kLargePageBytes = size_t{2} << 20;
}

BulkRegion::BulkRegion(size_t bytes, Pages pages) : bytes_(bytes) {
    const bool large = pages == Pages::Large;
    // The spare 2 MiB leaves room to align: a mapping at 0x300000 gives data_ 0x400000.
    mappingBytes_ = large ? bytes + kLargePageBytes : bytes;
    const int populate = large ? 0 : MAP_POPULATE;
    mapping_ = ::mmap(nullptr, mappingBytes_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
    if (mapping_ == MAP_FAILED) throw std::bad_alloc();
    const auto address = reinterpret_cast<uintptr_t>(mapping_);
    data_ = reinterpret_cast<unsigned char*>(
        large ? (address + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes : address);
    if (!large) return;
    (void)::madvise(data_, bytes_, MADV_HUGEPAGE);
    if (::madvise(data_, bytes_, MADV_POPULATE_WRITE) != 0) {
        ::munmap(mapping_, mappingBytes_);
        // A throwing constructor runs no destructor, hence the unmapping just above.
        throw std::bad_alloc();
    }
}

BulkRegion::~BulkRegion() {
    ::munmap(mapping_, mappingBytes_);
}

}  // namespace bench
