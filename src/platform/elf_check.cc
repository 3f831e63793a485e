/*
 * Checks shared-object files before they are loaded and answers size questions about addresses
 * inside them. Each public call builds its own SharedObject: Open must succeed before
 * CheckHeaders, which reads the ELF header and program headers and keeps them in the object for
 * Symbols and the segment lookup to use. Every table or segment that is read is first bounded by
 * the file size taken at Open. The two address queries on loaded objects ask the dynamic linker
 * through dladdr1 and read no file.
 */
#include "platform/elf_check.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {
namespace {

#if defined(__x86_64__)
// Compared with e_machine in CheckHeaders; a target with no entry here fails to compile.
constexpr uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kThisMachine = EM_AARCH64;
#else
#error "no ELF machine type known for this target"
#endif

// An open file descriptor, closed at the end of the scope.
struct File {
  int fd = -1;
  ~File() {
    if (fd >= 0) close(fd);
  }
};

// Whether [offset, offset + length) lies within `size` bytes, without overflow.
bool Within(uint64_t offset, uint64_t length, uint64_t size) {
  // Testing offset first keeps size - offset from wrapping: offset 90, length 20, size 100 gives
  // 20 <= 10, false.
  return offset <= size && length <= size - offset;
}

// Reads exactly `length` bytes at `offset`.
bool ReadAt(int fd, void* into, size_t length, uint64_t offset) {
  auto* bytes = static_cast<char*>(into);
  // pread may return fewer bytes than asked, so the loop continues from where it stopped; a return
  // of 0 is end of file before `length` bytes, a failure.
  while (length > 0) {
    ssize_t n = pread(fd, bytes, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

template <typename T>
bool ReadArray(int fd, std::vector<T>* out, uint64_t count, uint64_t offset) {
  // The vector is resized even when the read fails, so its contents count only on a true result.
  out->resize(count);
  return ReadAt(fd, out->data(), count * sizeof(T), offset);
}

// A shared object's file, opened without blocking, with its size, ELF header and program headers
// once CheckHeaders has accepted them.
struct SharedObject {
  File file;
  uint64_t size = 0;
  Elf64_Ehdr header{};
  std::vector<Elf64_Phdr> segments;

  // Empty when the file is open and regular; else the reason.
  std::string Open(const std::string& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    file.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The reason is the system's text for errno; fd stays negative, so File closes nothing.
    if (file.fd < 0) return std::strerror(errno);
    struct stat info {};
    if (fstat(file.fd, &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    size = static_cast<uint64_t>(info.st_size);
    return {};
  }

  std::string CheckHeaders() {
    // Checking the size first keeps a short file from reaching ReadAt.
    if (size < sizeof header || !ReadAt(file.fd, &header, sizeof header, 0)) {
      return "too short for an ELF header";
    }
    const unsigned char* id = header.e_ident;
    if (std::memcmp(id, ELFMAG, SELFMAG) != 0) return "not an ELF file";
    if (id[EI_CLASS] != ELFCLASS64) return "not a 64-bit ELF file";
    if (id[EI_DATA] != ELFDATA2LSB) return "not a little-endian ELF file";
    if (id[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT) {
      return "unknown ELF version";
    }
    if (header.e_machine != kThisMachine) return "built for another machine";
    if (header.e_type != ET_DYN) return "not a shared object";
    // Program headers are read as a plain array, so their entry size must match the struct
    // exactly.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0) {
      return "no usable program headers";
    }
    // At most 65535 entries of 56 bytes, so the product fits easily in 64 bits.
    uint64_t table = uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    if (!Within(header.e_phoff, table, size)) return "truncated: program headers past the end";
    if (!ReadArray(file.fd, &segments, header.e_phnum, header.e_phoff)) {
      return "unreadable program headers";
    }
    bool loadable = false, dynamic = false;
    for (const Elf64_Phdr& s : segments) {
      // Only loadable and dynamic segments are bounded; other segment types are not checked.
      if (s.p_type != PT_LOAD && s.p_type != PT_DYNAMIC) continue;
      if (!Within(s.p_offset, s.p_filesz, size)) return "truncated: a segment runs past the end";
      if (s.p_type == PT_LOAD) {
        if (s.p_filesz > s.p_memsz) return "a loadable segment larger in the file than in memory";
        loadable = true;
      } else {
        dynamic = true;
      }
    }
    if (!loadable) return "no loadable segment";
    if (!dynamic) return "no dynamic section";
    // A zero e_shoff means there are no section headers; otherwise the table must fit, since
    // Symbols reads it.
    if (header.e_shoff != 0) {
      if (header.e_shentsize != sizeof(Elf64_Shdr)) return "unknown section header size";
      if (!Within(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), size)) {
        return "truncated: section headers past the end";
      }
    }
    return {};
  }
};

// The symbols of the full symbol table, else of the dynamic one; none when neither is readable.
std::vector<Elf64_Sym> Symbols(SharedObject& so) {
  std::vector<Elf64_Shdr> sections;
  std::vector<Elf64_Sym> symbols;
  if (so.header.e_shoff == 0 ||
      !ReadArray(so.file.fd, &sections, so.header.e_shnum, so.header.e_shoff)) {
    return symbols;
  }
  // Every section is searched for a full symbol table before any dynamic one is tried; the first
  // that reads completely wins.
  for (uint32_t wanted : {uint32_t{SHT_SYMTAB}, uint32_t{SHT_DYNSYM}}) {
    for (const Elf64_Shdr& s : sections) {
      if (s.sh_type != wanted || s.sh_entsize != sizeof(Elf64_Sym)) continue;
      if (!Within(s.sh_offset, s.sh_size, so.size)) continue;
      // Integer division drops a trailing partial entry.
      if (ReadArray(so.file.fd, &symbols, s.sh_size / sizeof(Elf64_Sym), s.sh_offset)) {
        return symbols;
      }
    }
  }
  // A failed ReadArray may have left the vector resized.
  symbols.clear();
  return symbols;
}

// The dynamic symbol that starts exactly at `address`, or null.
const ElfW(Sym) * SymbolAt(const void* address) {
  Dl_info info{};
  void* symbol = nullptr;
  if (!address || dladdr1(address, &info, &symbol, RTLD_DL_SYMENT) == 0) return nullptr;
  // Only an exact start counts: an address inside a symbol gives a dli_saddr below it.
  if (!symbol || info.dli_saddr != address) return nullptr;
  return static_cast<const ElfW(Sym)*>(symbol);
}

}  // namespace

std::string CheckSharedObjectFile(const std::string& path) {
  SharedObject so;
  if (std::string wrong = so.Open(path); !wrong.empty()) return wrong;
  return so.CheckHeaders();
}

size_t ExtentInSharedObject(const std::string& path, uint64_t address) {
  SharedObject so;
  if (!so.Open(path).empty() || !so.CheckHeaders().empty()) return 0;
  for (const Elf64_Sym& s : Symbols(so)) {
    // Undefined and zero-size symbols cover no bytes; a symbol at 0x1000 of size 0x40 and address
    // 0x1010 yields 0x30.
    if (s.st_shndx == SHN_UNDEF || s.st_size == 0) continue;
    if (address >= s.st_value && address - s.st_value < s.st_size) {
      return static_cast<size_t>(s.st_value + s.st_size - address);
    }
  }
  // p_memsz is used, so zero-filled memory past the file bytes still counts.
  for (const Elf64_Phdr& s : so.segments) {
    if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_memsz) {
      return static_cast<size_t>(s.p_vaddr + s.p_memsz - address);
    }
  }
  return 0;
}

bool IsExportedFunction(const void* address) {
  const ElfW(Sym)* symbol = SymbolAt(address);
  return symbol && ELF64_ST_TYPE(symbol->st_info) == STT_FUNC;
}

size_t ExportedObjectSize(const void* address) {
  const ElfW(Sym)* symbol = SymbolAt(address);
  if (!symbol || ELF64_ST_TYPE(symbol->st_info) != STT_OBJECT) return 0;
  return static_cast<size_t>(symbol->st_size);
}

}  // namespace platform
