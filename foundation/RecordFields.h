#pragma once
// Fields of the suite's fixed-layout records (project files, recent-items lists, camera
// records, datagrams, profile values): little-endian int32 and double, and UTF-16LE text in
// a field of fixed width. Never a struct's memory, never wchar_t. A field that does not lie
// inside the record is neither written nor read.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace foundation {

// Whether `bytes` bytes from `offset` lie inside the record.
bool fieldFits(QByteArrayView record, qsizetype offset, qsizetype bytes);

// False, and nothing written, when the field does not fit.
bool putInt32(QByteArray& record, qsizetype offset, std::int32_t value);
bool putDouble(QByteArray& record, qsizetype offset, double value);
// 0 when the field does not fit.
std::int32_t getInt32(QByteArrayView record, qsizetype offset);
double getDouble(QByteArrayView record, qsizetype offset);

// At most `units` UTF-16 units of `text`, one fewer where the cut would part a surrogate pair.
QString cutText(const QString& text, qsizetype units);

enum class TextEnd {
    Nul,  // the field keeps at least one NUL: the text gets `units - 1` units at most
    Full, // the text may fill the whole field
};
// Clears the field of `units` UTF-16 units at `offset`, then writes the text cut to fit.
bool putText(QByteArray& record, qsizetype offset, qsizetype units, const QString& text, TextEnd end = TextEnd::Nul);
// The text up to its NUL, read no further than the field's width (a stored field may lack
// its NUL). Empty when the field does not fit.
QString getText(QByteArrayView record, qsizetype offset, qsizetype units);

} // namespace foundation
