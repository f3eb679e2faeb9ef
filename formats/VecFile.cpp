/*
 * Encodes and decodes the .vec sample file and streams it in both directions. The free functions
 * move the 12-byte header and the 16-bit values between host order and little-endian file bytes,
 * and turn a record's values into an 8-bit image. VecReader opens a regular file, reads the header
 * once, works out from the file size how many whole records fit, and only then sizes its value
 * buffer, which next() refills record by record. VecFileWriter writes a zero-count header into an
 * AtomicFile and appends records built in one reused buffer while counting them. On commit it
 * overwrites the header with the final count before committing the file.
 */
#include "formats/VecFile.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vectortools {
namespace {

// Large buffers: records are small and many, and the tools stream whole files.
constexpr std::size_t kStreamBuffer = 1 << 20;

void putLE32(unsigned char* out, std::int32_t value)
{
    // The unsigned cast gives the two's-complement bytes, so -1 becomes FF FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    out[0] = static_cast<unsigned char>(u);
    out[1] = static_cast<unsigned char>(u >> 8);
    out[2] = static_cast<unsigned char>(u >> 16);
    out[3] = static_cast<unsigned char>(u >> 24);
}

void putLE16(unsigned char* out, std::int16_t value)
{
    const auto u = static_cast<std::uint16_t>(value);
    out[0] = static_cast<unsigned char>(u);
    out[1] = static_cast<unsigned char>(u >> 8);
}

std::int32_t getLE32(const unsigned char* in)
{
    // The bytes are assembled in unsigned arithmetic. Converting back to int32 makes a value with
    // the top bit set negative.
    const std::uint32_t u = std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16
                            | std::uint32_t(in[3]) << 24;
    return static_cast<std::int32_t>(u);
}

std::int16_t getLE16(const unsigned char* in)
{
    // The bytes FF FF give 0xFFFF, which the cast turns into -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | in[1] << 8));
}

// Values in memory are host order; the file is little-endian.
void valuesToFileOrder(const std::int16_t* values, std::int32_t n, unsigned char* out)
{
    if constexpr (std::endian::native == std::endian::little) {
        // On a little-endian host the memory layout already matches the file, so one copy of 2 * n
        // bytes is enough.
        std::memcpy(out, values, static_cast<std::size_t>(n) * 2);
    } else {
        for (std::int32_t i = 0; i < n; ++i)
            putLE16(out + 2 * i, values[i]);
    }
}


} // namespace

int sampleSide(std::int32_t vecsize)
{
    if (vecsize < 1)
        return 0;
    // The root is truncated, not rounded: a vecsize of 600 gives 24, and 2 gives 1.
    return static_cast<int>(std::sqrt(static_cast<double>(vecsize)));
}

void encodeVecHeader(const VecFileHeader& header, unsigned char bytes[12])
{
    // Layout: count at byte 0, vecsize at 4, min at 8, max at 10, all little-endian.
    putLE32(bytes, header.count);
    putLE32(bytes + 4, header.vecsize);
    putLE16(bytes + 8, header.min);
    putLE16(bytes + 10, header.max);
}

VecFileHeader decodeVecHeader(const unsigned char bytes[12])
{
    return {getLE32(bytes), getLE32(bytes + 4), getLE16(bytes + 8), getLE16(bytes + 10)};
}

std::FILE* openVecForReading(const std::string& path) { return platform::openRegularFileStream(path); }

bool ReadVecHeader(std::FILE* stream, VecFileHeader& header)
{
    unsigned char bytes[kVecHeaderBytes];
    if (std::fread(bytes, 1, sizeof bytes, stream) != sizeof bytes)
        return false;
    header = decodeVecHeader(bytes);
    return true;
}

