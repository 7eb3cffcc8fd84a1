#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace moxiwell {

class AudioSource;
class RecognitionTask;
class SpeechPermissions;
class SpeechRecognizer;

// The locale to recognise: "uk-UA" when one of the preferred languages begins with "uk",
// else the current locale.
[[nodiscard]] QString recognitionLocale(const QStringList& preferredLanguages,
                                        const QString& currentLocale);

// Turns speech from the microphone into text for the capture field. The capture field owns
// one instance, calls toggle() from its mic button and stop(StopMode::Discard) when it
// submits a line; views read `listening` and `blocked`.
class Dictation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dictation is owned by the capture field")
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(bool blocked READ blocked NOTIFY blockedChanged)

public:
    // Receives the whole transcription so far, not an increment.
    using TextCallback = std::function<void(const QString& text)>;

    // What a stop does with results of the recognition that are still to come.
    enum class StopMode {
        Deliver, // the final result still reaches the text callback
        Discard, // nothing more reaches the text callback
    };

    struct Services {
        std::unique_ptr<SpeechPermissions> permissions;
        std::unique_ptr<AudioSource> audio;
        std::unique_ptr<SpeechRecognizer> recognizer; // none: dictation is unavailable
        std::function<QStringList()> preferredLanguages;
        std::function<QString()> currentLocale;
    };

    // The desktop services: the default audio input and the recogniser program named by the
    // "speechCommand" setting.
    explicit Dictation(QObject* parent = nullptr);
    Dictation(Services services, QObject* parent = nullptr);
    ~Dictation() override;

    [[nodiscard]] bool listening() const { return listening_; }
    [[nodiscard]] bool blocked() const { return blocked_; }

    // Stops a running recognition (its final text is still delivered), or asks for the
    // permissions and then starts one; refused permissions set `blocked`.
    void toggle(TextCallback onText);
    // Starts a recognition at once; does nothing while one is running.
    void start(TextCallback onText);
    // Ends a running recognition; does nothing when none runs. Discard also silences the
    // recognitions of earlier stops whose final text is still to come.
    void stop(StopMode mode = StopMode::Deliver);
    // Answers true when both speech recognition and the microphone are allowed; the
    // microphone is asked only after speech was allowed.
    void allowed(std::function<void(bool)> answer);

signals:
    void listeningChanged();
    void blockedChanged();

private:
    void setListening(bool on);
    void setBlocked(bool on);
    [[nodiscard]] QString locale() const;

    Services services_;
    QPointer<RecognitionTask> task_;
    bool listening_ = false;
    bool blocked_ = false;
};

} // namespace moxiwell
