#include "app/theme/icons.h"

#include <QHash>

namespace moxiwell {

namespace {

constexpr char16_t kFallback = 0xe892; // "label"

// Symbol names used by categories and views, and the Material Icons code point drawn for
// each (the font's own name in the comment).
const QHash<QString, char16_t>& symbolMap()
{
    static const QHash<QString, char16_t> map{
        {QStringLiteral("airplane"), 0xe539},                          // flight
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), 0xf1cf}, // close_fullscreen
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), 0xf1ce}, // open_in_full
        {QStringLiteral("arrow.triangle.2.circlepath"), 0xe627},        // sync
        {QStringLiteral("bell.badge"), 0xe004},        // notification_important
        {QStringLiteral("bell.fill"), 0xe7f4},         // notifications
        {QStringLiteral("bell.slash"), 0xe7f6},        // notifications_off
        {QStringLiteral("book.fill"), 0xea19},         // menu_book
        {QStringLiteral("briefcase.fill"), 0xe8f9},    // work
        {QStringLiteral("calendar"), 0xe935},          // calendar_today
        {QStringLiteral("calendar.badge.plus"), 0xe742}, // edit_calendar
        {QStringLiteral("car.fill"), 0xe531},          // directions_car
        {QStringLiteral("cart.fill"), 0xe8cc},         // shopping_cart
        {QStringLiteral("checklist"), 0xe6b1},         // checklist
        {QStringLiteral("checkmark"), 0xe5ca},         // check
        {QStringLiteral("checkmark.circle.fill"), 0xe86c}, // check_circle
        {QStringLiteral("chevron.down"), 0xe5cf},      // expand_more
        {QStringLiteral("chevron.up"), 0xe5ce},        // expand_less
        {QStringLiteral("chevron.left"), 0xe5cb},      // chevron_left
        {QStringLiteral("chevron.right"), 0xe5cc},     // chevron_right
        {QStringLiteral("circle"), 0xe836},            // radio_button_unchecked
        {QStringLiteral("circle.slash"), 0xe14b},      // block
        {QStringLiteral("clock.arrow.circlepath"), 0xe889}, // history
        {QStringLiteral("creditcard.fill"), 0xe870},   // credit_card
        {QStringLiteral("cursorarrow.rays"), 0xe762},  // ads_click
        {QStringLiteral("exclamationmark"), 0xe645},   // priority_high
        {QStringLiteral("externaldrive"), 0xe1db},     // storage
        {QStringLiteral("figure.2.and.child.holdinghands"), 0xf1a2}, // family_restroom
        {QStringLiteral("figure.run"), 0xe566},        // directions_run
        {QStringLiteral("folder"), 0xe2c7},            // folder
        {QStringLiteral("folder.fill"), 0xe2c7},       // folder
        {QStringLiteral("fork.knife"), 0xe56c},        // restaurant
        {QStringLiteral("gearshape.fill"), 0xe8b8},    // settings
        {QStringLiteral("globe"), 0xe80b},             // public
        {QStringLiteral("heart.fill"), 0xe87d},        // favorite
        {QStringLiteral("house.fill"), 0xe88a},        // home
        {QStringLiteral("icloud"), 0xe2bd},            // cloud
        {QStringLiteral("keyboard"), 0xe312},          // keyboard
        {QStringLiteral("leaf.fill"), 0xea35},         // eco
        {QStringLiteral("lightbulb.fill"), 0xe0f0},    // lightbulb
        {QStringLiteral("link"), 0xe157},              // link
        {QStringLiteral("lock"), 0xe897},              // lock
        {QStringLiteral("mic.fill"), 0xe029},          // mic
        {QStringLiteral("mic.slash"), 0xe02b},         // mic_off
        {QStringLiteral("paintpalette.fill"), 0xe40a}, // palette
        {QStringLiteral("pawprint.fill"), 0xe91d},     // pets
        {QStringLiteral("person.2.fill"), 0xe7ef},     // group
        {QStringLiteral("person.crop.circle"), 0xe853}, // account_circle
        {QStringLiteral("person.fill"), 0xe7fd},       // person
        {QStringLiteral("pin.fill"), 0xf10d},          // push_pin
        {QStringLiteral("plus"), 0xe145},              // add
        {QStringLiteral("power"), 0xe8ac},             // power_settings_new
        {QStringLiteral("slider.horizontal.3"), 0xe429}, // tune
        {QStringLiteral("square.grid.2x2.fill"), 0xe9b0}, // grid_view
        {QStringLiteral("square.stack.fill"), 0xe53b}, // layers
        {QStringLiteral("sun.max"), 0xe430},           // wb_sunny
        {QStringLiteral("sun.max.fill"), 0xe430},      // wb_sunny
        {QStringLiteral("text.alignleft"), 0xe236},    // format_align_left
        {QStringLiteral("trash"), 0xe872},             // delete
        {QStringLiteral("tray"), 0xe156},              // inbox
        {QStringLiteral("tree.fill"), 0xea63},         // park
        {QStringLiteral("waveform"), 0xe1b8},          // graphic_eq
        {QStringLiteral("xmark"), 0xe5cd},             // close
    };
    return map;
}

const QString kEmojiPrefix = QStringLiteral("emoji:");

} // namespace

QString fallbackGlyph()
{
    return QString(QChar(kFallback));
}

QString symbolGlyph(const QString& name)
{
    return QString(QChar(symbolMap().value(name, kFallback)));
}

IconFace iconFace(const QString& icon)
{
    if (icon.startsWith(kEmojiPrefix))
        return {.emoji = true, .text = icon.mid(kEmojiPrefix.size())};
    return {.emoji = false, .text = symbolGlyph(icon)};
}

QStringList knownSymbols()
{
    return symbolMap().keys();
}

bool Icons::isEmoji(const QString& icon)
{
    return iconFace(icon).emoji;
}

QString Icons::glyph(const QString& icon)
{
    return iconFace(icon).text;
}

} // namespace moxiwell
