// The loops every vector kernel runs a region through, over a method M that multiplies one
// block. Included by the processor-specific files, each compiled with its own instruction set.
//
// Everything here is in an anonymous namespace on purpose: each including file must get its
// own copy, compiled for its own instruction set. Shared inline functions would let the linker
// keep one file's copy for all, and run AVX2 code on a processor that only has SSSE3. For the
// same reason these files use no library templates (std::min and the like), whose copies the
// linker may merge across files.
//
// M provides: Block (bytes, even); Tables, default-constructible, set(factor) making what the
// block code needs for that factor; Source, default-constructible and constructed from a block
// of source bytes, with apply<Add>(const Tables&, dst) writing (Add: adding) the block's
// product into dst.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

template <class M, bool Add>
void regionMul(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    constexpr size_t Block = M::Block;
    typename M::Tables tables;
    tables.set(factor);
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    size_t i = 0;
    for (; i + Block <= bytes; i += Block)
        typename M::Source(s + i).template apply<Add>(tables, d + i);
    // The last partial block goes through a zero-padded copy, by the same code.
    if (const size_t rest = bytes - i) {
        alignas(64) uint8_t sb[Block] = {};
        alignas(64) uint8_t db[Block] = {};
        std::memcpy(sb, s + i, rest);
        std::memcpy(db, d + i, rest);
        typename M::Source(sb).template apply<Add>(tables, db);
        std::memcpy(d + i, db, rest);
    }
}

template <class M>
void regionMulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count)
{
    constexpr size_t Block = M::Block;
    // The destinations go in groups whose tables stay in the first-level cache, each group's
    // tables made once. Within a group the source goes in spans of a few KiB: each span's
    // blocks are prepared once, kept in the first-level cache, and multiplied into every
    // destination in turn, so each destination is read and written in runs the processor's
    // prefetching follows, however many destinations there are.
    constexpr size_t Group = 32;
    constexpr size_t Span = 4096 / Block;
    const auto* s = static_cast<const uint8_t*>(src);
    for (size_t first = 0; first < count;) {
        typename M::Tables tables[Group];
        uint8_t* d[Group];
        size_t used = 0;
        for (; first < count && used < Group; ++first) {
            if (factors[first] == 0)
                continue;
            tables[used].set(factors[first]);
            d[used++] = static_cast<uint8_t*>(dsts[first]);
        }
        typename M::Source blocks[Span];
        size_t i = 0;
        while (i + Block <= bytes) {
            const size_t n = (bytes - i) / Block < Span ? (bytes - i) / Block : Span;
            for (size_t b = 0; b < n; ++b)
                blocks[b] = typename M::Source(s + i + b * Block);
            for (size_t k = 0; k < used; ++k)
                for (size_t b = 0; b < n; ++b)
                    blocks[b].template apply<true>(tables[k], d[k] + i + b * Block);
            i += n * Block;
        }
        if (const size_t rest = bytes - i) {
            alignas(64) uint8_t sb[Block] = {};
            alignas(64) uint8_t db[Block];
            std::memcpy(sb, s + i, rest);
            const typename M::Source block(sb);
            for (size_t k = 0; k < used; ++k) {
                std::memcpy(db, d[k] + i, rest);
                block.template apply<true>(tables[k], db);
                std::memcpy(d[k] + i, db, rest);
            }
        }
    }
}

} // namespace
