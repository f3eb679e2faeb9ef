/*
 * Keeps a file of fixed-size records, each encrypted on its own, and reads or writes one record by
 * its slot number. The constructor derives the stored size from the plain size, sizes three
 * scratch buffers to it and opens the file. Each ReadRecord or WriteRecord then seeks to slot *
 * storedSize and passes one stored record through a member buffer and the cipher. Every failing
 * check goes through fail(), which keeps the reason for errorString() and returns false. The
 * scratch buffers are shared by all calls, so one object serves one call at a time.
 */
#include "foundation/CFlatFileEx.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

// completeBaseName drops only the last suffix, so a program file tool.v2.exe gives the executable
// folder plus /tool.v2.dat.
QString defaultPath()
{
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return platform::executableFolder() + '/' + base + ".dat";
}

// Views the array's bytes as unsigned without copying; the span is valid only while the array is
// neither resized nor destroyed.
std::span<const std::uint8_t> bytesOf(const QByteArray& data)
{
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

std::span<std::uint8_t> bytesOf(QByteArray& data)
{
    return {reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size())};
}

} // namespace

// A plain size of 0 or less, or of CAESNoWnd::kMaxLength or more, leaves m_storedSize at 0, which
// open() rejects. Example: a plain size of 20 gives a stored size of 32, so slot 3 starts at byte
// 96.
CFlatFileEx::CFlatFileEx(const QString& path, int plainSize, CipherKeyKind keyKind, OpenMode mode)
    : m_path(path.isEmpty() ? defaultPath() : path),
      m_mode(mode),
      m_plainSize(plainSize),
      m_storedSize(plainSize > 0 && plainSize < CAESNoWnd::kMaxLength ? StoredSizeFor(plainSize) : 0),
      m_cipher(keyKind)
{
    // The plain buffer is a whole stored record as well, because a decryption can yield up to one
    // byte less than its input, which is more than plainSize.
    m_readBuffer.resize(m_storedSize);
    m_writeBuffer.resize(m_storedSize);
    m_plainBuffer.resize(m_storedSize);
    open();
}

CFlatFileEx::~CFlatFileEx() = default;

bool CFlatFileEx::open()
{
    if (m_storedSize == 0)
        return fail(QStringLiteral("Record size %1 is not usable").arg(m_plainSize));
    m_file.setFileName(m_path);
    // ReadWrite creates a missing file and never truncates an existing one.
    const QIODevice::OpenMode flags = m_mode == OpenMode::ReadWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    if (!m_file.open(flags))
        return fail(m_file.errorString());
    // Clears an error left by an earlier failed open or operation.
    m_error.clear();
    return true;
}

bool CFlatFileEx::fail(const QString& error)
{
    m_error = error;
    return false;
}

qint64 CFlatFileEx::size() const { return m_file.isOpen() ? m_file.size() : -1; }

void CFlatFileEx::close() { m_file.close(); }

bool CFlatFileEx::ReadRecord(int slot, QByteArray& record)
{
    // Resizing to plainSize (0 when that is negative) lets the span overload's size check pass.
    record.fill('\0', std::max(m_plainSize, 0));
    return ReadRecord(slot, bytesOf(record));
}

