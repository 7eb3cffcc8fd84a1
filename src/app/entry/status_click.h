#pragma once

#include <QtGlobal>

#include <optional>

namespace moxiwell {

// The tray icon is drawn by another program, so the press on it is a press outside the
// panel: it closes an open panel before the click itself arrives. A click that comes this
// soon after the panel closed is the click that closed it: a left click must not open it
// again, and a right click, which only opens the menu, puts it back as it was.
inline constexpr qint64 trayCloseWindowMs = 500;

// Whether a left click on the tray item opens the panel (otherwise it closes it, or leaves
// it closed). closedAt: when the panel last closed.
[[nodiscard]] inline bool trayClickOpens(bool open, std::optional<qint64> closedAt, qint64 now)
{
    if (open)
        return false;
    return !closedAt || now - *closedAt > trayCloseWindowMs || now < *closedAt;
}

// Whether a right click on the tray item opens the panel again: the press of this very
// click closed it.
[[nodiscard]] inline bool trayRightClickReopens(bool open, std::optional<qint64> closedAt,
                                                qint64 now)
{
    return !open && !trayClickOpens(open, closedAt, now);
}

} // namespace moxiwell
