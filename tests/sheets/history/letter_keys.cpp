// Puts the Ukrainian letters of the given lines on spare keys of the X server's keyboard
// (keycodes from 191 up: lower case, and upper case with Shift), so that xdotool finds each
// letter on a key instead of remapping a key per letter, which a busy program can read after
// the letter is gone.
// Usage: letter_keys TEXT...   (on $DISPLAY; run before the program under test starts)
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

// A letter with its capital and their X keysyms (keysymdef.h).
struct Letter {
    char32_t lower, upper;
    xcb_keysym_t lowerSym, upperSym;
};
constexpr Letter letters[] = {
    {U'а', U'А', 0x6c1, 0x6e1}, {U'б', U'Б', 0x6c2, 0x6e2}, {U'в', U'В', 0x6d7, 0x6f7},
    {U'г', U'Г', 0x6c7, 0x6e7}, {U'ґ', U'Ґ', 0x6ad, 0x6bd}, {U'д', U'Д', 0x6c4, 0x6e4},
    {U'е', U'Е', 0x6c5, 0x6e5}, {U'є', U'Є', 0x6a4, 0x6b4}, {U'ж', U'Ж', 0x6d6, 0x6f6},
    {U'з', U'З', 0x6da, 0x6fa}, {U'и', U'И', 0x6c9, 0x6e9}, {U'і', U'І', 0x6a6, 0x6b6},
    {U'ї', U'Ї', 0x6a7, 0x6b7}, {U'й', U'Й', 0x6ca, 0x6ea}, {U'к', U'К', 0x6cb, 0x6eb},
    {U'л', U'Л', 0x6cc, 0x6ec}, {U'м', U'М', 0x6cd, 0x6ed}, {U'н', U'Н', 0x6ce, 0x6ee},
    {U'о', U'О', 0x6cf, 0x6ef}, {U'п', U'П', 0x6d0, 0x6f0}, {U'р', U'Р', 0x6d2, 0x6f2},
    {U'с', U'С', 0x6d3, 0x6f3}, {U'т', U'Т', 0x6d4, 0x6f4}, {U'у', U'У', 0x6d5, 0x6f5},
    {U'ф', U'Ф', 0x6c6, 0x6e6}, {U'х', U'Х', 0x6c8, 0x6e8}, {U'ц', U'Ц', 0x6c3, 0x6e3},
    {U'ч', U'Ч', 0x6de, 0x6fe}, {U'ш', U'Ш', 0x6db, 0x6fb}, {U'щ', U'Щ', 0x6dd, 0x6fd},
    {U'ь', U'Ь', 0x6d8, 0x6f8}, {U'ю', U'Ю', 0x6c0, 0x6e0}, {U'я', U'Я', 0x6d1, 0x6f1},
};

// The code points of a UTF-8 text (malformed bytes skipped).
std::vector<char32_t> decode(const char* s)
{
    std::vector<char32_t> out;
    for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        int extra = *p >= 0xf0 ? 3 : *p >= 0xe0 ? 2 : *p >= 0xc0 ? 1 : 0;
        char32_t c = extra ? (*p & (0x3f >> extra)) : *p;
        ++p;
        for (; extra > 0 && (*p & 0xc0) == 0x80; --extra, ++p)
            c = (c << 6) | (*p & 0x3f);
        out.push_back(c);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::set<const Letter*> wanted;
    for (int i = 1; i < argc; ++i)
        for (char32_t c : decode(argv[i]))
            for (const Letter& l : letters)
                if (c == l.lower || c == l.upper)
                    wanted.insert(&l);
    std::vector<xcb_keysym_t> syms;
    for (const Letter& l : letters) // in alphabet order, whatever the set's order
        if (wanted.count(&l)) {
            syms.push_back(l.lowerSym);
            syms.push_back(l.upperSym);
        }
    if (syms.empty())
        return EXIT_SUCCESS;
    constexpr xcb_keycode_t firstKey = 191; // F13 under the evdev key codes, and the keys after it
    const auto keys = static_cast<uint8_t>(syms.size() / 2);
    if (firstKey + keys > 255) {
        std::fprintf(stderr, "letter_keys: too many letters\n");
        return EXIT_FAILURE;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "letter_keys: no X display\n");
        return EXIT_FAILURE;
    }
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_change_keyboard_mapping_checked(c, keys, firstKey, 2, syms.data()));
    const bool ok = error == nullptr;
    std::free(error);
    xcb_disconnect(c);
    if (!ok)
        std::fprintf(stderr, "letter_keys: the server refused the key map\n");
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
