#include "ScopedPath.h"

#include <unistd.h>

namespace bench {

// Also removes a file left at the path earlier, so the owner starts without one.
ScopedPath::ScopedPath(std::string path) : path_(std::move(path)) {
    Remove();
}

ScopedPath::~ScopedPath() {
    Remove();
}

void ScopedPath::Remove() const {
    ::unlink(path_.c_str());
}

}  // namespace bench
