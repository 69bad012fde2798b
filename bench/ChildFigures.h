#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace bench {

//! A measuring child tells the driver its figures as "name value" lines on standard output.
void PrintFigure(std::string_view name, double value);
//! The figures in a child's output; other lines are ignored.
std::map<std::string, double> ParseFigures(const std::string& output);

//! Runs a measuring child's work and gives its exit status: 0, or 1 when the work failed, after
//! removing its scratch file and saying why on standard error.
int MeasuringChild(const std::string& scratchFile, const std::function<void()>& measure);

}  // namespace bench
