/*
 * Fills the combo from a list dataset and keeps its shown item in step with a key field of an
 * edited row. The list side (setListSource, bindList, refreshList) watches the list dataset and
 * rebuilds the items together with a parallel list of keys, so item i's key is m_keys[i]. The
 * edited side goes through a FieldLink, whose onReload re-selects the item whose key matches the
 * field's value. A user choice writes that item's key into the field. m_loading is set while items
 * are rebuilt or re-selected, and userActivated ignores calls made meanwhile.
 */
#include "widgets/DbLookupCombo.h"

#include "widgets/ErrorDisplay.h"

#include "sql/DataSource.h"
#include "sql/Field.h"
#include "sql/Query.h"

namespace {

// Keys compare as text so that an INTEGER key matches a BIGINT or NUMERIC one.
bool sameKey(const QVariant &a, const QVariant &b)
{
    // Null or invalid keys never match, so a null field selects no item even when the list holds a
    // null key; otherwise an int 42 and a qlonglong 42 both compare as "42".
    if (a.isNull() || b.isNull() || !a.isValid() || !b.isValid()) return false;
    return a.toString() == b.toString();
}

} // namespace

DbLookupCombo::DbLookupCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    // The link calls this whenever the edited row's field may show a new value, so the shown item
    // follows the current record.
    m_link.onReload = [this] { reload(); };
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex calls.
    connect(this, &QComboBox::activated, this, &DbLookupCombo::userActivated);
}

void DbLookupCombo::setListSource(sql::DataSource *source)
{
    // Every connection from the old source to this combo is dropped, so its dataSetChanged no
    // longer rebinds the list.
    if (m_listSource) disconnect(m_listSource, nullptr, this, nullptr);
    m_listSource = source;
    if (m_listSource) connect(m_listSource, &sql::DataSource::dataSetChanged, this, &DbLookupCombo::bindList);
    bindList();
}

void DbLookupCombo::bindList()
{
    // Only the connections to the previous list query are dropped, so a replaced query stops
    // triggering rebuilds.
    for (const auto &c : std::as_const(m_listConnections))
        disconnect(c);
    m_listConnections.clear();
    m_listQuery = m_listSource ? m_listSource->dataSet() : nullptr;
    if (m_listQuery) {
        sql::Query *q = m_listQuery;
        auto refresh = [this] { refreshList(); };
        // Opening, closing, a reset, an insert, a removal or a value change all rebuild the whole
        // list; moving the list's current row does not.
        m_listConnections << connect(q, &sql::Query::opened, this, refresh)
                          << connect(q, &sql::Query::closed, this, refresh)
                          << connect(q, &sql::Query::layoutReset, this, refresh)
                          << connect(q, &sql::Query::rowsInserted, this, refresh)
                          << connect(q, &sql::Query::rowRemoved, this, refresh)
                          << connect(q, &sql::Query::rowValuesChanged, this, refresh);
    }
    // Runs even without a query, so the items and keys are cleared.
    refreshList();
}

void DbLookupCombo::setKeyField(const QString &name)
{
    m_keyField = name;
    refreshList();
}

void DbLookupCombo::setListField(const QString &names)
{
    m_listFields = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    refreshList();
}

void DbLookupCombo::refreshList()
{
    m_loading = true;
    clear();
    m_keys.clear();
    sql::Query *q = m_listQuery;
    // Without an active query, a key field or a shown field, the combo stays empty and reload
    // selects nothing.
    if (q && q->isActive() && !m_keyField.isEmpty() && !m_listFields.isEmpty()) {
        try {
            sql::Field *key = q->findField(m_keyField);
            QList<int> shown;
            for (const QString &name : std::as_const(m_listFields))
                if (sql::Field *f = q->findField(name)) shown.append(f->index());
            // Without the key field no item is added at all.
            if (key) {
                const int n = q->recordCount();
                for (int row = 0; row < n; ++row) {
                    QStringList parts;
                    for (int col : std::as_const(shown))
                        parts.append(q->displayTextAt(row, col));
                    // With "DESCRICAO;SIGLA" and row values "Litro" and "L", the item reads "Litro
                    // - L".
                    addItem(parts.join(QStringLiteral(" - ")));
                    m_keys.append(q->valueAt(row, key->index()));
                }
            }
        } catch (const std::exception &e) {
            // The error is shown, the rows read so far stay, and reload still runs.
            ShowException(e);
        }
    }
    m_loading = false;
    reload();
}

void DbLookupCombo::reload()
{
    m_loading = true;
    int idx = -1;
    if (sql::Field *f = m_link.field(); f && !f->isNull()) {
        const QVariant v = f->value();
        // Linear search; with duplicate keys the first matching item wins.
        for (int i = 0; i < m_keys.size(); ++i)
            if (sameKey(m_keys[i], v)) {
                idx = i;
                break;
            }
    }
    // An index of -1 shows no item when the field is empty or its key is not in the list.
    setCurrentIndex(idx);
    m_loading = false;
}

QVariant DbLookupCombo::keyValue() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_keys.size() ? m_keys[i] : QVariant();
}

bool DbLookupCombo::selectKey(const QVariant &key)
{
    for (int i = 0; i < m_keys.size(); ++i)
        if (sameKey(m_keys[i], key)) {
            // The item is shown first, then written as a user choice; a key not in the list
            // returns false and leaves the combo unchanged.
            setCurrentIndex(i);
            userActivated(i);
            return true;
        }
    return false;
}

void DbLookupCombo::userActivated(int index)
{
    if (m_loading || index < 0 || index >= m_keys.size()) return;
    const QVariant key = m_keys[index];
    // When the write is refused (no field, read-only, edit failed), reload puts back the item for
    // the value the field still holds, so the combo never shows an unstored choice.
    if (!m_link.write([&](sql::Field &f) { f.setValue(key); })) reload();
}
