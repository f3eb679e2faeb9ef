/*
 * Implements AES-128 in ECB mode with padding done by hand on top of OpenSSL's EVP interface, plus
 * the lookup of each key kind's text in the shared settings. Each object builds one encrypting and
 * one decrypting context at construction. Every QByteArray and span overload checks room and
 * limits, then hands on to the pointer or span variant, with cryptBlocks doing the block work.
 * Encryption always appends a padded final block. Decryption decrypts and validates the last block
 * before any output is written.
 */
#include "foundation/CAESNoWnd.h"

#include "platform/Profile.h"

#include <algorithm>
#include <cstring>
#include <openssl/evp.h>

namespace {

const char* settingName(CipherKeyKind kind)
{
    switch (kind) {
    case CipherKeyKind::RecordFile: return "RecordFile";
    case CipherKeyKind::UdpStatus: return "UdpStatus";
    // Default and any value outside the listed ones fall through to "Default".
    case CipherKeyKind::Default: break;
    }
    return "Default";
}

std::array<std::uint8_t, 16> keyBytesOf(const QString& keyText)
{
    // Value-initialised, so key texts shorter than 16 UTF-8 bytes are zero-filled: "abc" gives 3
    // bytes then 13 zeros. Longer texts are cut at 16 bytes, even inside a multi-byte character.
    std::array<std::uint8_t, 16> key{};
    const QByteArray utf8 = keyText.toUtf8();
    std::copy_n(reinterpret_cast<const std::uint8_t*>(utf8.constData()),
                std::min<qsizetype>(utf8.size(), 16), key.begin());
    return key;
}

// Enciphers or deciphers whole blocks with a context set up for ECB without padding.
bool cryptBlocks(EVP_CIPHER_CTX* context, const std::uint8_t* input, int length, std::uint8_t* output)
{
    // Lets callers pass an empty run of whole blocks, as encryption does for inputs under 16
    // bytes.
    if (length == 0)
        return true;
    int written = 0;
    // With padding off and whole blocks only, the update must write exactly as many bytes as it
    // reads. This keeps no partial block buffered in the context between calls.
    return EVP_CipherUpdate(context, output, &written, input, length) == 1 && written == length;
}

} // namespace

QString defaultCipherKey(CipherKeyKind kind)
{
    switch (kind) {
    case CipherKeyKind::RecordFile: return QStringLiteral("wecnarpotubyzmvh");
    case CipherKeyKind::UdpStatus: return QStringLiteral("qomrwpxnebvalzic");
    // Default and any unlisted value use the Default key text.
    case CipherKeyKind::Default: break;
    }
    return QStringLiteral("zvpqhmtyrbxocnwe");
}

platform::ProfileStore keySettings() { return platform::ProfileStore(QStringLiteral("Vorandel")); }

QString cipherKey(CipherKeyKind kind)
{
    // A damaged settings file reads as missing values: the defaults.
    const QString value = keySettings().readText(QStringLiteral("Keys"), QString::fromLatin1(settingName(kind))).value_or(QString());
    // An empty stored value counts as missing, so it also selects the built-in default.
    return value.isEmpty() ? defaultCipherKey(kind) : value;
}

std::optional<QString> keySettingsNotice()
{
    const platform::ProfileStore settings = keySettings();
    // A notice is given only when the settings store reports damage.
    if (!settings.isDamaged())
        return std::nullopt;
    return platform::damagedProfileText(settings);
}

// The delegation chain is default kind, then the key text from settings, then the contexts.
CAESNoWnd::CAESNoWnd() : CAESNoWnd(CipherKeyKind::Default) {}

CAESNoWnd::CAESNoWnd(CipherKeyKind kind) : CAESNoWnd(cipherKey(kind)) {}

CAESNoWnd::CAESNoWnd(const QString& keyText) : m_keyText(keyText)
{
    makeContexts(keyBytesOf(keyText));
}

// Keyed directly from bytes, so keyText() stays empty for objects built this way.
CAESNoWnd::CAESNoWnd(const std::array<std::uint8_t, 16>& rawKey)
{
    makeContexts(rawKey);
}

