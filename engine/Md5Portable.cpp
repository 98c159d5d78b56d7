// TMd5 without libcrypto, for builds that have none (Windows): one message through the plain
// compression of the many-message code (Md5Lanes.cpp).
#include "Md5.h"
#include "Md5Lanes.h"

#include <algorithm>
#include <cstring>

namespace {

// pendingLength stays below 64 between calls, because update compresses a full pending block at
// once. length counts the whole message, compressed bytes included, since Finish writes it into
// the padding.
struct TContext {
    md5lanes::TState state;
    uint8_t pending[64] = {};
    size_t pendingLength = 0;
    uint64_t length = 0;
};

TContext& contextOf(void* context)
{
    return *static_cast<TContext*>(context);
}

} // namespace

TMd5::TMd5() : m_context(new TContext) {}

TMd5::~TMd5()
{
    delete static_cast<TContext*>(m_context);
}

// With 10 bytes pending, a call with 150 first adds 54 to complete a block, then compresses one
// block straight from the input and leaves 32 pending.
void TMd5::update(const void* bytes, size_t count)
{
    TContext& context = contextOf(m_context);
    auto* at = static_cast<const uint8_t*>(bytes);
    context.length += count;
    if (context.pendingLength > 0) {
        const size_t part = std::min(count, 64 - context.pendingLength);
        std::memcpy(context.pending + context.pendingLength, at, part);
        context.pendingLength += part;
        at += part;
        count -= part;
        if (context.pendingLength < 64)
            return;
        const uint8_t* block = context.pending;
        md5lanes::Compress(&context.state, &block, 1, 1);
        context.pendingLength = 0;
    }
    if (count >= 64) {
        md5lanes::Compress(&context.state, &at, 1, count / 64);
        at += count / 64 * 64;
        count %= 64;
    }
    std::memcpy(context.pending, at, count);
    context.pendingLength = count;
}

TMd5Digest TMd5::finish()
{
    TContext& context = contextOf(m_context);
    const TMd5Digest digest = md5lanes::Finish(context.state, context.pending, context.pendingLength, context.length);
    // Starts the next message from the initial state; the digest must be taken before this, as it
    // reads the same context.
    context = TContext();
    return digest;
}
