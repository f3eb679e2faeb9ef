#pragma once
// The suite's one cipher: AES-128 in ECB mode with PKCS#7 padding, for the record files and
// the datagrams. The block transformation is OpenSSL's (constant time, well kept); the
// padding, the buffer limit and the result codes are ours and are what stored files and
// peers rely on.
#include "platform/Profile.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

struct evp_cipher_ctx_st; // OpenSSL's EVP_CIPHER_CTX

// Which of the suite's three keys a piece of data is protected with.
enum class CipherKeyKind {
    RecordFile, // the trainer's and the selector's project files
    UdpStatus,  // the status datagrams the trainer receives
    Default,    // the monitor's camera file and datagrams
};

// The key text of a kind: the suite-wide setting "Keys/<RecordFile|UdpStatus|Default>" of
// the application "Vorandel" under the suite's organisation, or the built-in default when
// that value is missing or empty. Programs only read these values.
QString cipherKey(CipherKeyKind kind);
// The built-in default of a kind (public, so the protection is obscurity only).
QString defaultCipherKey(CipherKeyKind kind);
// The settings that hold the keys (the profile of "Vorandel").
platform::ProfileStore keySettings();
// The operator's notice when those settings are damaged (not a regular file, so the default
// keys are in use); nothing when they are sound.
std::optional<QString> keySettingsNotice();

class CAESNoWnd {
public:
    // Buffers longer than this are refused (both directions).
    static constexpr std::int32_t kMaxLength = 5120;
    static constexpr int kBlock = 16;

    // Result codes besides 0 (refused) and a byte count.
    static constexpr std::int32_t kNoSchedule = -5;
    static constexpr std::int32_t kBadCipherText = -8;

    // Keyed with cipherKey(CipherKeyKind::Default).
    CAESNoWnd();
    explicit CAESNoWnd(CipherKeyKind kind);
    // The key is the text's UTF-8 bytes: the first 16, zero-filled when shorter.
    explicit CAESNoWnd(const QString& keyText);
    // The 16 key bytes themselves (known-answer checks).
    explicit CAESNoWnd(const std::array<std::uint8_t, 16>& rawKey);
    virtual ~CAESNoWnd();

    CAESNoWnd(const CAESNoWnd&) = delete;
    CAESNoWnd& operator=(const CAESNoWnd&) = delete;

    // The size EncryptBuffer writes for `length` plain bytes: 16 * (length / 16) + 16.
    static constexpr std::int32_t EncryptedSize(std::int32_t length) { return kBlock * (length / kBlock) + kBlock; }

    // Encrypts `length` bytes; `output` must hold EncryptedSize(length) bytes.
    // Returns 0 (length > 5120, no input, length <= 0; nothing written), -5 (no schedule),
    // or the bytes written.
    std::int32_t EncryptBuffer(const std::uint8_t* input, std::int32_t length, std::uint8_t* output);
    // Decrypts `length` cipher bytes; `output` must hold length - 1 bytes.
    // Returns 0 (length > 5120, no input, length <= 0), -5 (no schedule), -8 (length not a
    // multiple of 16, or bad padding; nothing written), or the plain bytes written.
    std::int32_t DecryptBuffer(const std::uint8_t* input, std::int32_t length, std::uint8_t* output);

    // As above, with the output's room checked: an output too small for the result returns 0
    // and nothing is written.
    std::int32_t EncryptBuffer(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);
    std::int32_t DecryptBuffer(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

    // As above; `output` is sized to the result (empty unless the result is a byte count).
    std::int32_t EncryptBuffer(const QByteArray& input, QByteArray& output);
    std::int32_t DecryptBuffer(const QByteArray& input, QByteArray& output);

    const QString& keyText() const { return m_keyText; }

private:
    void makeContexts(const std::array<std::uint8_t, 16>& key);
    // Checks in the fixed order: limit, schedule, input. 1 when the work may go on.
    static std::int32_t precheck(const void* input, std::int32_t length, const void* output,
                                 const evp_cipher_ctx_st* context);
    // Decrypts the last block and checks its padding: the plain byte count, or -8.
    std::int32_t decryptLastBlock(const std::uint8_t* input, std::int32_t length,
                                  std::array<std::uint8_t, kBlock>& block);

    QString m_keyText;
    // One context per direction, keyed once at construction.
    evp_cipher_ctx_st* m_encrypt = nullptr;
    evp_cipher_ctx_st* m_decrypt = nullptr;
};
