#include "docfill/ZipPackage.h"

#include "docfill/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <memory>

namespace docfill::detail {
namespace {

struct ZipErrorText
{
    zip_error_t error;
    ZipErrorText() { zip_error_init(&error); }
    ~ZipErrorText() { zip_error_fini(&error); }
    QString text() { return QString::fromLocal8Bit(zip_error_strerror(&error)); }
};

// libzip takes UTF-8 names on Windows and the file system's bytes elsewhere.
QByteArray zipFileName(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

QString damaged(const QString &file, const QString &why)
{
    return QStringLiteral("O arquivo \"%1\" não é um documento válido ou está danificado (%2).").arg(file, why);
}

} // namespace

ZipPackage::ZipPackage(QByteArray bytes, QString displayName)
    : m_bytes(std::move(bytes)), m_displayName(std::move(displayName))
{
    ZipErrorText err;
    zip_source_t *source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &err.error);
    if (!source) throw Error(damaged(m_displayName, err.text()));
    // No strict consistency check: word processors accept packages whose
    // local headers differ harmlessly from the directory; a damaged entry
    // still fails its checksum when it is read.
    m_archive = zip_open_from_source(source, ZIP_RDONLY, &err.error);
    if (!m_archive) {
        zip_source_free(source);
        throw Error(damaged(m_displayName, err.text()));
    }
}

ZipPackage::~ZipPackage()
{
    if (m_archive) zip_discard(m_archive);
}

bool ZipPackage::contains(const std::string &name) const
{
    return zip_name_locate(m_archive, name.c_str(), 0) >= 0;
}

std::optional<QByteArray> ZipPackage::read(const std::string &name, qint64 maxSize) const
{
    const zip_int64_t index = zip_name_locate(m_archive, name.c_str(), 0);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_archive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw Error(damaged(m_displayName, QString::fromStdString(name)));
    // The size in the directory is what gets allocated; an entry that
    // unpacks to more than it says fails the read past its end below.
    if (st.size > zip_uint64_t(maxSize))
        throw Error(QStringLiteral("O arquivo \"%1\" é grande demais para um modelo de documento (%2 ocupa %3 MB "
                                   "descompactado; o limite é %4 MB).")
                            .arg(m_displayName, QString::fromStdString(name))
                            .arg(qulonglong(st.size / (1024 * 1024)))
                            .arg(maxSize / (1024 * 1024)));

    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> file(zip_fopen_index(m_archive, zip_uint64_t(index), 0),
                                                            zip_fclose);
    if (!file) throw Error(damaged(m_displayName, QString::fromStdString(name)));
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const zip_int64_t n = zip_fread(file.get(), data.data() + done, zip_uint64_t(data.size() - done));
        if (n <= 0) break;
        done += qsizetype(n);
    }
    // The checksum is compared when the end of the entry is reached: read
    // past the last byte so that a damaged entry is reported, not used.
    char extra;
    if (done != data.size() || zip_fread(file.get(), &extra, 1) != 0)
        throw Error(damaged(m_displayName, QString::fromStdString(name)));
    return data;
}

void ZipPackage::saveWithEntryReplaced(const QString &outputPath, const std::string &name, const QByteArray &data) const
{
    const QFileInfo target(outputPath);
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    auto cannotWrite = [&](const QString &why) {
        return Error(QStringLiteral("Não foi possível gravar o documento \"%1\": %2").arg(shown, why));
    };
    if (target.isDir()) throw cannotWrite(QStringLiteral("já existe uma pasta com esse nome"));

    // A copy of the template under a temporary name; libzip rewrites it in
    // place, copying the unchanged entries as they are stored.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.velmora-XXXXXX.tmp"));
    if (!temp.open()) throw cannotWrite(temp.errorString());
    const QString tempPath = temp.fileName();
    if (temp.write(m_bytes) != m_bytes.size() || !temp.flush()) throw cannotWrite(temp.errorString());
    temp.close();
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);

    int code = 0;
    zip_t *archive = zip_open(zipFileName(tempPath).constData(), 0, &code);
    if (!archive) {
        ZipErrorText err;
        zip_error_set(&err.error, code, errno);
        throw cannotWrite(err.text());
    }
    auto fail = [&](zip_source_t *unused) {
        const QString why = QString::fromLocal8Bit(zip_strerror(archive));
        if (unused) zip_source_free(unused);
        zip_discard(archive);
        throw cannotWrite(why);
    };
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
    if (index < 0) fail(nullptr);
    zip_source_t *replacement = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
    if (!replacement) fail(nullptr);
    if (zip_file_replace(archive, zip_uint64_t(index), replacement, 0) != 0) fail(replacement);
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0) fail(nullptr);
    if (zip_close(archive) != 0) fail(nullptr);

    std::error_code renamed;
    // Replaces an existing file in one step (rename(2), MoveFileEx on Windows).
    std::filesystem::rename(std::filesystem::path(tempPath.toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), renamed);
    if (renamed) throw cannotWrite(QString::fromLocal8Bit(renamed.message().c_str()));
    temp.setAutoRemove(false); // it is the output now
}

} // namespace docfill::detail
