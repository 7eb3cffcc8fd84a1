#pragma once
// A press that ends as a tap or becomes a drag: the tap-versus-drag decision of the task row
// and of its link handle. QML forwards the pointer's press, moves, release and cancel (in
// the coordinates the drag reports in, the list's); this object decides and reports.

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

class DragGesture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::DragGesture::Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    // True from the move that started the drag until the press ends.
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

public:
    // The row's drag starts 6 points from the press, the link handle's 2 points from it.
    enum class Kind { Row, Link };
    Q_ENUM(Kind)

    using QObject::QObject;

    [[nodiscard]] static double threshold(Kind kind);

    [[nodiscard]] Kind kind() const { return kind_; }
    void setKind(Kind kind);
    [[nodiscard]] bool dragging() const { return dragging_; }

    Q_INVOKABLE void press(QPointF at);
    // A move while pressed: the drag starts once the pointer is `threshold` or more from the
    // press, and every move from then on is reported.
    Q_INVOKABLE void move(QPointF at);
    // The press ends: the drag's last report, or a tap when no drag started.
    Q_INVOKABLE void release(QPointF at);
    // The press was taken away (another item grabbed the pointer): a drag ends where it was
    // last reported; no tap.
    Q_INVOKABLE void cancel();

signals:
    void kindChanged();
    void draggingChanged();
    void tapped();
    // One step of the drag: where it started, where the pointer is, and the difference;
    // ended true once, at the end.
    void dragged(QPointF start, QPointF location, QPointF translation, bool ended);

private:
    void report(QPointF at, bool ended);
    void setDragging(bool dragging);

    Kind kind_ = Kind::Row;
    std::optional<QPointF> start_;
    QPointF last_;
    bool dragging_ = false;
};

} // namespace moxiwell
