/*
 * Stores values of several types in an INI file, then reads them through the typed readers, which
 * answer with an optional: a value of the right type or nothing. The checks run twice over the
 * same file, first with the Booleans freshly set and then without that.
 */
#include "platform/defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;

// Values written to the user defaults read back typed, both from memory and after the file
// was written and read again (where the INI format turns Booleans into text).
TEST(Defaults, TypedReadsSurviveARestart)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/defaults.conf";
    {
        // The inner scope matters: the destructor writes pending values to the file before another
        // object opens it.
        QSettings s(file, QSettings::IniFormat);
        s.setValue("on", true);
        s.setValue("off", false);
        s.setValue("word", "banana");
        s.setValue("number", 1);
        s.setValue("ids", QStringList{"a", "b"});
        s.setValue("one", QStringList{"a"});
        s.setValue("name", "cloud");
    }
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after reading the file" : "in memory");
        QSettings s(file, QSettings::IniFormat);
        if (!reopened) {
            s.setValue("on", true);
            s.setValue("off", false);
        }
        EXPECT_EQ(storedBool(s, "on"), std::optional<bool>(true));
        EXPECT_EQ(storedBool(s, "off"), std::optional<bool>(false));
        // A word that is no Boolean gives nothing instead of false, so a caller can still apply
        // its own default.
        EXPECT_EQ(storedBool(s, "word"), std::nullopt);
        EXPECT_EQ(storedBool(s, "missing"), std::nullopt);
        EXPECT_EQ(storedStringList(s, "ids"), std::optional<QStringList>(QStringList{"a", "b"}));
        // The INI format writes a list of one as the plain string "a", so the reader has to make a
        // list of it again.
        EXPECT_EQ(storedStringList(s, "one"), std::optional<QStringList>(QStringList{"a"}));
        EXPECT_EQ(storedStringList(s, "missing"), std::nullopt);
        EXPECT_EQ(storedString(s, "name"), std::optional<QString>("cloud"));
        EXPECT_EQ(storedString(s, "missing"), std::nullopt);
    }
}
