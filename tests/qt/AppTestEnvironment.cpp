#include "AppTestEnvironment.h"

namespace {

//! What the environment keeps alive between SetUp and TearDown.
struct AppState {
    int argc = 1;
    char name[10] = "app_tests";
    char* argv[2] = {name, nullptr};
    FakeMessageBoxes errorBoxes;
    std::unique_ptr<Application> app;
};

AppState& State() {
    static AppState state;
    return state;
}

[[maybe_unused]] const ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new AppTestEnvironment);

}  // namespace

void AppTestEnvironment::SetUp() {
    // CTest sets this; running the binary by hand should work without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    AppState& state = State();
    state.app = std::make_unique<Application>(state.argc, state.argv, state.errorBoxes);
}

void AppTestEnvironment::TearDown() {
    State().app.reset();
}

FakeMessageBoxes& AppTestEnvironment::ErrorBoxes() {
    return State().errorBoxes;
}

Application& AppTestEnvironment::App() {
    return *State().app;
}
