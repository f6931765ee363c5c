// The settings-file reader on arbitrary bytes: whatever is in the file, every
// section and key it lists reads back, a value set is read back after saving,
// and the lines not touched keep their values.
#include "FuzzSupport.h"

#include "platform/IniFile.h"

#include <QMap>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = fuzz::scratchPath("settings.ini");
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    IniFile ini(path);
    fuzz::check(ini.load(), "load");
    // what every listed key reads as, by its first section and first key of the name
    QMap<QPair<QString, QString>, QString> before;
    QString someSection, someKey;
    for (const QString &section : ini.sections()) {
        for (const QString &key : ini.keys(section)) {
            fuzz::check(ini.contains(section, key), "listed key not contained", section + '/' + key);
            const QPair<QString, QString> id(section.toLower(), key.toLower());
            if (!before.contains(id)) before.insert(id, ini.value(section, key));
            if (someKey.isEmpty()) {
                someSection = section;
                someKey = key;
            }
        }
    }

    // one existing key changed, one new key added, with a line break each
    ini.setValue(QStringLiteral("Fuzz"), QStringLiteral("Nova"), QStringLiteral("linha1\r\nlinha2"));
    if (!someKey.isEmpty()) ini.setValue(someSection, someKey, QStringLiteral("valor\nnovo"));
    fuzz::check(ini.save(), "save");

    IniFile again(path);
    fuzz::check(again.load(), "reload");
    // the existing key changed second may be that same key, in a section of the file
    const bool sameKey = someSection.compare(QLatin1String("Fuzz"), Qt::CaseInsensitive) == 0 &&
                         someKey.compare(QLatin1String("Nova"), Qt::CaseInsensitive) == 0;
    fuzz::check(again.value(QStringLiteral("Fuzz"), QStringLiteral("Nova")) ==
                        QLatin1String(sameKey ? "valor novo" : "linha1 linha2"),
                "new key", again.value(QStringLiteral("Fuzz"), QStringLiteral("Nova")));
    if (!someKey.isEmpty())
        fuzz::check(again.value(someSection, someKey) == QLatin1String("valor novo"), "changed key",
                    someSection + '/' + someKey + '=' + again.value(someSection, someKey));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString &section = it.key().first;
        const QString &key = it.key().second;
        if (section == someSection.toLower() && key == someKey.toLower()) continue;
        if (section == QLatin1String("fuzz") && key == QLatin1String("nova")) continue;
        // the file is written back in its own encoding; text it cannot hold was not in it
        fuzz::check(again.value(section, key) == it.value(), "untouched key changed",
                    section + '/' + key + ": " + it.value() + " -> " + again.value(section, key));
    }
    return 0;
}
