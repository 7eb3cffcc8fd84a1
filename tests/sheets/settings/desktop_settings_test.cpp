// Which program opens the desktop's notification settings, by the session's desktop and
// the programs installed.
#include "platform/desktop_settings.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(NotificationSettings, ChoosesTheDesktopsOwnProgramOrSaysWhyNot)
{
    const QStringList args{"notifications"};
    const QStringList kcm{"kcm_notifications"};
    struct Case {
        const char* name;
        QString desktop;
        QSet<QString> installed;
        ProgramCall call;    // empty: none
        QString whyContains; // part of the reason when there is none
    };
    const Case cases[] = {
        {"GNOME", "GNOME", {"gnome-control-center"}, {"/bin/gnome-control-center", args}, {}},
        {"Ubuntu's GNOME, any case", "ubuntu:gnome", {"gnome-control-center"},
         {"/bin/gnome-control-center", args}, {}},
        {"Plasma 6", "KDE", {"systemsettings", "systemsettings5"}, {"/bin/systemsettings", kcm}, {}},
        {"Plasma 5", "KDE", {"systemsettings5"}, {"/bin/systemsettings5", kcm}, {}},
        {"Xfce", "XFCE", {"xfce4-notifyd-config"}, {"/bin/xfce4-notifyd-config", {}}, {}},
        {"GNOME without its program", "GNOME", {"xfce4-notifyd-config"}, {},
         "gnome-control-center"},
        {"another desktop", "Hyprland", {"gnome-control-center"}, {}, "GNOME, KDE Plasma і Xfce"},
        {"no desktop named", "", {"gnome-control-center"}, {}, "GNOME, KDE Plasma і Xfce"},
        {"a name that only contains one", "NOTGNOME", {"gnome-control-center"}, {}, "Xfce"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NotificationSettings s = NotificationSettings::choose(
            c.desktop, [&](const QString& name) {
                return c.installed.contains(name) ? "/bin/" + name : QString();
            });
        EXPECT_EQ(s.call, c.call);
        EXPECT_EQ(s.available(), !c.call.program.isEmpty());
        if (c.whyContains.isEmpty()) {
            EXPECT_EQ(s.whyNot, "");
        } else {
            EXPECT_TRUE(s.whyNot.contains(c.whyContains)) << s.whyNot.toStdString();
        }
    }
    EXPECT_FALSE(startProgram({})) << "nothing to start";
}
