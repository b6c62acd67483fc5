#pragma once

#include <QObject>
#include <QString>

class QTranslator;

// Qt's own texts (the buttons and labels of its file dialog, its standard buttons) in
// the program's language, from the translations Qt ships for it. A language Qt has no
// translation for leaves them in English.
class QtOwnTranslation : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // code: one of the program's language codes (EN, DE, AR, ZHT, ...). True when Qt's
    // texts changed language (to English where Qt has no translation).
    bool use(const QString& code);
    // The locale name of Qt's translation for a language code ("zh_TW" for ZHT).
    static QString localeName(const QString& code);

private:
    QTranslator* m_translator = nullptr;
    QString m_code = QStringLiteral("EN");
};
