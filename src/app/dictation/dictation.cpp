#include "app/dictation/dictation.h"

#include "platform/audio_source.h"
#include "platform/program_recognizer.h"
#include "platform/qt_audio_source.h"
#include "platform/speech_permissions.h"
#include "platform/speech_recognizer.h"

#include <QLocale>

namespace moxiwell {

QString recognitionLocale(const QStringList& preferredLanguages, const QString& currentLocale)
{
    for (const QString& language : preferredLanguages) {
        if (language.startsWith(QLatin1String("uk")))
            return QStringLiteral("uk-UA");
    }
    return currentLocale;
}

namespace {

Dictation::Services desktopServices()
{
    return {
        .permissions = std::make_unique<DesktopSpeechPermissions>(),
        .audio = std::make_unique<QtAudioSource>(),
        .recognizer = std::make_unique<ProgramRecognizer>(),
        .preferredLanguages = [] { return QLocale::system().uiLanguages(); },
        .currentLocale = [] { return QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-')); },
    };
}

} // namespace

Dictation::Dictation(QObject* parent) : Dictation(desktopServices(), parent) {}

Dictation::Dictation(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

Dictation::~Dictation()
{
    // Recognitions still finishing after a stop would call text callbacks whose owners may
    // be gone with this object: end them without a word.
    stop(StopMode::Discard);
}

QString Dictation::locale() const
{
    return recognitionLocale(
        services_.preferredLanguages ? services_.preferredLanguages() : QStringList{},
        services_.currentLocale ? services_.currentLocale() : QLocale::system().name());
}

void Dictation::toggle(TextCallback onText)
{
    if (listening_) {
        stop();
        return;
    }
    allowed([self = QPointer(this), onText = std::move(onText)](bool ok) {
        if (!self)
            return;
        if (ok)
            self->start(onText);
        else
            self->setBlocked(true);
    });
}

void Dictation::allowed(std::function<void(bool)> answer)
{
    SpeechPermissions* permissions = services_.permissions.get();
    if (!permissions) {
        answer(false);
        return;
    }
    // The permissions object lives as long as this object; the answers are dropped once it
    // is gone.
    permissions->requestSpeech(
        [self = QPointer(this), answer = std::move(answer)](bool speech) mutable {
            if (!self)
                return;
            if (!speech) {
                answer(false);
                return;
            }
            self->services_.permissions->requestMicrophone(
                [self, answer = std::move(answer)](bool microphone) {
                    if (self)
                        answer(microphone);
                });
        });
}

void Dictation::start(TextCallback onText)
{
    // A second start (two permission checks answered in a row) would orphan the running
    // recognition and its program.
    if (listening_)
        return;
    const QString lang = locale();
    SpeechRecognizer* recognizer = services_.recognizer.get();
    if (!recognizer || !recognizer->available(lang)) {
        setBlocked(true);
        return;
    }
    AudioSource* audio = services_.audio.get();
    if (!audio || !audio->start())
        return;
    RecognitionTask* task = recognizer->recognize(lang, this);
    if (!task) {
        audio->stop();
        setBlocked(true);
        return;
    }
    connect(audio, &AudioSource::buffer, task, &RecognitionTask::append);

    setBlocked(false);
    task_ = task;
    setListening(true);

    // Results are delivered to this recognition's own callback, also after a stop that lets
    // the final text through. A final result or a failure ends the recognition, but only if
    // it is still the current one: a later recognition keeps running.
    connect(task, &RecognitionTask::result, this,
            [this, task, onText = std::move(onText)](const QString& text, bool isFinal) {
                if (onText)
                    onText(text);
                if (isFinal && task_ == task)
                    stop();
            });
    connect(task, &RecognitionTask::failed, this, [this, task] {
        if (task_ == task)
            stop();
    });
}

void Dictation::stop(StopMode mode)
{
    if (mode == StopMode::Discard) {
        // Also silence recognitions still finishing after an earlier stop: a final text
        // arriving after a submit would refill the line that was just cleared.
        for (RecognitionTask* task : findChildren<RecognitionTask*>(Qt::FindDirectChildrenOnly)) {
            if (task == task_)
                continue;
            task->disconnect(this);
            task->cancel();
        }
    }
    if (!listening_)
        return;
    RecognitionTask* task = task_.data();
    if (services_.audio) {
        services_.audio->stop(); // delivers the last captured audio to the task
        if (task)
            services_.audio->disconnect(task);
    }
    task_.clear();
    if (task) {
        if (mode == StopMode::Discard) {
            task->disconnect(this);
            task->cancel();
        } else {
            task->endAudio();
        }
    }
    setListening(false);
}

void Dictation::setListening(bool on)
{
    if (listening_ == on)
        return;
    listening_ = on;
    emit listeningChanged();
}

void Dictation::setBlocked(bool on)
{
    if (blocked_ == on)
        return;
    blocked_ = on;
    emit blockedChanged();
}

} // namespace moxiwell
