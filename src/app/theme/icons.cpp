/*
 * Maps stored icon names to what is drawn for them. iconFace is the entry point: a name with the
 * emoji prefix yields the emoji after it, and any other name is looked up as a symbol, with a
 * fallback glyph for names the table lacks. The QML-facing methods call iconFace afresh and return
 * one half of its answer each, so the font choice and the text agree for the same name. Apart from
 * the table, built once and never changed afterwards, there is no state.
 */
#include "app/theme/icons.h"

#include <QHash>

namespace moxiwell {

namespace {

// No entry of the table uses this code point, so a symbol glyph equal to it means the name was not
// found. Keep it that way when adding entries, or a known name could no longer be told from an
// unknown one.
constexpr char16_t kFallback = 0xe892; // "label"

// Symbol names used by categories and views, and the Material Icons code point drawn for
// each (the font's own name in the comment).
const QHash<QString, char16_t>& symbolMap()
{
    // Built on the first call and constant from then on. Each value is a single UTF-16 unit, which
    // is why char16_t is enough; a code point above 0xFFFF would not fit and would need another
    // value type and another conversion in symbolGlyph. Several names may share a glyph, as
    // "folder" and "folder.fill" do, so a glyph cannot be turned back into its name. The keys are
    // the names as stored, so renaming one makes data that holds the old name draw the fallback.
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
        // The category icons offered by the categories sheet.
        {QStringLiteral("star.fill"), 0xe838}, // star
        {QStringLiteral("flag.fill"), 0xe153}, // flag
        {QStringLiteral("bolt.fill"), 0xea0b}, // bolt
        {QStringLiteral("moon.fill"), 0xe51c}, // dark_mode
        {QStringLiteral("cloud.fill"), 0xe2bd}, // cloud
        {QStringLiteral("drop.fill"), 0xe798}, // water_drop
        {QStringLiteral("flame.fill"), 0xef55}, // local_fire_department
        {QStringLiteral("gift.fill"), 0xe8f6}, // card_giftcard
        {QStringLiteral("bag.fill"), 0xf1cc}, // shopping_bag
        {QStringLiteral("basket.fill"), 0xe8cb}, // shopping_basket
        {QStringLiteral("tag.fill"), 0xe54e}, // local_offer
        {QStringLiteral("cup.and.saucer.fill"), 0xe541}, // local_cafe
        {QStringLiteral("birthday.cake.fill"), 0xe7e9}, // cake
        {QStringLiteral("carrot.fill"), 0xf205}, // grass
        {QStringLiteral("dumbbell.fill"), 0xeb43}, // fitness_center
        {QStringLiteral("bicycle"), 0xe52f}, // directions_bike
        {QStringLiteral("figure.hiking"), 0xe50a}, // hiking
        {QStringLiteral("figure.yoga"), 0xea78}, // self_improvement
        {QStringLiteral("bed.double.fill"), 0xefdf}, // bed
        {QStringLiteral("pills.fill"), 0xf033}, // medication
        {QStringLiteral("stethoscope"), 0xf109}, // medical_services
        {QStringLiteral("graduationcap.fill"), 0xe80c}, // school
        {QStringLiteral("pencil"), 0xe3c9}, // edit
        {QStringLiteral("laptopcomputer"), 0xe31e}, // laptop
        {QStringLiteral("phone.fill"), 0xe0cd}, // phone
        {QStringLiteral("envelope.fill"), 0xe158}, // mail
        {QStringLiteral("clock.fill"), 0xe8b5}, // schedule
        {QStringLiteral("music.note"), 0xe405}, // music_note
        {QStringLiteral("gamecontroller.fill"), 0xea28}, // sports_esports
        {QStringLiteral("camera.fill"), 0xe412}, // photo_camera
        {QStringLiteral("film.fill"), 0xe02c}, // movie
        {QStringLiteral("paintbrush.fill"), 0xe3ae}, // brush
        {QStringLiteral("hammer.fill"), 0xea3c}, // construction
        {QStringLiteral("wrench.and.screwdriver.fill"), 0xf10b}, // handyman
        {QStringLiteral("building.2.fill"), 0xea40}, // apartment
        {QStringLiteral("tram.fill"), 0xe571}, // tram
        {QStringLiteral("map.fill"), 0xe55b}, // map
        {QStringLiteral("globe.europe.africa.fill"), 0xe80b}, // public
        {QStringLiteral("banknote.fill"), 0xef63}, // payments
        {QStringLiteral("chart.line.uptrend.xyaxis"), 0xe6e1}, // show_chart
        {QStringLiteral("sparkles"), 0xe65f}, // auto_awesome
        {QStringLiteral("heart.text.square.fill"), 0xe1d5}, // health_and_safety
        {QStringLiteral("hands.sparkles.fill"), 0xf21f}, // clean_hands
    };
    // A reference to the static table, valid after the call, so lookups copy nothing.
    return map;
}

// Set up at program start, not on first use like the table, so iconFace must not be called from a
// static initialiser in another source file. The match is case-sensitive: "Emoji:" is treated as a
// symbol name and ends at the fallback.
const QString kEmojiPrefix = QStringLiteral("emoji:");

} // namespace

QString fallbackGlyph()
{
    return QString(QChar(kFallback));
}

// The lookup wants the exact name, case included: "trash" gives 0xe872, while "Trash" gives the
// fallback 0xe892. The result is a string of one character, never an empty one, and an unknown
// name is not added to the table.
QString symbolGlyph(const QString& name)
{
    return QString(QChar(symbolMap().value(name, kFallback)));
}

// Decides by the prefix alone and does not check that what follows really is an emoji.
IconFace iconFace(const QString& icon)
{
    // Drops the six characters of the prefix and keeps the rest unchanged, so an emoji made of
    // several code points survives whole. The bare prefix gives an empty text with emoji set; the
    // fallback glyph is not used in that case.
    if (icon.startsWith(kEmojiPrefix))
        return {.emoji = true, .text = icon.mid(kEmojiPrefix.size())};
    return {.emoji = false, .text = symbolGlyph(icon)};
}

// Builds a new list on each call. The order is that of the hash and may differ between runs, so
// sort the list before comparing or showing it. Names only: neither the fallback nor the emoji
// form is included.
QStringList knownSymbols()
{
    return symbolMap().keys();
}

// Tells the caller which font to use for the text that glyph returns for the same name.
bool Icons::isEmoji(const QString& icon)
{
    return iconFace(icon).emoji;
}

// Despite the name, this is the emoji itself for an emoji icon, so it must be drawn in the font
// that isEmoji indicates.
QString Icons::glyph(const QString& icon)
{
    return iconFace(icon).text;
}

} // namespace moxiwell
