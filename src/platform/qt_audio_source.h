/*
 * Declares a microphone source that keeps its capture and chunking state between start() and
 * stop().
 */
#pragma once

#include "platform/audio_source.h"

#include <memory>

class QAudioSource;
class QIODevice;

namespace moxiwell {

// AudioSource over Qt Multimedia's default audio input.
class QtAudioSource final : public AudioSource {
    Q_OBJECT

public:
    explicit QtAudioSource(QObject* parent = nullptr);
    // Defined in the .cpp file, because unique_ptr needs the complete QAudioSource type to delete
    // it.
    ~QtAudioSource() override;

    bool start() override;
    void stop() override;

private:
    void drain();

    std::unique_ptr<QAudioSource> source_;
    // Owned by source_, and null while there is no source.
    QIODevice* device_ = nullptr;
    PcmChunker chunker_{framesPerBuffer * bytesPerFrame};
};

} // namespace moxiwell
