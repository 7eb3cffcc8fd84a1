#pragma once

#include "platform/speech_recognizer.h"

#include <chrono>
#include <functional>

namespace moxiwell {

// The command line of the recogniser program, as the user set it ("speechCommand").
[[nodiscard]] QString settingsSpeechCommand();

// A recogniser that runs a program the user names. The command line is split into a program
// and its arguments (double quotes group words) and the program is started directly, never
// through a shell. It gets raw PCM (16-bit little-endian, 16 kHz, mono) on its standard input
// and the locale in MOXIWELL_SPEECH_LOCALE; each line it writes is the transcription so far.
// When its input ends it writes its last line and exits with status 0: that last line is the
// final result. Its standard error is passed through to ours.
class ProgramRecognizer final : public SpeechRecognizer {
public:
    using CommandProvider = std::function<QString()>;

    // `grace` is how long a program may keep running after its input ended before it is
    // terminated; a program that ignores SIGTERM is killed one second later.
    explicit ProgramRecognizer(CommandProvider command = settingsSpeechCommand,
                               std::chrono::milliseconds grace = std::chrono::seconds(5));

    [[nodiscard]] bool available(const QString& locale) const override;
    RecognitionTask* recognize(const QString& locale, QObject* parent) override;

private:
    [[nodiscard]] QStringList commandLine() const;

    CommandProvider command_;
    std::chrono::milliseconds grace_;
};

} // namespace moxiwell
