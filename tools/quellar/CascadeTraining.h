// Brix Quellar's cascade training, the whole of one run of the tool: options, inputs, the
// stages one by one with their output lines, and cascade.xml in the data folder after every
// stage from the second on.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quellar {

inline const char* const kCascadeFileName = "cascade.xml";

// Runs the training the arguments (after the program name) ask for, sending each output
// line to `line` (without its line end). Returns the exit code: 0 when a cascade of at least
// two stages was written, 1 on any error, after "<ERROR>" as the last line.
int trainCascade(const std::vector<std::string>& arguments, const std::function<void(const std::string&)>& line);

} // namespace quellar
