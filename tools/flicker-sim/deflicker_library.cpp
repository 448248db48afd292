// The entry points of libdeflicker.
#include "deflicker_library.h"

namespace flicker {

DeflickerLibrary::DeflickerLibrary(const std::string& path)
    : library_(path),
      init(library_.entry<InitFn>("deflicker_init")),
      process(library_.entry<ProcessFn>("deflicker_process")),
      deinit(library_.entry<DeinitFn>("deflicker_deinit")) {}

}  // namespace flicker
