#pragma once

#include <QtGlobal>

#include <optional>

namespace moxiwell {

// The tray icon is drawn by another program, so the press on it is a press outside the
// panel: it closes an open panel before the click itself arrives. A left click that comes
// this soon after the panel closed is the click that closed it, and must not open it again.
inline constexpr qint64 trayCloseWindowMs = 500;

// Whether a left click on the tray item opens the panel (otherwise it closes it, or leaves
// it closed). closedAt: when the panel last closed.
[[nodiscard]] inline bool trayClickOpens(bool open, std::optional<qint64> closedAt, qint64 now)
{
    if (open)
        return false;
    return !closedAt || now - *closedAt > trayCloseWindowMs || now < *closedAt;
}

} // namespace moxiwell
