// Creation, frames and destruction of one libdeflicker instance as recorded cases.
#include "deflicker_instance.h"

#include <cstdio>
#include <cstring>

#include "record_text.h"
#include "sha256.h"
#include "tool_common/worker_publication.h"

namespace behaviour {
namespace {

// A fixed fill, so caller-owned bytes of a configuration that the caller does not set read the
// same on every run.
constexpr uint8_t kCallerConfigByte = 0x5A;
constexpr uint8_t kCallerStatsByte = 0x3C;
// The gain table seen as 4-byte words; tableText copies it into an array of this many words.
constexpr std::size_t kTableWords = sizeof(DeflickerGainTable) / 4;

// A handle value no allocation returns, to see whether deflicker_init wrote the handle.
DeflickerContext* const kUntouchedHandle = reinterpret_cast<DeflickerContext*>(uintptr_t{0x10});

std::string u(uint64_t value) {
  return std::to_string(value);
}

std::string scaleText(const DeflickerRowScale& scale) {
  return u(scale.num) + "/" + u(scale.den);
}

// The counts and then the sums are hashed together, and the first 16 hex digits stand for the
// whole grid. A frame of 4 cells hashes 8 words, which is 32 bytes. With no counts the grid shows
// as "empty".
std::string statsText(const FrameInput& frame) {
  const DeflickerFrameStats& s = frame.stats;
  const std::size_t cells = frame.counts.size();
  std::vector<int32_t> grid(frame.counts);
  grid.insert(grid.end(), frame.sums.begin(), frame.sums.end());
  const std::string digest =
      cells == 0 ? "empty" : sha256Hex(grid.data(), grid.size() * sizeof(int32_t)).substr(0, 16);
  return "ts=" + u(s.timestamp_us) + " id=" + u(s.frame_id) + " exposure=" + u(s.exposure_us) +
         " rows=" + u(s.row_num) + " regions=" + u(s.regions_per_row) +
         " height=" + u(s.region_height) + " grid=" + digest + " target=" + u(frame.target);
}

std::string tableText(const DeflickerGainTable& table) {
  uint32_t words[kTableWords];
  std::memcpy(words, &table, sizeof words);
  constexpr std::size_t kHeaderWords = 2;
  // The first two words are rendered as they are; only the words after them pass through
  // canonicaliseFloats.
  canonicaliseFloats(words + kHeaderWords, kTableWords - kHeaderWords);
  return renderRuns(words, kTableWords);
}

std::string handleText(DeflickerContext* handle) {
  if (handle == kUntouchedHandle) return "untouched";
  return handle == nullptr ? "null" : "set";
}

}  // namespace

DeflickerConfig blankConfig() {
  DeflickerConfig config;
  std::memset(&config, kCallerConfigByte, sizeof config);
  return config;
}

FrameInput::FrameInput() : target(0) {
  // A fixed fill, so the record's bytes that the frame does not set read the same on every run.
  std::memset(&stats, kCallerStatsByte, sizeof stats);
}

// The vectors' data pointers change when they are filled or moved, so process calls this again
// just before each call.
void FrameInput::attach() {
  stats.counts = counts.data();
  stats.sums = sums.data();
}

std::string configText(const DeflickerConfig& c) {
  return "scale_a=" + scaleText(c.scale_a) + " scale_b=" + scaleText(c.scale_b) +
         " line=" + floatText(c.line_time_us) + " params=" + u(c.result_param_count) +
         " fps=" + floatText(c.frame_rate) + " min_frames=" + u(c.min_frames) +
         " resolution=" + floatText(c.freq_resolution_hz) +
         " amplitude=" + floatText(c.band_amplitude) + " offset=" + floatText(c.gain_offset);
}

DeflickerInstance::DeflickerInstance(const DeflickerEntries& entries, Recorder& recorder,
                                     const DriveSettings& settings, std::string prefix)
    : entries_(entries), recorder_(recorder), settings_(settings), prefix_(std::move(prefix)) {}

DeflickerInstance::~DeflickerInstance() {
  // deinit() and an abandoned worker both null context_, so the destructor ends only an instance
  // still open and never ends one twice.
  if (context_ != nullptr) entries_.deinit(context_);
}

bool DeflickerInstance::init(const DeflickerConfig& config) {
  recorder_.record(prefix_ + "/init", [&] {
    // Preset to the sentinel so that the case text shows whether deflicker_init wrote the handle
    // at all. The handle is kept only when rc is 0.
    DeflickerContext* handle = kUntouchedHandle;
    const int32_t rc = entries_.init(&config, &handle);
    if (rc == 0) context_ = handle;
    return "deflicker_init(" + configText(config) + ") -> " + std::to_string(rc) +
           " handle=" + handleText(handle);
  });
  // True only when init returned 0 and wrote a non-null handle.
  return context_ != nullptr;
}

void DeflickerInstance::process(FrameInput& frame) {
  char number[16];
  // Frames are numbered per instance as 000, 001, and so on; the number increases even when the
  // call throws.
  std::snprintf(number, sizeof number, "%03d", frames_++);
  recorder_.record(prefix_ + "/frame-" + number, [&] {
    frame.attach();
    DeflickerGainTable table;
    // The table starts from a fixed pattern instead of stack bytes, so words the library leaves
    // alone read the same on every run.
    fillPattern(table);
    // Created before the call so that it sees a window handed over during the call.
    const tools::PublicationWatch watch;
    const int32_t rc = entries_.process(context_, &frame.stats, frame.target, &table);
    const bool handedOver = watch.handedOver();
    // The wait is bounded by workerTimeout; the message gives it in seconds, so 60000 ms reads "60
    // s".
    if (handedOver && !watch.waitForPublication(settings_.workerTimeout)) {
      context_ = nullptr;  // abandoned: ending it would wait for the worker
      throw DriveFailure{"the worker did not publish the window handed over in case " + prefix_ +
                         "/frame-" + number + " within " +
                         std::to_string(settings_.workerTimeout.count() / 1000) + " s"};
    }
    return "deflicker_process(" + statsText(frame) + ") -> " + std::to_string(rc) +
           (handedOver ? " window handed over" : "") + "\ntable " + tableText(table);
  });
}

void DeflickerInstance::deinit() {
  recorder_.record(prefix_ + "/deinit", [&] {
    const int32_t rc = entries_.deinit(context_);
    // Cleared so the destructor does not end the instance a second time.
    context_ = nullptr;
    return "deflicker_deinit -> " + std::to_string(rc);
  });
}

}  // namespace behaviour
