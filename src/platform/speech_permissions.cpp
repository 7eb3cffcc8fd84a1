/*
 * Both desktop answers go through a zero-delay timer on the application object, so the callback
 * runs after the request has returned; the microphone is looked up at that later moment.
 */
#include "platform/speech_permissions.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>

namespace moxiwell {

SpeechPermissions::~SpeechPermissions() = default;

void DesktopSpeechPermissions::requestSpeech(Answer answer)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [answer = std::move(answer)] { answer(true); });
}

void DesktopSpeechPermissions::requestMicrophone(Answer answer)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [answer = std::move(answer)] {
        answer(!QMediaDevices::defaultAudioInput().isNull());
    });
}

} // namespace moxiwell
