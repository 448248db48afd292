// The deflicker fuzz seeds replayed as its fuzz target reads them. Every handed-over window is
// waited for, so the tables do not depend on how fast the worker runs.
#include <string>

#include "deflicker_cases.h"
#include "deflicker_input.h"
#include "fuzz_input.h"
#include "seed_corpus.h"

namespace behaviour {
namespace {

FrameInput seedFrame(const fuzz::FrameRecord& record) {
  FrameInput frame;
  frame.stats = fuzz::makeStats(record);
  frame.target = fuzz::targetFrame(record);
  const std::size_t cells =
      static_cast<std::size_t>(frame.stats.row_num) * frame.stats.regions_per_row;
  frame.counts.resize(cells);
  frame.sums.resize(cells);
  fuzz::fillGrid(record, frame.stats.row_num, frame.stats.regions_per_row, frame.counts.data(),
                 frame.sums.data());
  return frame;
}

}  // namespace

void recordDeflickerSeeds(const DeflickerEntries& entries, Recorder& recorder,
                          const DriveSettings& settings) {
  for (const SeedInput& seed : seedCorpus("deflicker")) {
    FuzzInput input(seed.data, seed.size);
    const DeflickerConfig config = fuzz::makeConfig(input.take<fuzz::ConfigRecord>());
    DeflickerInstance instance(entries, recorder, settings, "seed/" + std::string(seed.name));
    if (!instance.init(config)) continue;
    bool ended = false;
    for (int i = 0; !ended && i < fuzz::kDeflickerMaxFrames && !input.exhausted(); ++i) {
      const auto record = input.take<fuzz::FrameRecord>();
      FrameInput frame = seedFrame(record);
      instance.process(frame);
      ended = (record.action & fuzz::kEndInstance) != 0;
    }
    instance.deinit();
  }
}

}  // namespace behaviour
