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

    [[nodiscard]] bool snapshotReorder() const { return m_reorder; }
    void setSnapshotReorder(bool v) { set(m_reorder, v); }
    [[nodiscard]] bool snapshotLink() const { return m_link; }
    void setSnapshotLink(bool v) { set(m_link, v); }
    [[nodiscard]] bool snapshotDropGroup() const { return m_dropGroup; }
    void setSnapshotDropGroup(bool v) { set(m_dropGroup, v); }
    [[nodiscard]] bool snapshotCompose() const { return m_compose; }
    void setSnapshotCompose(bool v) { set(m_compose, v); }
    [[nodiscard]] bool snapshotCategoriesOpen() const { return m_categoriesOpen; }
    void setSnapshotCategoriesOpen(bool v) { set(m_categoriesOpen, v); }
    [[nodiscard]] int settingsStartTab() const { return m_settingsStartTab; }
    void setSettingsStartTab(int v) { set(m_settingsStartTab, v); }

    // Back to the interactive defaults.
    Q_INVOKABLE void reset()
    {
        set(m_reorder, false);
        set(m_link, false);
        set(m_dropGroup, false);
        set(m_compose, false);
        set(m_categoriesOpen, false);
        set(m_settingsStartTab, 0);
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

    bool m_reorder = false;
    bool m_link = false;
    bool m_dropGroup = false;
    bool m_compose = false;
    bool m_categoriesOpen = false;
    int m_settingsStartTab = 0;
};

} // namespace moxiwell
