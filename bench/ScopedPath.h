#pragma once

#include <string>

namespace bench {

//! A file path that is removed when the object goes, whatever became of the file: the
//! benchmarks write gigabytes and must not leave them behind on a failure.
class ScopedPath {
public:
    explicit ScopedPath(std::string path);
    ~ScopedPath();
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

    const std::string& Path() const { return path_; }
    //! Removes the file now; fine when there is none.
    void Remove() const;

private:
    std::string path_;
};

}  // namespace bench
