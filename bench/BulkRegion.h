#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

//! One anonymous region taken in bulk and committed up front, as the bounds take their memory:
//! with small pages by MAP_POPULATE, or aligned to and backed by 2 MiB pages where the system
//! allows. Unmapped when the object goes.
class BulkRegion {
public:
    enum class Pages { Small, Large };

    //! Throws std::bad_alloc when the memory cannot be had.
    BulkRegion(size_t bytes, Pages pages);
    ~BulkRegion();
    BulkRegion(const BulkRegion&) = delete;
    BulkRegion& operator=(const BulkRegion&) = delete;

    unsigned char* Data() const { return data_; }
    uint16_t* Samples() const { return reinterpret_cast<uint16_t*>(data_); }
    size_t Bytes() const { return bytes_; }

private:
    void* mapping_ = nullptr;
    size_t mappingBytes_ = 0;
    unsigned char* data_ = nullptr;
    size_t bytes_ = 0;
};

}  // namespace bench
