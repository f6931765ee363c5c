#pragma once
// Internal state of a Query; not part of the layer's interface.

#include "sql/Private.h"
#include "sql/Query.h"

#include <QHash>
#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace sql::detail {

// Rows live encoded back to back in blocks that never move, so a row stays
// where it was written while more are fetched (no copying as the cache grows):
// a null bitmap, then each non-null value (fixed width, or a length and the
// bytes). One start pointer per row.
struct Arena
{
    std::vector<char *> blocks;
    char *next = nullptr, *end = nullptr; // the unused part of the last block
    size_t capacity = 0;
    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    ~Arena() { clear(); }
    // Room for at most n bytes; commit() says where the row written there ended.
    char *reserve(size_t n)
    {
        if (static_cast<size_t>(end - next) < n) {
            // 64 KiB first, then as much as is held already, at most 4 MiB a block.
            const size_t size = std::max(n, std::clamp<size_t>(capacity, size_t(64) << 10, size_t(4) << 20));
            blocks.push_back(nullptr);
            char *b = static_cast<char *>(std::malloc(size));
            if (!b) {
                blocks.pop_back();
                throw std::bad_alloc();
            }
            blocks.back() = b;
            next = b;
            end = b + size;
            capacity += size;
        }
        return next;
    }
    void commit(char *rowEnd) { next = rowEnd; }
    void clear()
    {
        for (char *b : blocks)
            std::free(b);
        blocks.clear();
        next = end = nullptr;
        capacity = 0;
    }
};

constexpr const char *kNoRow = nullptr;

struct QueryPrivate
{
    Query *q = nullptr;
    QPointer<Database> db;
    QPointer<Transaction> tr;

    QStringList sqlLines;
    QString parsedText; // the text the params were taken from
    QStringList parsedLines; // the lines it was joined from, when last compared
    bool parsedOnce = false;
    std::vector<std::unique_ptr<Param>> params; // current, in order of first use
    std::vector<std::unique_ptr<Param>> oldParams; // kept alive for references held elsewhere

    QString describedText; // the text cols/fields belong to
    std::vector<Column> cols;
    std::vector<std::unique_ptr<Field>> fields; // columns, then lookup fields
    mutable QHash<QString, int> indexOfName; // columnIndex's answers (-1 too) until the fields change
    std::vector<std::unique_ptr<Field>> retired;
    struct Lookup
    {
        QString name, keyField, lookupKey, lookupResult;
        QPointer<Query> lookup;
    };
    std::vector<Lookup> lookups;

    Statement *stmt = nullptr; // held while the cursor is open
    Firebird::IResultSet *rs = nullptr;
    std::vector<unsigned char> outBuf;
    size_t rowNeed = 0;
    bool hasBlobs = false;
    Arena arena;
    std::vector<const char *> rowStart; // kNoRow: the row being inserted
    bool active = false;

    int cur = -1;
    bool eof = true, bof = true;
    DatasetState state = DatasetState::Inactive;
    bool modified = false;
    int editRow = -1;
    std::vector<QVariant> editVals, oldVals; // internal form (NUMERIC as scaled qint64)
    bool editRowGone = false; // the edited row was deleted at another workstation

    UpdateSql *upd = nullptr;
    bool applyOnPost = false;
    enum class Kind { Insert, Modify, Delete };
    struct Pending
    {
        Kind kind;
        std::vector<QVariant> vals, old;
    };
    std::vector<Pending> pending;

    QString genName, genField;
    int genInc = 1;

    QPointer<DataSource> master;
    QList<QMetaObject::Connection> masterConns;
    int rowsAffected = 0;

    // --- helpers
    QString sqlText() const { return sqlLines.join(u'\n'); }
    void syncSql();
    void ensureFields();
    void adoptColumns(const std::vector<Column> &c);
    void checkActive() const;
    int rowCount() const { return static_cast<int>(rowStart.size()); }
    // Fetches made while moving tell grids (rowsFetched); reads for display do not.
    void fetchRows(int n, bool notify = true);
    void fetchTo(int row, bool notify = true);
    void fetchAll(bool notify = true) { fetchRows(-1, notify); }
    void closeCursor();
    void appendFetchedRow(Firebird::IAttachment *att, Firebird::ITransaction *tra);
    const char *encode(const std::vector<QVariant> &vals);
    QVariant decode(int row, int col) const;
    std::vector<QVariant> rowValues(int row) const;
    QVariant internalAt(int row, int fieldIndex); // lookup fields included
    QVariant current(int fieldIndex);
    int columnIndex(const QString &name) const;
    QVariant toInternal(int col, const QVariant &v) const;
    static QVariant toExternal(const Column &c, const QVariant &internal);
    QVariant bindValue(int col, const QVariant &internal) const;
    void fillFromMaster();
    QVariant masterValue(const QString &name, bool *found) const;
    void masterMoved();
    void connectMaster();
    void applyOne(Kind kind, const std::vector<QVariant> &vals, const std::vector<QVariant> &old);
    enum class Reread { Found, Gone, Unknown };
    Reread reread(const std::vector<QVariant> &old, std::vector<QVariant> *fresh);
    void rereadEditRow();
    void checkBrowseMode();
    void moveTo(int row);
    void insertRow(int pos);
    void setState(DatasetState s);
    void trGone();
};

QString displayFor(const Field &f, const Column *c, const QVariant &internal);

} // namespace sql::detail
