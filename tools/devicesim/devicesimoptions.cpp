#include "devicesimoptions.h"

#include <QCommandLineParser>

namespace {
struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption host{QStringLiteral("host"), QStringLiteral("Address to listen on (127.0.0.1)."),
                            QStringLiteral("address"), QStringLiteral("127.0.0.1")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Control service port; the database service listens on the next "
                                           "port. 0 picks a free pair (0)."),
                            QStringLiteral("port"), QStringLiteral("0")};
    QCommandLineOption framing{QStringLiteral("framing"),
                               QStringLiteral("Frame layout: raw or legacy (raw)."), QStringLiteral("layout"),
                               QStringLiteral("raw")};
    QCommandLineOption compress{QStringLiteral("compress"), QStringLiteral("Send raw frames compressed.")};
    QCommandLineOption wrongKey{QStringLiteral("wrong-key"),
                                QStringLiteral("Encipher the pairing challenge with a wrong key.")};
    QCommandLineOption securityCode{QStringLiteral("security-code"),
                                    QStringLiteral("Ask for this security code after the pairing answer."),
                                    QStringLiteral("code")};
    QCommandLineOption noPong{QStringLiteral("no-pong"), QStringLiteral("Do not answer pings.")};
    QCommandLineOption fault{QStringLiteral("fault"),
                             QStringLiteral("Inject a fault: drop, silent, stall, bad-length or merge."),
                             QStringLiteral("kind")};
    QCommandLineOption faultAt{QStringLiteral("fault-at"),
                               QStringLiteral("The frame the fault hits, counted from 1 (the pairing "
                                              "challenge; 2 is the pairing verdict) (3)."),
                               QStringLiteral("n"), QStringLiteral("3")};
    QCommandLineOption faultOn{QStringLiteral("fault-on"),
                               QStringLiteral("The service the fault hits: control or database (control)."),
                               QStringLiteral("service"), QStringLiteral("control")};

    Parser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "The simulated device: plays the device's control and database services over TCP."));
        parser.addHelpOption();
        parser.addOptions(
            {host, port, framing, compress, wrongKey, securityCode, noPong, fault, faultAt, faultOn});
    }
};

std::optional<DeviceSimOptions::Fault> faultFromName(const QString& name)
{
    using F = DeviceSimOptions::Fault;
    if (name == QLatin1String("drop"))
        return F::Drop;
    if (name == QLatin1String("silent"))
        return F::Silent;
    if (name == QLatin1String("stall"))
        return F::Stall;
    if (name == QLatin1String("bad-length"))
        return F::BadLength;
    if (name == QLatin1String("merge"))
        return F::Merge;
    return std::nullopt;
}
} // namespace

std::optional<DeviceSimOptions> DeviceSimOptions::fromArguments(const QStringList& arguments, QString* error)
{
    Parser p;
    if (!p.parser.parse(QStringList{QStringLiteral("devicesim")} + arguments)) {
        *error = p.parser.errorText();
        return std::nullopt;
    }
    if (!p.parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument: ") + p.parser.positionalArguments().first();
        return std::nullopt;
    }

    DeviceSimOptions options;
    options.host = p.parser.value(p.host);
    bool ok = false;
    const uint port = p.parser.value(p.port).toUInt(&ok);
    if (!ok || port > 65534) {
        *error = QStringLiteral("--port takes 0 to 65534");
        return std::nullopt;
    }
    options.port = quint16(port);

    const QString framing = p.parser.value(p.framing);
    if (framing == QLatin1String("legacy"))
        options.framing = Framing::Legacy;
    else if (framing != QLatin1String("raw")) {
        *error = QStringLiteral("--framing takes raw or legacy");
        return std::nullopt;
    }
    options.compress = p.parser.isSet(p.compress);
    if (options.compress && options.framing == Framing::Legacy) {
        *error = QStringLiteral("--compress needs raw framing");
        return std::nullopt;
    }
    options.wrongKey = p.parser.isSet(p.wrongKey);
    options.securityCode = p.parser.value(p.securityCode);
    options.answerPings = !p.parser.isSet(p.noPong);

    if (p.parser.isSet(p.fault)) {
        const auto fault = faultFromName(p.parser.value(p.fault));
        if (!fault) {
            *error = QStringLiteral("--fault takes drop, silent, stall, bad-length or merge");
            return std::nullopt;
        }
        options.fault = *fault;
    }
    options.faultAt = p.parser.value(p.faultAt).toInt(&ok);
    if (!ok || options.faultAt < 1) {
        *error = QStringLiteral("--fault-at takes a frame number from 1");
        return std::nullopt;
    }
    const QString faultOn = p.parser.value(p.faultOn);
    if (faultOn == QLatin1String("database"))
        options.faultService = Service::Database;
    else if (faultOn != QLatin1String("control")) {
        *error = QStringLiteral("--fault-on takes control or database");
        return std::nullopt;
    }
    return options;
}

QString DeviceSimOptions::usage()
{
    Parser p;
    return p.parser.helpText();
}
