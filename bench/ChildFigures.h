#pragma once

#include <map>
#include <string>
#include <string_view>

namespace bench {

//! A measuring child tells the driver its figures as "name value" lines on standard output.
void PrintFigure(std::string_view name, double value);
//! The figures in a child's output; other lines are ignored.
std::map<std::string, double> ParseFigures(const std::string& output);

}  // namespace bench