bool ReadVectorSample(std::FILE* stream, std::int32_t vecsize, std::int16_t* values)
{
    if (vecsize < 1)
        return false;
    // The separator byte is read and ignored whatever its value. EOF here means no further record
    // begins.
    if (std::fgetc(stream) == EOF)
        return false;
    const auto n = static_cast<std::size_t>(vecsize);
    // The values are read straight into host int16s. On a big-endian host each one is then rebuilt
    // in place from its little-endian bytes.
    if (std::fread(values, 2, n, stream) != n)
        return false;
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < n; ++i)
            values[i] = getLE16(reinterpret_cast<const unsigned char*>(values + i));
    }
    return true;
}

cv::Mat SampleToImage(const std::int16_t* values, int width, int height)
{
    // A negative width or height gives an empty image. width is the row stride into values, and
    // each pixel keeps the low byte: 256 -> 0, -2 -> 254.
    cv::Mat image(std::max(height, 0), std::max(width, 0), CV_8UC1);
    for (int r = 0; r < image.rows; ++r) {
        auto* row = image.ptr<std::uint8_t>(r);
        const std::int16_t* in = values + static_cast<std::ptrdiff_t>(r) * width;
        for (int c = 0; c < image.cols; ++c)
            row[c] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(in[c]) & 0xFF);
    }
    return image;
}

cv::Mat SampleToImage(const std::int16_t* values, std::int32_t vecsize)
{
    const int side = sampleSide(vecsize);
    return SampleToImage(values, side, side);
}

// ---------------------------------------------------------------------------------------
// VecReader

VecReader::~VecReader() { close(); }

void VecReader::close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_header = {};
    m_hasHeader = false;
    m_side = 0;
    m_fileSize = 0;
    m_wholeRecords = 0;
    m_recordsRead = 0;
    m_values.clear();
    m_values.shrink_to_fit();
}

bool VecReader::open(const std::string& path)
{
    // Closing first resets every field, so reopening a reader starts clean.
    close();
    std::FILE* file = openVecForReading(path);
    if (!file)
        return false;
    struct stat info {};
    // fstat runs on the descriptor of the stream just opened, so the size belongs to that very
    // file.
    if (::fstat(::fileno(file), &info) != 0) {
        std::fclose(file);
        return false;
    }
    m_file = file;
    // setvbuf must come before the first read on the stream.
    std::setvbuf(m_file, nullptr, _IOFBF, kStreamBuffer);
    m_fileSize = static_cast<std::int64_t>(info.st_size);
    m_hasHeader = ReadVecHeader(m_file, m_header);
    // A file shorter than 12 bytes still opens, with an all-zero header and no records, so next()
    // returns false.
    if (!m_hasHeader) {
        m_header = {};
        return true;
    }
    m_side = sampleSide(m_header.vecsize);
    if (m_header.vecsize >= 1) {
        // For vecsize 576 each record takes 1153 bytes, so a file of 12 + 2306 + 100 bytes holds 2
        // whole records.
        const std::int64_t body = m_fileSize - kVecHeaderBytes;
        m_wholeRecords = body / recordBytes(m_header.vecsize);
    }
    // The buffer is sized by the header only once the file is known to hold a record.
    if (m_wholeRecords >= 1)
        m_values.resize(static_cast<std::size_t>(m_header.vecsize));
    return true;
}

bool VecReader::next()
{
    // wholeRecords only decides whether reading starts. After that, records are read until one
    // cannot be read whole.
    if (!m_file || m_wholeRecords < 1)
        return false;
    if (!ReadVectorSample(m_file, m_header.vecsize, m_values.data()))
        return false;
    ++m_recordsRead;
    return true;
}

cv::Mat VecReader::image() const
{
    // The buffer is empty only when open found no whole record, or after close.
    if (m_values.empty())
        return {};
    return SampleToImage(m_values.data(), m_header.vecsize);
}

// ---------------------------------------------------------------------------------------
// VecFileWriter

VecFileWriter::VecFileWriter() = default;

VecFileWriter::~VecFileWriter() { discard(); }

bool VecFileWriter::fail(const std::string& what)
{
    m_error = what;
    // Every refusal discards the temporary file, so after an error the writer must be opened
    // again.
    discard();
    return false;
}

