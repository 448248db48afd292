// camera-host: a stand-in for the camera host that loads the sensor plug-ins at run time by file
// name and drives them through their tables.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "errors.h"

#ifndef CAMERA_HOST_PLUGIN_DIR
#error "CAMERA_HOST_PLUGIN_DIR: the build's library directory, set by the build"
#endif

int main(int argc, char** argv) {
  using namespace camera_host;
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    const Options options = parseCommandLine(args, CAMERA_HOST_PLUGIN_DIR);
    return runCommand(options, CAMERA_HOST_PLUGIN_DIR);
  } catch (const InputError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "camera-host: error: %s\n", error.what());
    return kExitBadInput;
  } catch (const LibraryError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "camera-host: error: %s\n", error.what());
    return kExitLibraryFailure;
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "camera-host: error: %s\n", error.what());
    return kExitLibraryFailure;
  }
}
