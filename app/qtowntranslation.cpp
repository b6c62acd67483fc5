/*
 * Exchanges the translator for Qt's own texts when the program's language changes. use() drops the
 * former translator before it loads the next one under the name from localeName(); English needs
 * none, as Qt's source texts are English.
 */
#include "qtowntranslation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString QtOwnTranslation::localeName(const QString& code)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("ZH"), QStringLiteral("zh_CN")}, {QStringLiteral("ZHT"), QStringLiteral("zh_TW")},
        {QStringLiteral("DK"), QStringLiteral("da")},    {QStringLiteral("NO"), QStringLiteral("nb")},
        {QStringLiteral("PT"), QStringLiteral("pt_PT")},
    };
    // A code without an entry becomes its lower-case form, so DE gives "de".
    return names.value(code, code.toLower());
}

bool QtOwnTranslation::use(const QString& code)
{
    const QString wanted = code.isEmpty() ? QStringLiteral("EN") : code;
    if (wanted == m_code)
        return false;
    // Kept before loading, so that asking again for a language Qt lacks returns false without
    // another attempt.
    m_code = wanted;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
        m_translator = nullptr;
    }
    if (wanted == QLatin1String("EN"))
        return true;
    auto* translator = new QTranslator(this);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(localeName(wanted)), QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        qInfo() << "[Language] Qt has no translation of its own texts for" << wanted;
        delete translator;
        return true;
    }
    QCoreApplication::installTranslator(translator);
    m_translator = translator;
    return true;
}
