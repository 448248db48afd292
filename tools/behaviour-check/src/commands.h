// The three commands of behaviour-check. Each returns the exit status.
#pragma once

#include "command_line.h"

namespace behaviour {

int runRecord(const Options& options);
int runCheck(const Options& options);
int runCompare(const Options& options);

}  // namespace behaviour
