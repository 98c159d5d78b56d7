/*
 * Reads, checks and writes the packets of PAR 2.0 recovery files. On reading, a TPacketReader
 * walks the bytes a TPacketSource serves, skips damaged stretches and files each packet whose MD5
 * holds under its set id, so one set can be gathered from several files. Contradictions are noted
 * in the set's error, and CheckRecoverySet turns that note, or a missing or inconsistent part,
 * into a refusal; it belongs before any use of a set that was read. On writing, the body functions
 * build the contents and Packet puts the header in front, while RecoverySliceHead makes the head
 * alone.
 */
#include "Par2Format.h"

#include "ChecksumFiles.h"
#include "FileLayer.h"
#include "SplitHlp.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

namespace par2 {

namespace {

constexpr char kMagic[8] = { 'P', 'A', 'R', '2', '\0', 'P', 'K', 'T' };
// Packets kept in memory while reading, over all files read together.
constexpr int64_t kMaxKeptPackets = int64_t(256) << 20;
// What a set and a recovery slice's entry take in memory, counted against kMaxKeptPackets.
constexpr int64_t kKeptPerSet = 4096;
constexpr int64_t kKeptPerSlice = 128;

// Each result is 16 bytes with zero bytes inside, so callers give the length 16 themselves. Other
// yields a type that typeOf does not recognise, which reads back as Other.
const char* typeBytes(TPacketType type)
{
    switch (type) {
    case TPacketType::Main: return "PAR 2.0\0Main\0\0\0\0";
    case TPacketType::FileDesc: return "PAR 2.0\0FileDesc";
    case TPacketType::Ifsc: return "PAR 2.0\0IFSC\0\0\0\0";
    case TPacketType::RecvSlic: return "PAR 2.0\0RecvSlic";
    case TPacketType::Creator: return "PAR 2.0\0Creator\0";
    case TPacketType::Other: break;
    }
    return "PAR 2.0\0Unknown\0";
}

TPacketType typeOf(const unsigned char* bytes)
{
    for (TPacketType type : { TPacketType::Main, TPacketType::FileDesc, TPacketType::Ifsc, TPacketType::RecvSlic,
                              TPacketType::Creator })
        if (std::memcmp(bytes, typeBytes(type), 16) == 0)
            return type;
    return TPacketType::Other;
}

void putU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void putU64(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void putDigest(std::string& out, const TMd5Digest& digest)
{
    out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

uint32_t getU32(const unsigned char* at)
{
    // Each byte is widened to unsigned first, since at[3] << 24 as an int could reach the sign
    // bit. Going byte by byte also allows an unaligned at.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint64_t getU64(const unsigned char* at)
{
    return uint64_t(getU32(at)) | uint64_t(getU32(at + 4)) << 32;
}

TMd5Digest getDigest(const unsigned char* at)
{
    TMd5Digest digest;
    std::memcpy(digest.data(), at, digest.size());
    return digest;
}

std::string hexOf(const TMd5Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

void padTo4(std::string& text)
{
    while (text.size() % 4)
        text.push_back('\0');
}

// The bytes of one recovery file: a view of count bytes at offset, or fewer where the file
// ends. A view stays valid until the next call.
class TPacketSource {
public:
    virtual ~TPacketSource() = default;
    virtual int64_t size() const = 0;
    virtual std::string_view bytesAt(int64_t offset, int64_t count) = 0;
};

class TMemorySource : public TPacketSource {
public:
    explicit TMemorySource(std::string_view bytes) : m_bytes(bytes) {}
    int64_t size() const override { return int64_t(m_bytes.size()); }
    std::string_view bytesAt(int64_t offset, int64_t count) override
    {
        if (offset >= size())
            return {};
        return m_bytes.substr(size_t(offset), size_t(std::min(count, size() - offset)));
    }

private:
    std::string_view m_bytes;
};

// Reads through one buffer, grown to the largest piece asked for (a packet's body in steps of
// at most 1 MiB) and never beyond what the file holds there.
class TFileSource : public TPacketSource {
public:
    explicit TFileSource(const std::string& path) : m_file(TFile::OpenRead(path)), m_size(m_file.size()) {}
    int64_t size() const override { return m_size; }
    std::string_view bytesAt(int64_t offset, int64_t count) override
    {
        // Cut at the file's end before the window is tested, so a request near the end still
        // matches a window shorter than kWindow.
        count = std::min(count, m_size - offset);
        if (count <= 0)
            return {};
        // Packets are read in order: small reads come from a window read ahead, so a file of
        // millions of small packets costs few system calls.
        if (count <= kWindow) {
            // The window must hold the whole piece. With 1048576 bytes held from offset 0, 64
            // bytes at 1048540 would run to 1048604, so the window is read again from 1048540.
            if (offset < m_windowAt || offset + count > m_windowAt + int64_t(m_window.size())) {
                m_window.resize(size_t(kWindow));
                const int64_t got = m_file.readAt(m_window.data(), std::min(kWindow, m_size - offset), offset);
                m_window.resize(size_t(std::max<int64_t>(got, 0)));
                m_windowAt = offset;
            }
            const int64_t from = offset - m_windowAt;
            return std::string_view(m_window.data() + from,
                                    size_t(std::clamp<int64_t>(int64_t(m_window.size()) - from, 0, count)));
        }
        if (int64_t(m_buffer.size()) < count)
            m_buffer.resize(size_t(count));
        const int64_t got = m_file.readAt(m_buffer.data(), count, offset);
        return std::string_view(m_buffer.data(), size_t(got));
    }

private:
    static constexpr int64_t kWindow = int64_t(1) << 20;
    TFile m_file;
    int64_t m_size;
    std::vector<char> m_buffer;
    std::vector<char> m_window;
    int64_t m_windowAt = 0;
};

// Reads the packets of one file into sets.
class TPacketReader {
public:
    TPacketReader(const std::string& path, TPacketSource& source, std::map<TMd5Digest, TRecoverySet>& sets,
                  int64_t& kept)
        : m_path(path), m_source(source), m_size(source.size()), m_sets(sets), m_kept(kept)
    {
    }

    // Moves past a sound packet by its whole length, and past anything else to the next magic, so
    // packets after a damaged one are still found. A remainder shorter than a header ends the
    // reading.
    void readAll()
    {
        int64_t at = 0;
        while (at + kHeaderSize <= m_size) {
            const std::string_view headBytes = m_source.bytesAt(at, kHeaderSize);
            if (int64_t(headBytes.size()) < kHeaderSize)
                return;
            // Copied because packetSound asks the source for more bytes, which may end the view.
            unsigned char head[kHeaderSize];
            std::memcpy(head, headBytes.data(), sizeof head);
            const uint64_t length = getU64(head + 8);
            // packetSound comes last because it is the costly test and relies on the others: a
            // length of at least a header and at most the rest of the file makes the cast to
            // int64_t and the body size valid.
            if (std::memcmp(head, kMagic, 8) != 0 || length < uint64_t(kHeaderSize) || length % 4
                || length > uint64_t(m_size - at) || !packetSound(head, at, int64_t(length))) {
                // Damage: look for the next packet from the next byte on.
                at = nextMagic(at + 1);
                continue;
            }
            take(head, at, int64_t(length));
            at += int64_t(length);
        }
    }

private:
    // Whether the packet's MD5 holds; a small packet's body is kept in m_body.
    bool packetSound(const unsigned char* head, int64_t at, int64_t length)
    {
        const TPacketType type = typeOf(head + 48);
        const bool small = type != TPacketType::RecvSlic;
        // Refused before any of the body is read, which bounds m_body; the packet then counts as
        // damaged and the search goes on inside it.
        if (small && length - kHeaderSize > kMaxSmallPacket)
            return false;
        TMd5 md5;
        md5.update(head + kHashedFrom, kHeaderSize - kHashedFrom);
        m_body.clear();
        int64_t done = 0;
        while (done < length - kHeaderSize) {
            const int64_t part = std::min<int64_t>(1 << 20, length - kHeaderSize - done);
            const std::string_view bytes = m_source.bytesAt(at + kHeaderSize + done, part);
            if (int64_t(bytes.size()) < part)
                return false;
            md5.update(bytes.data(), bytes.size());
            // A recovery slice's data is left in the source; its first 4 bytes, the exponent, are
            // kept for take. As length is a multiple of 4, a body that is not empty has them in
            // its first part.
            if (small)
                m_body.append(bytes);
            else if (done == 0)
                m_body.assign(bytes.substr(0, 4));
            done += part;
        }
        return md5.finish() == getDigest(head + 16);
    }

    int64_t nextMagic(int64_t from)
    {
        while (from + 8 <= m_size) {
            const std::string_view bytes = m_source.bytesAt(from, 1 << 16);
            if (bytes.size() < 8)
                break;
            const size_t hit = bytes.find(std::string_view(kMagic, 8));
            if (hit != std::string_view::npos)
                return from + int64_t(hit);
            // Keeps 7 bytes of overlap, one less than the magic, so a magic lying across two
            // pieces is found: after 65536 bytes the next piece starts 65529 further on.
            from += int64_t(bytes.size()) - 7;
        }
        return m_size;
    }

    // Expects a packet that packetSound has just accepted, with its body still in m_body. A main,
    // description or checksum packet that repeats known content changes nothing; one that
    // contradicts it leaves the first version in place and marks the set as faulty.
    void take(const unsigned char* head, int64_t at, int64_t length)
    {
        // What packets describe is held in memory: more than any recovery set of 32768 files
        // can need is refused, however the file was made.
        // Each set and each recovery slice costs memory of its own, whatever its body holds.
        const TMd5Digest setId = getDigest(head + 32);
        const bool newSet = m_sets.find(setId) == m_sets.end();
        // Raised before the set is created or filled, so the limit is tested ahead of that growth.
        // Repeated packets count again.
        m_kept += int64_t(m_body.size()) + (newSet ? kKeptPerSet : 0)
            + (typeOf(head + 48) == TPacketType::RecvSlic ? kKeptPerSlice : 0);
        if (m_kept > kMaxKeptPackets)
            throw EFileError(EFileError::Kind::Read, m_path,
                             "The recovery file holds more packets than any recovery set needs.");
        TRecoverySet& set = m_sets[setId];
        set.id = setId;
        const auto* body = reinterpret_cast<const unsigned char*>(m_body.data());
        const size_t size = m_body.size();
        auto fault = [&](const std::string& what) {
            // The first fault is the one kept, and CheckRecoverySet reports it ahead of its own
            // tests.
            if (set.error.empty())
                set.error = "'" + ExtractName() + "' " + what;
        };
        switch (typeOf(head + 48)) {
        case TPacketType::Main: {
            // 8 bytes of slice size, 4 of count, then ids of 16 bytes each: a body of 44 bytes
            // holds (44 - 12) / 16 = 2 ids.
            if (size < 12 || (size - 12) % 16) {
                fault("holds a main packet of a length no main packet has");
                return;
            }
            const uint64_t sliceSize = getU64(body);
            const uint64_t count = getU32(body + 8);
            const uint64_t ids = (size - 12) / 16;
            if (count > ids) {
                fault("lists " + std::to_string(count) + " files in a main packet that has room for " + std::to_string(ids));
                return;
            }
            std::vector<TMd5Digest> recovery;
            std::vector<TMd5Digest> other;
            for (uint64_t i = 0; i < ids; ++i)
                (i < count ? recovery : other).push_back(getDigest(body + 12 + 16 * i));
            // PAR 2.0 files may repeat their main packet, so an equal copy is accepted. The lists
            // are compared in order: the same ids in another order count as different.
            if (set.hasMain) {
                if (set.sliceSize != sliceSize || set.recoveryIds != recovery || set.otherIds != other)
                    fault("holds two different main packets for one recovery set");
                return;
            }
            set.hasMain = true;
            set.sliceSize = sliceSize;
            set.recoveryIds = std::move(recovery);
            set.otherIds = std::move(other);
            return;
        }
        case TPacketType::FileDesc: {
            // Three digests of 16 bytes and the 8-byte length come before the name: 56 bytes.
            if (size < 56) {
                fault("holds a file description too short to be one");
                return;
            }
            TFileEntry entry;
            entry.id = getDigest(body);
            entry.hash = getDigest(body + 16);
            entry.hash16k = getDigest(body + 32);
            entry.length = getU64(body + 48);
            entry.name.assign(m_body, 56, std::string::npos);
            // Drops the padding that brings a name to a multiple of 4; the file id is computed
            // from the name without it.
            while (!entry.name.empty() && entry.name.back() == '\0')
                entry.name.pop_back();
            // The entry may exist already because the checksum packet came first, so described,
            // not the entry's presence, tells whether this part is filled.
            TFileEntry& known = set.files[entry.id];
            if (known.described) {
                if (known.hash != entry.hash || known.hash16k != entry.hash16k || known.length != entry.length
                    || known.name != entry.name)
                    fault("describes one file in two different ways");
                return;
            }
            known.id = entry.id;
            known.hash = entry.hash;
            known.hash16k = entry.hash16k;
            known.length = entry.length;
            known.name = std::move(entry.name);
            known.described = true;
            return;
        }
        case TPacketType::Ifsc: {
            // A 16-byte file id, then an MD5 and a CRC of 20 bytes together per slice: 56 bytes
            // hold (56 - 16) / 20 = 2 slices. A body with the id alone gives an empty list, which
            // is what a file of length zero needs.
            if (size < 16 || (size - 16) % 20) {
                fault("holds slice checksums of a length no such packet has");
                return;
            }
            std::vector<TSliceCheck> slices((size - 16) / 20);
            for (size_t i = 0; i < slices.size(); ++i) {
                slices[i].md5 = getDigest(body + 16 + 20 * i);
                slices[i].crc = getU32(body + 32 + 20 * i);
            }
            TFileEntry& known = set.files[getDigest(body)];
            known.id = getDigest(body);
            if (known.hasSlices) {
                if (known.slices != slices)
                    fault("holds two different slice checksum lists for one file");
                return;
            }
            known.slices = std::move(slices);
            known.hasSlices = true;
            return;
        }
        case TPacketType::RecvSlic: {
            if (length < kHeaderSize + 4) {
                fault("holds a recovery slice too short to be one");
                return;
            }
            // Powers in PAR2's 16-bit field repeat every 65535, so exponent 65535 means the same
            // slice as 0, and 65536 the same as 1.
            const uint32_t exponent = getU32(body) % 65535;
            // The first slice of each exponent is kept; later ones are dropped without comparing
            // their data.
            if (!set.exponents.insert(exponent).second)
                return;
            // The slice is recorded by path, offset and length, not by content; the 4 skipped
            // bytes are the exponent.
            set.recovery.push_back({ m_path, at + kHeaderSize + 4, length - kHeaderSize - 4, exponent });
            return;
        }
        case TPacketType::Creator:
            if (set.creator.empty()) {
                set.creator = m_body;
                while (!set.creator.empty() && set.creator.back() == '\0')
                    set.creator.pop_back();
            }
            return;
        case TPacketType::Other:
            return;
        }
    }

    std::string ExtractName() const
    {
        const auto slash = m_path.find_last_of(kPathDelimiters);
        return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    }

    std::string m_path;
    TPacketSource& m_source;
    int64_t m_size;
    std::map<TMd5Digest, TRecoverySet>& m_sets;
    int64_t& m_kept;
    std::string m_body;
};

} // namespace

// Writes the ids in the order given and does not sort them. The count equals the number of ids, so
// the packet lists no unprotected files. Two ids make 8 + 4 + 32 = 44 bytes.
std::string MainBody(uint64_t sliceSize, const std::vector<TMd5Digest>& sortedRecoveryIds)
{
    std::string body;
    putU64(body, sliceSize);
    putU32(body, static_cast<uint32_t>(sortedRecoveryIds.size()));
    for (const auto& id : sortedRecoveryIds)
        putDigest(body, id);
    return body;
}

std::string FileDescBody(const TFileEntry& file)
{
    std::string body;
    putDigest(body, file.id);
    putDigest(body, file.hash);
    putDigest(body, file.hash16k);
    putU64(body, file.length);
    body += file.name;
    padTo4(body);
    return body;
}

std::string IfscBody(const TFileEntry& file)
{
    std::string body;
    putDigest(body, file.id);
    for (const auto& slice : file.slices) {
        putDigest(body, slice.md5);
        putU32(body, slice.crc);
    }
    return body;
}

std::string CreatorBody(const std::string& text)
{
    std::string body = text;
    padTo4(body);
    return body;
}

// body must already be a multiple of 4 bytes long, or readAll refuses the packet.
std::string Packet(const TMd5Digest& setId, TPacketType type, const std::string& body)
{
    std::string tail;
    putDigest(tail, setId);
    tail.append(typeBytes(type), 16);
    tail += body;
    std::string packet(kMagic, 8);
    // tail starts at the set id, where hashing starts, so adding the kHashedFrom bytes before it
    // gives the full packet length: a 44-byte body makes 32 + 16 + 16 + 44 = 108.
    putU64(packet, uint64_t(kHashedFrom + tail.size()));
    putDigest(packet, TMd5::Of(tail.data(), tail.size()));
    return packet + tail;
}

// The sliceSize bytes of data belong right after this head. packetMd5 must already cover the set
// id, the type, the exponent and that data, in this order, since packetSound hashes just those.
std::string RecoverySliceHead(const TMd5Digest& setId, uint32_t exponent, uint64_t sliceSize,
                              const TMd5Digest& packetMd5)
{
    std::string head(kMagic, 8);
    putU64(head, uint64_t(kHeaderSize) + 4 + sliceSize);
    putDigest(head, packetMd5);
    putDigest(head, setId);
    head.append(typeBytes(TPacketType::RecvSlic), 16);
    putU32(head, exponent);
    return head;
}

TMd5Digest FileIdOf(const TMd5Digest& hash16k, uint64_t length, const std::string& name)
{
    std::string bytes;
    putDigest(bytes, hash16k);
    putU64(bytes, length);
    bytes += name;
    return TMd5::Of(bytes.data(), bytes.size());
}

// Rounds up without adding to length, which could overflow: 10 bytes in slices of 4 give 2 + 1 =
// 3. An empty file has no slices, and a slice size of 0 gives 0 instead of a division by zero.
int64_t SliceCountOf(uint64_t length, uint64_t sliceSize)
{
    return sliceSize == 0 ? 0 : int64_t(length / sliceSize + (length % sliceSize != 0));
}

namespace {

std::vector<TRecoverySet> setsOf(std::map<TMd5Digest, TRecoverySet>& sets)
{
    std::vector<TRecoverySet> result;
    for (auto& [id, set] : sets)
        result.push_back(std::move(set));
    return result;
}

} // namespace

std::vector<TRecoverySet> ReadRecoveryFiles(const std::vector<std::string>& paths)
{
    std::map<TMd5Digest, TRecoverySet> sets;
    // One count and one map serve all paths, so the memory limit holds for the files together and
    // a set's packets merge across them.
    int64_t kept = 0;
    for (const auto& path : paths) {
        TFileSource source(path);
        TPacketReader(path, source, sets, kept).readAll();
    }
    return setsOf(sets);
}

std::vector<TRecoverySet> ParseRecoveryFile(std::string_view bytes, const std::string& path)
{
    std::map<TMd5Digest, TRecoverySet> sets;
    int64_t kept = 0;
    TMemorySource source(bytes);
    TPacketReader(path, source, sets, kept).readAll();
    return setsOf(sets);
}

// Stops at the first problem found and writes error only then. The slice size must be tested
// before the loop uses it to count slices. A set without recovery slices passes, and the files in
// otherIds are counted but not examined.
bool CheckRecoverySet(const TRecoverySet& set, std::string& error)
{
    if (!set.error.empty()) {
        error = set.error;
        return false;
    }
    if (!set.hasMain) {
        error = "no main packet survives";
        return false;
    }
    if (set.sliceSize == 0 || set.sliceSize % 4 || set.sliceSize > kMaxSliceSize) {
        error = "the slice size " + std::to_string(set.sliceSize) + " is not a positive multiple of 4 up to "
            + std::to_string(kMaxSliceSize);
        return false;
    }
    if (set.recoveryIds.empty()) {
        error = "it protects no file";
        return false;
    }
    if (set.recoveryIds.size() + set.otherIds.size() > size_t(kMaxProtectedFiles)) {
        error = "it describes more than " + std::to_string(kMaxProtectedFiles) + " files, more than any set has";
        return false;
    }
    int64_t slices = 0;
    std::set<std::string> names;
    std::set<TMd5Digest> ids;
    for (const auto& id : set.recoveryIds) {
        if (!ids.insert(id).second) {
            error = "the file " + hexOf(id) + " is listed twice";
            return false;
        }
        const auto found = set.files.find(id);
        if (found == set.files.end() || !found->second.described) {
            error = "the description of file " + hexOf(id) + " is missing or damaged";
            return false;
        }
        const TFileEntry& file = found->second;
        if (!IsPlainFileName(file.name)) {
            error = "the name '" + WithControlsEscaped(file.name) + "' would not stay in the folder";
            return false;
        }
        if (!names.insert(file.name).second) {
            error = "the name '" + WithControlsEscaped(file.name) + "' is listed twice";
            return false;
        }
        // Recomputes the id, which the reader took from the packet as it stood. It covers the 16k
        // hash, the length and the name, but not the hash of the whole file.
        if (FileIdOf(file.hash16k, file.length, file.name) != file.id) {
            error = "the file id of '" + WithControlsEscaped(file.name) + "' does not match its name and size";
            return false;
        }
        if (file.length > uint64_t(INT64_MAX)) {
            error = "'" + WithControlsEscaped(file.name) + "' is recorded with an impossible size";
            return false;
        }
        const int64_t count = SliceCountOf(file.length, set.sliceSize);
        // A 10-byte file in slices of 4 needs exactly 3 checksums; an empty file still needs its
        // checksum packet, with none in it.
        if (!file.hasSlices || int64_t(file.slices.size()) != count) {
            error = "the slice checksums of '" + WithControlsEscaped(file.name) + "' are missing, damaged or of the wrong count";
            return false;
        }
        slices += count;
        if (slices > kMaxInputSlices) {
            error = "it divides its files into more than " + std::to_string(kMaxInputSlices) + " slices";
            return false;
        }
    }
    // dataLength leaves out the header and the exponent, so it must equal the slice size exactly.
    for (const auto& slice : set.recovery)
        if (uint64_t(slice.dataLength) != set.sliceSize) {
            error = "a recovery slice holds " + std::to_string(slice.dataLength) + " bytes where the slices hold "
                + std::to_string(set.sliceSize);
            return false;
        }
    return true;
}

} // namespace par2
