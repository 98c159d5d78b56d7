// MD5 of many messages side by side: every kernel this processor runs against OpenSSL's MD5 of
// each message on its own, the tail and length padding of Finish, and Compress with counts
// that do not fill the active kernel's width.
#include "Md5Lanes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef __unix__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

using md5lanes::TState;

// A message whose last byte is the last readable one: on Unix the page after it is mapped
// without access, so a kernel reading past a lane's blocks faults. Each length puts the
// message at a different alignment.
class Message {
public:
    Message(size_t length, std::mt19937& rng) : m_length(length)
    {
#ifdef __unix__
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_mapped = (length + page - 1) / page * page + page;
        void* p = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            std::abort();
        m_base = static_cast<uint8_t*>(p);
        if (mprotect(m_base + m_mapped - page, page, PROT_NONE) != 0)
            std::abort();
        m_data = m_base + m_mapped - page - length;
#else
        m_base = static_cast<uint8_t*>(std::malloc(length + 1));
        m_data = m_base;
#endif
        for (size_t i = 0; i < length; ++i)
            m_data[i] = uint8_t(rng());
    }
    ~Message()
    {
#ifdef __unix__
        munmap(m_base, m_mapped);
#else
        std::free(m_base);
#endif
    }
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    const uint8_t* data() const { return m_data; }
    size_t length() const { return m_length; }
    size_t blocks() const { return m_length / 64; }
    const uint8_t* rest() const { return m_data + 64 * blocks(); }
    size_t restLength() const { return m_length % 64; }
    TMd5Digest reference() const { return TMd5::Of(m_data, m_length); }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_length;
#ifdef __unix__
    size_t m_mapped = 0;
#endif
};

// count messages of one length, different in every byte position that random data can make
// different.
std::vector<std::unique_ptr<Message>> messages(size_t count, size_t length, std::mt19937& rng)
{
    std::vector<std::unique_ptr<Message>> list;
    for (size_t i = 0; i < count; ++i)
        list.push_back(std::make_unique<Message>(length, rng));
    return list;
}

std::vector<const uint8_t*> pointers(const std::vector<std::unique_ptr<Message>>& list)
{
    std::vector<const uint8_t*> p;
    for (const auto& m : list)
        p.push_back(m->data());
    return p;
}

std::string hex(const TMd5Digest& d)
{
    std::string s;
    char byte[3];
    for (uint8_t b : d) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        s += byte;
    }
    return s;
}

std::vector<const md5lanes::Kernel*> supportedKernels()
{
    std::vector<const md5lanes::Kernel*> list;
    for (const auto& k : md5lanes::Kernels())
        if (k.supported)
            list.push_back(&k);
    return list;
}

// The functions under test: each supported kernel's one group and its interleaved groups.
struct Entry {
    std::string name;
    size_t lanes;
    decltype(md5lanes::Kernel::compress) compress;
};

std::vector<Entry> entries()
{
    std::vector<Entry> list;
    for (const auto* k : supportedKernels()) {
        list.push_back({ k->name, k->width, k->compress });
        if (k->groups > 1)
            list.push_back({ std::string(k->name) + " x" + std::to_string(k->groups), k->groups * k->width, k->compressGroups });
    }
    return list;
}

// Messages of every length around the padding's limits (55 bytes of tail still take one
// padding block, 56 take two) and around block boundaries, and long ones.
const size_t lengths[] = { 0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 16384, 100000 + 3 };

} // namespace

TEST(Md5LanesKernels, PlainComesFirstAndActiveIsSupported)
{
    const auto kernels = md5lanes::Kernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels[0].name, "plain");
    EXPECT_EQ(kernels[0].width, 1u);
    EXPECT_TRUE(kernels[0].supported);
    const md5lanes::Kernel& active = md5lanes::ActiveKernel();
    EXPECT_TRUE(active.supported);
    EXPECT_EQ(md5lanes::Width(), active.width);
    EXPECT_GE(active.groups, 1u);
    EXPECT_EQ(md5lanes::Batch(), active.width * active.groups);
    if (const char* forced = std::getenv("TALVO_MD5_KERNEL"); forced && *forced)
        EXPECT_STREQ(active.name, forced);
    else
        EXPECT_STREQ(active.name, supportedKernels().back()->name);
    std::printf("kernels supported here:");
    for (const auto* k : supportedKernels())
        std::printf(" %s (%zu lanes, %zu groups)", k->name, k->width, k->groups);
    std::printf("; active: %s\n", active.name);
}

TEST(Md5LanesKernels, EveryLaneMatchesOpenSslOverTheLengthTable)
{
    std::mt19937 rng(1);
    for (const Entry& e : entries())
        for (size_t length : lengths) {
            const auto list = messages(e.lanes, length, rng);
            const auto data = pointers(list);
            std::vector<TState> states(e.lanes);
            e.compress(states.data(), data.data(), length / 64);
            for (size_t i = 0; i < e.lanes; ++i) {
                const Message& m = *list[i];
                ASSERT_EQ(hex(md5lanes::Finish(states[i], m.rest(), m.restLength(), length)), hex(m.reference()))
                    << e.name << " length " << length << " lane " << i;
            }
        }
}

