#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace moxiwell {

// One running recognition. It is fed audio, reports the transcription so far as it grows,
// and ends with a final result or a failure. It deletes itself (deleteLater) once it has
// ended, so its owner holds it through a QPointer.
class RecognitionTask : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~RecognitionTask() override;

    // Feeds raw PCM (16-bit little-endian, 16 kHz, mono).
    virtual void append(const QByteArray& pcm) = 0;
    // No more audio comes; the final result is still reported.
    virtual void endAudio() = 0;
    // Ends the recognition at once; nothing more is reported.
    virtual void cancel() = 0;

signals:
    // The whole transcription so far (not an increment). After a final one nothing follows.
    void result(const QString& text, bool isFinal);
    // The recognition ended without a (further) result.
    void failed();
};

// A recogniser for a locale such as "uk-UA".
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer();
    // True when a recognition for the locale can be attempted.
    [[nodiscard]] virtual bool available(const QString& locale) const = 0;
    // Starts a recognition owned by parent; nullptr when it could not start.
    virtual RecognitionTask* recognize(const QString& locale, QObject* parent) = 0;
};

} // namespace moxiwell
