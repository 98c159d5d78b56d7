#include "Recovery.h"

#include "Checksum.h"
#include "ChecksumFiles.h"
#include "Gf16.h"
#include "Md5Lanes.h"
#include "SplitHlp.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

// Files read by number, at most kPoolOpen of them open at once: a set may have 32,768 blocks
// where a process often has 1,024 descriptors. A file opened again must be the very file first
// opened (its identity), else the read fails.
constexpr size_t kPoolOpen = 256;

class TFilePool {
public:
    // Opens the file once, for its size and identity; identity, when valid, is what it must be.
    size_t add(const std::string& path, const FileIdentity& identity = {})
    {
        std::lock_guard lock(m_mutex);
        auto file = std::make_shared<TFile>(TFile::OpenRead(path));
        if (identity.valid && !(file->identity() == identity))
            throw EFileError(EFileError::Kind::Read, path, "The file changed while the set was checked.");
        m_entries.push_back({ path, file->size(), file->identity(), nullptr, {} });
        keep(m_entries.size() - 1, std::move(file));
        return m_entries.size() - 1;
    }
    int64_t size(size_t i) const { return m_entries[i].size; }
    const std::string& path(size_t i) const { return m_entries[i].path; }
    int64_t readAt(size_t i, void* into, int64_t count, int64_t at)
    {
        const std::shared_ptr<TFile> file = get(i);
        return file->readAt(into, count, at);
    }

private:
    struct TEntry {
        std::string path;
        int64_t size;
        FileIdentity identity;
        std::shared_ptr<TFile> open;
        std::list<size_t>::iterator used;
    };
    std::shared_ptr<TFile> get(size_t i)
    {
        std::lock_guard lock(m_mutex);
        TEntry& entry = m_entries[i];
        if (entry.open) {
            m_used.splice(m_used.begin(), m_used, entry.used);
            return entry.open;
        }
        auto file = std::make_shared<TFile>(TFile::OpenRead(entry.path));
        if (!(file->identity() == entry.identity))
            throw EFileError(EFileError::Kind::Read, entry.path, "The file changed while its recovery data was used.");
        keep(i, file);
        return file;
    }
    // Holds the file open, closing the one used longest ago past the limit (a reader still
    // using it keeps it until its read ends).
    void keep(size_t i, std::shared_ptr<TFile> file)
    {
        if (m_used.size() >= kPoolOpen) {
            m_entries[m_used.back()].open.reset();
            m_used.pop_back();
        }
        m_used.push_front(i);
        m_entries[i].used = m_used.begin();
        m_entries[i].open = std::move(file);
    }

    std::mutex m_mutex;
    std::deque<TEntry> m_entries;
    std::list<size_t> m_used;   // open files, the last used first
};

