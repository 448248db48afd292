// Loading a shared library by path: side-by-side copies, entry points, and clear refusals.
#include "tool_common/shared_library.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tool_common/elf_header.h"

namespace tools {
namespace {

using CounterNextFn = int (*)();

// Two files of the same name from two directories are two libraries with their own state, as
// a recorder that compares two builds of one library needs.
TEST(SharedLibrary, LoadsTwoCopiesOfTheSameNamedLibrarySideBySide) {
  const SharedLibrary first(COUNTER_FIRST);
  const SharedLibrary second(COUNTER_SECOND);
  const auto nextOfFirst = first.entry<CounterNextFn>("CounterNext");
  const auto nextOfSecond = second.entry<CounterNextFn>("CounterNext");
  ASSERT_NE(nextOfFirst.function(), nextOfSecond.function());
  EXPECT_EQ(nextOfFirst(), 1);
  EXPECT_EQ(nextOfFirst(), 2);
  EXPECT_EQ(nextOfSecond(), 1);
}

TEST(SharedLibrary, FindsAnOptionalSymbolOrNothing) {
  const SharedLibrary library(COUNTER_FIRST);
  EXPECT_NE(library.findSymbol("CounterNext"), nullptr);
  EXPECT_EQ(library.findSymbol("CounterPrevious"), nullptr);
}

std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& error) {
    return error.what();
  }
  return "no failure";
}

TEST(SharedLibrary, NamesThePathAndTheReasonOfEveryFailure) {
  const std::string dir = testing::TempDir() + "tool_common_lib_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/libfifo.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_EQ(failureOf([&] { SharedLibrary{fifo}; }),
            "cannot load " + fifo + ": not a regular file (a FIFO)");
  EXPECT_EQ(failureOf([&] { SharedLibrary{dir + "/libabsent.so"}; }),
            "cannot load " + dir + "/libabsent.so: No such file or directory");
  // A bare name is a file in the current directory, not a search of the loader's path.
  EXPECT_EQ(failureOf([] { SharedLibrary{"libc.so.6"}; }),
            "cannot load ./libc.so.6: No such file or directory");
  const std::string missingEntry =
      failureOf([] { SharedLibrary(COUNTER_FIRST).symbol("CounterPrevious"); });
  EXPECT_EQ(
      missingEntry.rfind(std::string(COUNTER_FIRST) + " has no entry point CounterPrevious: ", 0),
      0u)
      << missingEntry;
  std::filesystem::remove_all(dir);
}

// The loader skips a library for another processor and reports only that no file was found;
// the message says what the file is instead.
TEST(SharedLibrary, SaysThatALibraryIsForAnotherProcessor) {
#if defined(__x86_64__)
  constexpr bool onX86 = true;  // the tests run on x86_64 and on aarch64 (under qemu)
#else
  constexpr bool onX86 = false;
#endif
  const uint16_t own = onX86 ? EM_X86_64 : EM_AARCH64;
  const uint16_t other = otherProcessor();
  const std::string ownName = onX86 ? "x86_64" : "aarch64";
  const struct {
    std::string header;
    std::string reason;
  } cases[] = {
      {sharedObjectHeader(ELFCLASS64, ELFDATA2LSB, other),
       onX86 ? "the file is an aarch64 (EM_AARCH64) library; this tool "
               "runs on x86_64"
             : "the file is an x86_64 (EM_X86_64) library; this tool "
               "runs on aarch64"},
      {sharedObjectHeader(ELFCLASS64, ELFDATA2LSB, EM_ARM),
       "the file is an arm (EM_ARM) library; this tool runs on " + ownName},
      {sharedObjectHeader(ELFCLASS32, ELFDATA2LSB, own),
       "the file is a 32-bit library; this tool runs on " + ownName + " (64-bit)"},
      {sharedObjectHeader(ELFCLASS64, ELFDATA2MSB, own),
       "the file is a big-endian library; this tool runs on " + ownName},
  };
  const std::string dir = testing::TempDir() + "tool_common_elf_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  for (const auto& c : cases) {
    const std::string path = dir + "/libforeign.so";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.header;
    EXPECT_EQ(failureOf([&] { SharedLibrary{path}; }), "cannot load " + path + ": " + c.reason);
  }
  std::filesystem::remove_all(dir);
}

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The library's bytes with the file offset of its first loadable segment replaced.
std::string withFirstSegmentAt(std::string bytes, std::uint64_t offset) {
  ElfW(Ehdr) header{};
  std::memcpy(&header, bytes.data(), sizeof header);
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    char* at = bytes.data() + header.e_phoff + i * sizeof(ElfW(Phdr));
    ElfW(Phdr) segment{};
    std::memcpy(&segment, at, sizeof segment);
    if (segment.p_type != PT_LOAD) continue;
    segment.p_offset = offset;
    std::memcpy(at, &segment, sizeof segment);
    break;
  }
  return bytes;
}

// A library cut short is mapped past its end by the loader and crashes the process with SIGBUS
// at the first touch of the missing part: every part the headers name must lie in the file
// before the loader sees it, and the refusal says which does not.
TEST(SharedLibrary, RefusesAFileThatDoesNotHoldWhatItsHeadersName) {
  const std::string library = fileBytes(COUNTER_FIRST);
  ASSERT_GT(library.size(), 8192u);
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;  // after "the file is damaged: "
  } cases[] = {
      {"inside the ELF header", library.substr(0, 40),
       "its ELF header (bytes 0 to 64) ends beyond the file's 40 bytes"},
      {"inside the program header table", library.substr(0, 100),
       "its program header table (bytes 64 to "},
      {"inside the loadable segments", library.substr(0, 4096),
       "ends beyond the file's 4096 bytes"},
      {"a segment whose end passes 2^64", withFirstSegmentAt(library, UINT64_MAX - 255),
       "its loadable segment 1 (bytes 18446744073709551360 to beyond 2^64) ends beyond the "
       "file's"},
  };
  const std::string dir = testing::TempDir() + "tool_common_cut_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/libcounter.so";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    const std::string failure = failureOf([&] { SharedLibrary{path}; });
    EXPECT_EQ(failure.rfind("cannot load " + path + ": the file is damaged: ", 0), 0u) << failure;
    EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
  }
  // The whole file loads.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << library;
  EXPECT_EQ(SharedLibrary(path).entry<CounterNextFn>("CounterNext")(), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tools
