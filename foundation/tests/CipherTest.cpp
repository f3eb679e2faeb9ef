/*
 * Checks the CAESNoWnd cipher through its raw, span and QByteArray buffer calls. The checks cover
 * known answers, padded output sizes, the result code for each kind of bad input, and the rule
 * that nothing is written beyond the result or on refusal. Further checks cover per-object keys,
 * use from two threads, byte-for-byte agreement with the openssl tool, and key texts taken from
 * settings. Raw outputs are pre-filled with 0x5a, so any stray write shows as a changed byte.
 */
#include "foundation/CAESNoWnd.h"
#include "platform/Profile.h"
#include "platform/testing/PipeInPlace.h"

#include "OpenSslTool.h"
#include "TestBytes.h"

#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

QByteArray fromHex(const char* hex) { return QByteArray::fromHex(hex); }

// Copies the first 16 bytes of the decoded hex, so the text must hold at least 32 hex digits.
std::array<std::uint8_t, 16> rawKey(const char* hex)
{
    const QByteArray bytes = fromHex(hex);
    std::array<std::uint8_t, 16> key{};
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.constData()), 16, key.begin());
    return key;
}

// Raw buffer calls, the way the record file and the datagram users make them.
struct RawResult {
    std::int32_t code;
    QByteArray output;
};

RawResult encryptRaw(CAESNoWnd& cipher, const QByteArray& plain, int room)
{
    // Pre-filled so that bytes the cipher did not write can be told from those it did.
    QByteArray out(room, '\x5a');
    const std::int32_t code = cipher.EncryptBuffer(reinterpret_cast<const std::uint8_t*>(plain.constData()),
                                                   static_cast<std::int32_t>(plain.size()),
                                                   reinterpret_cast<std::uint8_t*>(out.data()));
    return {code, out};
}

RawResult decryptRaw(CAESNoWnd& cipher, const QByteArray& data, int room)
{
    QByteArray out(room, '\x5a');
    const std::int32_t code = cipher.DecryptBuffer(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                   static_cast<std::int32_t>(data.size()),
                                                   reinterpret_cast<std::uint8_t*>(out.data()));
    return {code, out};
}

QByteArray encryptBlock(CAESNoWnd& cipher, const QByteArray& block)
{
    // Encrypting one 16-byte block gives 32 bytes: the block's cipher block, then a padding block.
    // The first 16 are the block enciphered alone, which lets tests build cipher texts whose
    // blocks decrypt to chosen values.
    return encryptRaw(cipher, block, 32).output.left(16);
}

} // namespace

// Known answers: FIPS-197 C.1 and Appendix B, and all four ECB blocks of SP 800-38A F.1.1.
TEST(CAESNoWnd, KnownAnswersThroughTheBufferInterface)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "6bc1bee22e409f96e93d7e117393172a", "3ad77bb40d7a3660a89ecaf32466ef97"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "ae2d8a571e03ac9c9eb76fac45af8e51", "f5d3d58503b9699de785895a96fdbaaf"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "30c81c46a35ce411e5fbc1191a0a52ef", "43b1cd7f598ece23881b00e3ed030688"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "f69f2445df4f9b17ad2b417be66c3710", "7b0c785e27e8ad3f8223207104725dd4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        CAESNoWnd cipher(rawKey(c.key));
        const RawResult enc = encryptRaw(cipher, fromHex(c.plain), 32);
        // 16 plain bytes give 32, because a whole block of input gets a whole block of padding
        // after it.
        ASSERT_EQ(enc.code, 32);
        EXPECT_EQ(enc.output.left(16).toHex(), QByteArray(c.cipher));
        // The second block is a whole block of padding.
        EXPECT_EQ(enc.output.mid(16), encryptBlock(cipher, QByteArray(16, '\x10')));
        // Decryption strips the 16 padding bytes and reports 16.
        const RawResult dec = decryptRaw(cipher, enc.output, 31);
        ASSERT_EQ(dec.code, 16);
        EXPECT_EQ(dec.output.left(16), fromHex(c.plain));
    }
    // All four F.1.1 blocks in one buffer: ECB enciphers each block on its own.
    CAESNoWnd cipher(rawKey("2b7e151628aed2a6abf7158809cf4f3c"));
    QByteArray plain, expected;
    // Cases 2 to 5 share one key, so their plain texts join into one 64-byte buffer.
    for (int i = 2; i < 6; ++i) {
        plain += fromHex(cases[i].plain);
        expected += fromHex(cases[i].cipher);
    }
    // 64 bytes give 80, and each 16-byte block enciphers to its own expected block whatever its
    // position.
    const RawResult all = encryptRaw(cipher, plain, 80);
    ASSERT_EQ(all.code, 80);
    EXPECT_EQ(all.output.left(64), expected);
}

