#pragma once
// A file of fixed-size records, each encrypted on its own with CAESNoWnd: slot i starts at
// byte i * storedSize(); no header, no count. The record layouts belong to the users.
#include "foundation/CAESNoWnd.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cstdint>
#include <span>

class CFlatFileEx {
public:
    enum class OpenMode {
        ReadWrite, // created when missing, never truncated; positioned reads and writes
        ReadOnly,  // for loads: a missing file stays missing and yields no records
    };

    // Opens `path` (when empty: the program's folder + "/" + its base name + ".dat").
    // A failed open throws nothing: isOpen() is false and every operation fails.
    CFlatFileEx(const QString& path, int plainSize, CipherKeyKind keyKind, OpenMode mode);
    ~CFlatFileEx();

    CFlatFileEx(const CFlatFileEx&) = delete;
    CFlatFileEx& operator=(const CFlatFileEx&) = delete;

    static constexpr int StoredSizeFor(int plainSize) { return CAESNoWnd::EncryptedSize(plainSize); }

    int plainSize() const { return m_plainSize; }
    int storedSize() const { return m_storedSize; }
    QString path() const { return m_path; }

    bool isOpen() const { return m_file.isOpen(); }
    QString errorString() const { return m_error; }
    // The file's length in bytes, -1 when not open (an empty file is 0, a damaged one is not).
    qint64 size() const;
    void close();

    // Reads slot `slot` into `record` (resized to plainSize()). The slot is good only when the
    // whole stored size was read and it decrypts to exactly plainSize() bytes; otherwise
    // false and `record` is all zero bytes.
    bool ReadRecord(int slot, QByteArray& record);
    // The same into the caller's buffer, which must be exactly plainSize() bytes (else false
    // and it is zeroed); nothing is ever written past it.
    bool ReadRecord(int slot, std::span<std::uint8_t> record);
    // Encrypts `record` (exactly plainSize() bytes, else false and nothing is written) into
    // slot `slot` and flushes it. Needs ReadWrite. True only when every byte was written.
    bool WriteRecord(int slot, const QByteArray& record);
    bool WriteRecord(int slot, std::span<const std::uint8_t> record);

    // Slots 0, 1, 2 ... until the first one that is not good.
    QList<QByteArray> readAll();
    // Replaces the whole file with exactly these records, atomically: on any failure
    // (a record of the wrong size, a write or rename error) false, and the old file is
    // untouched. Works whether or not the file existed; the object then reads the new file.
    bool writeAll(const QList<QByteArray>& records);

private:
    bool open();
    bool fail(const QString& error);

    QString m_path;
    OpenMode m_mode;
    int m_plainSize;
    int m_storedSize;
    CAESNoWnd m_cipher;
    QFile m_file;
    QString m_error;
    QByteArray m_readBuffer;  // one stored record
    QByteArray m_writeBuffer; // one stored record
    QByteArray m_plainBuffer; // decryption lands here, never in the caller's record
};
