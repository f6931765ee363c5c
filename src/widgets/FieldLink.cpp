/*
 * Ties an editor to one named field of a DataSource's current dataset. It follows the source to
 * whatever dataset it holds, listens to that dataset, and on each change that can alter the
 * field's shown value calls onReload and emits reloadNeeded. Editors change the value through
 * write(), which first puts the dataset in edit state and holds back reloads while the value is
 * set. Each live link sits in one static list, so UpdateRecord can call updateData on every link
 * of a dataset, stopping at the first refusal.
 */
#include "widgets/FieldLink.h"

#include "widgets/ErrorDisplay.h"

#include "sql/DataSource.h"
#include "sql/Error.h"
#include "sql/Field.h"
#include "sql/Query.h"

#include <QList>

namespace {

// Links join in the constructor and leave in the destructor, so the list holds only live links.
QList<FieldLink *> &allLinks()
{
    static QList<FieldLink *> links;
    return links;
}

} // namespace

FieldLink::FieldLink(QObject *parent) : QObject(parent)
{
    allLinks().append(this);
}

FieldLink::~FieldLink()
{
    allLinks().removeOne(this);
}

bool FieldLink::UpdateRecord(sql::Query *dataSet)
{
    // No dataset counts as success.
    if (!dataSet) return true;
    // The loop runs over a copy, so links created or destroyed during updateData do not change it.
    const QList<FieldLink *> links = allLinks();
    for (FieldLink *l : links)
        if (l->dataSet() == dataSet && !l->updateData()) return false;
    return true;
}

void FieldLink::setDataSource(sql::DataSource *source)
{
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) connect(m_source, &sql::DataSource::dataSetChanged, this, &FieldLink::rebind);
    rebind();
}

void FieldLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    reload();
}

void FieldLink::rebind()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    // Null when the source has none, in which case field() gives null and the editor shows
    // nothing.
    m_query = m_source ? m_source->dataSet() : nullptr;
    if (m_query) {
        sql::Query *q = m_query;
        m_connections << connect(q, &sql::Query::opened, this, &FieldLink::reload)
                      << connect(q, &sql::Query::closed, this, &FieldLink::reload)
                      << connect(q, &sql::Query::rowChanged, this, &FieldLink::reload)
                      << connect(q, &sql::Query::stateChanged, this, &FieldLink::reload)
                      << connect(q, &sql::Query::layoutReset, this, &FieldLink::reload)
                      << connect(q, &sql::Query::rowValuesChanged, this, [this](int row) {
                             // A value change reloads only when it is in the current row.
                             if (m_query && row == m_query->recNo()) reload();
                         });
    }
    reload();
}

void FieldLink::reload()
{
    // Skipped while this link starts editing or writes, so its own change does not overwrite what
    // the user is typing.
    if (m_writing) return;
    if (onReload) onReload();
    emit reloadNeeded();
}

sql::Query *FieldLink::dataSet() const
{
    return m_query;
}

sql::Field *FieldLink::field() const
{
    // Null when there is no dataset, it is closed or no name is set; an unknown name gives
    // whatever findField returns.
    if (!m_query || !m_query->isActive() || m_fieldName.isEmpty()) return nullptr;
    return m_query->findField(m_fieldName);
}

bool FieldLink::editing() const
{
    if (!m_query) return false;
    const auto s = m_query->state();
    return s == sql::DatasetState::Edit || s == sql::DatasetState::Insert;
}

bool FieldLink::readOnly() const
{
    sql::Field *f = field();
    // A missing field counts as read-only, so edit and write refuse.
    return !f || f->readOnly();
}

bool FieldLink::edit()
{
    if (readOnly()) return false;
    if (editing()) return true;
    try {
        m_writing = true; // the state change must not reload over the first keystroke
        m_query->edit();
        m_writing = false;
    } catch (const std::exception &e) {
        m_writing = false;
        ShowException(e);
        return false;
    }
    // Reports whether the dataset really reached Edit or Insert after edit().
    return editing();
}

bool FieldLink::write(const std::function<void(sql::Field &)> &writeFn)
{
    sql::Field *f = field();
    if (!f || f->readOnly()) return false;
    // A failed edit has already shown its error.
    if (!edit()) return false;
    // Set again because edit() cleared it; the field's own change signals must not reload during
    // writeFn.
    m_writing = true;
    try {
        writeFn(*f);
    } catch (const std::exception &e) {
        m_writing = false;
        ShowException(e);
        return false;
    }
    m_writing = false;
    return true;
}
