// Reading a shared object's ELF header and program header table, and checking every part they
// name against the size of the file.
#include "tool_common/elf_layout.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tools {
namespace {

// The class and byte order of this program, the only ones whose headers are read here (the
// loader refuses any other before it maps anything).
constexpr unsigned char kOwnClass = sizeof(ElfW(Addr)) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// A part of the file that the headers name: [offset, offset + size).
struct FilePart {
  std::string name;
  std::uint64_t offset;
  std::uint64_t size;
};

// "its <name> (bytes <first> to <end>) ends beyond the file's <size> bytes" when the part does
// not lie inside the file; empty when it does. The end is worked out without overflow.
std::string beyondTheFile(const FilePart& part, std::uint64_t fileSize) {
  if (part.offset <= fileSize && part.size <= fileSize - part.offset) return "";
  const bool endFits = part.size <= UINT64_MAX - part.offset;
  return "its " + part.name + " (bytes " + std::to_string(part.offset) + " to " +
         (endFits ? std::to_string(part.offset + part.size) : "beyond 2^64") +
         ") ends beyond the file's " + std::to_string(fileSize) + " bytes";
}

// The file open for reading without blocking on anything that is not a regular file.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool open() const { return fd_ >= 0; }
  // The size of a regular file; false for anything else.
  bool regularSize(std::uint64_t& size) const {
    struct stat info {};
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
  }
  // Exactly `size` bytes from `offset`, or false.
  bool readAt(void* bytes, std::size_t size, std::uint64_t offset) const {
    auto* at = static_cast<char*>(bytes);
    while (size > 0) {
      const ssize_t got = ::pread(fd_, at, size, static_cast<off_t>(offset));
      if (got <= 0) return false;
      at += got;
      size -= static_cast<std::size_t>(got);
      offset += static_cast<std::uint64_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

// Whether the identification says an ELF file of this program's class and byte order.
bool isOwnKind(const unsigned char (&ident)[EI_NIDENT]) {
  return std::memcmp(ident, ELFMAG, SELFMAG) == 0 && ident[EI_CLASS] == kOwnClass &&
         ident[EI_DATA] == kOwnByteOrder;
}

// The first loadable segment that is not inside the file, as a reason; empty when all are.
std::string loadableSegmentBeyond(const std::vector<ElfW(Phdr)>& headers, std::uint64_t size) {
  int loadable = 0;
  for (const ElfW(Phdr) & header : headers) {
    if (header.p_type != PT_LOAD) continue;
    ++loadable;
    const FilePart segment{"loadable segment " + std::to_string(loadable), header.p_offset,
                           header.p_filesz};
    if (std::string reason = beyondTheFile(segment, size); !reason.empty()) return reason;
  }
  return "";
}

}  // namespace

std::string damagedLayoutReason(const std::string& path) {
  const OpenFile file(path);
  std::uint64_t size = 0;
  unsigned char ident[EI_NIDENT] = {};
  if (!file.open() || !file.regularSize(size) || !file.readAt(ident, sizeof ident, 0) ||
      !isOwnKind(ident)) {
    return "";
  }
  if (std::string reason = beyondTheFile({"ELF header", 0, sizeof(ElfW(Ehdr))}, size);
      !reason.empty()) {
    return reason;
  }
  ElfW(Ehdr) header{};
  if (!file.readAt(&header, sizeof header, 0)) return "";
  // A table of another entry size is the loader's to refuse; it reads none of it.
  if (header.e_phentsize != sizeof(ElfW(Phdr))) return "";
  const FilePart table{"program header table", header.e_phoff,
                       std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr))};
  if (std::string reason = beyondTheFile(table, size); !reason.empty()) return reason;
  std::vector<ElfW(Phdr)> headers(header.e_phnum);
  if (!file.readAt(headers.data(), headers.size() * sizeof(ElfW(Phdr)), header.e_phoff)) return "";
  return loadableSegmentBeyond(headers, size);
}

}  // namespace tools
