#pragma once
// The rules of the sheet frame and the side buttons: whether a sheet's content fits its card
// or scrolls inside it, which sheet a side button leaves open, and what the buttons show.

#include "app/window/panel_geometry.h"
#include "app/window/panel_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

// The sheet a side button leaves open: tapping the open sheet's button closes it, any other
// button opens its own sheet (switching straight from another one).
[[nodiscard]] std::optional<PanelSheet> toggledSheet(std::optional<PanelSheet> current,
                                                      PanelSheet tapped);

// The card's measures: it hangs `top` below the top of the space a sheet is given and keeps
// `bottom` free under it; inside `padding` on every side, the header, `spacing`, the body.
struct SheetCardMetrics {
    static constexpr qreal top = 56;
    static constexpr qreal bottom = 16;
    static constexpr qreal padding = 18;
    static constexpr qreal spacing = 14;
    static constexpr qreal width = 600;
};

// The height left for the card's body when the sheet is given `offered` points of height
// and its header is `header` high (never below zero).
[[nodiscard]] qreal sheetBodyRoom(qreal offered, qreal header);

// The card's body for QML: the content is laid out as it is when it fits the room the card
// leaves it, and scrolls inside that room when it does not.
class SheetCardLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal offered READ offered WRITE setOffered NOTIFY changed)
    Q_PROPERTY(qreal header READ header WRITE setHeader NOTIFY changed)
    Q_PROPERTY(qreal content READ content WRITE setContent NOTIFY changed)
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY changed)
    Q_PROPERTY(qreal bodyHeight READ bodyHeight NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] qreal offered() const { return offered_; }
    [[nodiscard]] qreal header() const { return header_; }
    [[nodiscard]] qreal content() const { return content_; }
    // True when the content is taller than the room left for it.
    [[nodiscard]] bool scrolls() const;
    // The body's height: the content's own when it fits, the room when it scrolls.
    [[nodiscard]] qreal bodyHeight() const;

    void setOffered(qreal v);
    void setHeader(qreal v);
    void setContent(qreal v);

signals:
    void changed();

private:
    void set(qreal& field, qreal v);

    qreal offered_ = 0;
    qreal header_ = 0;
    qreal content_ = 0;
};

// What the three side buttons show and do, read from the panel state at every change.
class SideButtonsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::PanelState* panelState READ panelState WRITE setPanelState NOTIFY
                   panelStateChanged)
    Q_PROPERTY(bool categoriesOn READ categoriesOn NOTIFY changed)
    Q_PROPERTY(bool settingsOn READ settingsOn NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)
    Q_PROPERTY(QString wideIcon READ wideIcon NOTIFY changed)
    Q_PROPERTY(QString wideTip READ wideTip NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] PanelState* panelState() const { return state_; }
    void setPanelState(PanelState* state);

    [[nodiscard]] bool categoriesOn() const;
    [[nodiscard]] bool settingsOn() const;
    [[nodiscard]] bool wide() const;
    // The wide button's symbol and tooltip: the way back while wide, the way out while
    // compact.
    [[nodiscard]] QString wideIcon() const;
    [[nodiscard]] QString wideTip() const;

    // The categories and settings buttons (PanelSheet.Categories and PanelSheet.Settings).
    Q_INVOKABLE void toggle(int sheet);
    // Asks the panel controller to switch layouts; nothing happens until it has installed
    // its callback.
    Q_INVOKABLE void toggleWide();

signals:
    void panelStateChanged();
    void changed();

private:
    [[nodiscard]] std::optional<PanelSheet> sheet() const;

    QPointer<PanelState> state_;
};

} // namespace moxiwell
