/*
 * Drives dictation with a fake microphone and fake permissions, but with a real child process as
 * the recogniser. A toggle asks for the permissions and starts the program and the audio; each
 * spoken word goes to the program as a line, and what it writes back arrives through the text
 * callback. The permission fakes answer at once, so the state can be read straight after a toggle,
 * whereas text and process exits arrive through the event loop and need a wait with a limit. The
 * settings are read through callbacks, so a test can change them between starts.
 */
#include "app/dictation/dictation.h"

#include "platform/audio_source.h"
#include "platform/program_recognizer.h"
#include "platform/speech_permissions.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace moxiwell;
using namespace std::chrono_literals;

namespace {

// Answers inside the request itself, so a whole start is decided before the toggle returns. The
// counters tell a question that was refused from one that was never asked.
struct FakePermissions final : SpeechPermissions {
    bool speech = true;
    bool microphone = true;
    int speechAsked = 0;
    int microphoneAsked = 0;
    void requestSpeech(Answer answer) override
    {
        ++speechAsked;
        answer(speech);
    }
    void requestMicrophone(Answer answer) override
    {
        ++microphoneAsked;
        answer(microphone);
    }
};

// A microphone the test speaks into: each buffer it feeds is one line ("word") for the
// fake recogniser program.
struct FakeAudio final : AudioSource {
    // Becomes both the result of start() and the value of `running`, so a refused start leaves the
    // microphone off.
    bool canStart = true;
    bool running = false;
    bool start() override { return running = canStart; }
    void stop() override { running = false; }
    // Does not look at `running`: a test can also feed a word after the audio has stopped. The
    // newline is what ends a word for the program.
    void say(const char* word) { emit buffer(QByteArray(word) + '\n'); }
};

// The path is quoted because the setting is a whole command line, in which a space would otherwise
// split the path. The macro has to expand to a string literal, as QStringLiteral accepts nothing
// else.
QString fake(const QString& args = {})
{
    return QStringLiteral("\"%1\" %2").arg(QStringLiteral(FAKE_RECOGNIZER), args);
}

// Dictation wired to the fakes; `command` is the recogniser setting.
struct Rig {
    // The constructor hands this object and the audio to the dictation, which owns them from then
    // on; the raw pointers only let a test reach them and are valid as long as the dictation
    // lives. Both, like the settings, are declared before it because its initialiser uses them.
    FakePermissions* permissions = new FakePermissions;
    FakeAudio* audio = new FakeAudio;
    QString command = fake();
    QStringList preferred{QStringLiteral("en-US")};
    Dictation dictation;
    QStringList texts; // every text callback, in order
    QString line;      // the capture field's line: each text replaces it

    // The lambdas keep `this`, so a Rig has to stay where it was built. The current locale is
    // fixed to one that no test prefers, which makes a fallback to it recognisable.
    Rig()
        : dictation({
              .permissions = std::unique_ptr<SpeechPermissions>(permissions),
              .audio = std::unique_ptr<AudioSource>(audio),
              .recognizer = std::make_unique<ProgramRecognizer>([this] { return command; }, 1s),
              .preferredLanguages = [this] { return preferred; },
              .currentLocale = [] { return QStringLiteral("de-DE"); },
          })
    {
    }
    Dictation::TextCallback onText()
    {
        return [this](const QString& text) {
            texts.append(text);
            line = text;
        };
    }
    void toggle() { dictation.toggle(onText()); }
    // Counts the texts since the Rig was built, not since the call, and gives up after 5 seconds.
    bool heard(qsizetype n) { return QTest::qWaitFor([&] { return texts.size() >= n; }, 5000); }
    // Starts dictating and says one word; true once the recogniser has written it back.
    bool startSaying(const char* word)
    {
        toggle();
        audio->say(word);
        return heard(1);
    }
};

// Waits until the process named in the file no longer exists. The program writes the file itself,
// so a file that is absent or still empty just means another try.
bool processGone(const QString& pidFile)
{
    return QTest::qWaitFor(
        [&] {
            QFile f(pidFile);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            const int pid = f.readAll().trimmed().toInt();
            // Signal 0 delivers nothing and only tests whether the process exists. An ended child
            // still exists until its parent has collected it, so this also waits for that. The
            // check for a positive number matters because an empty file reads as 0, which kill()
            // takes as the caller's own process group.
            return pid > 0 && ::kill(pid, 0) != 0;
        },
        5000);
}

} // namespace