bool VecFileWriter::failed()
{
    return fail(m_file ? m_file->reason() : std::string("no file is open"));
}

bool VecFileWriter::open(const std::string& targetPath, std::int32_t vecsize)
{
    // Any unfinished earlier file is dropped and the last error is cleared before the new target
    // is set up.
    discard();
    m_error.clear();
    if (vecsize < 1)
        return fail("the vector size must be at least 1");
    if (targetPath.empty())
        return fail("no file name");
    m_file = std::make_unique<platform::AtomicFile>(targetPath);
    if (!m_file->open())
        return failed();
    m_vecsize = vecsize;
    m_count = 0;
    // The record buffer of 1 + 2 * vecsize bytes is allocated once here and reused by every
    // writeSample.
    m_record.assign(static_cast<std::size_t>(recordBytes(vecsize)), 0);
    // A placeholder: the real count goes in on commit.
    unsigned char header[kVecHeaderBytes];
    encodeVecHeader(VecFileHeader{0, vecsize, 0, 0}, header);
    if (!m_file->write(header, sizeof header))
        return failed();
    return true;
}

bool VecFileWriter::writeRecord()
{
    if (!m_file->write(m_record.data(), m_record.size()))
        return failed();
    ++m_count;
    return true;
}

bool VecFileWriter::writeSample(const std::int16_t* values)
{
    if (!isOpen())
        return false;
    // The separator byte is always written as 0.
    m_record[0] = 0;
    valuesToFileOrder(values, m_vecsize, m_record.data() + 1);
    return writeRecord();
}

bool VecFileWriter::writeSample(const cv::Mat& grey)
{
    if (!isOpen())
        return false;
    // Only the pixel total must match vecsize, so a 24x24 image and a 1x576 image both fit a
    // vecsize of 576.
    if (grey.type() != CV_8UC1 || static_cast<std::int64_t>(grey.total()) != m_vecsize)
        return fail("a sample image does not match the vector size");
    m_record[0] = 0;
    unsigned char* out = m_record.data() + 1;
    // Rows are read through ptr, so an image whose rows are not contiguous is copied correctly.
    // Each pixel becomes a low byte and a zero high byte: value 0..255, little-endian.
    for (int r = 0; r < grey.rows; ++r) {
        const auto* row = grey.ptr<std::uint8_t>(r);
        for (int c = 0; c < grey.cols; ++c) {
            *out++ = row[c];
            *out++ = 0;
        }
    }
    return writeRecord();
}

bool VecFileWriter::writeRecords(const void* bytes, std::int64_t byteCount)
{
    if (!isOpen())
        return false;
    const std::int64_t size = recordBytes(m_vecsize);
    // Only whole records are taken: with 1153-byte records, 2306 bytes is accepted as 2 records
    // and 2000 is refused. A byteCount of 0 is accepted and writes nothing.
    if (byteCount < 0 || byteCount % size != 0)
        return fail("a block of records is not whole");
    if (!m_file->write(bytes, static_cast<std::size_t>(byteCount)))
        return failed();
    m_count += byteCount / size;
    return true;
}

bool VecFileWriter::isOpen() const { return m_file && m_file->isOpen(); }

bool VecFileWriter::commit()
{
    if (!isOpen())
        return false;
    // The count is checked before the header is touched; a count past the int32 range fails and
    // discards the file.
    if (m_count > std::numeric_limits<std::int32_t>::max())
        return fail("too many vectors for one file");
    unsigned char header[kVecHeaderBytes];
    encodeVecHeader(VecFileHeader{static_cast<std::int32_t>(m_count), m_vecsize, 0, 0}, header);
    // The header must hold the final count before commit renames the file over the target.
    if (!m_file->overwrite(0, header, sizeof header) || !m_file->commit())
        return failed();
    // Releasing the file makes isOpen() false, and the destructor's discard() then has nothing to
    // drop.
    m_file.reset();
    return true;
}

void VecFileWriter::discard()
{
    if (m_file)
        m_file->discard();
}

} // namespace vectortools
