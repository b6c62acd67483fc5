#pragma once

#include <QHttpServer>
#include <QHttpServerResponder>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

// What the support screens' tests need from outside QML: the online probe's
// addresses on a local HTTP server whose paths answer 204, answer 500, or never
// answer; and files to attach.
class SupportFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString answers204 READ answers204 CONSTANT)
    Q_PROPERTY(QString answers500 READ answers500 CONSTANT)
    Q_PROPERTY(QString neverAnswers READ neverAnswers CONSTANT)
    Q_PROPERTY(int requests READ requests NOTIFY requestsChanged)
public:
    explicit SupportFixture(QObject* parent = nullptr);

    QString answers204() const { return url("/204"); }
    QString answers500() const { return url("/500"); }
    QString neverAnswers() const { return url("/silent"); }
    int requests() const { return m_requests; }
    // Writes a small file of that name and gives its URL text ("file:///.../scan%201.jpg").
    Q_INVOKABLE QString makeFile(const QString& name);
    Q_INVOKABLE bool removeFile(const QString& url);
    // The names of the shipped countries file, in its order, as the facade gives them.
    Q_INVOKABLE QStringList shippedCountries() const;

signals:
    void requestsChanged();

private:
    QString url(const char* path) const;
    void counted();

    QHttpServer m_server;
    quint16 m_port = 0;
    int m_requests = 0;
    std::vector<QHttpServerResponder> m_unanswered;
    QTemporaryDir m_files;
};
