// The global hot key on a real X server (run under xvfb-run with the xcb platform), driven
// with setxkbmap, xkbcomp and xdotool like a user's keyboard.
#include "platform/hotkey.h"
#include "platform/x11.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace moxiwell;

namespace {

constexpr quint16 ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

bool sendKey(HotKey& key, quint8 type, quint8 keycode, quint16 state, quint32 time)
{
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = keycode;
    event.state = state;
    event.time = time;
    return key.nativeEventFilter("xcb_generic_event_t", &event, nullptr);
}

int run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void xdotool(const QStringList& args)
{
    ASSERT_EQ(run(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

void setxkbmap(const QStringList& args)
{
    ASSERT_EQ(run(QStringLiteral("setxkbmap"), args), 0) << args.join(' ').toStdString();
    QTest::qWait(200); // the keymap notifications arrive
}

// Counts the key presses of one keycode that reach the program, repeats included.
struct PressCounter : QAbstractNativeEventFilter {
    quint8 keycode = 0;
    int presses = 0;
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        auto* e = static_cast<xcb_key_press_event_t*>(message);
        if ((e->response_type & ~0x80) == XCB_KEY_PRESS && e->detail == keycode)
            ++presses;
        return false;
    }
};

class HotKeyX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run with xcb";
        setxkbmap({"-layout", "us"});
    }
    void TearDown() override { setxkbmap({"-layout", "us"}); }

    // Presses Control+Alt and the key that types the key symbol in the current layout.
    void chord(const QString& keysym)
    {
        xdotool({"key", "ctrl+alt+" + keysym});
        QTest::qWait(150);
    }

    int presses = 0;
    HotKey key{HotKey::defaultKeyName, HotKey::defaultModifiers, [this] { ++presses; }};
};

} // namespace

TEST_F(HotKeyX11, FiresOnlyForItsKeyAndModifiers)
{
    ASSERT_EQ(key.registerKey(), 0);
    ASSERT_NE(key.keycode(), 0);

    const struct {
        const char* name;
        int keycodeOffset;
        quint16 state;
        bool fires;
    } cases[] = {
        {"Control+Alt", 0, ctrlAlt, true},
        {"with CapsLock and NumLock", 0, ctrlAlt | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2, true},
        {"second keyboard layout active", 0, ctrlAlt | (1 << 13), true},
        {"Control only", 0, XCB_MOD_MASK_CONTROL, false},
        {"with Shift", 0, ctrlAlt | XCB_MOD_MASK_SHIFT, false},
        {"another key", 1, ctrlAlt, false},
    };
    quint32 time = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = presses;
        const quint8 keycode = static_cast<quint8>(key.keycode() + c.keycodeOffset);
        EXPECT_EQ(sendKey(key, XCB_KEY_PRESS, keycode, c.state, time += 100), c.fires);
        sendKey(key, XCB_KEY_RELEASE, keycode, c.state, time += 100);
        EXPECT_EQ(presses - before, c.fires ? 1 : 0);
    }
}

// Servers without detectable auto-repeat send a release and a press at the same instant for
// every repeat; they count as holding the key.
TEST_F(HotKeyX11, RepeatsAsReleasePressPairsCountOnce)
{
    ASSERT_EQ(key.registerKey(), 0);
    const quint8 t = key.keycode();
    EXPECT_TRUE(sendKey(key, XCB_KEY_PRESS, t, ctrlAlt, 5000));
    for (quint32 time = 5660; time < 6000; time += 40) {
        EXPECT_TRUE(sendKey(key, XCB_KEY_RELEASE, t, ctrlAlt, time));
        EXPECT_TRUE(sendKey(key, XCB_KEY_PRESS, t, ctrlAlt, time));
    }
    sendKey(key, XCB_KEY_RELEASE, t, ctrlAlt, 6100);
    EXPECT_EQ(presses, 1);
    sendKey(key, XCB_KEY_PRESS, t, ctrlAlt, 6500);
    EXPECT_EQ(presses, 2);
}

// Holding Control+Alt+T with the server's auto-repeat on toggles once; the next press after
// the release toggles again.
TEST_F(HotKeyX11, HeldKeyFiresOnceUntilReleased)
{
    ASSERT_EQ(key.registerKey(), 0);
    xcb_connection_t* c = x11::connection();
    const quint32 on = XCB_AUTO_REPEAT_MODE_ON;
    xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &on);
    xcb_flush(c);
    PressCounter counter;
    counter.keycode = key.keycode();
    qGuiApp->installNativeEventFilter(&counter);

    xdotool({"keydown", "ctrl+alt+t"});
    QTest::qWait(2000);
    xdotool({"keyup", "t"});
    xdotool({"keyup", "ctrl+alt"});
    QTest::qWait(200);
    qGuiApp->removeNativeEventFilter(&counter);
    EXPECT_GT(counter.presses, 5) << "the server repeated the held key";
    EXPECT_EQ(presses, 1);

    chord("t");
    EXPECT_EQ(presses, 2);
}

// The hot key is the physical T key: on a Dvorak map that key types "y", and the key that
// types "t" is another one.
TEST_F(HotKeyX11, SitsOnThePhysicalKeyInAnotherLayout)
{
    setxkbmap({"-layout", "us", "-variant", "dvorak"});
    ASSERT_EQ(key.registerKey(), 0);
    chord("y");
    EXPECT_EQ(presses, 1);
    chord("t");
    EXPECT_EQ(presses, 1);
}

// A Ukrainian-only layout has no "t" at all; the key is there all the same.
TEST_F(HotKeyX11, RegistersWithALayoutWithoutLatinLetters)
{
    setxkbmap({"-layout", "ua"});
    ASSERT_EQ(key.registerKey(), 0);
    chord("Cyrillic_ie");
    EXPECT_EQ(presses, 1);
}

// A keymap loaded while the program runs may put the key on another keycode: the key is
// grabbed again there, and its old keycode is let go.
TEST_F(HotKeyX11, FollowsTheKeyToItsNewKeycodeWhenTheKeymapChanges)
{
    ASSERT_EQ(key.registerKey(), 0);
    const quint8 before = key.keycode();
    std::optional<int> regrab;
    // The connection ends with this test: the fixture's key outlives `regrab`, and the
    // keymap reset in TearDown regrabs once more.
    QObject scope;
    QObject::connect(&key, &HotKey::regrabbed, &scope, [&](int status) { regrab = status; });

    // The current keymap with the physical T key and the slash key swapped.
    QTemporaryDir dir;
    const QString file = dir.filePath("swapped.xkb");
    const QString display = qEnvironmentVariable("DISPLAY");
    ASSERT_EQ(run("xkbcomp", {"-xkb", display, file}), 0);
    ASSERT_EQ(run("sed", {"-E", "-i",
                          "s/(<AD05>\\s*=\\s*)[0-9]+;/\\1" "61;/; s/(<AB10>\\s*=\\s*)[0-9]+;/\\1"
                          + QString::number(before) + ";/",
                          file}),
              0);
    ASSERT_EQ(run("xkbcomp", {file, display}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return regrab.has_value(); }, 3000));
    EXPECT_EQ(*regrab, 0);
    EXPECT_EQ(key.keycode(), 61);

    chord("t"); // now on keycode 61
    EXPECT_EQ(presses, 1);
    chord("slash"); // the old keycode
    EXPECT_EQ(presses, 1);
}
