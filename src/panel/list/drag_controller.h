#pragma once
// The task list's two gestures. Dragging a row moves the task within its section's manual
// order and, by where it is dropped, into a group block or out of its group; dragging a
// row's link handle onto another row groups the two tasks. Rows report their frames (and
// group blocks theirs) in the list's content coordinates; the frames are kept in an
// ordered map, so every "first frame that…" rule has one answer. Every drop rule measures
// against the frames as they were when the drag began, never against the shifted rows.
// While the pointer of a row drag is outside the panel's card (PanelState::dragOutside)
// the list shows no drop feedback and a drop changes nothing.

#include "app/window/staging.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "panel/list/task_list_model.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>

namespace moxiwell {

class DragController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(moxiwell::Staging* staging READ staging WRITE setStaging NOTIFY stagingChanged)
    Q_PROPERTY(moxiwell::TaskListModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The reorder drag.
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(QString dragId READ dragId NOTIFY dragChanged)
    Q_PROPERTY(int dropIndex READ dropIndexValue NOTIFY dragChanged) // -1: none
    Q_PROPERTY(QString dropTargetKey READ dropTargetKeyValue NOTIFY dragChanged)
    // The lifted copy of the dragged row: shown while the drag is inside the card and its
    // frame at the start is known; its rectangle follows the pointer vertically.
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY dragChanged)
    Q_PROPERTY(QRectF previewRect READ previewRect NOTIFY dragChanged)
    // The link drag.
    Q_PROPERTY(bool linking READ linking NOTIFY linkChanged)
    Q_PROPERTY(QString linkFrom READ linkFrom NOTIFY linkChanged)
    Q_PROPERTY(QPointF linkStart READ linkStart NOTIFY linkChanged)
    Q_PROPERTY(QPointF linkAt READ linkAt NOTIFY linkChanged)
    Q_PROPERTY(QString linkTarget READ linkTargetValue NOTIFY linkChanged)
    Q_PROPERTY(bool linkTargetShown READ linkTargetShown NOTIFY linkChanged)
    Q_PROPERTY(QRectF linkTargetRect READ linkTargetRect NOTIFY linkChanged)

public:
    // Row and group-block frames by key: a task id, or "frame:" + the block's id.
    using Frames = std::map<QString, QRectF>;
    struct Drag {
        QString id{};
        QStringList section{};
        QString key{};
        qreal y = 0;
        qreal dy = 0;
    };
    struct Link {
        QString from{};
        QPointF start{};
        QPointF at{};
    };
    // The spacing between rows.
    static constexpr qreal rowSpacing = 6;

