/*
 * Captures the default microphone as 16-bit mono PCM and emits it in chunks. Each time the device
 * has data, drain() feeds it to the chunker and emits the buffers that come back. start() keeps
 * the source only once capture has begun, and stop() emits what remains.
 */
#include "platform/qt_audio_source.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

namespace moxiwell {

QtAudioSource::QtAudioSource(QObject* parent) : AudioSource(parent) {}

QtAudioSource::~QtAudioSource()
{
    if (source_)
        source_->stop();
}

bool QtAudioSource::start()
{
    if (source_)
        return true;
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!input.isFormatSupported(format))
        return false;

    auto source = std::make_unique<QAudioSource>(input, format);
    // Asks for room for four chunks, so that a late drain() need not lose samples at once.
    source->setBufferSize(framesPerBuffer * bytesPerFrame * 4);
    QIODevice* device = source->start();
    if (!device || source->error() != QAudio::NoError) {
        source->stop();
        return false;
    }
    source_ = std::move(source);
    device_ = device;
    chunker_.flush();
    connect(device_, &QIODevice::readyRead, this, &QtAudioSource::drain);
    return true;
}

void QtAudioSource::drain()
{
    if (!device_)
        return;
    for (const QByteArray& pcm : chunker_.push(device_->readAll()))
        emit buffer(pcm);
}

void QtAudioSource::stop()
{
    if (!source_)
        return;
    drain();
    const QByteArray tail = chunker_.flush();
    device_->disconnect(this);
    // The device belongs to the source, so it is drained and disconnected before this point. The
    // tail is emitted after the members are cleared, when a slot may already call start() again.
    source_->stop();
    source_.reset();
    device_ = nullptr;
    if (!tail.isEmpty())
        emit buffer(tail);
}

} // namespace moxiwell
