#pragma once

#include <string>

#include "device/BoardDetection.h"

//! A board as the board list shows it: the decimal device index, ": ", the name, and the
//! product id in upper-case hex of at least four digits in brackets, e.g. "2: Board A[00AB]".
std::string BoardLine(const DetectedBoard& board);