// One slice of input or recovery data in a file, and where a computed slice goes.
struct TSliceSource {
    TFilePool* pool;
    size_t file;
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
                    if (source.pool->readAt(source.file, in.data(), valid, source.offset + at) < valid)
                        throw EFileError(EFileError::Kind::Read, source.pool->path(source.file),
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

// An MD5 message fed in pieces of any length, hashed side by side with others in the lanes of
// the MD5 kernel: the bytes short of a 64-byte block wait in carry for the next piece.
struct TLane {
    md5lanes::TState state;
    uint8_t carry[64];
    size_t carried = 0;
    uint64_t length = 0;
    TMd5Digest finish() const { return md5lanes::Finish(state, carry, carried, length); }
};

struct TFeed {
    TLane* lane;
    const uint8_t* data;
    size_t count;
};

// Compresses blocks 64-byte blocks at data[i] into lanes[i]->state for each i, in the kernel's
// lanes. A rest too small for a group of lanes goes one by one; a larger one is filled with
// lanes that hash the first lane's bytes again and are thrown away.
void compressLanes(const std::vector<TLane*>& lanes, std::vector<const uint8_t*>& data, size_t blocks,
                   std::vector<md5lanes::TState>& states)
{
    const size_t count = lanes.size();
    if (count == 0 || blocks == 0)
        return;
    const size_t width = md5lanes::Width();
    const size_t batch = md5lanes::Batch();
    const size_t rest = count % batch;
    size_t padded = count;
    if (rest * 4 >= width) {
        padded = count - rest + (rest + width - 1) / width * width;
        if (padded % batch + width >= batch)
            padded = (count + batch - 1) / batch * batch;
    }
    states.resize(padded);
    data.resize(padded, data[0]);
    for (size_t i = 0; i < count; ++i)
        states[i] = lanes[i]->state;
    md5lanes::Compress(states.data(), data.data(), padded, blocks);
    for (size_t i = 0; i < count; ++i)
        lanes[i]->state = states[i];
}

// Feeds each lane its piece.
void feedLanes(std::vector<TFeed>& feeds)
{
    std::vector<TLane*> lanes;
    std::vector<const uint8_t*> data;
    std::vector<md5lanes::TState> states;
    // Lanes with bytes waiting: their block is completed from the piece first.
    for (TFeed& feed : feeds) {
        TLane& lane = *feed.lane;
        if (lane.carried == 0)
            continue;
        const size_t take = std::min(64 - lane.carried, feed.count);
        std::memcpy(lane.carry + lane.carried, feed.data, take);
        lane.carried += take;
        lane.length += take;
        feed.data += take;
        feed.count -= take;
        if (lane.carried == 64) {
            lanes.push_back(&lane);
            data.push_back(lane.carry);
        }
    }
    compressLanes(lanes, data, 1, states);
    for (TLane* lane : lanes)
        lane->carried = 0;
    // Then the whole blocks, as many at once as all lanes left have.
    for (;;) {
        lanes.clear();
        data.clear();
        size_t blocks = SIZE_MAX;
        for (const TFeed& feed : feeds)
            if (feed.count >= 64) {
                lanes.push_back(feed.lane);
                data.push_back(feed.data);
                blocks = std::min(blocks, feed.count / 64);
            }
        if (lanes.empty())
            break;
        compressLanes(lanes, data, blocks, states);
        for (TFeed& feed : feeds)
            if (feed.count >= 64) {
                feed.data += blocks * 64;
                feed.count -= blocks * 64;
                feed.lane->length += blocks * 64;
            }
    }
    for (TFeed& feed : feeds) {
        std::memcpy(feed.lane->carry + feed.lane->carried, feed.data, feed.count);
        feed.lane->carried += feed.count;
        feed.lane->length += feed.count;
        feed.count = 0;
    }
}

// Makes the recovery data of a set in one read of its files: all files are read side by side,
// a stretch of each at the same offset at a time (so each stretch lies in the slice of the same
// number in every file), and while a stretch is in memory it is hashed (each file's MD5 and
// its slice's MD5 and CRC-32) and added, weighted, into every recovery slice. The next
// stretches are read while the last ones are used, by the same threads. Recovery slices
// larger than the memory budget are made in passes over the files, the hashing in the first.
class TRecoveryWriter {
public:
    TRecoveryWriter(const std::vector<std::string>& paths, uint64_t sliceSize, int64_t stretchBudget,
                    const TRecoveryProgress& progress)
        : m_s(int64_t(sliceSize)), m_progress(progress)
    {
        for (const auto& path : paths) {
            m_files.add(path);
            par2::TFileEntry entry;
            entry.name = ExtractFileName(path);
            entry.length = uint64_t(m_files.size(m_entries.size()));
            entry.described = entry.hasSlices = true;
            entry.slices.resize(size_t(par2::SliceCountOf(entry.length, sliceSize)));
            m_entries.push_back(std::move(entry));
        }
        // The order of the slices follows the files' ids, which need the MD5 of each file's
        // first 16 KiB: that much is read first.
        std::vector<char> head(16384);
        for (size_t f = 0; f < m_entries.size(); ++f) {
            const int64_t length = std::min<int64_t>(16384, int64_t(m_entries[f].length));
            read(f, head.data(), 0, length);
            m_entries[f].hash16k = TMd5::Of(head.data(), size_t(length));
            // A file of no bytes has no stretch to end in.
            if (length == 0)
                m_entries[f].hash = m_entries[f].hash16k;
            m_entries[f].id = par2::FileIdOf(m_entries[f].hash16k, m_entries[f].length, m_entries[f].name);
        }
        m_order.resize(m_entries.size());
        for (size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = i;
        std::sort(m_order.begin(), m_order.end(), [&](size_t a, size_t b) { return m_entries[a].id < m_entries[b].id; });
        m_firstSlice.resize(m_entries.size());
        int64_t slices = 0;
        for (size_t f : m_order) {
            m_firstSlice[f] = slices;
            slices += int64_t(m_entries[f].slices.size());
            m_end = std::max(m_end, int64_t(m_entries[f].slices.size()) * m_s);
            m_total += int64_t(m_entries[f].length);
        }
        m_inputSlices = slices;
        // Stretches: as long as memory for two of every file allows, within one slice.
        const int64_t files = std::max<int64_t>(1, int64_t(m_entries.size()));
        m_stretch = std::clamp<int64_t>(stretchBudget / 2 / files / 64 * 64, 64, int64_t(1) << 20);
        for (int64_t at = 0; at < m_end;) {
            const int64_t length = std::min(m_stretch, m_s - at % m_s);
            m_steps.emplace_back(at, length);
            at += length;
        }
        for (auto& buffer : m_buffers)
            buffer = std::make_unique<TLargeBuffer>(size_t(std::min(m_stretch, m_end) * files));
    }

    const std::vector<size_t>& order() const { return m_order; }
    std::vector<par2::TFileEntry>& entries() { return m_entries; }

    // Fills rows recovery slices, those of exponents first to first + rows - 1, each s bytes at
    // targets + r * s (zeros on entry); hashing as well when asked. Throws TRecoveryStopped
    // when the progress handler says stop.
    void run(uint32_t first, int64_t rows, uint8_t* targets, bool hashing, int passes, int pass)
    {
        m_hashing = hashing;
        m_rows = rows;
        m_targets = targets;
        m_coefficients.resize(size_t(m_inputSlices * rows));
        for (int64_t i = 0; i < m_inputSlices; ++i)
            for (int64_t r = 0; r < rows; ++r)
                m_coefficients[size_t(i * rows + r)] = gf16::Coefficient(uint32_t(i), first + uint32_t(r));
        if (hashing) {
            m_fileLanes.assign(m_entries.size(), TLane());
            m_sliceLanes.assign(m_entries.size(), TLane());
            m_headLanes.assign(m_entries.size(), TLane());
        }
        TRecoveryProgress overall;
        if (m_progress)
            overall = [&](int64_t done, int64_t total) {
                return m_progress(int64_t(pass) * total + done, int64_t(passes) * total);
            };
        TSharedProgress shared(overall, m_total);
        // Phase p reads stretch p and uses stretch p - 1.
        for (size_t p = 0; p <= m_steps.size(); ++p) {
            std::vector<std::function<void()>> work;
            if (p > 0)
                addUseWork(p - 1, work);
            if (p < m_steps.size())
                for (size_t f = 0; f < m_entries.size(); ++f)
                    if (m_steps[p].first < int64_t(m_entries[f].slices.size()) * m_s)
                        work.emplace_back([this, p, f, &shared] { readStretch(p, f, shared); });
            std::atomic<size_t> next { 0 };
            runThreads(threadCount(work.size()), [&](int t) {
                for (size_t w = next++; w < work.size() && !shared.stopped(); w = next++) {
                    work[w]();
                    if (t == 0)
                        shared.report();
                }
            });
            shared.check();
        }
    }

private:
    static constexpr int64_t kPiece = int64_t(64) << 10;

    void read(size_t file, char* into, int64_t at, int64_t count)
    {
        if (count > 0 && m_files.readAt(file, into, count, at) < count)
            throw EFileError(EFileError::Kind::Read, m_files.path(file),
                             "The file changed while its recovery data was made.");
    }

    uint8_t* stretchOf(size_t step, size_t file)
    {
        return m_buffers[step % 2]->data() + file * size_t(m_steps[step].second);
    }

    // Reads a file's stretch, zeros past its end up to its last slice's end.
    void readStretch(size_t step, size_t f, TSharedProgress& shared)
    {
        const auto [at, length] = m_steps[step];
        uint8_t* into = stretchOf(step, f);
        const int64_t valid = std::clamp<int64_t>(int64_t(m_entries[f].length) - at, 0, length);
        read(f, reinterpret_cast<char*>(into), at, valid);
        std::memset(into + valid, 0, size_t(length - valid));
        if (m_hashing) {
            auto& check = m_entries[f].slices[size_t(at / m_s)];
            check.crc = Crc32Update(check.crc, into, size_t(length));
            // The file's id was taken from its head as read before: the head read now must be
            // the same, or the recovery data would describe two different files.
            const int64_t head = std::min<int64_t>(16384, int64_t(m_entries[f].length));
            if (at < head) {
                std::vector<TFeed> feed { { &m_headLanes[f], into, size_t(std::min(head, at + valid) - at) } };
                feedLanes(feed);
                if (at + valid >= head && m_headLanes[f].finish() != m_entries[f].hash16k)
                    throw EFileError(EFileError::Kind::Read, m_files.path(f),
                                     "The file changed while its recovery data was made.");
            }
        }
        shared.add(valid);
    }

    void addUseWork(size_t step, std::vector<std::function<void()>>& work)
    {
        const auto [at, length] = m_steps[step];
        // The MD5s first, the largest pieces of work, so that the small ones after them even out
        // the threads' shares: each file's message and its slice's, in groups as wide as the
        // kernel takes.
        std::vector<std::pair<size_t, bool>> lanes;   // (file, slice lane?)
        for (size_t f = 0; f < m_entries.size() && m_hashing; ++f) {
            if (at >= int64_t(m_entries[f].slices.size()) * m_s)
                continue;
            lanes.emplace_back(f, true);
            if (at < int64_t(m_entries[f].length))
                lanes.emplace_back(f, false);
        }
        const size_t group = std::max<size_t>(1, md5lanes::Batch());
        for (size_t g = 0; g < lanes.size(); g += group) {
            std::vector<std::pair<size_t, bool>> part(lanes.begin() + g, lanes.begin() + std::min(lanes.size(), g + group));
            work.emplace_back([this, step, part = std::move(part)] { hash(step, part); });
        }
        // The recovery slices, in pieces of columns: each piece of every recovery slice stays in
        // the cache while every file's stretch is added into it.
        const int64_t piece = std::min<int64_t>(kPiece, std::max<int64_t>(64, (length / 4 + 63) / 64 * 64));
        for (int64_t from = 0; from < length; from += piece)
            work.emplace_back([this, step, from, piece] { combine(step, from, std::min(piece, m_steps[step].second - from)); });
    }

    void combine(size_t step, int64_t from, int64_t length)
    {
        const int64_t at = m_steps[step].first;
        const int64_t slice = at / m_s;
        std::vector<void*> dsts(static_cast<size_t>(m_rows));
        for (int64_t r = 0; r < m_rows; ++r)
            dsts[size_t(r)] = m_targets + r * m_s + (at - slice * m_s) + from;
        for (size_t f = 0; f < m_entries.size(); ++f) {
            const int64_t valid = std::clamp<int64_t>(int64_t(m_entries[f].length) - at - from, 0, length);
            if (valid == 0)
                continue;
            // A stretch is zeros past the file's end, and of even length: an odd end takes its zero.
            gf16::MulAddMulti(stretchOf(step, f) + from, size_t((valid + 1) / 2 * 2),
                              &m_coefficients[size_t((m_firstSlice[f] + slice) * m_rows)], dsts.data(), size_t(m_rows));
        }
    }

    void hash(size_t step, const std::vector<std::pair<size_t, bool>>& lanes)
    {
        const auto [at, length] = m_steps[step];
        std::vector<TFeed> feeds;
        for (const auto& [f, slice] : lanes) {
            TLane* lane = slice ? &m_sliceLanes[f] : &m_fileLanes[f];
            const int64_t count = slice ? length : std::min<int64_t>(length, int64_t(m_entries[f].length) - at);
            feeds.push_back({ lane, stretchOf(step, f), size_t(count) });
        }
        feedLanes(feeds);
        for (const auto& [f, slice] : lanes) {
            par2::TFileEntry& entry = m_entries[f];
            if (slice && (at + length) % m_s == 0) {
                entry.slices[size_t(at / m_s)].md5 = m_sliceLanes[f].finish();
                m_sliceLanes[f] = TLane();
            }
            if (!slice && at + length >= int64_t(entry.length))
                entry.hash = m_fileLanes[f].finish();
        }
    }

    int64_t m_s;
    const TRecoveryProgress& m_progress;
    TFilePool m_files;
    std::vector<par2::TFileEntry> m_entries;
    std::vector<size_t> m_order;
    std::vector<int64_t> m_firstSlice;   // in the order of the set
    int64_t m_inputSlices = 0;
    int64_t m_end = 0;                   // the end of the longest file's last slice
    int64_t m_total = 0;
    int64_t m_stretch = 0;
    std::vector<std::pair<int64_t, int64_t>> m_steps;   // (offset, length) of each stretch
    std::unique_ptr<TLargeBuffer> m_buffers[2];
    bool m_hashing = false;
    int64_t m_rows = 0;
    uint8_t* m_targets = nullptr;
    std::vector<uint16_t> m_coefficients;
    std::vector<TLane> m_fileLanes;
    std::vector<TLane> m_sliceLanes;
    std::vector<TLane> m_headLanes;   // each file's first 16 KiB, read again
};

TMd5Digest md5OfFile(const TFile& file, int64_t length)
{
    TMd5 md5;
    std::vector<char> buffer(static_cast<size_t>(std::clamp<int64_t>(length, 1, kReadChunk)));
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

bool PlanRecovery(const std::vector<int64_t>& fileSizes, int percent, TRecoveryPlan& plan,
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
    // Slices are cut from the data there is, not from the nominal block size: a set of tiny
    // blocks gets recovery data of its own size.
    const int64_t block = largest;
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
    // The promise is "any P percent of the blocks": enough recovery slices for the blocks of
    // the most slices (a stub's first block, say) whatever is lost, and never less than P
    // percent of the data.
    std::vector<int64_t> counts;
    for (int64_t size : fileSizes)
        counts.push_back(par2::SliceCountOf(uint64_t(std::max<int64_t>(size, 0)), plan.SliceSize));
    std::sort(counts.begin(), counts.end(), std::greater<>());
    const int64_t promised = files * percent / 100;
    int64_t worst = 0;
    for (int64_t k = 0; k < promised; ++k)
        worst += counts[size_t(k)];
    plan.RecoverySlices = std::max<int64_t>({ 1, (plan.InputSlices * percent + 99) / 100, worst });
    int64_t lost = 0;
    for (int64_t k = 0, taken = 0; k < int64_t(counts.size()) && counts[size_t(k)] > 0; ++k) {
        taken += counts[size_t(k)];
        if (taken > plan.RecoverySlices)
            break;
        lost = k + 1;
    }
    plan.BlocksMayBeLost = lost;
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
    return PlanRecovery(sizes, percent, plan, error) ? plan.BlocksMayBeLost : 0;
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
    const std::string lower = AsciiLower(name);
    const std::string lowerBase = AsciiLower(base);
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
        if (AsciiLower(name.substr(name.size() - 5)) != ".par2")
            continue;
        if (FileExists(inFolder(folder, name)))
            found.push_back(inFolder(folder, name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

void WriteRecoveryFiles(const std::vector<std::string>& inputs, const TRecoveryPlan& plan, const std::string& creator,
                        std::vector<TFile*> outputs, const TRecoveryProgress& progress, int64_t memory)
{
    const uint64_t s = plan.SliceSize;
    if (memory <= 0)
        memory = kCombineBudget;
    const auto volumes = RecoveryVolumes(plan.RecoverySlices);
    if (outputs.size() != volumes.size() + 1)
        throw EFileError(EFileError::Kind::Create, outputs.empty() ? std::string() : outputs[0]->path(),
                         "The recovery files do not match the plan.");
    TRecoveryWriter writer(inputs, s, memory / 8, progress);
    std::vector<par2::TFileEntry>& entries = writer.entries();
    std::vector<TMd5Digest> ids;
    int64_t inputSlices = 0;
    for (size_t i : writer.order()) {
        ids.push_back(entries[i].id);
        inputSlices += int64_t(entries[i].slices.size());
    }
    const std::string mainBody = par2::MainBody(s, ids);
    const TMd5Digest setId = TMd5::Of(mainBody.data(), mainBody.size());

    // Where each recovery slice's packet goes: volume v holds its slices, then the critical
    // packets.
    const int64_t packetSize = par2::kHeaderSize + 4 + int64_t(s);
    std::vector<std::pair<TFile*, int64_t>> packets;
    for (size_t v = 0; v < volumes.size(); ++v)
        for (int64_t e = 0; e < volumes[v].second; ++e)
            packets.emplace_back(outputs[v + 1], e * packetSize);
    const int64_t K = int64_t(packets.size());
    // Recovery slices made at once: as many as the memory budget holds, with their weights.
    const int64_t rows = std::clamp<int64_t>(
        std::min(memory / int64_t(s), memory / 8 / 2 / std::max<int64_t>(1, inputSlices)), 1, K);
    const int passes = int((K + rows - 1) / rows);
    TLargeBuffer targets(size_t(rows) * s);
    for (int pass = 0; pass < passes; ++pass) {
        const int64_t first = pass * rows;
        const int64_t count = std::min(rows, K - first);
        if (pass > 0)
            std::memset(targets.data(), 0, targets.size());
        writer.run(uint32_t(first), count, targets.data(), pass == 0, passes, pass);
        // Each packet's MD5 covers its head from the set's id on, then its data: the packets are
        // hashed side by side while another thread writes their data.
        std::vector<TLane> lanes(static_cast<size_t>(count));
        std::vector<std::string> heads(static_cast<size_t>(count));
        auto hash = [&] {
            std::vector<TFeed> feeds;
            for (int64_t r = 0; r < count; ++r) {
                heads[size_t(r)] = par2::RecoverySliceHead(setId, uint32_t(first + r), s, TMd5Digest {});
                feeds.push_back({ &lanes[size_t(r)], reinterpret_cast<const uint8_t*>(heads[size_t(r)].data()) + par2::kHashedFrom,
                                  heads[size_t(r)].size() - par2::kHashedFrom });
            }
            feedLanes(feeds);
            for (uint64_t at = 0; at < s; at += uint64_t(kReadChunk)) {
                feeds.clear();
                for (int64_t r = 0; r < count; ++r)
                    feeds.push_back({ &lanes[size_t(r)], targets.data() + uint64_t(r) * s + at,
                                      size_t(std::min<uint64_t>(uint64_t(kReadChunk), s - at)) });
                feedLanes(feeds);
            }
        };
        auto write = [&] {
            for (int64_t r = 0; r < count; ++r) {
                auto [file, at] = packets[size_t(first + r)];
                file->writeAllAt(targets.data() + uint64_t(r) * s, int64_t(s), at + par2::kHeaderSize + 4);
            }
        };
        const int threads = threadCount(2);
        runThreads(threads, [&](int t) {
            if (t == 0)
                hash();
            if (t == threads - 1)
                write();
        });
        for (int64_t r = 0; r < count; ++r) {
            const std::string head = par2::RecoverySliceHead(setId, uint32_t(first + r), s, lanes[size_t(r)].finish());
            auto [file, at] = packets[size_t(first + r)];
            file->writeAllAt(head.data(), int64_t(head.size()), at);
        }
    }

    std::string critical = par2::Packet(setId, par2::TPacketType::Main, mainBody);
    for (size_t i : writer.order()) {
        critical += par2::Packet(setId, par2::TPacketType::FileDesc, par2::FileDescBody(entries[i]));
        critical += par2::Packet(setId, par2::TPacketType::Ifsc, par2::IfscBody(entries[i]));
    }
    critical += par2::Packet(setId, par2::TPacketType::Creator, par2::CreatorBody(creator));
    outputs[0]->writeAllAt(critical.data(), int64_t(critical.size()), 0);
    for (size_t v = 0; v < volumes.size(); ++v)
        outputs[v + 1]->writeAllAt(critical.data(), int64_t(critical.size()), volumes[v].second * packetSize);
}

bool FindRecoverySet(const std::string& folder, const std::string& stem, const std::string& name,
                     par2::TRecoverySet& set, bool& found, std::string& error, const std::string& preferred)
{
    found = false;
    auto protectsName = [&name](const par2::TRecoverySet& candidate) {
        for (const auto& [id, file] : candidate.files)
            if (file.described && file.name == name)
                return true;
        return false;
    };
    auto paths = RecoveryFilesBeside(folder, stem);
    auto sets = par2::ReadRecoveryFiles(paths);
    // Recovery files need not be named after the set ("recovery.par2" over "data.bin.001" ...):
    // when none of the set's name protects it, every other one in the folder is looked at.
    if (std::none_of(sets.begin(), sets.end(), protectsName)) {
        std::vector<std::string> others;
        for (const std::string& entry : FolderEntryNames(folder.empty() ? std::string(".") : folder)) {
            const std::string path = inFolder(folder, entry);
            if (entry.size() > 5 && AsciiLower(entry.substr(entry.size() - 5)) == ".par2"
                && std::find(paths.begin(), paths.end(), path) == paths.end() && FileExists(path))
                others.push_back(path);
            if (others.size() >= size_t(kMaxRecoveryFilesLookedAt))
                break;
        }
        std::sort(others.begin(), others.end());
        if (!others.empty()) {
            paths.insert(paths.end(), others.begin(), others.end());
            sets = par2::ReadRecoveryFiles(paths);
        }
    }
    if (paths.empty())
        return true;
    // The set of a recovery file the user named comes first.
    par2::TRecoverySet* chosen = nullptr;
    if (!preferred.empty()) {
        for (const auto& mine : par2::ReadRecoveryFiles({ preferred }))
            for (auto& candidate : sets)
                if (candidate.id == mine.id && protectsName(candidate))
                    chosen = &candidate;
    }
    if (chosen) {
        found = true;
        if (!par2::CheckRecoverySet(*chosen, error))
            return false;
        set = std::move(*chosen);
        return true;
    }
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
        if (!protectsName(candidate))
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

TRecoveryScan ScanRecoverySet(const par2::TRecoverySet& set, const std::string& folder, const TRecoveryProgress& progress,
                              const TOwnFileTest& own)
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
        state.own = !own || own(state.entry->name);
        slice += par2::SliceCountOf(state.entry->length, s);
        total += int64_t(state.entry->length);
        scan.slicesPerBlock = std::max(scan.slicesPerBlock, par2::SliceCountOf(state.entry->length, s));
        scan.files.push_back(std::move(state));
    }
    TSharedProgress shared(progress, total);
    std::atomic<size_t> next { 0 };
    // No read is longer than a slice or than the longest file the set records.
    uint64_t longest = 0;
    for (const auto& state : scan.files)
        longest = std::max(longest, state.entry->length);
    const size_t bufferSize = size_t(std::max<uint64_t>(1, std::min({ uint64_t(kReadChunk), s, longest })));
    runThreads(threadCount(scan.files.size()), [&](int t) {
        std::vector<char> buffer(bufferSize);
        for (size_t f = next++; f < scan.files.size() && !shared.stopped(); f = next++) {
            auto& state = scan.files[f];
            const int64_t length = int64_t(state.entry->length);
            const int64_t count = par2::SliceCountOf(state.entry->length, s);
            state.goodSlices.assign(size_t(count), false);
            if (!FileExists(state.path)) {
                state.obstructed = EntryExists(state.path);
                continue;
            }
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
    scan.recoverySlices = int64_t(set.recovery.size());
    TallyRecoveryScan(scan);
    return scan;
}

void FindMovedFiles(TRecoveryScan& scan, const std::string& folder)
{
    std::map<uint64_t, std::vector<size_t>> wanted;   // lost or damaged own files by length
    for (size_t f = 0; f < scan.files.size(); ++f) {
        const auto& state = scan.files[f];
        if (state.own && !state.whole && !state.obstructed && state.entry->length > 0)
            wanted[state.entry->length].push_back(f);
    }
    if (wanted.empty())
        return;
    int64_t compared = 0;
    std::vector<char> head(16384);
    for (const std::string& name : FolderEntryNames(folder.empty() ? std::string(".") : folder)) {
        const std::string path = inFolder(folder, name);
        int64_t size = -1;
        if (!FileExists(path) || !StatSize(path, size) || !wanted.count(uint64_t(size)))
            continue;
        if (++compared > kMaxFilesCompared)
            break;
        try {
            TFile file = TFile::OpenRead(path);
            const int64_t got = file.readAt(head.data(), std::min<int64_t>(size, 16384), 0);
            const TMd5Digest head16k = TMd5::Of(head.data(), size_t(got));
            std::optional<TMd5Digest> whole;
            for (size_t f : wanted[uint64_t(size)]) {
                auto& state = scan.files[f];
                if (!state.source.empty() || state.entry->hash16k != head16k)
                    continue;
                if (!whole)
                    whole = md5OfFile(file, size);
                if (*whole != state.entry->hash)
                    continue;
                state.source = path;
                state.sourceIdentity = file.identity();
                state.goodSlices.assign(state.goodSlices.size(), true);
                break;
            }
        } catch (const EFileError&) {
        }
    }
    TallyRecoveryScan(scan);
}

void TallyRecoveryScan(TRecoveryScan& scan)
{
    scan.missingSlices = scan.missingFiles = scan.damagedFiles = scan.obstructedFiles = 0;
    scan.passedOver.clear();
    for (const auto& state : scan.files) {
        const int64_t bad = std::count(state.goodSlices.begin(), state.goodSlices.end(), false);
        scan.missingSlices += bad;
        if (!state.own) {
            if (!state.whole)
                scan.passedOver.push_back(state.entry->name);
            continue;
        }
        scan.missingFiles += !state.present;
        scan.damagedFiles += state.present && !state.whole;
        scan.obstructedFiles += state.obstructed;
    }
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
    // The files read from, a few open at a time; a file that changed since the scan is refused.
    TFilePool pool;
    std::vector<size_t> fileOf(scan.files.size(), 0);
    for (size_t f = 0; f < scan.files.size(); ++f) {
        const auto& state = scan.files[f];
        const bool moved = !state.source.empty();
        if (!state.present && !moved)
            continue;
        try {
            fileOf[f] = moved ? pool.add(state.source, state.sourceIdentity) : pool.add(state.path, state.identity);
        } catch (const EFileError&) {
            error = "'" + (moved ? state.source : state.path) + "' changed while the set was checked";
            return false;
        }
    }
    // Every slice not at hand is an unknown of the equations; only those of the files given
    // to be rebuilt are computed and written (wanted: their places among the unknowns).
    std::vector<int64_t> missing;
    std::vector<size_t> wanted;
    std::vector<TSliceSource> present;
    std::vector<int64_t> presentIndex;
    std::vector<TSliceTarget> targets;
    std::map<size_t, TFile*> target;
    for (size_t k = 0; k < order.size(); ++k)
        target[order[k]] = rebuilt[k];
    for (size_t f = 0; f < scan.files.size(); ++f) {
        const auto& state = scan.files[f];
        const int64_t length = int64_t(state.entry->length);
        const auto out = target.find(f);
        if (out == target.end() && state.own && !state.whole) {
            error = "'" + state.path + "' is damaged but was not given to be rebuilt";
            return false;
        }
        for (size_t j = 0; j < state.goodSlices.size(); ++j) {
            const int64_t at = int64_t(j) * int64_t(s);
            const int64_t bytes = std::min<int64_t>(int64_t(s), length - at);
            if (state.goodSlices[j]) {
                present.push_back({ &pool, fileOf[f], at, bytes });
                presentIndex.push_back(state.firstSlice + int64_t(j));
                continue;
            }
            if (out != target.end()) {
                wanted.push_back(missing.size());
                targets.push_back({ out->second, at, bytes });
            }
            missing.push_back(state.firstSlice + int64_t(j));
        }
    }
    const size_t m = missing.size();
    std::vector<uint16_t> inverse;
    std::vector<size_t> chosen;
    // The equations take time as the cube of the lost slices: past this many the work is refused.
    if (int64_t(m) > kMaxSolvedSlices) {
        error = std::to_string(m) + " lost slices are more than a rebuild here solves for (at most "
            + std::to_string(kMaxSolvedSlices) + ")";
        return false;
    }
    bool stopped = false;
    const auto step = [&](size_t done, size_t total) {
        // The elimination costs about as much per row; shown as the first part of the work.
        stopped = progress && !progress(int64_t(done), int64_t(total) * 4);
        return !stopped;
    };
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
            solved = gf16::Invert(inverse, m, m >= 256 ? step : std::function<bool(size_t, size_t)>());
            if (stopped)
                throw TRecoveryStopped();
            if (windows > 64 && attempt + 1 == 64)
                break;
        }
        if (!solved) {
            error = "every choice of recovery slices tried gives equations with no single solution";
            return false;
        }
    }
    // Copies of what is sound in a damaged file.
    std::vector<char> buffer(static_cast<size_t>(std::clamp<int64_t>(int64_t(s), 1, kReadChunk)));
    for (const auto& [f, out] : target) {
        const auto& state = scan.files[f];
        const int64_t length = int64_t(state.entry->length);
        for (size_t j = 0; j < state.goodSlices.size(); ++j) {
            if (!state.goodSlices[j])
                continue;
            const int64_t at = int64_t(j) * int64_t(s);
            const int64_t bytes = std::min<int64_t>(int64_t(s), length - at);
            for (int64_t done = 0; done < bytes;) {
                const int64_t part = pool.readAt(fileOf[f], buffer.data(), std::min(kReadChunk, bytes - done), at + done);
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
        std::map<std::string, size_t> recoveryFiles;
        for (size_t r : chosen) {
            const std::string& path = set.recovery[r].path;
            if (!recoveryFiles.count(path))
                recoveryFiles[path] = pool.add(path);
            sources.push_back({ &pool, recoveryFiles[path], set.recovery[r].dataOffset, int64_t(s) });
        }
        const size_t T = wanted.size();
        std::vector<uint16_t> coefficients(sources.size() * T, 0);
        std::vector<uint16_t> weights(m);
        for (size_t i = 0; i < present.size(); ++i) {
            for (size_t j = 0; j < m; ++j)
                weights[j] = gf16::Coefficient(uint32_t(presentIndex[i]), set.recovery[chosen[j]].exponent);
            for (size_t t = 0; t < T; ++t) {
                uint16_t sum = 0;
                for (size_t j = 0; j < m; ++j)
                    sum ^= gf16::Mul(inverse[wanted[t] * m + j], weights[j]);
                coefficients[i * T + t] = sum;
            }
        }
        for (size_t j = 0; j < m; ++j)
            for (size_t t = 0; t < T; ++t)
                coefficients[(present.size() + j) * T + t] = inverse[wanted[t] * m + j];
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
