// camera-host: a stand-in for the camera host that loads the sensor plug-ins at run time by file
// name and drives them through their tables.
#include "commands.h"
#include "tool_common/command_line.h"
#include "tool_common/exit_status.h"
#include "tool_common/library_call.h"

#ifndef CAMERA_HOST_PLUGIN_DIR
#error "CAMERA_HOST_PLUGIN_DIR: the build's library directory, set by the build"
#endif

int main(int argc, char** argv) {
  return tools::runTool("camera-host", [&] {
    using namespace camera_host;
    const Options options =
        parseCommandLine(tools::argumentsOf(argc, argv), CAMERA_HOST_PLUGIN_DIR);
    tools::setCallDeadline("camera-host", options.callTimeout);
    return runCommand(options, CAMERA_HOST_PLUGIN_DIR);
  });
}
