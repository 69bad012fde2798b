#include "capture/RunLeftovers.h"

#include <vector>

namespace {

std::vector<RunLeftovers>& Kept() {
    // Never destroyed, since that would wait for the stuck thread. Held from a static rather
    // than simply leaked, so that leak checkers see them as the deliberate keep-alive they are.
    static auto* const kept = new std::vector<RunLeftovers>();
    return *kept;
}

}  // namespace

bool RunLeftovers::Running() const {
    const auto running = [](const platform::Thread* thread) {
        return thread != nullptr && thread->Started() && !thread->Ended();
    };
    return running(allocator.get()) || running(collector.get()) || running(acquisition.get());
}

void RunLeftovers::Keep(RunLeftovers leftovers) {
    Kept().push_back(std::move(leftovers));
}

bool RunLeftovers::AnyRunning() {
    // Leftovers whose threads have all ended are of no use to anyone any more: freed here.
    std::vector<RunLeftovers>& kept = Kept();
    std::erase_if(kept, [](const RunLeftovers& leftovers) { return !leftovers.Running(); });
    return !kept.empty();
}
