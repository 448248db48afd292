// Writing and reading transcript files.
#include "transcript_files.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "library_drivers.h"
#include "tool_common/checked_files.h"
#include "tool_common/directories.h"
#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

namespace behaviour {
namespace {

// Sits beside the library files in the transcript directory; writeTranscript rewrites it on each
// recording and readBaseline requires it.
constexpr const char* kArchitecturesFile = "architectures.txt";
// The first field of each line in architectures.txt; parseInstanceSizes refuses a line with any
// other key.
constexpr const char* kInstanceSizeKey = "instance-size";

// Written after each library file's header line. Its lines begin with '#', so parseCases skips
// them when the file is read back.
constexpr const char* kLegend =
    "# One case per block: \"<case> <call> -> <result>\" and what the call wrote; the block's\n"
    "# further lines begin with two spaces, and \"> \" marks a line the library printed. Output\n"
    "# records are filled with a5 bytes before each call; a 32-bit word that kept them reads "
    "\".\".\n"
    "# Floats have nine significant digits (exact); every NaN reads \"nan\" (its sign differs\n"
    "# between processors). Tables and arrays are hex words, a run of one value value*count;\n"
    "# arrays of more than 64 words (FFT lengths from 128) are their SHA-256 and first 8 words.\n"
    "# deflicker_init's allocation line reads {instance-size}: its value on each architecture\n"
    "# is in architectures.txt.\n";

// A transcript of a few MB; far more is not a transcript.
constexpr std::uint64_t kLargestFile = 64u << 20;

// Goes through the size-limited reader, so a file above kLargestFile is refused rather than
// loaded.
std::string readFile(const std::filesystem::path& path) {
  return tools::readRegularFile(path.string(), "baseline file", kLargestFile);
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  tools::writeFile(path.string(), "transcript file", text);
}

// getline drops each line end, and a final line end adds no empty line, so "a\nb\n" gives two
// lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Every damaged-file message names the path and the 1-based line, and tells the user to record the
// baseline again.
[[noreturn]] void refuseDamaged(const std::filesystem::path& path, std::size_t line,
                                const std::string& detail) {
  throw tools::BadInput("baseline file " + tools::shownPath(path.string()) + ", line " +
                        std::to_string(line) + ": " + detail +
                        " (a damaged file: record the baseline again)");
}

// A transcript is text this program wrote: lines of printable ASCII, each ended by a line end.
// A file cut short or overwritten with other bytes is refused naming the line, and none of its
// bytes reach the terminal.
void requireTranscriptText(const std::filesystem::path& path, const std::string& text) {
  // Lines and columns both count from 1; the column resets at each line end, so the first byte of
  // a line is column 1.
  std::size_t line = 1;
  std::size_t column = 0;
  for (const char c : text) {
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    // Tabs and carriage returns fall below 0x20 and count as damage too, so a file with CRLF line
    // ends is refused at its first line.
    if (byte < 0x20 || byte > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", byte);
      refuseDamaged(
          path, line,
          "not text (byte " + std::string(hex) + " at column " + std::to_string(column) + ")");
    }
  }
  // An empty text passes this check; requireHeader then refuses it because it has no header.
  if (!text.empty() && text.back() != '\n') {
    refuseDamaged(path, line, "cut short: the file ends inside the line");
  }
}

// The first line names the library whose file it is: "# Behaviour transcript of <library>.".
void requireHeader(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  // The expected library name comes from the file name without its extension, so a file renamed to
  // another library's name is refused.
  const std::string expected = "# Behaviour transcript of " + path.stem().string() + ".";
  if (lines.empty() || lines.front() != expected) {
    refuseDamaged(path, 1, "not the transcript header \"" + expected + "\"");
  }
}

// A line at the margin starts a case keyed by the text before its first space, and lines indented
// by two spaces join the case above them.
std::vector<Case> parseCases(const std::filesystem::path& path, const std::string& text) {
  requireTranscriptText(path, text);
  const std::vector<std::string> lines = splitLines(text);
  requireHeader(path, lines);
  std::vector<Case> cases;
  std::map<std::string, std::size_t> firstLineOf;
  std::size_t number = 0;
  for (const std::string& line : lines) {
    ++number;
    // Blank lines and '#' lines, the header and legend included, never become part of a case.
    if (line.empty() || line.starts_with('#')) continue;
    if (line.starts_with("  ")) {
      if (cases.empty()) refuseDamaged(path, number, "continuation line before any case");
      cases.back().lines.push_back(line);
      continue;
    }
    const std::size_t space = line.find(' ');
    // space is 0 for a line that starts with a single space, which the two-space check above did
    // not take.
    if (space == 0 || space == std::string::npos) {
      refuseDamaged(path, number, "not a case line \"<case> <call>\"");
    }
    const std::string id = line.substr(0, space);
    // firstLineOf maps each id to the line that began it, so a repeated id is refused with both
    // line numbers named.
    const auto [first, added] = firstLineOf.emplace(id, number);
    if (!added) {
      refuseDamaged(path, number,
                    "case " + id + " again (first at line " + std::to_string(first->second) + ")");
    }
    cases.push_back(Case{id, {line}});
  }
  // Every recording has at least its "entries" case: a file without one was cut.
  if (cases.empty()) {
    throw tools::BadInput("baseline file " + tools::shownPath(path.string()) + ": holds no cases");
  }
  return cases;
}

// Accepts only lines of exactly three fields, "instance-size <architecture> <bytes>"; a fourth
// field, a non-numeric size or another key is refused. A later line for the same architecture
// replaces an earlier one.
std::map<std::string, int64_t> parseInstanceSizes(const std::filesystem::path& path,
                                                  const std::string& text) {
  requireTranscriptText(path, text);
  std::map<std::string, int64_t> sizes;
  std::size_t number = 0;
  for (const std::string& line : splitLines(text)) {
    ++number;
    if (line.empty() || line.starts_with('#')) continue;
    std::istringstream fields(line);
    std::string key;
    std::string architecture;
    int64_t size = 0;
    std::string rest;
    if (!(fields >> key >> architecture >> size) || key != kInstanceSizeKey || (fields >> rest)) {
      refuseDamaged(path, number,
                    "not \"" + std::string(kInstanceSizeKey) + " <architecture> <bytes>\"");
    }
    sizes[architecture] = size;
  }
  return sizes;
}

// std::map iterates in order of architecture name, so the file lists architectures sorted,
// whatever order they were recorded in.
std::string instanceSizesText(const std::map<std::string, int64_t>& sizes) {
  std::string text =
      "# The size deflicker_init prints in its allocation line, per architecture: it differs by\n"
      "# design (the instance holds the C library's lock and condition variables).\n";
  for (const auto& [architecture, size] : sizes) {
    text += std::string(kInstanceSizeKey) + " " + architecture + " " + std::to_string(size) + "\n";
  }
  return text;
}

}  // namespace

// Case lines are written as stored, so cases whose lines follow transcript.h's rule read back
// through parseCases as the same cases.
std::string libraryFileText(const LibraryTranscript& library) {
  std::string text = "# Behaviour transcript of " + library.library + ".\n" + kLegend;
  for (const Case& c : library.cases) {
    for (const std::string& line : c.lines) text += line + "\n";
  }
  return text;
}

// Loading the existing architectures.txt first keeps the sizes recorded on other architectures.
// Only the running architecture's entry is replaced, and only when deflicker_init printed a size.
std::size_t writeTranscript(const Transcript& transcript, const std::string& directory) {
  const std::filesystem::path dir(directory);
  tools::createDirectory(directory, "transcript directory");
  std::map<std::string, int64_t> sizes;
  // A damaged existing architectures.txt throws here, before any library file is written.
  if (std::filesystem::exists(dir / kArchitecturesFile)) {
    sizes = parseInstanceSizes(dir / kArchitecturesFile, readFile(dir / kArchitecturesFile));
  }
  if (transcript.instanceSize) sizes[runningArchitecture()] = *transcript.instanceSize;
  std::size_t bytes = 0;
  for (const LibraryTranscript& library : transcript.libraries) {
    const std::string text = libraryFileText(library);
    writeFile(dir / (library.library + ".txt"), text);
    bytes += text.size();
  }
  // Written after the library files, and even when no size is known, in which case it holds only
  // its comment lines.
  writeFile(dir / kArchitecturesFile, instanceSizesText(sizes));
  return bytes;
}

// Reads one file per library the drivers list, in that order, so a library without a file makes
// the whole read fail.
Baseline readBaseline(const std::string& directory) {
  tools::requireDirectory(directory, "baseline");
  const std::filesystem::path dir(directory);
  Baseline baseline;
  for (const LibraryDriver& driver : libraryDrivers()) {
    const std::filesystem::path path = dir / (std::string(driver.name) + ".txt");
    baseline.transcript.libraries.push_back(
        LibraryTranscript{driver.name, parseCases(path, readFile(path)), ""});
  }
  const std::filesystem::path sizes = dir / kArchitecturesFile;
  baseline.instanceSizes = parseInstanceSizes(sizes, readFile(sizes));
  // Every recording writes the size of its own architecture: a file without one was emptied or
  // cut, like a transcript without cases.
  if (baseline.instanceSizes.empty()) {
    throw tools::BadInput("baseline file " + tools::shownPath(sizes.string()) +
                          ": holds no instance size (a damaged file: record the baseline again)");
  }
  return baseline;
}

}  // namespace behaviour
