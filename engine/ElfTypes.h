// The parts of the ELF headers ElfImage.cpp reads, for systems whose C library has no <elf.h>
// (Windows): the layouts and values of the ELF standard, under its names.
#pragma once

#include <cstdint>

constexpr int EI_NIDENT = 16;
constexpr int EI_CLASS = 4;
constexpr int EI_DATA = 5;
constexpr unsigned char ELFCLASS32 = 1;
constexpr unsigned char ELFCLASS64 = 2;
constexpr unsigned char ELFDATA2LSB = 1;
constexpr unsigned char ELFDATA2MSB = 2;
// An octal escape ends after three digits. Written as \x7f in one literal, it would take the E as
// a further hex digit.
#define ELFMAG "\177ELF"
// Leaves out the literal's closing NUL, which is not in the file.
constexpr int SELFMAG = 4;
constexpr uint16_t PN_XNUM = 0xffff;
constexpr uint32_t SHT_NOBITS = 8;

// These structs are filled straight from the file's bytes, so the order and width of the fields
// must stay as they are.
struct Elf32_Ehdr {
    unsigned char e_ident[EI_NIDENT];
    uint16_t e_type, e_machine;
    uint32_t e_version, e_entry, e_phoff, e_shoff, e_flags;
    uint16_t e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum, e_shstrndx;
};
struct Elf64_Ehdr {
    unsigned char e_ident[EI_NIDENT];
    uint16_t e_type, e_machine;
    uint32_t e_version;
    uint64_t e_entry, e_phoff, e_shoff;
    uint32_t e_flags;
    uint16_t e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum, e_shstrndx;
};
struct Elf32_Phdr {
    uint32_t p_type, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz, p_flags, p_align;
};
// p_flags stands second here but seventh in the 32-bit form; this puts p_offset at byte 8 without
// padding.
struct Elf64_Phdr {
    uint32_t p_type, p_flags;
    uint64_t p_offset, p_vaddr, p_paddr, p_filesz, p_memsz, p_align;
};
struct Elf32_Shdr {
    uint32_t sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link, sh_info, sh_addralign, sh_entsize;
};
struct Elf64_Shdr {
    uint32_t sh_name, sh_type;
    uint64_t sh_flags, sh_addr, sh_offset, sh_size;
    uint32_t sh_link, sh_info;
    uint64_t sh_addralign, sh_entsize;
};

// Stops the build if padding creeps in. Elf64_Ehdr adds up to 16 + 4 + 4 + 24 + 4 + 12 = 64.
static_assert(sizeof(Elf32_Ehdr) == 52 && sizeof(Elf64_Ehdr) == 64);
static_assert(sizeof(Elf32_Phdr) == 32 && sizeof(Elf64_Phdr) == 56);
static_assert(sizeof(Elf32_Shdr) == 40 && sizeof(Elf64_Shdr) == 64);
