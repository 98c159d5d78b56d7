// MD5, as recovery files use it for packets, files and slices: through the system's libcrypto
// (Md5.cpp), or our own code where there is none (Md5Portable.cpp). Each defines the context
// with its update and finish; what is built on those is written once, below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using TMd5Digest = std::array<uint8_t, 16>;

class TMd5 {
public:
    TMd5();
    ~TMd5();
    TMd5(const TMd5&) = delete;
    TMd5& operator=(const TMd5&) = delete;

    void update(const void* bytes, size_t count);
    // Feeds count zero bytes (a slice's padding).
    void updateZeros(size_t count);
    // The digest of everything fed; the object starts afresh after it.
    TMd5Digest finish();

    static TMd5Digest Of(const void* bytes, size_t count);

private:
    void* m_context;
};

inline void TMd5::updateZeros(size_t count)
{
    static constexpr unsigned char zeros[4096] = {};
    while (count) {
        const size_t part = count < sizeof zeros ? count : sizeof zeros;
        update(zeros, part);
        count -= part;
    }
}

inline TMd5Digest TMd5::Of(const void* bytes, size_t count)
{
    TMd5 md5;
    md5.update(bytes, count);
    return md5.finish();
}
