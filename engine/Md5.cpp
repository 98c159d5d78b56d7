/*
 * Computes MD5 through libcrypto's EVP interface, keeping one digest context per object from
 * construction to destruction and restarting it after each digest.
 */
#include "Md5.h"

#include <openssl/evp.h>

#include <new>

namespace {

EVP_MD_CTX* startContext(EVP_MD_CTX* context)
{
    if (!context || EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1)
        throw std::bad_alloc();
    return context;
}

} // namespace

TMd5::TMd5() : m_context(startContext(EVP_MD_CTX_new())) {}

TMd5::~TMd5()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context));
}

void TMd5::update(const void* bytes, size_t count)
{
    if (count)
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), bytes, count);
}

TMd5Digest TMd5::finish()
{
    TMd5Digest digest {};
    unsigned int length = 0;
    auto* context = static_cast<EVP_MD_CTX*>(m_context);
    EVP_DigestFinal_ex(context, digest.data(), &length);
    // A finalised context takes no more data until initialised again, so this makes the object
    // reusable.
    startContext(context);
    return digest;
}
