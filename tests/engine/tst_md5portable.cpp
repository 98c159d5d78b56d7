// The MD5 of builds without libcrypto (Md5Portable.cpp) against OpenSSL's: messages around the
// 64-byte block and the 56-byte padding limit, fed whole, in two parts at every point and a
// byte at a time; runs of zeros around the size of their buffer; a second message after finish.
#include "Md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

TMd5Digest reference(const uint8_t* bytes, size_t count)
{
    TMd5Digest digest {};
    unsigned int length = 0;
    EVP_Digest(bytes, count, digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

std::vector<uint8_t> randomBytes(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(count);
    for (auto& byte : bytes)
        byte = uint8_t(rng());
    return bytes;
}

TEST(Md5Portable, EveryWayOfFeedingAMessageGivesOpenSslsDigest)
{
    for (size_t length : { 0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 129, 1000 }) {
        const std::vector<uint8_t> message = randomBytes(length, uint32_t(length));
        const TMd5Digest expected = reference(message.data(), length);
        EXPECT_EQ(TMd5::Of(message.data(), length), expected) << length;
        TMd5 md5;
        for (size_t split = 0; split <= length; ++split) {
            md5.update(message.data(), split);
            md5.update(message.data() + split, length - split);
            ASSERT_EQ(md5.finish(), expected) << length << " split at " << split;
        }
        for (size_t i = 0; i < length; ++i)
            md5.update(&message[i], 1);
        EXPECT_EQ(md5.finish(), expected) << length << " a byte at a time";
    }
}

TEST(Md5Portable, ZerosAroundTheirBufferSize)
{
    for (size_t count : { 4095, 4096, 4097, 3 * 4096 + 7 }) {
        TMd5 md5;
        md5.update("abcde", 5);
        md5.updateZeros(count);
        const std::vector<uint8_t> message = [&] {
            std::vector<uint8_t> bytes { 'a', 'b', 'c', 'd', 'e' };
            bytes.resize(count + 5, 0);
            return bytes;
        }();
        EXPECT_EQ(md5.finish(), reference(message.data(), message.size())) << count;
    }
}

TEST(Md5Portable, KnownDigests)
{
    const auto hex = [](const TMd5Digest& digest) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (uint8_t byte : digest) {
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text;
    };
    TMd5 md5;
    EXPECT_EQ(hex(md5.finish()), "d41d8cd98f00b204e9800998ecf8427e");
    md5.update("abc", 3);
    EXPECT_EQ(hex(md5.finish()), "900150983cd24fb0d6963f7d28e17f72");
    // After a finish the next message starts afresh.
    md5.update("abc", 3);
    EXPECT_EQ(hex(md5.finish()), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
