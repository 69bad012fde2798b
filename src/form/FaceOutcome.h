#pragma once

//! How a face's run of the program ended: the process's exit status, and whether a worker
//! thread that would not end was left running (the process must then end at once, without
//! running exit handlers under that thread's feet).
struct FaceOutcome {
    int status = 0;
    bool threadsLeftRunning = false;
};
