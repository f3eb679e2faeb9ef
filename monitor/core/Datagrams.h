#pragma once
// What a camera broadcasts: one encrypted detection datagram per detection, and for a camera
// with its image-capture flag set an encrypted snapshot header followed by the PNG in clear
// pieces. Layouts: 96 plain bytes, little-endian, the name UTF-16LE in 32 units; encrypted
// with AES-128 (ECB, PKCS#7) into 112 bytes.
#include "foundation/CAESNoWnd.h"
#include "monitor/core/DatagramTargets.h"
#include "platform/Udp.h"

#include <QByteArray>
#include <QString>

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>

namespace monitor {

inline constexpr int kDatagramPlainSize = 96;
inline constexpr int kDatagramWireSize = 112;

// Camera number + 1, name, x, y, width, height, 0, level weight. The rectangle is in pixels of
// the frame as the stream delivers it.
QByteArray detectionDatagram(int cameraNumber, const QString& cameraName, const cv::Rect& detection,
                                double levelWeight);
// Camera number (without + 1), name, four zeros, the PNG's byte count, 0.0.
QByteArray imageHeaderDatagram(int cameraNumber, const QString& cameraName, std::int32_t pngSize);

// Where a camera's results go. Called on the camera's worker thread.
class DatagramSink {
public:
    virtual ~DatagramSink() = default;
    virtual void sendDetection(int cameraNumber, const QString& cameraName, const cv::Rect& detection,
                               double levelWeight) = 0;
    virtual void sendSnapshot(int cameraNumber, const QString& cameraName, const QByteArray& png) = 0;
};

// One socket with its own cipher and plain record: the detection sender and the image sender.
class DatagramSender {
public:
    // A non-blocking UDP socket with broadcast allowed, aimed at address:port. When the socket
    // cannot be made or the address is refused, one trace is written and nothing is ever sent.
    DatagramSender(const QString& address, quint16 port, const QString& keyText, int sendBufferBytes = 0);

    bool usable() const { return m_usable; }
    // Encrypts the plain record into 112 bytes and sends them. Failures are not reported: the
    // next frame sends again.
    void sendEncrypted(const QByteArray& plain);
    void sendClear(const QByteArray& bytes);

private:
    platform::UdpSocket m_socket;
    CAESNoWnd m_cipher;
    QString m_address;
    quint16 m_port;
    bool m_usable = false;
    QByteArray m_sendBuffer;
};

// The pair of senders of one camera, made on its worker's thread.
class DatagramSenders : public DatagramSink {
public:
    // The image socket's send buffer: a snapshot leaves in one burst of pieces.
    static constexpr int kImageSendBuffer = 1 << 20;

    explicit DatagramSenders(const DatagramTargets& targets);

    void sendDetection(int cameraNumber, const QString& cameraName, const cv::Rect& detection,
                       double levelWeight) override;
    // The header, then the pieces in order.
    void sendSnapshot(int cameraNumber, const QString& cameraName, const QByteArray& png) override;

private:
    DatagramSender m_detections;
    DatagramSender m_images;
};

} // namespace monitor
