// Command line of flicker-sim, on the tools' shared rules. Every option, with its default, its
// rule and its description, is in the table of option_table.h; here the options are parsed and
// then checked together against the mode and each other. A refusal names the option and the
// rule.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "run_options.h"

namespace flicker {

// The options of the arguments (argv without the program name), the table's defaults for
// everything not given. Throws tools::UsageError on an unknown option, a value that breaks its
// rule, or options that do not fit together.
Options parseOptions(const std::vector<std::string>& args);

void printUsage(FILE* out);

}  // namespace flicker