CAESNoWnd::~CAESNoWnd()
{
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

void CAESNoWnd::makeContexts(const std::array<std::uint8_t, 16>& key)
{
    // A context that cannot be made stays null: the operations then answer -5.
    const auto make = [&](int encrypt) -> EVP_CIPHER_CTX* {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        if (!context)
            return nullptr;
        if (EVP_CipherInit_ex(context, EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt) != 1
            || EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
            EVP_CIPHER_CTX_free(context);
            return nullptr;
        }
        return context;
    };
    m_encrypt = make(1);
    // Each direction is made separately, so one can fail while the other still works.
    m_decrypt = make(0);
}

std::int32_t CAESNoWnd::precheck(const void* input, std::int32_t length, const void* output,
                                 const evp_cipher_ctx_st* context)
{
    // The limit is checked before the context, so a 6000-byte buffer gives 0 even when no context
    // exists.
    if (length > kMaxLength)
        return 0;
    if (!context)
        return kNoSchedule;
    if (!input || !output || length <= 0)
        return 0;
    return 1;
}

std::int32_t CAESNoWnd::EncryptBuffer(const std::uint8_t* input, std::int32_t length, std::uint8_t* output)
{
    if (const std::int32_t check = precheck(input, length, output, m_encrypt); check != 1)
        return check;
    // For 20 bytes: full is 16, rest is 4, and the last block gets those 4 bytes plus 12 bytes of
    // value 12, for a result of 32. For 16 bytes, rest is 0 and a whole block of 16s is added.
    const int full = kBlock * (length / kBlock);
    std::array<std::uint8_t, kBlock> last;
    const int rest = length - full;
    std::memcpy(last.data(), input + full, rest);
    std::fill(last.begin() + rest, last.end(), static_cast<std::uint8_t>(kBlock - rest));
    if (!cryptBlocks(m_encrypt, input, full, output) || !cryptBlocks(m_encrypt, last.data(), kBlock, output + full))
        return 0;
    return full + kBlock;
}

std::int32_t CAESNoWnd::decryptLastBlock(const std::uint8_t* input, std::int32_t length,
                                         std::array<std::uint8_t, kBlock>& block)
{
    // Precheck already refused lengths <= 0, so a length that passes here is at least 16.
    if (length % kBlock != 0)
        return kBadCipherText;
    if (!cryptBlocks(m_decrypt, input + length - kBlock, kBlock, block.data()))
        return 0;
    const int pad = block[kBlock - 1];
    // The pad count comes from the last byte; 0 or anything above 16 cannot be PKCS#7.
    if (pad < 1 || pad > kBlock)
        return kBadCipherText;
    for (int i = kBlock - pad; i < kBlock; ++i)
        if (block[i] != pad)
            return kBadCipherText;
    // For 32 cipher bytes ending in twelve bytes of 12, this gives 20.
    return length - pad;
}

std::int32_t CAESNoWnd::DecryptBuffer(const std::uint8_t* input, std::int32_t length, std::uint8_t* output)
{
    // The room is worked out before precheck, so an invalid length or null output gives an empty
    // span, and precheck refuses first. It is length - 1 because at least one pad byte is always
    // stripped: 32 cipher bytes allow at most 31 plain bytes.
    const std::span<std::uint8_t> room(output, output && length > 0 && length <= kMaxLength ? length - 1 : 0);
    if (const std::int32_t check = precheck(input, length, output, m_decrypt); check != 1)
        return check;
    return DecryptBuffer(std::span<const std::uint8_t>(input, length), room);
}

std::int32_t CAESNoWnd::EncryptBuffer(std::span<const std::uint8_t> input, std::span<std::uint8_t> output)
{
    if (input.size() > static_cast<std::size_t>(kMaxLength))
        return 0;
    const auto length = static_cast<std::int32_t>(input.size());
    if (const std::int32_t check = precheck(input.data(), length, output.data(), m_encrypt); check != 1)
        return check;
    if (output.size() < static_cast<std::size_t>(EncryptedSize(length)))
        return 0;
    return EncryptBuffer(input.data(), length, output.data());
}

std::int32_t CAESNoWnd::DecryptBuffer(std::span<const std::uint8_t> input, std::span<std::uint8_t> output)
{
    if (input.size() > static_cast<std::size_t>(kMaxLength))
        return 0;
    const auto length = static_cast<std::int32_t>(input.size());
    if (const std::int32_t check = precheck(input.data(), length, output.data(), m_decrypt); check != 1)
        return check;
    // ECB: the last block decides the outcome, so it is checked before anything is written.
    std::array<std::uint8_t, kBlock> last;
    const std::int32_t plain = decryptLastBlock(input.data(), length, last);
    if (plain <= 0)
        return plain; // -8, or 0 for a buffer that holds padding only
    if (output.size() < static_cast<std::size_t>(plain))
        return 0;
    // Every block before the last is decrypted straight into the output, then only the plain part
    // of the last block is copied. With 32 bytes and a pad of 12, that is 16 bytes and then 4.
    const int full = length - kBlock;
    if (!cryptBlocks(m_decrypt, input.data(), full, output.data()))
        return 0;
    std::memcpy(output.data() + full, last.data(), plain - full);
    return plain;
}

std::int32_t CAESNoWnd::EncryptBuffer(const QByteArray& input, QByteArray& output)
{
    // Sized in advance so the span variant's room check passes. Input over the limit gets no room,
    // and the span variant then answers 0.
    output.resize(input.size() <= kMaxLength ? EncryptedSize(static_cast<std::int32_t>(input.size())) : 0);
    const std::int32_t result = EncryptBuffer(
        std::span(reinterpret_cast<const std::uint8_t*>(input.constData()), input.size()),
        std::span(reinterpret_cast<std::uint8_t*>(output.data()), output.size()));
    // Shrinks to the byte count; 0 or a negative code leave the output empty.
    output.resize(std::max<std::int32_t>(result, 0));
    return result;
}

std::int32_t CAESNoWnd::DecryptBuffer(const QByteArray& input, QByteArray& output)
{
    // The room is length - 1 clamped to 0..5120, so empty input gets no room; the span variant
    // then reports the outcome.
    output.resize(std::clamp<qsizetype>(input.size() - 1, 0, kMaxLength));
    const std::int32_t result = DecryptBuffer(
        std::span(reinterpret_cast<const std::uint8_t*>(input.constData()), input.size()),
        std::span(reinterpret_cast<std::uint8_t*>(output.data()), output.size()));
    output.resize(std::max<std::int32_t>(result, 0));
    return result;
}
