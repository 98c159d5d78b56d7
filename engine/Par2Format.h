// Recovery files in the Parity Volume Set 2.0 format ("name.par2", "name.vol00+01.par2", ...):
// their packets, built byte for byte and read back as untrusted input.
#pragma once

#include "Md5.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace par2 {

constexpr int64_t kHeaderSize = 64;
// Where a packet's MD5 starts: at its recovery set's id, after the magic, length and MD5.
constexpr int64_t kHashedFrom = 32;
// The most input slices a recovery set can have: one for each constant of the code.
constexpr int64_t kMaxInputSlices = 32768;
// The most files a recovery set may describe: a set has at most this many blocks.
constexpr int64_t kMaxProtectedFiles = 32768;
// Slices larger than this are refused when read (our own stay far below it).
constexpr uint64_t kMaxSliceSize = uint64_t(1) << 32;
// Packets other than recovery slices larger than this are taken for damage and skipped.
constexpr int64_t kMaxSmallPacket = 64 << 20;

enum class TPacketType { Main, FileDesc, Ifsc, RecvSlic, Creator, Other };

struct TSliceCheck {
    TMd5Digest md5 {};
    uint32_t crc = 0;
    bool operator==(const TSliceCheck&) const = default;
};

struct TFileEntry {
    TMd5Digest id {};
    TMd5Digest hash {};      // of the whole file
    TMd5Digest hash16k {};   // of its first 16 KiB
    uint64_t length = 0;
    std::string name;
    bool described = false;
    std::vector<TSliceCheck> slices;
    bool hasSlices = false;
};

struct TRecoverySlice {
    std::string path;        // the recovery file that holds it
    int64_t dataOffset = 0;  // where its data starts in that file
    int64_t dataLength = 0;
    uint32_t exponent = 0;
};

struct TRecoverySet {
    TMd5Digest id {};
    bool hasMain = false;
    uint64_t sliceSize = 0;
    std::vector<TMd5Digest> recoveryIds;   // in the order the constants follow
    std::vector<TMd5Digest> otherIds;
    std::map<TMd5Digest, TFileEntry> files;
    std::vector<TRecoverySlice> recovery;  // one per exponent, the first found
    std::set<uint32_t> exponents;          // those of recovery
    std::string creator;
    std::string error;                     // the first inconsistency found, if any
};

// Packet bodies and whole packets as they are written.
std::string MainBody(uint64_t sliceSize, const std::vector<TMd5Digest>& sortedRecoveryIds);
std::string FileDescBody(const TFileEntry& file);
std::string IfscBody(const TFileEntry& file);
std::string CreatorBody(const std::string& text);
std::string Packet(const TMd5Digest& setId, TPacketType type, const std::string& body);
// The 68 bytes ahead of a recovery slice's data, given the MD5 of the whole packet.
std::string RecoverySliceHead(const TMd5Digest& setId, uint32_t exponent, uint64_t sliceSize,
                              const TMd5Digest& packetMd5);

TMd5Digest FileIdOf(const TMd5Digest& hash16k, uint64_t length, const std::string& name);
// The number of slices a file of length bytes has.
int64_t SliceCountOf(uint64_t length, uint64_t sliceSize);

// Reads the packets of the files at paths into the recovery sets they belong to. Packets whose
// checksum fails are skipped, as damage in transit; what a sound packet says that no recovery
// set can hold is kept in the set's error. Files that cannot be opened throw EFileError.
std::vector<TRecoverySet> ReadRecoveryFiles(const std::vector<std::string>& paths);
// The same for one recovery file held whole in memory, read as the file at path (which error
// messages and the recovery slices name). Holding more packets than any recovery set needs
// throws EFileError, as a file does.
std::vector<TRecoverySet> ParseRecoveryFile(std::string_view bytes, const std::string& path);

// Whether the set can be used to check and rebuild its files: a main packet, every file of
// the recovery set described with its slice checks, ids that match their files, plain and
// distinct names, slices within the limits. False with the reason otherwise.
bool CheckRecoverySet(const TRecoverySet& set, std::string& error);

} // namespace par2
