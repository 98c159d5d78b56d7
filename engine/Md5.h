// MD5, as recovery files use it for packets, files and slices: through the system's libcrypto
// (Md5.cpp), or our own code where there is none (Md5Portable.cpp).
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