TEST(CAESNoWnd, ResultCodesFollowTheFixedOrderOfChecks)
{
    CAESNoWnd cipher(QString("wecnarpotubyzmvh"));
    QByteArray goodCipher;
    // 20 bytes pad up to 32; the first block of this cipher text is reused below.
    ASSERT_EQ(cipher.EncryptBuffer(QByteArray(20, 'a'), goodCipher), 32);

    // Cipher texts whose last block decrypts to a chosen final block.
    const auto withLastBlock = [&](const QByteArray& lastPlain) {
        // Blocks are enciphered separately, so the second block decrypts to exactly lastPlain and
        // each case fixes what the padding check sees.
        QByteArray c = goodCipher.left(16);
        c += encryptBlock(cipher, lastPlain);
        return c;
    };
    // The last byte claims 3 pad bytes but byte 13 holds 2, so the padding is refused even though
    // its length is in range.
    QByteArray mixedPad(16, 'x');
    mixedPad[13] = 2; // claims 3 bytes of padding but they differ
    mixedPad[14] = 3;
    mixedPad[15] = 3;

    struct Case {
        const char* name;
        bool encrypt;
        QByteArray input;
        std::int32_t expected;
    };
    // Encrypt sizes round up to the next multiple of 16 with at least one pad byte: 1368 is 85
    // blocks and 8 bytes, so it becomes 86 blocks, 1376, and 5119 gives 5120. 5120 is the largest
    // plain length accepted. Decryption refuses over-long input with 0 before the block-multiple
    // check, so 5121 gives 0 but 17 gives -8. 5136, the encryption of 5120 bytes, is refused as
    // input too. Padding of 1 in a 32-byte text leaves 31 bytes.
    const Case cases[] = {
        {"encrypt 0 bytes", true, QByteArray(), 0},
        {"encrypt 1 byte", true, QByteArray(1, 'a'), 16},
        {"encrypt 15 bytes", true, QByteArray(15, 'a'), 16},
        {"encrypt 16 bytes", true, QByteArray(16, 'a'), 32},
        {"encrypt 1368 bytes", true, QByteArray(1368, 'a'), 1376},
        {"encrypt 1718 bytes", true, QByteArray(1718, 'a'), 1728},
        {"encrypt 2050 bytes", true, QByteArray(2050, 'a'), 2064},
        {"encrypt 5119 bytes", true, QByteArray(5119, 'a'), 5120},
        {"encrypt 5120 bytes", true, QByteArray(5120, 'a'), 5136},
        {"encrypt 5121 bytes", true, QByteArray(5121, 'a'), 0},
        {"decrypt 0 bytes", false, QByteArray(), 0},
        {"decrypt 5121 bytes", false, QByteArray(5121, 'a'), 0},
        {"decrypt 5136 bytes", false, QByteArray(5136, 'a'), 0},
        {"decrypt 17 bytes", false, QByteArray(17, 'a'), -8},
        {"decrypt 15 bytes", false, QByteArray(15, 'a'), -8},
        {"decrypt good", false, goodCipher, 20},
        {"decrypt pad 0", false, withLastBlock(QByteArray(16, '\0')), -8},
        {"decrypt pad 17", false, withLastBlock(QByteArray(16, '\x11')), -8},
        {"decrypt pad 255", false, withLastBlock(QByteArray(16, '\xff')), -8},
        {"decrypt pad bytes differ", false, withLastBlock(mixedPad), -8},
        {"decrypt pad 16", false, withLastBlock(QByteArray(16, '\x10')), 16},
        {"decrypt pad 1", false, withLastBlock(QByteArray(15, 'q') + QByteArray(1, '\x01')), 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room is the expected output plus 16 spare bytes, so any write past the result would
        // change a 0x5a.
        const int room = c.encrypt ? CAESNoWnd::EncryptedSize(static_cast<int>(c.input.size())) + 16
                                   : static_cast<int>(c.input.size()) + 16;
        const RawResult r = c.encrypt ? encryptRaw(cipher, c.input, room) : decryptRaw(cipher, c.input, room);
        EXPECT_EQ(r.code, c.expected);
        if (r.code <= 0) // refused: nothing written
            EXPECT_EQ(r.output, QByteArray(room, '\x5a'));
        else // never beyond the result
            EXPECT_EQ(r.output.mid(r.code), QByteArray(room - r.code, '\x5a'));
    }

    // No input buffer at all.
    std::uint8_t out[32];
    // A null input is refused with 0 even when a nonzero length is given.
    EXPECT_EQ(cipher.EncryptBuffer(nullptr, 5, out), 0);
    EXPECT_EQ(cipher.DecryptBuffer(nullptr, 16, out), 0);
    // A negative length is refused in both directions, before the block-multiple check.
    const auto* data = reinterpret_cast<const std::uint8_t*>(goodCipher.constData());
    EXPECT_EQ(cipher.DecryptBuffer(data, -16, out), 0);
    EXPECT_EQ(cipher.DecryptBuffer(data, -3, out), 0);
    EXPECT_EQ(cipher.EncryptBuffer(data, -1, out), 0);
}

TEST(CAESNoWnd, SizedOverloadsRefuseTooSmallOutputsWithoutWriting)
{
    // Default-constructed, which takes the key of kind Default; these checks need only one key
    // that round-trips.
    CAESNoWnd cipher;
    const QByteArray plain(20, 'p');
    // 31 bytes is one short of the 32 that 20 plain bytes need, so the call returns 0 and the
    // buffer is left untouched.
    std::vector<std::uint8_t> small(31, 0x5a);
    const auto in = std::span(reinterpret_cast<const std::uint8_t*>(plain.constData()), plain.size());
    EXPECT_EQ(cipher.EncryptBuffer(in, std::span(small)), 0);
    EXPECT_EQ(small, std::vector<std::uint8_t>(31, 0x5a));

    std::vector<std::uint8_t> enough(32);
    ASSERT_EQ(cipher.EncryptBuffer(in, std::span(enough)), 32);
    // 19 bytes, one short of the 20 recovered bytes, is refused without writing.
    std::vector<std::uint8_t> plainOut(19, 0x5a);
    EXPECT_EQ(cipher.DecryptBuffer(std::span<const std::uint8_t>(enough), std::span(plainOut)), 0);
    EXPECT_EQ(plainOut, std::vector<std::uint8_t>(19, 0x5a));
    plainOut.assign(20, 0);
    ASSERT_EQ(cipher.DecryptBuffer(std::span<const std::uint8_t>(enough), std::span(plainOut)), 20);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(plainOut.data()), 20), plain);

    QByteArray encrypted, decrypted;
    EXPECT_EQ(cipher.EncryptBuffer(plain, encrypted), 32);
    EXPECT_EQ(encrypted.size(), 32);
    EXPECT_EQ(cipher.DecryptBuffer(encrypted, decrypted), 20);
    EXPECT_EQ(decrypted, plain);
    // A 31-byte cipher text is not a multiple of 16, so the result is -8 and the QByteArray
    // overload leaves its output empty.
    EXPECT_EQ(cipher.DecryptBuffer(encrypted.left(31), decrypted), -8);
    EXPECT_TRUE(decrypted.isEmpty());
}