bool CFlatFileEx::ReadRecord(int slot, std::span<std::uint8_t> record)
{
    // Zeroed first, so every failing path below leaves the caller's buffer all zero.
    std::fill(record.begin(), record.end(), 0);
    if (record.size() != static_cast<std::size_t>(m_plainSize))
        return fail(QStringLiteral("Record of %1 bytes, expected %2").arg(record.size()).arg(m_plainSize));
    if (!m_file.isOpen())
        return fail(QStringLiteral("File is not open"));
    // The product is formed in 64 bits: slot 100000000 with a stored size of 32 is 3200000000,
    // beyond int. A slot past the end is caught by the short read below.
    if (slot < 0 || !m_file.seek(qint64(slot) * m_storedSize))
        return fail(QStringLiteral("Slot %1 cannot be reached").arg(slot));
    if (m_file.read(m_readBuffer.data(), m_storedSize) != m_storedSize)
        return fail(QStringLiteral("Slot %1 is missing or incomplete").arg(slot));
    // Into our own buffer: a crafted or wrong-key slot may decrypt to more than a record.
    const bool good =
        m_cipher.DecryptBuffer(bytesOf(std::as_const(m_readBuffer)), bytesOf(m_plainBuffer)) == m_plainSize;
    // Only a decryption of exactly plainSize bytes counts; a negative code for bad padding, or any
    // other length, fails.
    if (good)
        std::copy_n(m_plainBuffer.constData(), m_plainSize, record.data());
    // Wipes the decrypted bytes whether or not the slot was good.
    m_plainBuffer.fill('\0');
    // True when good; otherwise the error is recorded and false returned.
    return good || fail(QStringLiteral("Slot %1 does not hold a record").arg(slot));
}

bool CFlatFileEx::WriteRecord(int slot, const QByteArray& record)
{
    return WriteRecord(slot, bytesOf(record));
}

bool CFlatFileEx::WriteRecord(int slot, std::span<const std::uint8_t> record)
{
    if (!m_file.isOpen() || m_mode != OpenMode::ReadWrite)
        return fail(QStringLiteral("File is not open for writing"));
    if (record.size() != static_cast<std::size_t>(m_plainSize))
        return fail(QStringLiteral("Record of %1 bytes, expected %2").arg(record.size()).arg(m_plainSize));
    // Encrypting before the seek means a record that cannot be encrypted leaves the file position
    // and contents as they were.
    if (m_cipher.EncryptBuffer(record, bytesOf(m_writeBuffer)) != m_storedSize)
        return fail(QStringLiteral("Record could not be encrypted"));
    if (slot < 0 || !m_file.seek(qint64(slot) * m_storedSize))
        return fail(QStringLiteral("Slot %1 cannot be reached").arg(slot));
    // The flush pushes the record out of QFile's buffer, so a write failure shows here rather than
    // at a later call.
    if (m_file.write(m_writeBuffer) != m_storedSize || !m_file.flush())
        return fail(m_file.errorString());
    return true;
}

QList<QByteArray> CFlatFileEx::readAll()
{
    QList<QByteArray> records;
    QByteArray record;
    // Stops at the first slot that fails, so a damaged slot hides every slot after it.
    // errorString() then holds the reason it stopped, which at a normal end is the missing slot.
    // The bound keeps ++slot from overflowing.
    for (int slot = 0; slot < std::numeric_limits<int>::max() && ReadRecord(slot, record); ++slot)
        records.append(record);
    return records;
}

bool CFlatFileEx::writeAll(const QList<QByteArray>& records)
{
    // Checked here because writeAll does not need the file to be open.
    if (m_storedSize == 0)
        return fail(QStringLiteral("Record size %1 is not usable").arg(m_plainSize));
    // Encrypt everything first: a bad record must not leave a half-made file behind.
    QByteArray content;
    // Example: 3 records with a stored size of 32 make 96 bytes.
    content.reserve(records.size() * m_storedSize);
    for (const QByteArray& record : records) {
        if (record.size() != m_plainSize)
            return fail(QStringLiteral("Record of %1 bytes, expected %2").arg(record.size()).arg(m_plainSize));
        if (m_cipher.EncryptBuffer(bytesOf(record), bytesOf(m_writeBuffer)) != m_storedSize)
            return fail(QStringLiteral("Record could not be encrypted"));
        content.append(m_writeBuffer);
    }
    QString error;
    // On failure the error text becomes errorString(), and the object keeps its current file open.
    if (!platform::saveWholeFile(m_path, content, &error))
        return fail(error);
    // The path now names a new file; read that one from here on.
    m_file.close();
    open();
    return true;
}
