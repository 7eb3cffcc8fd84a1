#pragma once

#include <QByteArray>
#include <QObject>

namespace moxiwell {

// The microphone as dictation sees it: raw PCM (16-bit little-endian, 16 kHz, mono)
// delivered in buffers of `framesPerBuffer` frames while it runs.
class AudioSource : public QObject {
    Q_OBJECT

public:
    static constexpr int sampleRate = 16000;
    static constexpr int framesPerBuffer = 1024;
    static constexpr int bytesPerFrame = 2;

    using QObject::QObject;
    ~AudioSource() override;

    // Starts capturing from the default input; false when the input could not start.
    virtual bool start() = 0;
    // Stops capturing. Audio captured but not yet delivered is emitted first, possibly as a
    // shorter buffer. Does nothing when not running.
    virtual void stop() = 0;

signals:
    void buffer(const QByteArray& pcm);
};

// Cuts a byte stream into buffers of a fixed size; the tail is handed out on flush.
class PcmChunker {
public:
    explicit PcmChunker(qsizetype bufferBytes) : size_(bufferBytes) {}
    // Appends data and returns every complete buffer it now holds, in order.
    QList<QByteArray> push(const QByteArray& data);
    // Returns what is left (may be empty) and starts over.
    QByteArray flush();

private:
    qsizetype size_;
    QByteArray pending_;
};

} // namespace moxiwell
