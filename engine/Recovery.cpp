#include "Recovery.h"

#include "Checksum.h"
#include "ChecksumFiles.h"
#include "Gf16.h"
#include "Md5Lanes.h"
#include "SplitHlp.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace {

// Slices are sized so that each block file has about this many in a set of few blocks: a lost
// block then costs that many recovery slices, and damage scattered over the set is repaired
// slice by slice instead of block by block.
constexpr int64_t kTargetInputSlices = 100;
// The largest slice we make: recovery files stay in pieces a mail or upload can carry.
constexpr int64_t kMaxOwnSlice = int64_t(256) << 20;
// Memory for recovery slices being computed at once; larger sets take more passes.
constexpr int64_t kCombineBudget = int64_t(256) << 20;
constexpr int64_t kReadChunk = int64_t(1) << 20;

int threadCount(size_t work)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::max<size_t>(1, std::min<size_t>({ size_t(cores), size_t(8), work })));
}

// Runs body(t) on count threads, the caller's among them as t == 0; the first exception
// thrown is thrown again once all have ended.
template <typename Body>
void runThreads(int count, Body body)
{
    std::exception_ptr failure;
    std::mutex lock;
    auto guarded = [&](int t) {
        try {
            body(t);
        } catch (...) {
            std::lock_guard<std::mutex> hold(lock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < count; ++t)
        threads.emplace_back(guarded, t);
    guarded(0);
    for (auto& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Shared progress: workers add, the caller's thread reports and may stop everyone.
class TSharedProgress {
public:
    TSharedProgress(const TRecoveryProgress& progress, int64_t total) : m_progress(progress), m_total(total) {}
    void add(int64_t bytes) { m_done += bytes; }
    // From thread 0 only; false when the work is to stop.
    bool report()
    {
        if (m_stop)
            return false;
        if (m_progress && !m_progress(std::min<int64_t>(m_done, m_total), m_total))
            m_stop = true;
        return !m_stop;
    }
    bool stopped() const { return m_stop; }
    void check() const
    {
        if (m_stop)
            throw TRecoveryStopped {};
    }

private:
    const TRecoveryProgress& m_progress;
    int64_t m_total;
    std::atomic<int64_t> m_done { 0 };
    std::atomic<bool> m_stop { false };
};

uint32_t crcOfZeros(uint32_t crc, uint64_t count)
{
    static const unsigned char zeros[65536] = {};
    while (count) {
        const size_t part = size_t(std::min<uint64_t>(count, sizeof zeros));
        crc = Crc32Update(crc, zeros, part);
        count -= part;
    }
    return crc;
}

std::string lowerAscii(std::string text)
{
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

// A name in a folder; "" is the current folder.
std::string inFolder(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : AddBackslash(folder) + name;
}

int digitsOf(int64_t n)
{
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// One slice of input or recovery data in a file, and where a computed slice goes.
struct TSliceSource {
    const TFile* file;
    int64_t offset;
    int64_t length;   // bytes in the file; the slice's rest is zeros
};
struct TSliceTarget {
    TFile* file;
    int64_t offset;
    int64_t length;   // bytes written; the rest of the slice is not
};

// targets[k] = sum over i of coefficients[i * K + k] * sources[i], over slices of sliceSize
// bytes, K = targets.size(). Memory stays within kCombineBudget: a set whose recovery data is
// larger is done in passes over the slices' columns.
void combineSlices(const std::vector<TSliceSource>& sources, const std::vector<TSliceTarget>& targets,
                   const std::vector<uint16_t>& coefficients, int64_t sliceSize, const TRecoveryProgress& progress)
{
    const int64_t K = int64_t(targets.size());
    if (K == 0)
        return;
    int64_t total = 0;
    for (const auto& source : sources)
        total += source.length;
    TSharedProgress shared(progress, total);
    // Columns of all targets at once: a multiple of 64 bytes.
    int64_t width = std::min<int64_t>(sliceSize, std::max<int64_t>(kCombineBudget / K, 1 << 16));
    width = std::max<int64_t>(64, width / 64 * 64);
    const int threads = threadCount(size_t((std::min(width, sliceSize) + 65535) / 65536));
    // Columns a thread takes per read, so its part of every target stays in the cache.
    const int64_t step = std::clamp<int64_t>((int64_t(2) << 20) / K / 4096 * 4096, 16384, 262144);
    for (int64_t pass = 0; pass < sliceSize; pass += width) {
        const int64_t passWidth = std::min(width, sliceSize - pass);
        const int64_t part = (passWidth / threads + 63) / 64 * 64;
        runThreads(threads, [&](int t) {
            const int64_t begin = pass + std::min<int64_t>(passWidth, t * part);
            const int64_t end = pass + std::min<int64_t>(passWidth, (t + 1) * part);
            if (begin >= end)
                return;
            const int64_t span = end - begin;
            std::vector<uint8_t> out(static_cast<size_t>(span * K));
            std::vector<void*> dsts(static_cast<size_t>(K));
            std::vector<uint8_t> in(static_cast<size_t>(std::min(step, span) + 2));
            for (int64_t at = begin; at < end; at += step) {
                const int64_t piece = std::min(step, end - at);
                for (int64_t k = 0; k < K; ++k)
                    dsts[size_t(k)] = out.data() + k * span + (at - begin);
                for (size_t i = 0; i < sources.size(); ++i) {
                    const TSliceSource& source = sources[i];
                    const int64_t valid = std::clamp<int64_t>(source.length - at, 0, piece);
                    if (valid == 0)
                        continue;
                    if (source.file->readAt(in.data(), valid, source.offset + at) < valid)
                        throw EFileError(EFileError::Kind::Read, source.file->path(),
                                         "The file became shorter while its recovery data was used.");
                    int64_t even = valid;
                    if (even % 2)
                        in[size_t(even++)] = 0;
                    gf16::MulAddMulti(in.data(), size_t(even), &coefficients[i * size_t(K)], dsts.data(), size_t(K));
                    shared.add(valid);
                    if (t == 0)
                        shared.report();
                    if (shared.stopped())
                        return;
                }
            }
            for (int64_t k = 0; k < K; ++k) {
                const TSliceTarget& target = targets[size_t(k)];
                const int64_t valid = std::clamp<int64_t>(target.length - begin, 0, span);
                if (valid > 0)
                    target.file->writeAllAt(out.data() + k * span, valid, target.offset + begin);
            }
        });
        shared.check();
    }
}

// The checksums a recovery set records of its files: each file's MD5 (and of its first 16 KiB)
// and each slice's MD5 and CRC-32, the slice padded with zeros. Slices and files are hashed
// as many at once as the MD5 kernel has lanes, on every core.
class THasher {
public:
    THasher(const std::vector<std::string>& paths, uint64_t sliceSize, TSharedProgress& shared)
        : m_sliceSize(int64_t(sliceSize)), m_shared(shared)
    {
        m_files.reserve(paths.size());
        for (const auto& path : paths) {
            m_files.push_back(TFile::OpenRead(path));
            par2::TFileEntry entry;
            entry.name = ExtractFileName(path);
            entry.length = uint64_t(m_files.back().size());
            entry.described = entry.hasSlices = true;
            entry.slices.resize(size_t(par2::SliceCountOf(entry.length, sliceSize)));
            for (size_t j = 0; j < entry.slices.size(); ++j)
                m_slices.push_back({ m_entries.size(), j });
            m_entries.push_back(std::move(entry));
        }
    }

    std::vector<par2::TFileEntry> run()
    {
        const size_t width = std::max<size_t>(1, md5lanes::Batch());
        m_lanes = width;
        std::vector<std::pair<bool, size_t>> work;   // (slices?, first) groups of width
        for (size_t i = 0; i < m_slices.size(); i += width)
            work.emplace_back(true, i);
        for (size_t i = 0; i < m_entries.size(); i += width)
            work.emplace_back(false, i);
        std::atomic<size_t> next { 0 };
        runThreads(threadCount(work.size()), [&](int t) {
            for (size_t w = next++; w < work.size() && !m_shared.stopped(); w = next++) {
                const auto [slices, first] = work[w];
                if (slices)
                    hashSlices(first, std::min(width, m_slices.size() - first), t == 0);
                else
                    hashFiles(first, std::min(width, m_entries.size() - first), t == 0);
            }
        });
        m_shared.check();
        for (auto& entry : m_entries)
            entry.id = par2::FileIdOf(entry.hash16k, entry.length, entry.name);
        return std::move(m_entries);
    }

private:
    static constexpr int64_t kChunk = 256 << 10;   // a multiple of 64

    void read(size_t file, char* into, int64_t at, int64_t count)
    {
        if (count > 0 && m_files[file].readAt(into, count, at) < count)
            throw EFileError(EFileError::Kind::Read, m_files[file].path(),
                             "The file changed while its recovery data was made.");
    }

    void hashSlices(size_t first, size_t lanes, bool report)
    {
        // A batch not filled with slices hashes zeros in its other lanes, which costs less
        // than taking its slices one by one.
        std::vector<char> buffers(size_t(kChunk) * lanes);
        std::vector<char> idle(size_t(kChunk), 0);
        std::vector<const uint8_t*> data(m_lanes, reinterpret_cast<const uint8_t*>(idle.data()));
        std::vector<md5lanes::TState> states(m_lanes);
        std::vector<uint32_t> crcs(lanes, 0);
        for (int64_t at = 0; at < m_sliceSize; at += kChunk) {
            const int64_t take = std::min(kChunk, m_sliceSize - at);
            for (size_t l = 0; l < lanes; ++l) {
                const auto [file, slice] = m_slices[first + l];
                char* buffer = buffers.data() + l * size_t(kChunk);
                const int64_t start = int64_t(slice) * m_sliceSize + at;
                const int64_t valid = std::clamp<int64_t>(int64_t(m_entries[file].length) - start, 0, take);
                read(file, buffer, start, valid);
                std::memset(buffer + valid, 0, size_t(take - valid));
                crcs[l] = Crc32Update(crcs[l], buffer, size_t(take));
                data[l] = reinterpret_cast<const uint8_t*>(buffer);
                m_shared.add(valid);
            }
            md5lanes::Compress(states.data(), data.data(), m_lanes, size_t(take / 64));
            if (at + take == m_sliceSize)
                for (size_t l = 0; l < lanes; ++l) {
                    const auto [file, slice] = m_slices[first + l];
                    m_entries[file].slices[slice] = { md5lanes::Finish(states[l], data[l] + take / 64 * 64,
                                                                       size_t(take % 64), uint64_t(m_sliceSize)),
                                                      crcs[l] };
                }
            if (report)
                m_shared.report();
            if (m_shared.stopped())
                return;
        }
    }

    void hashFiles(size_t first, size_t lanes, bool report)
    {
        std::vector<char> buffers(size_t(kChunk) * lanes);
        std::vector<char> idle(size_t(kChunk), 0);
        std::vector<const uint8_t*> data(m_lanes, reinterpret_cast<const uint8_t*>(idle.data()));
        std::vector<md5lanes::TState> states(m_lanes);
        int64_t longest = 0;
        for (size_t l = 0; l < lanes; ++l)
            longest = std::max(longest, int64_t(m_entries[first + l].length));
        // The first step ends at 16 KiB, where the MD5 of the file's head is taken.
        for (int64_t at = 0, take = std::min<int64_t>(16384, kChunk); at <= longest; at += take, take = kChunk) {
            // Lanes that end within this step take only their whole blocks with the others;
            // lanes already ended read zeros and are not looked at again.
            int64_t common = take / 64;
            for (size_t l = 0; l < lanes; ++l) {
                const int64_t left = int64_t(m_entries[first + l].length) - at;
                if (left >= 0)
                    common = std::min(common, std::min(left, take) / 64);
            }
            std::vector<md5lanes::TState> saved = states;
            for (size_t l = 0; l < lanes; ++l) {
                const int64_t left = int64_t(m_entries[first + l].length) - at;
                char* buffer = buffers.data() + l * size_t(kChunk);
                if (left < 0) {
                    data[l] = reinterpret_cast<const uint8_t*>(idle.data());
                    continue;
                }
                read(first + l, buffer, at, std::min(left, take));
                data[l] = reinterpret_cast<const uint8_t*>(buffer);
                m_shared.add(std::min(left, take));
            }
            md5lanes::Compress(states.data(), data.data(), m_lanes, size_t(common));
            for (size_t l = 0; l < lanes; ++l) {
                par2::TFileEntry& entry = m_entries[first + l];
                const int64_t left = int64_t(entry.length) - at;
                if (left < 0) {
                    states[l] = saved[l];
                    continue;
                }
                const int64_t got = std::min(left, take);
                const int64_t whole = got / 64;
                if (whole > common) {
                    const uint8_t* past = data[l] + common * 64;
                    md5lanes::Compress(&states[l], &past, 1, size_t(whole - common));
                }
                if (at + 16384 == at + take && at == 0 && left >= 16384)
                    entry.hash16k = md5lanes::Finish(states[l], nullptr, 0, 16384);
                if (left <= take) {
                    entry.hash = md5lanes::Finish(states[l], data[l] + whole * 64, size_t(got % 64), entry.length);
                    if (entry.length < 16384)
                        entry.hash16k = entry.hash;
                    // Ended: from the next step on this lane is idle.
                }
            }
            // A lane that ended exactly at a step's end still has an empty last step to skip.
            if (report)
                m_shared.report();
            if (m_shared.stopped())
                return;
        }
    }

    struct TSliceRef {
        size_t file;
        size_t slice;
    };
    int64_t m_sliceSize;
    size_t m_lanes = 1;   // hashed at once: the MD5 kernel's batch
    TSharedProgress& m_shared;
    std::vector<TFile> m_files;
    std::vector<par2::TFileEntry> m_entries;
    std::vector<TSliceRef> m_slices;
};

TMd5Digest md5OfFile(const TFile& file, int64_t length)
{
    TMd5 md5;
    std::vector<char> buffer(static_cast<size_t>(kReadChunk));
    for (int64_t at = 0; at < length;) {
        const int64_t got = file.readAt(buffer.data(), std::min(kReadChunk, length - at), at);
        if (got <= 0)
            break;
        md5.update(buffer.data(), size_t(got));
        at += got;
    }
    return md5.finish();
}

} // namespace

bool PlanRecovery(const std::vector<int64_t>& fileSizes, int64_t blockSize, int percent, TRecoveryPlan& plan,
                  std::string& error)
{
    plan = {};
    int64_t files = 0;
    int64_t largest = 0;
    for (int64_t size : fileSizes) {
        files += size > 0;
        largest = std::max(largest, size);
    }
    if (percent < 1 || percent > 100) {
        error = "the recovery data is given in percent of the set, from 1 to 100";
        return false;
    }
    if (files == 0) {
        error = "the set holds no data to protect";
        return false;
    }
    if (files > kMaxRecoveryFiles) {
        error = "recovery data can protect at most " + std::to_string(kMaxRecoveryFiles) + " blocks; this set has "
            + std::to_string(files);
        return false;
    }
    const int64_t block = std::max(blockSize, largest);
    int64_t perBlock = std::max<int64_t>({ 1, (kTargetInputSlices + files - 1) / files, (block + kMaxOwnSlice - 1) / kMaxOwnSlice });
    for (;; --perBlock) {
        const int64_t slice = std::max<int64_t>(4, ((block + perBlock - 1) / perBlock + 3) / 4 * 4);
        int64_t total = 0;
        for (int64_t size : fileSizes)
            total += par2::SliceCountOf(uint64_t(std::max<int64_t>(size, 0)), uint64_t(slice));
        if (total <= par2::kMaxInputSlices || perBlock == 1) {
            plan.SliceSize = uint64_t(slice);
            plan.InputSlices = total;
            plan.SlicesPerBlock = par2::SliceCountOf(uint64_t(largest), uint64_t(slice));
            break;
        }
    }
    plan.RecoverySlices = std::max<int64_t>(1, (plan.InputSlices * percent + 99) / 100);
    plan.BlocksMayBeLost = plan.RecoverySlices / std::max<int64_t>(plan.SlicesPerBlock, 1);
    return true;
}

int64_t BlocksMayBeLostFor(int64_t blockCount, int64_t blockSize, int64_t originalSize, int percent)
{
    if (blockCount < 1 || blockCount > kMaxRecoveryFiles || blockSize < 1)
        return 0;
    std::vector<int64_t> sizes(size_t(blockCount), blockSize);
    sizes.back() = std::clamp<int64_t>(originalSize - (blockCount - 1) * blockSize, 0, blockSize);
    TRecoveryPlan plan;
    std::string error;
    return PlanRecovery(sizes, blockSize, percent, plan, error) ? plan.BlocksMayBeLost : 0;
}

std::vector<std::pair<int64_t, int64_t>> RecoveryVolumes(int64_t recoverySlices)
{
    std::vector<std::pair<int64_t, int64_t>> volumes;
    int64_t first = 0;
    for (int64_t count = 1; first < recoverySlices; count *= 2) {
        const int64_t take = std::min(count, recoverySlices - first);
        volumes.emplace_back(first, take);
        first += take;
    }
    return volumes;
}

std::string RecoveryVolumeName(const std::string& base, int64_t first, int64_t count, int64_t recoverySlices)
{
    const int width = std::max(2, digitsOf(recoverySlices));
    auto padded = [width](int64_t n) {
        std::string text = std::to_string(n);
        return std::string(size_t(std::max<int>(0, width - int(text.size()))), '0') + text;
    };
    return base + ".vol" + padded(first) + "+" + padded(count) + ".par2";
}

bool IsRecoveryFileOf(const std::string& name, const std::string& base)
{
    const std::string lower = lowerAscii(name);
    const std::string lowerBase = lowerAscii(base);
    if (lower.size() <= lowerBase.size() || lower.compare(0, lowerBase.size(), lowerBase) != 0)
        return false;
    const std::string rest = lower.substr(lowerBase.size());
    if (rest == ".par2")
        return true;
    if (rest.size() < 4 + 1 + 1 + 1 + 5 || rest.compare(0, 4, ".vol") != 0
        || rest.compare(rest.size() - 5, 5, ".par2") != 0)
        return false;
    const std::string range = rest.substr(4, rest.size() - 9);
    const size_t sign = range.find_first_of("+-");
    if (sign == std::string::npos || sign == 0 || sign + 1 == range.size())
        return false;
    for (size_t i = 0; i < range.size(); ++i)
        if (i != sign && (range[i] < '0' || range[i] > '9'))
            return false;
    return true;
}

std::vector<std::string> RecoveryFilesBeside(const std::string& folder, const std::string& stem)
{
    std::vector<std::string> found;
    const std::string prefix = stem + ".";
    for (const std::string& name : FolderEntryNames(folder)) {
        // The shortest is the index, "stem.par2": the prefix's "." is the extension's.
        if (name.size() < prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (lowerAscii(name.substr(name.size() - 5)) != ".par2")
            continue;
        if (FileExists(inFolder(folder, name)))
            found.push_back(inFolder(folder, name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

void WriteRecoveryFiles(const std::vector<std::string>& inputs, const TRecoveryPlan& plan, const std::string& creator,
                        std::vector<TFile*> outputs, const TRecoveryProgress& progress)
{
    const uint64_t s = plan.SliceSize;
    int64_t total = 0;
    for (const auto& path : inputs) {
        int64_t size = 0;
        if (StatSize(path, size))
            total += size;
    }
    // The files' checksums first: the order of the slices follows the files' ids.
    std::vector<par2::TFileEntry> entries;
    {
        TSharedProgress shared(progress, total * 3);
        entries = THasher(inputs, s, shared).run();
    }
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a].id < entries[b].id; });
    std::vector<TMd5Digest> ids;
    for (size_t i : order)
        ids.push_back(entries[i].id);
    const std::string mainBody = par2::MainBody(s, ids);
    const TMd5Digest setId = TMd5::Of(mainBody.data(), mainBody.size());
    std::string critical = par2::Packet(setId, par2::TPacketType::Main, mainBody);
    for (size_t i : order) {
        critical += par2::Packet(setId, par2::TPacketType::FileDesc, par2::FileDescBody(entries[i]));
        critical += par2::Packet(setId, par2::TPacketType::Ifsc, par2::IfscBody(entries[i]));
    }
    critical += par2::Packet(setId, par2::TPacketType::Creator, par2::CreatorBody(creator));

    const auto volumes = RecoveryVolumes(plan.RecoverySlices);
    if (outputs.size() != volumes.size() + 1)
        throw EFileError(EFileError::Kind::Create, outputs.empty() ? std::string() : outputs[0]->path(),
                         "The recovery files do not match the plan.");
    outputs[0]->writeAllAt(critical.data(), int64_t(critical.size()), 0);
    const int64_t packetSize = par2::kHeaderSize + 4 + int64_t(s);

    // The recovery slices: every input slice, weighted, into each.
    std::vector<TFile> opened;
    opened.reserve(inputs.size());
    std::vector<TSliceSource> sources;
    for (size_t i : order) {
        opened.push_back(TFile::OpenRead(inputs[i]));
        const int64_t length = int64_t(entries[i].length);
        for (int64_t at = 0; at < length; at += int64_t(s))
            sources.push_back({ &opened.back(), at, std::min<int64_t>(int64_t(s), length - at) });
    }
    std::vector<TSliceTarget> targets;
    std::vector<std::pair<TFile*, int64_t>> packets;   // where each recovery packet starts
    for (size_t v = 0; v < volumes.size(); ++v) {
        for (int64_t e = volumes[v].first; e < volumes[v].first + volumes[v].second; ++e) {
            const int64_t at = (e - volumes[v].first) * packetSize;
            targets.push_back({ outputs[v + 1], at + par2::kHeaderSize + 4, int64_t(s) });
            packets.emplace_back(outputs[v + 1], at);
        }
        outputs[v + 1]->writeAllAt(critical.data(), int64_t(critical.size()), volumes[v].second * packetSize);
    }
    const size_t K = targets.size();
    std::vector<uint16_t> coefficients(sources.size() * K);
    for (size_t i = 0; i < sources.size(); ++i)
        for (size_t k = 0; k < K; ++k)
            coefficients[i * K + k] = gf16::Coefficient(uint32_t(i), uint32_t(k));
    // Progress runs on from the hashing's half.
    const TRecoveryProgress second = [&](int64_t done, int64_t) {
        return !progress || progress(2 * total + done, total * 3);
    };
    combineSlices(sources, targets, coefficients, int64_t(s), second);

    // Each recovery packet's checksum, from its data as written.
    TSharedProgress shared(nullptr, 0);
    std::atomic<size_t> next { 0 };
    runThreads(threadCount(packets.size()), [&](int) {
        std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(int64_t(s), kReadChunk)));
        for (size_t k = next++; k < packets.size(); k = next++) {
            auto [file, at] = packets[k];
            TMd5 md5;
            par2::StartRecoverySliceMd5(md5, setId, uint32_t(k));
            for (int64_t done = 0; done < int64_t(s);) {
                const int64_t part = std::min<int64_t>(int64_t(buffer.size()), int64_t(s) - done);
                if (file->readAt(buffer.data(), part, at + par2::kHeaderSize + 4 + done) < part)
                    throw EFileError(EFileError::Kind::Read, file->path(), "A recovery file was cut short while it was written.");
                md5.update(buffer.data(), size_t(part));
                done += part;
            }
            const std::string head = par2::RecoverySliceHead(setId, uint32_t(k), s, md5.finish());
            file->writeAllAt(head.data(), int64_t(head.size()), at);
        }
    });
}

bool FindRecoverySet(const std::string& folder, const std::string& stem, const std::string& name,
                     par2::TRecoverySet& set, bool& found, std::string& error)
{
    found = false;
    const auto paths = RecoveryFilesBeside(folder, stem);
    if (paths.empty())
        return true;
    auto sets = par2::ReadRecoveryFiles(paths);
    // Where more than one recovery set protects the name (another program's files for an
    // older set of the same names, say), the one the files in the folder match is taken: a
    // set of other contents would rebuild those. Two that match as well are refused.
    auto matching = [&folder](const par2::TRecoverySet& candidate) {
        int64_t count = 0;
        std::vector<char> head(16384);
        for (const auto& [id, file] : candidate.files) {
            int64_t size = -1;
            const std::string path = inFolder(folder, file.name);
            if (!file.described || !FileExists(path) || !StatSize(path, size) || uint64_t(size) != file.length)
                continue;
            try {
                TFile opened = TFile::OpenRead(path);
                const int64_t got = opened.read(head.data(), std::min<int64_t>(size, 16384));
                count += TMd5::Of(head.data(), size_t(got)) == file.hash16k;
            } catch (const EFileError&) {
            }
        }
        return count;
    };
    par2::TRecoverySet* best = nullptr;
    int64_t bestScore = -1;
    bool tie = false;
    for (auto& candidate : sets) {
        bool protects = false;
        for (const auto& [id, file] : candidate.files)
            protects = protects || (file.described && file.name == name);
        if (!protects)
            continue;
        const int64_t score = matching(candidate);
        if (score > bestScore) {
            best = &candidate;
            bestScore = score;
            tie = false;
        } else if (score == bestScore) {
            tie = true;
        }
    }
    if (best) {
        found = true;
        if (tie) {
            error = "more than one recovery set protects '" + WithControlsEscaped(name)
                + "', and the files match none of them better";
            return false;
        }
        if (!par2::CheckRecoverySet(*best, error))
            return false;
        set = std::move(*best);
        return true;
    }
    // Recovery files whose main packets are lost name nothing; they are still told.
    for (const auto& candidate : sets)
        if (!candidate.hasMain && !candidate.recovery.empty()) {
            found = true;
            error = "no main packet survives";
            return false;
        }
    return true;
}

TRecoveryScan ScanRecoverySet(const par2::TRecoverySet& set, const std::string& folder, const TRecoveryProgress& progress)
{
    TRecoveryScan scan;
    const uint64_t s = set.sliceSize;
    int64_t total = 0;
    int64_t slice = 0;
    for (const auto& id : set.recoveryIds) {
        TRecoveryScan::TFileState state;
        state.entry = &set.files.at(id);
        state.path = inFolder(folder, state.entry->name);
        state.firstSlice = slice;
        slice += par2::SliceCountOf(state.entry->length, s);
        total += int64_t(state.entry->length);
        scan.slicesPerBlock = std::max(scan.slicesPerBlock, par2::SliceCountOf(state.entry->length, s));
        scan.files.push_back(std::move(state));
    }
    TSharedProgress shared(progress, total);
    std::atomic<size_t> next { 0 };
    runThreads(threadCount(scan.files.size()), [&](int t) {
        std::vector<char> buffer(static_cast<size_t>(kReadChunk));
        for (size_t f = next++; f < scan.files.size() && !shared.stopped(); f = next++) {
            auto& state = scan.files[f];
            const int64_t length = int64_t(state.entry->length);
            const int64_t count = par2::SliceCountOf(state.entry->length, s);
            state.goodSlices.assign(size_t(count), false);
            if (!FileExists(state.path))
                continue;
            TFile file = TFile::OpenRead(state.path);
            state.present = true;
            state.identity = file.identity();
            const int64_t size = file.size();
            bool all = size == length;
            for (int64_t j = 0; j < count; ++j) {
                const int64_t at = j * int64_t(s);
                const int64_t want = std::min<int64_t>(int64_t(s), length - at);
                uint32_t crc = 0;
                int64_t got = 0;
                while (got < want) {
                    const int64_t part = file.readAt(buffer.data(), std::min(kReadChunk, want - got), at + got);
                    if (part <= 0)
                        break;
                    crc = Crc32Update(crc, buffer.data(), size_t(part));
                    got += part;
                    shared.add(part);
                    if (t == 0)
                        shared.report();
                }
                crc = crcOfZeros(crc, s - uint64_t(got));
                state.goodSlices[size_t(j)] = got == want && crc == state.entry->slices[size_t(j)].crc;
                all = all && state.goodSlices[size_t(j)];
                if (shared.stopped())
                    return;
            }
            state.whole = all;
        }
    });
    shared.check();
    // Told in the order of the names, which is the set's order for numbered blocks.
    std::sort(scan.files.begin(), scan.files.end(),
              [](const auto& a, const auto& b) { return a.entry->name < b.entry->name; });
    for (const auto& state : scan.files) {
        const int64_t bad = std::count(state.goodSlices.begin(), state.goodSlices.end(), false);
        scan.missingSlices += bad;
        scan.missingFiles += !state.present;
        scan.damagedFiles += state.present && !state.whole;
    }
    scan.recoverySlices = int64_t(set.recovery.size());
    return scan;
}

bool RebuildFiles(const par2::TRecoverySet& set, const TRecoveryScan& scan, const std::vector<size_t>& order,
                  std::vector<TFile*> rebuilt, const TRecoveryProgress& progress, std::string& error)
{
    const uint64_t s = set.sliceSize;
    if (scan.missingSlices > int64_t(set.recovery.size())) {
        error = "the recovery data holds " + std::to_string(set.recovery.size()) + " recovery slices where "
            + std::to_string(scan.missingSlices) + " are needed: "
            + std::to_string(scan.missingSlices - int64_t(set.recovery.size())) + " more would be needed";
        return false;
    }
    // The files read from, each open once; a file that changed since the scan is refused.
    std::vector<TFile> opened;
    opened.reserve(scan.files.size() + set.recovery.size());
    std::vector<const TFile*> fileOf(scan.files.size(), nullptr);
    for (size_t f = 0; f < scan.files.size(); ++f) {
        const auto& state = scan.files[f];
        if (!state.present)
            continue;
        opened.push_back(TFile::OpenRead(state.path));
        if (!(opened.back().identity() == state.identity)) {
            error = "'" + state.path + "' changed while the set was checked";
            return false;
        }
        fileOf[f] = &opened.back();
    }
    std::vector<int64_t> missing;
    std::vector<TSliceSource> present;
    std::vector<int64_t> presentIndex;
    std::vector<TSliceTarget> targets;
    std::map<size_t, TFile*> target;
    for (size_t k = 0; k < order.size(); ++k)
        target[order[k]] = rebuilt[k];
    for (size_t f = 0; f < scan.files.size(); ++f) {
        const auto& state = scan.files[f];
        const int64_t length = int64_t(state.entry->length);
        for (size_t j = 0; j < state.goodSlices.size(); ++j) {
            const int64_t at = int64_t(j) * int64_t(s);
            const int64_t bytes = std::min<int64_t>(int64_t(s), length - at);
            if (state.goodSlices[j]) {
                present.push_back({ fileOf[f], at, bytes });
                presentIndex.push_back(state.firstSlice + int64_t(j));
                continue;
            }
            const auto out = target.find(f);
            if (out == target.end()) {
                error = "'" + state.path + "' is damaged but was not given to be rebuilt";
                return false;
            }
            missing.push_back(state.firstSlice + int64_t(j));
            targets.push_back({ out->second, at, bytes });
        }
    }
    const size_t m = missing.size();
    std::vector<uint16_t> inverse;
    std::vector<size_t> chosen;
    if (m > 0) {
        // Recovery slices by exponent; when the first choice gives a singular matrix, others are
        // tried: windows over the exponents, then random picks.
        std::vector<size_t> byExponent(set.recovery.size());
        for (size_t r = 0; r < byExponent.size(); ++r)
            byExponent[r] = r;
        std::sort(byExponent.begin(), byExponent.end(),
                  [&](size_t a, size_t b) { return set.recovery[a].exponent < set.recovery[b].exponent; });
        std::mt19937 random(12345);
        bool solved = false;
        const size_t windows = byExponent.size() - m + 1;
        for (size_t attempt = 0; attempt < windows + 32 && !solved; ++attempt) {
            if (attempt < windows) {
                chosen.assign(byExponent.begin() + long(attempt), byExponent.begin() + long(attempt + m));
            } else {
                std::vector<size_t> pick = byExponent;
                std::shuffle(pick.begin(), pick.end(), random);
                chosen.assign(pick.begin(), pick.begin() + long(m));
            }
            inverse.assign(m * m, 0);
            for (size_t r = 0; r < m; ++r)
                for (size_t c = 0; c < m; ++c)
                    inverse[r * m + c] = gf16::Coefficient(uint32_t(missing[c]), set.recovery[chosen[r]].exponent);
            solved = gf16::Invert(inverse, m);
            if (windows > 64 && attempt + 1 == 64)
                break;
        }
        if (!solved) {
            error = "every choice of recovery slices tried gives equations with no single solution";
            return false;
        }
    }
    // Copies of what is sound in a damaged file.
    std::vector<char> buffer(static_cast<size_t>(kReadChunk));
    for (const auto& [f, out] : target) {
        const auto& state = scan.files[f];
        const int64_t length = int64_t(state.entry->length);
        for (size_t j = 0; j < state.goodSlices.size(); ++j) {
            if (!state.goodSlices[j])
                continue;
            const int64_t at = int64_t(j) * int64_t(s);
            const int64_t bytes = std::min<int64_t>(int64_t(s), length - at);
            for (int64_t done = 0; done < bytes;) {
                const int64_t part = fileOf[f]->readAt(buffer.data(), std::min(kReadChunk, bytes - done), at + done);
                if (part <= 0)
                    throw EFileError(EFileError::Kind::Read, state.path, "The file became shorter while it was repaired.");
                out->writeAllAt(buffer.data(), part, at + done);
                done += part;
            }
        }
    }
    if (m > 0) {
        // missing[k] = sum_j inverse[k][j] * (recovery_j - sum over present i of c(i, e_j) * input_i)
        std::vector<TSliceSource> sources = present;
        for (size_t r : chosen) {
            opened.push_back(TFile::OpenRead(set.recovery[r].path));
            sources.push_back({ &opened.back(), set.recovery[r].dataOffset, int64_t(s) });
        }
        std::vector<uint16_t> coefficients(sources.size() * m, 0);
        std::vector<uint16_t> weights(m);
        for (size_t i = 0; i < present.size(); ++i) {
            for (size_t j = 0; j < m; ++j)
                weights[j] = gf16::Coefficient(uint32_t(presentIndex[i]), set.recovery[chosen[j]].exponent);
            for (size_t k = 0; k < m; ++k) {
                uint16_t sum = 0;
                for (size_t j = 0; j < m; ++j)
                    sum ^= gf16::Mul(inverse[k * m + j], weights[j]);
                coefficients[i * m + k] = sum;
            }
        }
        for (size_t j = 0; j < m; ++j)
            for (size_t k = 0; k < m; ++k)
                coefficients[(present.size() + j) * m + k] = inverse[k * m + j];
        combineSlices(sources, targets, coefficients, int64_t(s), progress);
    }
    for (const auto& [f, out] : target) {
        const auto& state = scan.files[f];
        if (md5OfFile(*out, int64_t(state.entry->length)) != state.entry->hash || out->size() != int64_t(state.entry->length)) {
            error = "the rebuilt '" + ExtractFileName(state.path) + "' does not match the checksum the recovery data records";
            return false;
        }
    }
    return true;
}
