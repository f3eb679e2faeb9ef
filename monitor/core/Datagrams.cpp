/*
 * Builds the 96-byte plain records a camera sends, and the sockets that send them.
 * detectionDatagram and imageHeaderDatagram fill a zeroed buffer at fixed offsets. A
 * DatagramSender either encrypts such a record to 112 bytes and sends it, or sends bytes in clear.
 * DatagramSenders pairs a detection sender and an image sender aimed at one address on their own
 * ports; a snapshot leaves as one encrypted header on the image port, followed by the PNG's clear
 * pieces. A sender whose setup failed drops everything given to it.
 */
#include "monitor/core/Datagrams.h"

#include "monitor/core/MonitorLog.h"
#include "monitor/core/Snapshot.h"
#include "foundation/RecordFields.h"

#include <limits>

namespace monitor {
namespace {

// The plain layout: the number's four bytes at 0; 32 name units of two bytes from 4 to 68; four
// int32 rectangle values from 68 to 84; an int32 count at 84; and an eight-byte double at 88,
// which ends at 96.
constexpr int kNumberOffset = 0;
constexpr int kNameOffset = 4, kNameUnits = 32;
constexpr int kRectOffset = 68;
constexpr int kCountOffset = 84;
constexpr int kWeightOffset = 88;

// The detection record carries the number one higher than the header record does; at the int32
// maximum it stays at the maximum.
std::int32_t plusOne(int number)
{
    // A number from the file may be anything; never overflow.
    return number == std::numeric_limits<std::int32_t>::max() ? number : number + 1;
}

} // namespace

QByteArray detectionDatagram(int cameraNumber, const QString& cameraName, const cv::Rect& detection,
                                double levelWeight)
{
    // Zero-filled, so every byte that no put call reaches stays zero.
    QByteArray plain(kDatagramPlainSize, '\0');
    foundation::putInt32(plain, kNumberOffset, plusOne(cameraNumber));
    foundation::putText(plain, kNameOffset, kNameUnits, cameraName);
    foundation::putInt32(plain, kRectOffset, detection.x);
    foundation::putInt32(plain, kRectOffset + 4, detection.y);
    foundation::putInt32(plain, kRectOffset + 8, detection.width);
    foundation::putInt32(plain, kRectOffset + 12, detection.height);
    foundation::putInt32(plain, kCountOffset, 0);
    foundation::putDouble(plain, kWeightOffset, levelWeight);
    return plain;
}

QByteArray imageHeaderDatagram(int cameraNumber, const QString& cameraName, std::int32_t pngSize)
{
    QByteArray plain(kDatagramPlainSize, '\0');
    // Unlike the detection record, the number is sent as stored. The rectangle bytes stay zero
    // from the fill, and the count field carries the PNG's byte count.
    foundation::putInt32(plain, kNumberOffset, cameraNumber);
    foundation::putText(plain, kNameOffset, kNameUnits, cameraName);
    foundation::putInt32(plain, kCountOffset, pngSize);
    foundation::putDouble(plain, kWeightOffset, 0.0);
    return plain;
}

DatagramSender::DatagramSender(const QString& address, quint16 port, const QString& keyText, int sendBufferBytes)
    : m_cipher(keyText), m_address(address), m_port(port)
{
    // A refused address leaves m_usable false, so every later send returns without touching the
    // socket.
    if (!platform::UdpSocket::addressAllowed(address)) {
        qCDebug(monitorLog()) << "datagram address refused:" << address;
        return;
    }
    // Broadcast allowed (harmless for a unicast address); never block a camera's frames.
    if (!m_socket.enableBroadcast() || !m_socket.setNonBlocking()) {
        qCDebug(monitorLog()) << "datagram socket cannot be made:" << m_socket.lastError();
        // Closed, and m_usable stays false: no send is ever tried on this socket.
        m_socket.close();
        return;
    }
    // The kernel may grant less; that is no error.
    if (sendBufferBytes > 0)
        m_socket.setSendBufferSize(sendBufferBytes);
    // Reached only when every setup step succeeded.
    m_usable = true;
}

void DatagramSender::sendEncrypted(const QByteArray& plain)
{
    // With PKCS#7, 96 plain bytes become 112: 96 is a multiple of 16, so a whole block of padding
    // is added. A result of any other size is dropped, not sent.
    if (!m_usable || m_cipher.EncryptBuffer(plain, m_sendBuffer) != kDatagramWireSize)
        return;
    m_socket.sendTo(m_sendBuffer, m_address, m_port);
}

void DatagramSender::sendClear(const QByteArray& bytes)
{
    // The PNG pieces go unencrypted; only the header before them is encrypted.
    if (m_usable)
        m_socket.sendTo(bytes, m_address, m_port);
}

// Both senders share the address and the key. Only the image sender asks for a larger send buffer;
// the detection sender keeps the socket's default.
DatagramSenders::DatagramSenders(const DatagramTargets& targets)
    : m_detections(targets.address, targets.detectionPort, targets.keyText),
      m_images(targets.address, targets.imagePort, targets.keyText, kImageSendBuffer)
{
}

void DatagramSenders::sendDetection(int cameraNumber, const QString& cameraName, const cv::Rect& detection,
                                    double levelWeight)
{
    m_detections.sendEncrypted(detectionDatagram(cameraNumber, cameraName, detection, levelWeight));
}

void DatagramSenders::sendSnapshot(int cameraNumber, const QString& cameraName, const QByteArray& png)
{
    // The header holds the size as an int32. An empty PNG, or one too large for that field,
    // therefore sends nothing at all, not even the header.
    if (png.isEmpty() || png.size() > std::numeric_limits<std::int32_t>::max())
        return;
    m_images.sendEncrypted(imageHeaderDatagram(cameraNumber, cameraName, static_cast<std::int32_t>(png.size())));
    // Pieces are sent in offset order, right after the header, on the same socket.
    for (const QByteArray& piece : pngPieces(png))
        m_images.sendClear(piece);
}

} // namespace monitor
