#pragma once
// Reproducible random bytes for records and buffers.
#include <QByteArray>
#include <random>

inline QByteArray randomBytes(int length, unsigned seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes(length, '\0');
    for (char& b : bytes)
        b = static_cast<char>(generator() & 0xff);
    return bytes;
}
