#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

// Where the scroll indicator sits in its track and how long it is.
struct PillGeometry {
    qreal position = 0;
    qreal length = 0;
    friend bool operator==(const PillGeometry&, const PillGeometry&) = default;
};

// The indicator for content of height `content` scrolled by `offset` in a track of
// `height`: its length is the visible share of the track (at least `minLength`) and its
// position follows the offset, clamped to the track's ends. Absent when the track has no
// room or the content is no more than one point taller than the track.
[[nodiscard]] std::optional<PillGeometry> pillGeometry(qreal offset, qreal content, qreal height,
                                                       qreal minLength);

// The scroll indicator's state for its QML overlay: the pill's geometry from the scroll
// measure, and `active` while the content moved within the last `quietMs` milliseconds.
class ScrollPillState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(qreal content READ content WRITE setContent NOTIFY geometryChanged)
    Q_PROPERTY(qreal trackHeight READ trackHeight WRITE setTrackHeight NOTIFY geometryChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY geometryChanged)
    Q_PROPERTY(qreal position READ position NOTIFY geometryChanged)
    Q_PROPERTY(qreal length READ length NOTIFY geometryChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(int quietMs READ quietMs WRITE setQuietMs NOTIFY quietMsChanged)

public:
    static constexpr qreal minLength = 28;

    explicit ScrollPillState(QObject* parent = nullptr);

    [[nodiscard]] qreal offset() const { return offset_; }
    [[nodiscard]] qreal content() const { return content_; }
    [[nodiscard]] qreal trackHeight() const { return trackHeight_; }
    [[nodiscard]] bool shown() const { return geometry_.has_value(); }
    [[nodiscard]] qreal position() const { return geometry_ ? geometry_->position : 0; }
    [[nodiscard]] qreal length() const { return geometry_ ? geometry_->length : 0; }
    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] int quietMs() const { return quiet_.interval(); }

    void setOffset(qreal offset);
    void setContent(qreal content);
    void setTrackHeight(qreal height);
    void setQuietMs(int ms);

signals:
    void offsetChanged();
    void geometryChanged();
    void activeChanged();
    void quietMsChanged();

private:
    void update();
    void setActive(bool on);

    qreal offset_ = 0;
    qreal content_ = 0;
    qreal trackHeight_ = 0;
    std::optional<PillGeometry> geometry_;
    bool active_ = false;
    QTimer quiet_;
};

} // namespace moxiwell