// The states go back out and come in again between calls, and calls may start from states
// other than the initial one, different in every lane; a call over no blocks changes nothing.
TEST(Md5LanesKernels, MessageSplitOverSeveralCalls)
{
    std::mt19937 rng(2);
    const size_t length = 7 * 64 + 9;
    for (const Entry& e : entries()) {
        const auto list = messages(e.lanes, length, rng);
        auto data = pointers(list);
        std::vector<TState> states(e.lanes);
        size_t done = 0;
        for (size_t blocks : { 2, 0, 1, 4 }) {
            std::vector<const uint8_t*> at;
            for (const uint8_t* p : data)
                at.push_back(p + 64 * done);
            const auto before = states;
            e.compress(states.data(), at.data(), blocks);
            if (blocks == 0) {
                EXPECT_EQ(states, before) << e.name;
            }
            done += blocks;
        }
        ASSERT_EQ(done, length / 64);
        for (size_t i = 0; i < e.lanes; ++i)
            EXPECT_EQ(hex(md5lanes::Finish(states[i], list[i]->rest(), list[i]->restLength(), length)),
                      hex(list[i]->reference()))
                << e.name << " lane " << i;
    }
}

// Lanes are independent: the same message in every lane but one, which differs from it in a
// single bit, gives that one lane a different digest and every other lane the same.
TEST(Md5LanesKernels, OneBitInOneLaneChangesOnlyThatLane)
{
    std::mt19937 rng(3);
    const size_t length = 3 * 64;
    const Message base(length, rng);
    for (const Entry& e : entries())
        for (size_t odd : { size_t(0), e.lanes / 2, e.lanes - 1 }) {
            std::vector<uint8_t> changed(base.data(), base.data() + length);
            changed[length - 1 - odd % 64] ^= 0x80;
            std::vector<const uint8_t*> data(e.lanes, base.data());
            data[odd] = changed.data();
            std::vector<TState> states(e.lanes);
            e.compress(states.data(), data.data(), length / 64);
            for (size_t i = 0; i < e.lanes; ++i) {
                const auto want = i == odd ? TMd5::Of(changed.data(), length) : base.reference();
                EXPECT_EQ(hex(md5lanes::Finish(states[i], nullptr, 0, length)), hex(want))
                    << e.name << " odd lane " << odd << " lane " << i;
            }
        }
}

// Finish pads the tail: up to 55 bytes the padding and length fit in the tail's block, from
// 56 they take another; 63 is the longest tail.
TEST(Md5LanesFinish, TailsAtThePaddingLimits)
{
    std::mt19937 rng(4);
    for (size_t blocks : { 0, 1, 5 })
        for (size_t rest : { 0, 1, 54, 55, 56, 57, 63 }) {
            const size_t length = 64 * blocks + rest;
            const Message m(length, rng);
            TState state;
            const uint8_t* data = m.data();
            md5lanes::Compress(&state, &data, 1, blocks);
            EXPECT_EQ(hex(md5lanes::Finish(state, m.rest(), rest, length)), hex(m.reference()))
                << "blocks " << blocks << " rest " << rest;
        }
}

// The length goes into the padding as a 64-bit count of bits: from 2^29 bytes on, the count
// has bits past the low 32. The zero blocks are fed from one buffer, over many calls, in every
// lane of the active kernel's group at once.
TEST(Md5LanesFinish, LengthPastThirtyTwoBitsOfBitCount)
{
    const size_t chunk = 1 << 20;
    const std::vector<uint8_t> zeros(chunk, 0);
    const md5lanes::Kernel& kernel = md5lanes::ActiveKernel();
    const size_t length = (size_t(1) << 29) + 7;
    std::vector<TState> states(kernel.width);
    const std::vector<const uint8_t*> data(kernel.width, zeros.data());
    for (size_t left = length / 64 * 64; left;) {
        const size_t part = left < chunk ? left : chunk;
        kernel.compress(states.data(), data.data(), part / 64);
        left -= part;
    }
    TMd5 reference;
    reference.updateZeros(length);
    EXPECT_EQ(hex(md5lanes::Finish(states[0], zeros.data(), length % 64, length)), hex(reference.finish()));
}

// Compress with any count: whole batches of interleaved groups, then single groups go through
// the active kernel, the rest one by one; the states after the count are not touched.
TEST(Md5LanesCompress, CountsThatDoNotFillTheWidthOrTheBatch)
{
    std::mt19937 rng(5);
    const size_t w = md5lanes::Width();
    const size_t b = md5lanes::Batch();
    const size_t length = 4 * 64 + 21;
    for (size_t count : { size_t(0), size_t(1), w - 1, w, w + 1, 2 * w + 3, b - 1, b, b + 1, 2 * b + w + 3 }) {
        const auto list = messages(count, length, rng);
        const auto data = pointers(list);
        std::vector<TState> states(count + 1);
        const TState guard { 1, 2, 3, 4 };
        states[count] = guard;
        md5lanes::Compress(states.data(), data.data(), count, length / 64);
        EXPECT_EQ(states[count], guard) << "count " << count;
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(hex(md5lanes::Finish(states[i], list[i]->rest(), list[i]->restLength(), length)),
                      hex(list[i]->reference()))
                << md5lanes::ActiveKernel().name << " count " << count << " message " << i;
    }
}

// Known digests, so that a fault shared by this code and the reference cannot hide.
TEST(Md5LanesFinish, KnownDigests)
{
    const struct {
        const char* text;
        const char* digest;
    } known[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (const auto& k : known) {
        const size_t length = std::strlen(k.text);
        const auto* text = reinterpret_cast<const uint8_t*>(k.text);
        TState state;
        md5lanes::Compress(&state, &text, 1, length / 64);
        EXPECT_EQ(hex(md5lanes::Finish(state, text + length / 64 * 64, length % 64, length)), k.digest) << k.text;
    }
}
