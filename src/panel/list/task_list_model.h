#pragma once
// The task list's rows: the sections of a tab, each in its saved manual order with grouped
// tasks gathered into group blocks, then the tasks done today and the history button,
// flattened into one list for a ListView. A group block becomes its header line followed by
// its member rows, so that rows are built only when they scroll into view however large a
// group is. Every publish of the store is applied as the smallest set of removals, moves,
// insertions and data changes that turns the old rows into the new ones.

#include "model/lists.h"
#include "model/records.h"
#include "model/store.h"

#include <QAbstractListModel>
#include <QQmlParserStatus>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

class TaskListModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    // The tab shown (raw Tab value) and the category filter ("" for none).
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString projectFilter READ projectFilter WRITE setProjectFilter NOTIFY
                   projectFilterChanged)

public:
    enum class Kind { Header, Empty, GroupHeader, Row, History };
    Q_ENUM(Kind)
    // Where a row stands: alone, inside a group block, or as the block's last member.
    enum class Place { Alone, Member, LastMember };
    Q_ENUM(Place)

    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        TextRole,       // header title (upper case), empty-state text, group name
        SymbolRole,     // empty-state symbol
        TaskIdRole,
        SectionKeyRole, // "today", "all", "ideas"; "" for the done-today rows
        GroupIdRole,
        BlockIdRole,    // the group block's id for its header and its member rows
        CountRole,      // visible members of a group block
        PlaceRole,
    };
    Q_ENUM(Role)

    // What an item other than a plain row shows: a header, the empty state, the history
    // button, or a group block (shared by the block's header and its member rows).
    struct Label {
        QString key{};     // the identity of an item that is not a row
        QString text{};    // header title (upper case), empty-state text, group name
        QString symbol{};
        QString groupId{};
        QString blockId{};
        friend bool operator==(const Label&, const Label&) = default;
    };

    // One row of the list: small, since a list holds one per task.
    struct Item {
        Kind kind = Kind::Row;
        Place place = Place::Alone;
        int section = -1;  // index into sections(), rows and group headers
        int count = 0;     // visible members of a group block, on its header
        // A row's task, in the task array of the lists it was built from (which the model
        // keeps while it shows the row); the task's id is the row's identity.
        const TaskItem* task = nullptr;
        std::shared_ptr<const Label> label{};

        // Identity across publishes: a row's task id, else its label's key.
        [[nodiscard]] const QString& key() const { return task ? task->id : field(&Label::key); }
        [[nodiscard]] const QString& text() const
        {
            return kind == Kind::Row ? field(nullptr) : field(&Label::text);
        }
        [[nodiscard]] const QString& symbol() const { return field(&Label::symbol); }
        [[nodiscard]] const QString& groupId() const { return field(&Label::groupId); }
        [[nodiscard]] const QString& blockId() const { return field(&Label::blockId); }
        // Two items show the same thing: the same key and the same content.
        friend bool operator==(const Item& a, const Item& b);

    private:
        [[nodiscard]] const QString& field(QString Label::*member) const;
    };
    // A section of the list: the key its manual order is saved under ("" for the done-today
    // section). Its ids are those of its rows, read from the rows when asked for.
    struct Section {
        QString key{};
        friend bool operator==(const Section&, const Section&) = default;
    };

    // moc reads the access label inside Item above as this class's own: without this one it
    // would register the invokables below as private, and QML could not call them.
public:
    explicit TaskListModel(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] int tab() const { return rawValue(tab_); }
    void setTab(int tab);
    [[nodiscard]] QString projectFilter() const { return filter_; }
    void setProjectFilter(const QString& id);

    // Built once its QML properties are all set, not once per property.
    void classBegin() override { completing_ = true; }
    void componentComplete() override;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<Item>& items() const { return items_; }
    [[nodiscard]] const QList<Section>& sections() const { return sections_; }

    // The section id list of the section saved under `key` ("today", "all", "ideas"), as
    // shown now; empty when the tab has no such section.
    Q_INVOKABLE [[nodiscard]] QStringList sectionIds(const QString& key) const;
    // The list position of a task's row, or -1.
    Q_INVOKABLE [[nodiscard]] int indexOfTask(const QString& id) const;

    // Lists the staged scenes start from, computed from the store whatever tab is shown:
    // the today list in its "today" order, and the today and upcoming lists together in the
    // "all" order, without blocks; and the "all" section id list (blocks formed).
    [[nodiscard]] QStringList orderedIds(const QString& key) const;
    [[nodiscard]] QStringList allSectionIds() const;

    // The rows of a tab, as the list shows them (pure: the store's published values). The
    // rows point into lists.tasks().
    [[nodiscard]] static QList<Item> build(const Lists& lists, Tab tab, const Store::Orders& orders,
                                           const QList<TaskGroup>& groups,
                                           QList<Section>* sections = nullptr);

    // Rebuilds from the store and applies the difference.
    void refresh();

signals:
    void storeChanged();
    void tabChanged();
    void projectFilterChanged();
    // After every refresh that changed something.
    void refreshed();

private:
    [[nodiscard]] Lists currentLists() const;
    [[nodiscard]] bool sameRow(const Item& current, const Item& next) const;
    void apply(QList<Item> next);
    void applyWindow(qsizetype from, const QList<Item>& next, qsizetype nextEnd);
    [[nodiscard]] bool moveOne(qsizetype from, const QList<Item>& next, qsizetype nextEnd);

    QPointer<Store> store_;
    Tab tab_ = Tab::Today;
    QString filter_;
    // The lists the rows were built from: they hold the tasks the rows point into, and
    // their sorting is reused by the next refresh.
    std::optional<Lists> lists_;
    const Lists* following_ = nullptr; // the lists being applied, during a refresh
    QList<Item> items_;
    QList<Section> sections_;
    bool pending_ = false;
    bool completing_ = false;
};

} // namespace moxiwell

Q_DECLARE_TYPEINFO(moxiwell::TaskListModel::Item, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(moxiwell::TaskListModel::Section, Q_RELOCATABLE_TYPE);