TEST(CAESNoWnd, EqualBlocksGiveEqualCipherBlocksAndKeysStayApart)
{
    CAESNoWnd a(QString("wecnarpotubyzmvh"));
    CAESNoWnd b(QString("qomrwpxnebvalzic"));
    // randomBytes is seeded, so the blocks are the same on every run; block is placed first and
    // third.
    const QByteArray block = randomBytes(16, 1);
    QByteArray plain = block + randomBytes(16, 2) + block;
    QByteArray ca, cb;
    ASSERT_EQ(a.EncryptBuffer(plain, ca), 64);
    // Equal plain blocks at offsets 0 and 32 give equal cipher blocks, because each block is
    // enciphered alone.
    EXPECT_EQ(ca.mid(0, 16), ca.mid(32, 16));
    EXPECT_NE(ca.mid(0, 16), ca.mid(16, 16));

    // Used alternately, each object keeps its own key.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(b.EncryptBuffer(plain, cb), 64);
        EXPECT_NE(ca, cb);
        QByteArray back;
        // 64 stored bytes decrypt to the 48 plain bytes, the last block being padding.
        EXPECT_EQ(a.DecryptBuffer(ca, back), 48);
        EXPECT_EQ(back, plain);
        EXPECT_EQ(b.DecryptBuffer(cb, back), 48);
        EXPECT_EQ(back, plain);
        // The other object's cipher text does not decrypt to 48 bytes under this key.
        EXPECT_NE(a.DecryptBuffer(cb, back), 48);
    }
}