    explicit DragController(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* state() const { return state_; }
    void setState(PanelState* state);
    [[nodiscard]] Staging* staging() const { return staging_; }
    void setStaging(Staging* staging);
    [[nodiscard]] TaskListModel* model() const { return model_; }
    void setModel(TaskListModel* model);

    // --- frames ---
    [[nodiscard]] const Frames& frames() const { return frames_; }
    [[nodiscard]] const Frames& dragFrames() const { return dragFrames_; }
    // A row's frame under its task id; forgotten when the row leaves the list.
    Q_INVOKABLE void reportFrame(const QString& key, const QRectF& rect);
    Q_INVOKABLE void forgetFrame(const QString& key);
    // A group block is drawn in pieces (its header line, then each member's stretch); its
    // frame is the union of the pieces that are built, under "frame:" + the block's id.
    Q_INVOKABLE void reportPiece(const QString& blockId, const QString& piece, const QRectF& rect);
    Q_INVOKABLE void forgetPiece(const QString& blockId, const QString& piece);

    // --- the reorder drag ---
    [[nodiscard]] const std::optional<Drag>& drag() const { return drag_; }
    // A row's drag: its task id, its section id list and order key, the pointer's vertical
    // position and its vertical travel since the start, all in list coordinates.
    void reorderDrag(const QString& id, const QStringList& section, const QString& key, qreal y,
                     qreal dy, bool ended);
    // The same for QML, with the section id list the list shows now under `key`.
    Q_INVOKABLE void reorder(const QString& id, const QString& key, qreal y, qreal dy, bool ended);
    [[nodiscard]] std::optional<int> dropIndex() const;
    [[nodiscard]] qreal rowOffset(const QString& id) const;
    // The block id of the section's group block whose frame spans y (ends included).
    [[nodiscard]] std::optional<QString> groupBlock(qreal y, const QStringList& section) const;
    [[nodiscard]] std::optional<QString> dropTargetKey() const;
    // True while the dragged task would drop into this group block and is not a member yet.
    [[nodiscard]] bool dropping(const QString& blockId) const;
    // The dragged row is drawn as the lifted copy instead of in place.
    [[nodiscard]] bool hidden(const QString& id) const;

    // --- the link drag ---
    [[nodiscard]] const std::optional<Link>& link() const { return link_; }
    Q_INVOKABLE void linkDrag(const QString& from, const QPointF& start, const QPointF& at,
                              bool ended);
    [[nodiscard]] const std::optional<QString>& linkTarget() const { return linkTarget_; }

    // --- staged scenes ---
    // Run 0.1 s after the list is first shown: the staged reorder or drop onto a group.
    Q_INVOKABLE void stageDelayed();
    // Run each time the frames change: the staged link.
    void stageLink();

    [[nodiscard]] bool dragging() const { return drag_.has_value(); }
    [[nodiscard]] QString dragId() const { return drag_ ? drag_->id : QString(); }
    [[nodiscard]] int dropIndexValue() const { return dropIndex().value_or(-1); }
    [[nodiscard]] QString dropTargetKeyValue() const { return dropTargetKey().value_or(QString()); }
    [[nodiscard]] bool previewShown() const;
    [[nodiscard]] QRectF previewRect() const;
    [[nodiscard]] bool linking() const { return link_.has_value(); }
    [[nodiscard]] QString linkFrom() const { return link_ ? link_->from : QString(); }
    [[nodiscard]] QPointF linkStart() const { return link_ ? link_->start : QPointF(); }
    [[nodiscard]] QPointF linkAt() const { return link_ ? link_->at : QPointF(); }
    [[nodiscard]] QString linkTargetValue() const { return linkTarget().value_or(QString()); }
    [[nodiscard]] bool linkTargetShown() const;
    [[nodiscard]] QRectF linkTargetRect() const;

signals:
    void storeChanged();
    void stateChanged();
    void stagingChanged();
    void modelChanged();
    void dragChanged();
    void linkChanged();
    void framesChanged();

private:
    [[nodiscard]] bool outside() const;
    void setDrag(std::optional<Drag> drag);
    // The drop index, counted once per change of the drag or of dragOutside.
    void measure();
    void endDrag(const QString& id, const QStringList& section, const QString& key);
    void framesUpdated();
    void announceLink();
    [[nodiscard]] std::optional<QString> findLinkTarget() const;
    [[nodiscard]] std::optional<QString> groupOfBlock(const std::optional<QString>& blockId) const;

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    QPointer<Staging> staging_;
    QPointer<TaskListModel> model_;
    Frames frames_;
    Frames dragFrames_;
    std::map<QString, std::map<QString, QRectF>> pieces_;
    std::optional<Drag> drag_;
    // Of the drag's section: each id's first place once the dragged id is taken out.
    QHash<QString, qsizetype> placeWithout_;
    QSet<QString> sectionSet_;
    std::optional<int> drop_;
    qsizetype from_ = -1; // the dragged id's first place in its section
    std::optional<Link> link_;
    std::optional<QString> linkTarget_;
};

// What one row or group block of the list shows of the gestures: its shift while another
// row is dragged, whether it is the hidden dragged row, the drop highlight of a group
// block and the link in progress from this row.
class DragWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::DragController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(QString taskId READ taskId WRITE setTaskId NOTIFY changed)
    Q_PROPERTY(QString blockId READ blockId WRITE setBlockId NOTIFY changed)
    Q_PROPERTY(qreal offset READ offset NOTIFY changed)
    Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
    Q_PROPERTY(bool dropping READ dropping NOTIFY changed)
    Q_PROPERTY(bool linking READ linking NOTIFY changed)

public:
    explicit DragWatch(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] DragController* controller() const { return controller_; }
    void setController(DragController* controller);
    [[nodiscard]] QString taskId() const { return taskId_; }
    void setTaskId(const QString& id);
    [[nodiscard]] QString blockId() const { return blockId_; }
    void setBlockId(const QString& id);

    [[nodiscard]] qreal offset() const { return offset_; }
    [[nodiscard]] bool hidden() const { return hidden_; }
    [[nodiscard]] bool dropping() const { return dropping_; }
    [[nodiscard]] bool linking() const { return linking_; }

signals:
    void controllerChanged();
    void changed();

private:
    void update();

    QPointer<DragController> controller_;
    QString taskId_;
    QString blockId_;
    qreal offset_ = 0;
    bool hidden_ = false;
    bool dropping_ = false;
    bool linking_ = false;
};

} // namespace moxiwell
