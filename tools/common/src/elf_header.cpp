// Reading e_ident and e_machine of an ELF file.
#include "tool_common/elf_header.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace tools {
namespace {

// One row of the table that names e_machine values in messages.
struct Machine {
  std::uint16_t code;
  const char* name;      // as the toolchains call it
  const char* constant;  // its name in <elf.h>
};

// Codes missing from this table are shown by number.
constexpr Machine kMachines[] = {
    {EM_386, "i386", "EM_386"},      {EM_X86_64, "x86_64", "EM_X86_64"},
    {EM_ARM, "arm", "EM_ARM"},       {EM_AARCH64, "aarch64", "EM_AARCH64"},
    {EM_RISCV, "riscv", "EM_RISCV"}, {EM_PPC, "ppc", "EM_PPC"},
    {EM_PPC64, "ppc64", "EM_PPC64"}, {EM_MIPS, "mips", "EM_MIPS"},
    {EM_S390, "s390", "EM_S390"},
};

// The machine, class and byte order this program was built for.
#if defined(__x86_64__)
constexpr std::uint16_t kOwnMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kOwnMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::uint16_t kOwnMachine = EM_386;
#elif defined(__arm__)
constexpr std::uint16_t kOwnMachine = EM_ARM;
#elif defined(__riscv)
constexpr std::uint16_t kOwnMachine = EM_RISCV;
#else
constexpr std::uint16_t kOwnMachine = EM_NONE;  // unknown: only class and byte order are told
#endif
// Pointer size decides the class: 8-byte pointers mean ELFCLASS64.
constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

std::string machineName(std::uint16_t code) {
  for (const Machine& machine : kMachines) {
    if (machine.code == code) return machine.name;
  }
  return "machine " + std::to_string(code);
}

std::string machineWithConstant(std::uint16_t code) {
  for (const Machine& machine : kMachines) {
    if (machine.code == code) return std::string(machine.name) + " (" + machine.constant + ")";
  }
  return "machine " + std::to_string(code) + " (e_machine)";
}

// e_ident and e_machine, the first 20 bytes: false when the file is shorter or not ELF.
bool readIdentification(const std::string& path, unsigned char (&bytes)[20]) {
  // O_NONBLOCK keeps a FIFO path from blocking the open. Any open or read failure counts simply as
  // not ELF.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
  ::close(fd);
  // pread reads from offset 0 whatever the file position; a file shorter than 20 bytes is
  // rejected.
  return got == static_cast<ssize_t>(sizeof bytes) && std::memcmp(bytes, ELFMAG, SELFMAG) == 0;
}

}  // namespace

std::string foreignLibraryReason(const std::string& path) {
  unsigned char bytes[20];
  if (!readIdentification(path, bytes)) return "";
  const unsigned char byteOrder = bytes[EI_DATA];
  const auto machine = static_cast<std::uint16_t>(
      byteOrder == ELFDATA2MSB ? (bytes[18] << 8) | bytes[19] : (bytes[19] << 8) | bytes[18]);
  const std::string own = "this tool runs on " + machineName(kOwnMachine);
  // The machine is compared first. Class and byte order are checked only when the machine matches
  // or this program's own machine is unknown.
  if (machine != kOwnMachine && kOwnMachine != EM_NONE) {
    const std::string name = machineWithConstant(machine);
    // "an" goes before names starting with a, e, i, o or x, as in "an x86_64" and "an aarch64";
    // otherwise "a", as in "a ppc".
    const char* article = std::strchr("aeiox", name[0]) ? "an" : "a";
    return "is " + std::string(article) + " " + name + " library; " + own;
  }
  if (bytes[EI_CLASS] != kOwnClass) {
    // Any class value other than ELFCLASS32 is described as 64-bit.
    return std::string("is a ") + (bytes[EI_CLASS] == ELFCLASS32 ? "32" : "64") + "-bit library; " +
           own + " (" + std::to_string(8 * sizeof(void*)) + "-bit)";
  }
  if (byteOrder != kOwnByteOrder) {
    return std::string("is a ") + (byteOrder == ELFDATA2MSB ? "big" : "little") +
           "-endian library; " + own;
  }
  return "";
}

std::string sharedObjectHeader(unsigned char elfClass, unsigned char byteOrder,
                               std::uint16_t machine) {
  // 64 zero bytes, the size of an ELF64 header. Only the identification, e_type and e_machine are
  // set.
  std::string header(64, '\0');
  std::memcpy(header.data(), ELFMAG, SELFMAG);
  header[EI_CLASS] = static_cast<char>(elfClass);
  header[EI_DATA] = static_cast<char>(byteOrder);
  header[EI_VERSION] = EV_CURRENT;
  const bool big = byteOrder == ELFDATA2MSB;
  // Big-endian puts the high byte first; otherwise the low byte comes first.
  const auto put16 = [&](std::size_t at, std::uint16_t value) {
    header[at + (big ? 0 : 1)] = static_cast<char>(value >> 8);
    header[at + (big ? 1 : 0)] = static_cast<char>(value & 0xFF);
  };
  put16(16, ET_DYN);   // e_type
  put16(18, machine);  // e_machine
  return header;
}

std::uint16_t otherProcessor() {
  // The result always differs from kOwnMachine: x86_64 on aarch64, and aarch64 everywhere else,
  // unknown machines included.
  return kOwnMachine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
}

}  // namespace tools