TEST(CAESNoWnd, TwoObjectsOnTwoThreadsEachStayCorrect)
{
    // Each thread builds its own object from its own key; ok reports whether every round trip
    // matched.
    const auto work = [](QString key, unsigned seed, bool* ok) {
        CAESNoWnd cipher(key);
        *ok = true;
        for (int i = 0; i < 300; ++i) {
            // Lengths 1 + (i * 37) % 2000 range from 1 to 2000: i = 1 gives 38 and i = 54 gives
            // 1999.
            const QByteArray plain = randomBytes(1 + (i * 37) % 2000, seed + i);
            QByteArray encrypted, back;
            if (cipher.EncryptBuffer(plain, encrypted) != CAESNoWnd::EncryptedSize(plain.size())
                || cipher.DecryptBuffer(encrypted, back) != plain.size() || back != plain)
                *ok = false;
        }
    };
    bool ok1 = false, ok2 = false;
    std::thread t1(work, QString("wecnarpotubyzmvh"), 10u, &ok1);
    std::thread t2(work, QString("zvpqhmtyrbxocnwe"), 20u, &ok2);
    // Both threads are joined before their flags are read.
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

TEST(CAESNoWnd, KeyTextIsItsFirstSixteenBytesZeroFilled)
{
    // Ten letters, with the remaining six bytes zero.
    const std::array<std::uint8_t, 16> tenLetters{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    CAESNoWnd fromText(QString("abcdefghij"));
    CAESNoWnd fromBytes(tenLetters);
    const QByteArray plain = randomBytes(40, 3);
    QByteArray x, y;
    fromText.EncryptBuffer(plain, x);
    fromBytes.EncryptBuffer(plain, y);
    // A ten-character key text enciphers like those ten bytes followed by zeros.
    EXPECT_EQ(x, y);

    CAESNoWnd twenty(QString("wecnarpotubyzmvhQRST"));
    CAESNoWnd sixteen(QString("wecnarpotubyzmvh"));
    twenty.EncryptBuffer(plain, x);
    sixteen.EncryptBuffer(plain, y);
    // Characters beyond the sixteenth are ignored.
    EXPECT_EQ(x, y);
}

// openssl is the second reference: byte-identical output both ways, for the suite's keys
// and for short and long key texts, over the lengths that matter.
TEST(CAESNoWnd, MatchesOpensslBothWays)
{
    // The test fails, rather than being skipped, when the openssl tool is not on the path.
    ASSERT_FALSE(QStandardPaths::findExecutable("openssl").isEmpty()) << "the openssl tool is missing";
    const QStringList keys{defaultCipherKey(CipherKeyKind::RecordFile), defaultCipherKey(CipherKeyKind::UdpStatus),
                           defaultCipherKey(CipherKeyKind::Default), "abcdefghij", "abcdefghijklmnopqrst"};
    // Lengths below, at and above block boundaries, and one just under the 5120 limit.
    const int lengths[] = {1, 15, 16, 17, 1368, 1718, 2050, 5119};
    unsigned seed = 100;
    for (const QString& key : keys) {
        CAESNoWnd cipher(key);
        for (int length : lengths) {
            SCOPED_TRACE(QString("%1 / %2").arg(key).arg(length).toStdString());
            // Each case gets its own seed, so the inputs differ from each other but stay the same
            // from run to run.
            const QByteArray plain = randomBytes(length, seed++);
            QByteArray ours;
            ASSERT_EQ(cipher.EncryptBuffer(plain, ours), CAESNoWnd::EncryptedSize(length));
            const auto theirs = testing_openssl::run(key.toUtf8(), plain, false);
            ASSERT_TRUE(theirs.has_value());
            // The tool's encryption must equal ours byte for byte, and its decryption of ours must
            // give back the plain text.
            EXPECT_EQ(ours, *theirs);
            const auto decrypted = testing_openssl::run(key.toUtf8(), ours, true);
            ASSERT_TRUE(decrypted.has_value());
            EXPECT_EQ(*decrypted, plain);
        }
    }
}

TEST(CipherKeys, MissingValuesGiveTheBuiltInKeysAndSetValuesAreUsed)
{
    // With no key values in the settings, each kind yields its built-in text.
    EXPECT_EQ(cipherKey(CipherKeyKind::RecordFile), "wecnarpotubyzmvh");
    EXPECT_EQ(cipherKey(CipherKeyKind::UdpStatus), "qomrwpxnebvalzic");
    EXPECT_EQ(cipherKey(CipherKeyKind::Default), "zvpqhmtyrbxocnwe");
    {
        // The settings object is destroyed at the end of this block, which writes the values
        // before cipherKey reads them.
        QSettings settings(platform::kProfileOrganisation, "Vorandel");
        settings.setValue("Keys/RecordFile", "");
        settings.setValue("Keys/UdpStatus", "sitekeyforstatus");
        settings.setValue("Keys/Default", "short");
    }
    EXPECT_EQ(cipherKey(CipherKeyKind::RecordFile), "wecnarpotubyzmvh"); // empty = not set
    EXPECT_EQ(cipherKey(CipherKeyKind::UdpStatus), "sitekeyforstatus");
    EXPECT_EQ(cipherKey(CipherKeyKind::Default), "short");

    // The no-argument object uses the "Default" setting; a short key is zero-filled.
    CAESNoWnd byDefault;
    CAESNoWnd explicitShort(std::array<std::uint8_t, 16>{'s', 'h', 'o', 'r', 't'});
    QByteArray x, y;
    byDefault.EncryptBuffer(QByteArray("camera"), x);
    explicitShort.EncryptBuffer(QByteArray("camera"), y);
    // Equal output shows that the Default setting "short" was read and filled with zero bytes to
    // 16.
    EXPECT_EQ(x, y);
}

// A named pipe where the key settings should be: never opened, the built-in keys are used, a
// notice says so, and the pipe stays as it was.
TEST(CipherKeys, KeySettingsThatAreNoRegularFileGiveTheBuiltInKeysAndANotice)
{
    // No notice is expected before the settings path is blocked.
    EXPECT_FALSE(keySettingsNotice().has_value());
    // Puts a named pipe where the settings file would be.
    platform::testing::PipeInPlace pipe(keySettings().filePath());
    ASSERT_TRUE(pipe.made());
    EXPECT_EQ(cipherKey(CipherKeyKind::RecordFile), "wecnarpotubyzmvh");
    EXPECT_EQ(cipherKey(CipherKeyKind::UdpStatus), "qomrwpxnebvalzic");
    EXPECT_EQ(cipherKey(CipherKeyKind::Default), "zvpqhmtyrbxocnwe");
    CAESNoWnd cipher(CipherKeyKind::RecordFile);
    EXPECT_EQ(cipher.keyText(), "wecnarpotubyzmvh");
    EXPECT_EQ(keySettingsNotice().value_or("<none>"),
              "Settings " + keySettings().filePath() + " cannot be read (not a regular file): defaults are used.");
    // Opening a named pipe for reading waits for a writer, so the settings reader is expected
    // never to open it.
    EXPECT_FALSE(pipe.openedForReading());
    EXPECT_TRUE(pipe.stillAPipe());
}
