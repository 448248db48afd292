// A transcript: per library, its cases in the order they ran. A case is one call (or a few that
// belong together) with its inputs, its result, every byte it wrote and the lines it printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace behaviour {

struct Case {
  std::string id;
  // The first line begins with the id; later lines begin with two spaces.
  std::vector<std::string> lines;
};

struct LibraryTranscript {
  std::string library;  // "libdeflicker", "sensor_imx586", ...
  std::vector<Case> cases;
  // Why the cases could not all be recorded (library missing, worker timeout); empty when they
  // were.
  std::string failure;
};

// The instance size that deflicker_init prints differs between architectures by design: the
// transcript writes it as this token, and the value is kept per architecture.
inline constexpr const char* kInstanceSizeToken = "{instance-size}";

struct Transcript {
  std::vector<LibraryTranscript> libraries;
  std::optional<int64_t> instanceSize;  // as printed in this run, if deflicker_init printed it
};

// The architecture this program was built for: "aarch64", "x86_64", ...
const char* runningArchitecture();

}  // namespace behaviour
