/*
 * Splits incoming bytes into fixed-size buffers, carrying the remainder from one push() to the
 * next until flush() hands it out.
 */
#include "platform/audio_source.h"

namespace moxiwell {

AudioSource::~AudioSource() = default;

QList<QByteArray> PcmChunker::push(const QByteArray& data)
{
    pending_.append(data);
    QList<QByteArray> out;
    qsizetype at = 0;
    // With size_ 4, 3 held bytes and 6 new ones yield two buffers and leave 1 byte.
    while (pending_.size() - at >= size_) {
        out.append(pending_.mid(at, size_));
        at += size_;
    }
    pending_.remove(0, at);
    return out;
}

QByteArray PcmChunker::flush()
{
    return std::exchange(pending_, {});
}

} // namespace moxiwell
