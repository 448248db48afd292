// Recording every library of one directory: load each by file name, record its cases, and note
// what could not be recorded.
#pragma once

#include <string>

#include "library_drivers.h"
#include "transcript.h"

namespace behaviour {

// The libraries beside the executable: <bin>/../lib (a build tree or an installed bundle).
std::string defaultLibraryDirectory();

// Where `driver`'s library lies in `directory`: the directory itself, or its camera-sensors/
// folder for a plug-in (the installed layout).
std::string libraryPath(const std::string& directory, const LibraryDriver& driver);

// Records the cases of every library in `directory`. Standard output goes to a scratch file
// meanwhile. Throws tools::Failure when the capture cannot be set up.
Transcript recordLibraries(const std::string& directory, const DriveSettings& settings);

// True once a worker was left running (it never published): the process must end without
// unloading the library or running exit handlers.
bool workerAbandoned();

}  // namespace behaviour
