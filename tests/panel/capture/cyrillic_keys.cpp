// Puts the Cyrillic letters of the capture tests' lines on the spare keys F13–F24 of the X
// server's keyboard (lower case, and upper case with Shift), so that xdotool finds every
// letter on a key. Otherwise xdotool remaps a key for each letter and maps it back right
// after, and a busy program can read the key after its letter is gone.
// Usage: cyrillic_keys   (on $DISPLAY; run before the program under test starts)
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main()
{
    // Keysyms of the Cyrillic letters (X11 keysymdef.h), lower case then upper case.
    const xcb_keysym_t letters[] = {
        0x6cb, 0x6eb, // ka КА
        0x6d5, 0x6f5, // u У
        0x6d0, 0x6f0, // pe П
        0x6c9, 0x6e9, // i И
        0x6d4, 0x6f4, // te Т
        0x6cd, 0x6ed, // em М
        0x6cf, 0x6ef, // o О
        0x6cc, 0x6ec, // el Л
        0x6da, 0x6fa, // ze З
        0x6c1, 0x6e1, // a А
        0x6d7, 0x6f7, // ve В
        0x6d2, 0x6f2, // er Р
    };
    constexpr xcb_keycode_t firstKey = 191; // F13 under the evdev key codes
    constexpr uint8_t keys = sizeof(letters) / sizeof(letters[0]) / 2;

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cyrillic_keys: no X display\n");
        return EXIT_FAILURE;
    }
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_change_keyboard_mapping_checked(c, keys, firstKey, 2, letters));
    const bool ok = error == nullptr;
    std::free(error);
    xcb_disconnect(c);
    if (!ok)
        std::fprintf(stderr, "cyrillic_keys: the server refused the key map\n");
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
