// The global hot key on a real X server (run under xvfb-run with the xcb platform).
#include "platform/hotkey.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace moxiwell;

namespace {

bool press(HotKey& key, quint8 keycode, quint16 state)
{
    xcb_key_press_event_t event{};
    event.response_type = XCB_KEY_PRESS;
    event.detail = keycode;
    event.state = state;
    return key.nativeEventFilter("xcb_generic_event_t", &event, nullptr);
}

} // namespace

TEST(HotKeyX11, FiresOnlyForItsKeyAndModifiers)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run with xcb";
    int presses = 0;
    HotKey key(HotKey::defaultKeysym, HotKey::defaultModifiers, [&] { ++presses; });
    ASSERT_EQ(key.registerKey(), 0);
    ASSERT_NE(key.keycode(), 0);

    constexpr quint16 ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = presses;
        const quint8 keycode = static_cast<quint8>(key.keycode() + c.keycodeOffset);
        EXPECT_EQ(press(key, keycode, c.state), c.fires);
        EXPECT_EQ(presses - before, c.fires ? 1 : 0);
    }
}