TEST(Dictation, RecognitionLocale)
{
    struct Case {
        QStringList preferred;
        QString expected;
    };
    // Ukrainian wins wherever it stands in the list, and a bare "uk" is completed to "uk-UA".
    // Without it the current locale is used, not the first preferred language: English and Polish
    // give "de-DE".
    const Case cases[] = {
        {{QStringLiteral("uk-UA")}, QStringLiteral("uk-UA")},
        {{QStringLiteral("en-US"), QStringLiteral("uk")}, QStringLiteral("uk-UA")},
        {{QStringLiteral("en-US"), QStringLiteral("pl-PL")}, QStringLiteral("de-DE")},
        {{}, QStringLiteral("de-DE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferred.join(',').toStdString());
        EXPECT_EQ(recognitionLocale(c.preferred, QStringLiteral("de-DE")), c.expected);
    }
}

TEST(Dictation, LocaleReachesTheRecogniser)
{
    Rig rig;
    rig.command = fake(QStringLiteral("--locale"));
    rig.preferred = {QStringLiteral("en-US"), QStringLiteral("uk")};
    rig.toggle();
    // Nothing is spoken here: with this option the program writes the locale it was given as a
    // text of its own.
    ASSERT_TRUE(rig.heard(1));
    EXPECT_EQ(rig.texts.first(), QStringLiteral("uk-UA"));
}

TEST(Dictation, PermissionsAreAskedInOrderBeforeEveryStart)
{
    struct Case {
        const char* name;
        bool speech;
        bool microphone;
        int microphoneAsked;
        bool listening;
    };
    // Speech is asked first and a refusal ends the start there, so the microphone count stays 0; a
    // refused microphone has been asked once.
    const Case cases[] = {
        {"speech refused", false, true, 0, false},
        {"microphone refused", true, false, 1, false},
        {"both allowed", true, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.permissions->speech = c.speech;
        rig.permissions->microphone = c.microphone;
        rig.toggle();
        EXPECT_EQ(rig.permissions->speechAsked, 1);
        EXPECT_EQ(rig.permissions->microphoneAsked, c.microphoneAsked);
        EXPECT_EQ(rig.dictation.listening(), c.listening);
        EXPECT_EQ(rig.dictation.blocked(), !c.listening);
        EXPECT_EQ(rig.audio->running, c.listening);
    }
}

TEST(Dictation, NoUsableRecogniserBlocksAndTheNextStartClearsIt)
{
    // An executable file that is no program: found, but it fails to start.
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x7f\x01not a program\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Three ways to fail: no command set, a path that does not exist, and a file that is found but
    // cannot be run. Each must be noticed before the toggle returns, as the state is checked with
    // no wait.
    for (const QString& command : {QString(), QStringLiteral("/no/such/recogniser"), broken}) {
        SCOPED_TRACE(command.toStdString());
        Rig rig;
        rig.command = command;
        QSignalSpy blocked(&rig.dictation, &Dictation::blockedChanged);
        rig.toggle();
        EXPECT_TRUE(rig.dictation.blocked());
        EXPECT_FALSE(rig.dictation.listening());
        EXPECT_FALSE(rig.audio->running);

        rig.command = fake();
        rig.toggle();
        EXPECT_TRUE(rig.dictation.listening());
        EXPECT_FALSE(rig.dictation.blocked());
        // One change when the first start failed and one when the second succeeded.
        EXPECT_EQ(blocked.size(), 2);
    }
}

TEST(Dictation, AudioThatCannotStartChangesNothing)
{
    Rig rig;
    rig.audio->canStart = false;
    rig.toggle();
    EXPECT_FALSE(rig.dictation.listening());
    // Only a refused permission or an unusable recogniser blocks; a microphone that does not start
    // leaves the flag alone.
    EXPECT_FALSE(rig.dictation.blocked());
}

TEST(Dictation, PartialResultsReplaceTheLineAndTheToggleStopDeliversTheFinal)
{
    Rig rig;
    rig.command = fake(QStringLiteral("--final-delay 0.1"));
    rig.toggle();
    ASSERT_TRUE(rig.dictation.listening());
    rig.audio->say("за");
    rig.audio->say("втра");
    ASSERT_TRUE(rig.heard(2));
    // Each partial result carries the whole text so far, "за" and then "завтра", which is why a
    // text replaces the line and is not appended to it.
    EXPECT_EQ(rig.texts, (QStringList{QStringLiteral("за"), QStringLiteral("завтра")}));
    EXPECT_EQ(rig.line, QStringLiteral("завтра"));

    // The second toggle stops without asking again; the program's input ends and the line
    // it writes afterwards is the final text.
    rig.toggle();
    EXPECT_FALSE(rig.dictation.listening());
    EXPECT_FALSE(rig.audio->running);
    EXPECT_EQ(rig.permissions->speechAsked, 1);
    // The full stop marks the final text, which the program holds back for 0.1 s after its input
    // ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.line == QStringLiteral("завтра."); }, 5000));
}

TEST(Dictation, DiscardingStopDropsTheLateFinal)
{
    // The submit may also come after the user's own toggle stopped the recognition, while
    // its final text is still on the way.
    for (const bool toggledFirst : {false, true}) {
        SCOPED_TRACE(toggledFirst ? "after a toggle stop" : "while listening");
        Rig rig;
        rig.command = fake(QStringLiteral("--final-delay 0.1"));
        ASSERT_TRUE(rig.startSaying("купити"));
        if (toggledFirst)
            rig.toggle();

        rig.dictation.stop(Dictation::StopMode::Discard);
        // From here on a late final would put the submitted words back into an empty line.
        rig.line.clear(); // the capture field submitted the line
        EXPECT_FALSE(rig.dictation.listening());
        // The absence of a callback cannot be waited for, so this is a fixed time well beyond the
        // 0.1 s delay.
        QTest::qWait(600);
        EXPECT_EQ(rig.texts, QStringList{QStringLiteral("купити")});
        EXPECT_TRUE(rig.line.isEmpty());
    }
}

TEST(Dictation, ProgramIsEndedWhenDictationStops)
{
    struct Case {
        const char* name;
        Dictation::StopMode mode;
    };
    const Case cases[] = {
        {"toggle", Dictation::StopMode::Deliver},
        {"submit", Dictation::StopMode::Discard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        Rig rig;
        rig.command = fake(QStringLiteral("--stubborn --pid \"%1\"").arg(pidFile));
        // The word that came back proves that the program is running before it is stopped;
        // otherwise its end would show nothing.
        ASSERT_TRUE(rig.startSaying("a"));
        rig.dictation.stop(c.mode);
        EXPECT_TRUE(processGone(pidFile));
    }
}

TEST(Dictation, ProgramIsEndedWhenDictationIsDestroyed)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    {
        // The inner scope destroys the dictation without a stop, while the directory outside it
        // keeps the pid file readable for the check.
        Rig rig;
        rig.command = fake(QStringLiteral("--stubborn --pid \"%1\"").arg(pidFile));
        ASSERT_TRUE(rig.startSaying("a"));
    }
    EXPECT_TRUE(processGone(pidFile));
}

TEST(Dictation, RecognitionThatEndsByItselfStopsListening)
{
    struct Case {
        const char* name;
        QString command;
        QStringList texts;
    };
    // The first program ends by itself after two words; the second exits with code 3 and writes
    // nothing, so no text may arrive.
    const Case cases[] = {
        // The last line arrives as a partial result and again as the final one.
        {"final result", fake(QStringLiteral("--words 2")),
         {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("ab."), QStringLiteral("ab.")}},
        {"error without a result", QStringLiteral("sh -c \"exit 3\""), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.command = c.command;
        QSignalSpy listening(&rig.dictation, &Dictation::listeningChanged);
        rig.toggle();
        // Even the program that exits at once counts as started, because its end is only noticed
        // once events are processed.
        ASSERT_EQ(listening.size(), 1);
        rig.audio->say("a");
        rig.audio->say("b");
        ASSERT_TRUE(QTest::qWaitFor([&] { return listening.size() == 2; }, 5000));
        // Leaves time for a stray text or a further change, so the comparison below sees the
        // complete list.
        QTest::qWait(100);
        EXPECT_FALSE(rig.dictation.listening());
        EXPECT_FALSE(rig.audio->running);
        EXPECT_EQ(rig.texts, c.texts);
    }
}

TEST(Dictation, LateFinalOfAnEarlierRecognitionLeavesTheNextOneRunning)
{
    Rig rig;
    rig.command = fake(QStringLiteral("--final-delay 0.1"));
    ASSERT_TRUE(rig.startSaying("a"));
    rig.toggle(); // stop: the final "a." comes 0.1 s later
    rig.toggle(); // start again at once
    ASSERT_TRUE(rig.dictation.listening());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.line == QStringLiteral("a."); }, 5000));
    // The late "a." belongs to the stopped recognition: it is still delivered, but its end must
    // not switch off the one started since.
    EXPECT_TRUE(rig.dictation.listening());
    rig.audio->say("b");
    // Just "b", not "ab": the second start has a program of its own, which knows nothing of the
    // earlier word.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.line == QStringLiteral("b"); }, 5000));
}
