#pragma once
// Staging values: one object for the whole process that the snapshot mode sets before it
// renders a scene, so that one frame shows what a user sees in the middle of an interaction
// (a drag, a link, an open composer). Every value keeps its default in every other mode,
// except settingsStartTab, which the settings sheet sets back to 0 each time it appears.
// Views get the object from the panel root (a required property), never as a global.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

class Staging : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Staging is created by the application")
    Q_PROPERTY(bool snapshotReorder READ snapshotReorder WRITE setSnapshotReorder NOTIFY changed)
    Q_PROPERTY(bool snapshotLink READ snapshotLink WRITE setSnapshotLink NOTIFY changed)
    Q_PROPERTY(bool snapshotDropGroup READ snapshotDropGroup WRITE setSnapshotDropGroup NOTIFY
                   changed)
    Q_PROPERTY(bool snapshotCompose READ snapshotCompose WRITE setSnapshotCompose NOTIFY changed)
    Q_PROPERTY(bool snapshotCategoriesOpen READ snapshotCategoriesOpen WRITE
                   setSnapshotCategoriesOpen NOTIFY changed)
    Q_PROPERTY(int settingsStartTab READ settingsStartTab WRITE setSettingsStartTab NOTIFY
                   changed)

public:
    explicit Staging(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] bool snapshotReorder() const { return reorder_; }
    void setSnapshotReorder(bool v) { set(reorder_, v); }
    [[nodiscard]] bool snapshotLink() const { return link_; }
    void setSnapshotLink(bool v) { set(link_, v); }
    [[nodiscard]] bool snapshotDropGroup() const { return dropGroup_; }
    void setSnapshotDropGroup(bool v) { set(dropGroup_, v); }
    [[nodiscard]] bool snapshotCompose() const { return compose_; }
    void setSnapshotCompose(bool v) { set(compose_, v); }
    [[nodiscard]] bool snapshotCategoriesOpen() const { return categoriesOpen_; }
    void setSnapshotCategoriesOpen(bool v) { set(categoriesOpen_, v); }
    [[nodiscard]] int settingsStartTab() const { return settingsStartTab_; }
    void setSettingsStartTab(int v) { set(settingsStartTab_, v); }

    // Back to the interactive defaults.
    Q_INVOKABLE void reset()
    {
        set(reorder_, false);
        set(link_, false);
        set(dropGroup_, false);
        set(compose_, false);
        set(categoriesOpen_, false);
        set(settingsStartTab_, 0);
    }

signals:
    void changed();

private:
    template <typename T> void set(T& field, T v)
    {
        if (field == v)
            return;
        field = v;
        emit changed();
    }

    bool reorder_ = false;
    bool link_ = false;
    bool dropGroup_ = false;
    bool compose_ = false;
    bool categoriesOpen_ = false;
    int settingsStartTab_ = 0;
};

} // namespace moxiwell
