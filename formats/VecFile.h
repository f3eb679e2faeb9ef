#pragma once
// The sample vector file (.vec): a 12-byte header {count, vecsize, min, max} and `count`
// records of one separator byte and `vecsize` little-endian 16-bit grey values, row by row.
// One module reads and writes it for every program and tool of the suite.
//
// Plain C++ with OpenCV core; paths are UTF-8 (the file system's own bytes).
#include <opencv2/core.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class AtomicFile;
}

namespace vectortools {

inline constexpr std::int64_t kVecHeaderBytes = 12;

struct VecFileHeader {
    std::int32_t count = 0;   // records that follow, as the writer claimed
    std::int32_t vecsize = 0; // values per record (width times height)
    std::int16_t min = 0;     // written as 0, used by nobody
    std::int16_t max = 0;     // written as 0, used by nobody

    bool operator==(const VecFileHeader&) const = default;
};

// Bytes of one record: 1 + 2 * vecsize, in 64 bits so that no header can overflow it.
inline std::int64_t recordBytes(std::int64_t vecsize) { return 1 + 2 * vecsize; }

// The side of the square sample image: the truncated square root of vecsize (576 -> 24,
// 575 -> 23); 0 for a vecsize below 1.
int sampleSide(std::int32_t vecsize);

// The header as 12 bytes and back.
void encodeVecHeader(const VecFileHeader& header, unsigned char bytes[12]);
VecFileHeader decodeVecHeader(const unsigned char bytes[12]);

// Opens a .vec file for reading ("rb"); null unless the path names a regular file. A named
// pipe or a device is refused without waiting for a writer, so no caller can hang on one.
std::FILE* openVecForReading(const std::string& path);

// Reads the 12 header bytes; false when the stream ends before them.
bool ReadVecHeader(std::FILE* stream, VecFileHeader& header);
// Reads one record: the separator, then vecsize values into `values` (which holds at least
// vecsize entries). True only when the whole record was read.
bool ReadVectorSample(std::FILE* stream, std::int32_t vecsize, std::int16_t* values);

// The square side x side 8-bit image of a record: pixel (r, c) is the low byte of value
// r * side + c (300 -> 44, -1 -> 255); values past side * side are not used.
cv::Mat SampleToImage(const std::int16_t* values, std::int32_t vecsize);
// The width x height 8-bit image of a record whose vecsize is width * height, same rule.
cv::Mat SampleToImage(const std::int16_t* values, int width, int height);

// Reads a .vec file record by record to its end, ignoring `count` (the viewer, the
// extractor and the trainer's tool read this way). A file shorter than its header, a
// vecsize below 1, or a record larger than the file yields no sample, and nothing is
// allocated on the header's word.
class VecReader {
public:
    VecReader() = default;
    ~VecReader();
    VecReader(const VecReader&) = delete;
    VecReader& operator=(const VecReader&) = delete;

    // Opens the file and reads its header; false only when the file cannot be opened
    // (a folder cannot be opened either). A damaged file opens and yields no sample.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    // The header as read; all zero when the file is shorter than 12 bytes.
    const VecFileHeader& header() const { return m_header; }
    bool hasHeader() const { return m_hasHeader; }
    int side() const { return m_side; }
    // Whole records that fit between the header and the end of the file (0 for a file
    // that can hold no sample).
    std::int64_t wholeRecords() const { return m_wholeRecords; }

    // Reads the next whole record; false at the end of the file or when there is none.
    bool next();
    // The values of the record last read (vecsize entries).
    const std::vector<std::int16_t>& values() const { return m_values; }
    // The square sample image of the record last read.
    cv::Mat image() const;

private:
    std::FILE* m_file = nullptr;
    VecFileHeader m_header;
    bool m_hasHeader = false;
    int m_side = 0;
    std::int64_t m_fileSize = 0;
    std::int64_t m_wholeRecords = 0;
    std::int64_t m_recordsRead = 0;
    std::vector<std::int16_t> m_values;
};

// Writes a .vec file the safe way (platform::AtomicFile): into a temporary file beside the
// target, the final count put into the header, and renamed over the target only on commit(),
// once every byte is on the disk. Until then an earlier file of that name stays as it was; a
// writer that is not committed leaves no temporary file behind. A target that is a link is
// followed; one that exists and is no regular file (a folder, a pipe, a device) is refused.
class VecFileWriter {
public:
    VecFileWriter();
    ~VecFileWriter();
    VecFileWriter(const VecFileWriter&) = delete;
    VecFileWriter& operator=(const VecFileWriter&) = delete;

    // Creates the temporary file for records of vecsize values (vecsize >= 1).
    bool open(const std::string& targetPath, std::int32_t vecsize);
    bool isOpen() const;

    // One record of vecsize values.
    bool writeSample(const std::int16_t* values);
    // One record from an 8-bit grey image of exactly vecsize pixels, row by row.
    bool writeSample(const cv::Mat& grey);
    // Whole records as raw bytes (separator included), as a merge copies them; byteCount
    // must be a multiple of the record size.
    bool writeRecords(const void* bytes, std::int64_t byteCount);

    std::int64_t count() const { return m_count; }
    std::int32_t vecsize() const { return m_vecsize; }

    // Puts the count into the header, flushes to disk and renames over the target.
    // Refuses (and discards) when the count does not fit the header's 32-bit field.
    bool commit();
    // Drops the temporary file; the target is untouched.
    void discard();

    // What went wrong last, for messages.
    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& what);
    // fail() with the file's own reason.
    bool failed();
    bool writeRecord();

    std::unique_ptr<platform::AtomicFile> m_file;
    std::int32_t m_vecsize = 0;
    std::int64_t m_count = 0;
    std::vector<unsigned char> m_record;
    std::string m_error;
};

} // namespace vectortools
