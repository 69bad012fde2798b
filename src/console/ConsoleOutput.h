#pragma once

#include <cstdio>
#include <string>

//! Lines for the console. A console that has gone away (a closed pipe or terminal) must not
//! cost the capture: a line that cannot be written is dropped, and the next is tried anew.
class ConsoleOutput {
public:
    static void PrintLine(std::FILE* stream, const std::string& text);
};
