// Transcript files: one text file per library (<library>.txt) and architectures.txt with the
// instance size deflicker_init prints on each architecture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "transcript.h"

namespace behaviour {

struct Baseline {
  Transcript transcript;                         // instanceSize unset: see sizes
  std::map<std::string, int64_t> instanceSizes;  // per architecture
};

// Writes every library's file and architectures.txt into `directory` (created if missing),
// keeping the instance sizes that file already records for other architectures; returns the
// bytes of the library files. Throws tools::Failure naming the file that cannot be written.
std::size_t writeTranscript(const Transcript& transcript, const std::string& directory);

// Reads a directory written by writeTranscript. Throws tools::BadInput naming the directory when
// it is not one, a file that is missing, unreadable or holds no cases, or a line that is not in
// the transcript's form.
Baseline readBaseline(const std::string& directory);

// The text of one library's file.
std::string libraryFileText(const LibraryTranscript& library);

}  // namespace behaviour
