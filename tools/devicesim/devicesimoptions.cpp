/*
 * Turns the devicesim command line into a DeviceSimOptions value, or into an error text for the
 * first thing that is wrong. Parser declares the options together with their help texts and
 * defaults, and both fromArguments() and usage() build a fresh one, so the help and the accepted
 * options come from the same declarations. Defaults are strings that pass through the same
 * conversions and checks as typed values. The xxxFromName() helpers map words to enum values and
 * leave the wording of the error to fromArguments(), which hands its result out only after the
 * last check has passed.
 */
#include "devicesimoptions.h"

#include <QCommandLineParser>
#include <initializer_list>
#include <utility>

namespace {
// Keeps each option as a member so that fromArguments() can ask for a value through the same
// object that was registered, not through a repeated name. A new option needs three edits: the
// member here, an entry in one of the addOptions() calls below, and the line in fromArguments()
// that reads it.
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
    // An option without a value name, like this one, is a plain switch: it takes no argument and
    // is read with isSet() instead of value().
    QCommandLineOption compress{QStringLiteral("compress"), QStringLiteral("Send raw frames compressed.")};
    QCommandLineOption wrongKey{QStringLiteral("wrong-key"),
                                QStringLiteral("Encipher the pairing challenge with a wrong key.")};
    // There is no default, so value() is empty when the option is absent, and an empty code means
    // that none is asked for.
    QCommandLineOption securityCode{QStringLiteral("security-code"),
                                    QStringLiteral("Ask for this security code after the pairing answer."),
                                    QStringLiteral("code")};
    QCommandLineOption noPong{QStringLiteral("no-pong"), QStringLiteral("Do not answer pings.")};
    QCommandLineOption fault{QStringLiteral("fault"),
                             QStringLiteral("Inject a fault: drop, silent, stall, bad-length or merge."),
                             QStringLiteral("kind")};
    // Counts the frames the device writes, not those it receives. With --security-code on the
    // control service, frame 2 is the request for the code and the verdict comes as frame 3 at the
    // earliest; an answered ping takes a number as well.
    QCommandLineOption faultAt{QStringLiteral("fault-at"),
                               QStringLiteral("The frame the fault hits, counted from 1 (the pairing "
                                              "challenge; 2 is the pairing verdict) (3)."),
                               QStringLiteral("n"), QStringLiteral("3")};
    QCommandLineOption faultOn{QStringLiteral("fault-on"),
                               QStringLiteral("The service the fault hits: control or database (control)."),
                               QStringLiteral("service"), QStringLiteral("control")};

    QCommandLineOption firmware{QStringLiteral("firmware"), QStringLiteral("Firmware version (8.2.0)."),
                                QStringLiteral("version"), QStringLiteral("8.2.0")};
    QCommandLineOption serial{QStringLiteral("serial"), QStringLiteral("Serial number (SIM000001)."),
                              QStringLiteral("text"), QStringLiteral("SIM000001")};
    QCommandLineOption screening{QStringLiteral("screening"), QStringLiteral("Screening mode switched on.")};
    QCommandLineOption resetIndex{QStringLiteral("reset-index"), QStringLiteral("Reset index (1)."),
                                  QStringLiteral("n"), QStringLiteral("1")};
    QCommandLineOption seed{QStringLiteral("seed"), QStringLiteral("Seed of the generated data set (1)."),
                            QStringLiteral("n"), QStringLiteral("1")};
    QCommandLineOption daysLater{QStringLiteral("days-later"),
                                 QStringLiteral("The measurements were taken this many days later: "
                                                "another data set under the same ids (0)."),
                                 QStringLiteral("n"), QStringLiteral("0")};
    QCommandLineOption results{QStringLiteral("results"), QStringLiteral("Results held by the device (0)."),
                               QStringLiteral("n"), QStringLiteral("0")};
    QCommandLineOption failed{QStringLiteral("failed-results"),
                              QStringLiteral("Measurements that failed, taken after the results (0)."),
                              QStringLiteral("n"), QStringLiteral("0")};
    QCommandLineOption withhold{QStringLiteral("withhold-newest"),
                                QStringLiteral("The newest records the database never sends, though the "
                                               "shadow lists them (0)."),
                                QStringLiteral("n"), QStringLiteral("0")};
    QCommandLineOption page{QStringLiteral("records-per-page"),
                            QStringLiteral("Records per database answer (25)."), QStringLiteral("n"),
                            QStringLiteral("25")};
    // Without a default the value is empty when the option is absent, which fromArguments()
    // accepts as "never drop".
    QCommandLineOption dropOn{QStringLiteral("drop-on"),
                              QStringLiteral("Drop the database link once, on a request of this name: "
                                             "database, databaseAbe or databaseKer."),
                              QStringLiteral("request")};
    QCommandLineOption dropAt{QStringLiteral("drop-at"),
                              QStringLiteral("The request of that name that drops the link, from 1 (2)."),
                              QStringLiteral("n"), QStringLiteral("2")};
    QCommandLineOption dropBoth{QStringLiteral("drop-both"),
                                QStringLiteral("The drop of --drop-on takes the control link too.")};
    QCommandLineOption databaseBackAfter{
        QStringLiteral("database-back-after"),
        QStringLiteral("After --drop-both, the database service answers only this many ms after the "
                       "control link is paired again (0)."),
        QStringLiteral("ms"), QStringLiteral("0")};
    QCommandLineOption databaseRefused{
        QStringLiteral("database-refused"),
        QStringLiteral("Until --database-back-after has passed, the database service refuses a "
                       "connection instead of answering late.")};
    QCommandLineOption paceFile{
        QStringLiteral("record-pace-file"),
        QStringLiteral("Write every record request that comes before its pause after the answer before "
                       "it, or asks again for the same records, to a file, one a line."),
        QStringLiteral("file")};
    QCommandLineOption dropWhenIdle{
        QStringLiteral("drop-when-idle"),
        QStringLiteral("Drop the database link once, when no request has come on it for this many ms "
                       "after the first (0: never)."),
        QStringLiteral("ms"), QStringLiteral("0")};
    QCommandLineOption newResults{QStringLiteral("new-results"),
                                  QStringLiteral("Results measured during the synchronisation (0)."),
                                  QStringLiteral("n"), QStringLiteral("0")};
    QCommandLineOption transferFault{
        QStringLiteral("transfer-fault"),
        QStringLiteral("Inject a file transfer fault: refuse, repeat-ack or silent."),
        QStringLiteral("kind")};
    // The default makes the value valid even when no transfer fault is asked for, so
    // fromArguments() can convert it without testing isSet() first.
    QCommandLineOption transferFaultOn{
        QStringLiteral("transfer-fault-on"),
        QStringLiteral("The transfer it hits: export, import or firmware (import)."),
        QStringLiteral("transfer"), QStringLiteral("import")};
    QCommandLineOption transferFaultAt{
        QStringLiteral("transfer-fault-at"),
        QStringLiteral("The chunk a repeat-ack or silent fault hits, counted from 0; a silent 0 is the "
                       "request or handshake, a refusal always answers it (1)."),
        QStringLiteral("n"), QStringLiteral("1")};
    QCommandLineOption model{QStringLiteral("model"),
                             QStringLiteral("Device model: basic or keratometry (keratometry)."),
                             QStringLiteral("model"), QStringLiteral("keratometry")};
    // Each occurrence adds one key: --refuse-setting a --refuse-setting b gives the list a, b,
    // read with values() and not value(), which would return only the last.
    QCommandLineOption refuseSetting{
        QStringLiteral("refuse-setting"),
        QStringLiteral("A setting whose changes the device refuses (repeatable)."), QStringLiteral("key")};

    QCommandLineOption acknowledgements{
        QStringLiteral("record-acknowledgements"),
        QStringLiteral("Write every acknowledgement received to a file, one a line: service and message id."),
        QStringLiteral("file")};

    Parser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "The simulated device: plays the device's control and database services over TCP."));
        // This only makes -h and --help known to the parser and lists them in the help text.
        // parse() does not act on them; main() looks for them itself before it parses.
        parser.addHelpOption();
        // The members are initialised before this body runs, so the options are complete when they
        // are copied into the parser. An option left out of these calls is unknown to parse() and
        // missing from the help.
        parser.addOptions({host,    port,    framing, compress, wrongKey,     securityCode, noPong,
                           fault,   faultAt, faultOn, firmware, serial,       resetIndex,   seed,
                           results, page,    dropOn,  dropAt,   dropWhenIdle, newResults});
        parser.addOptions({transferFault, transferFaultOn, transferFaultAt});
        parser.addOptions({model, refuseSetting, screening});
        parser.addOptions({failed, withhold, daysLater});
        parser.addOption(acknowledgements);
        parser.addOptions({dropBoth, databaseBackAfter, databaseRefused, paceFile});
    }
};

// The value a command-line word names, nothing for a word not in the list.
template <typename Value>
std::optional<Value> fromName(const QString& name, std::initializer_list<std::pair<const char*, Value>> names)
{
    // The match is exact and case-sensitive: "Drop" does not find "drop".
    for (const auto& [word, value] : names)
        if (name == QLatin1String(word))
            return value;
    // An empty result keeps an unknown word apart from every real value, so a misspelling cannot
    // turn into a default behaviour.
    return std::nullopt;
}

// Fault::None has no word, so "--fault none" is refused; leaving the option out is the way to get
// no fault.
std::optional<DeviceSimOptions::Fault> faultFromName(const QString& name)
{
    using F = DeviceSimOptions::Fault;
    // The type argument has to be spelled out, because the compiler cannot deduce Value from
    // nested braces. A word added here also belongs in the help text of the option and in the
    // error text of fromArguments().
    return fromName<F>(name, {{"drop", F::Drop},
                              {"silent", F::Silent},
                              {"stall", F::Stall},
                              {"bad-length", F::BadLength},
                              {"merge", F::Merge}});
}

// As with faultFromName(), None has no word and is reached by leaving --transfer-fault out.
std::optional<SimFileTransfer::Fault> transferFaultFromName(const QString& name)
{
    using F = SimFileTransfer::Fault;
    return fromName<F>(name, {{"refuse", F::Refuse}, {"repeat-ack", F::RepeatAck}, {"silent", F::Silent}});
}

std::optional<SimFileTransfer::Kind> transferFromName(const QString& name)
{
    using K = SimFileTransfer::Kind;
    return fromName<K>(name, {{"export", K::Export}, {"import", K::Import}, {"firmware", K::Firmware}});
}
} // namespace

// The checks run from top to bottom and the first failure returns, so *error describes one problem
// even when there are several. error must not be null, since each failure writes through it; on
// success it is left untouched.
std::optional<DeviceSimOptions> DeviceSimOptions::fromArguments(const QStringList& arguments, QString* error)
{
    Parser p;
    // parse() takes the first entry for the program name and skips it. The arguments come without
    // one, so a name is put in front; otherwise the first real option would be lost. Unlike
    // process(), parse() reports an unknown option or a missing value by returning false instead
    // of ending the program, which lets tests call this too.
    if (!p.parser.parse(QStringList{QStringLiteral("devicesim")} + arguments)) {
        *error = p.parser.errorText();
        return std::nullopt;
    }
    // parse() accepts stray words, so they are refused here: "devicesim 5000", with --port
    // forgotten, fails instead of starting on a free port.
    if (!p.parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument: ") + p.parser.positionalArguments().first();
        return std::nullopt;
    }

    DeviceSimOptions options;
    options.host = p.parser.value(p.host);
    bool ok = false;
    // toUInt() clears ok for an empty text, a negative number or trailing letters. The upper limit
    // is 65534 because the database service needs the next port: 65535 would ask for 65536, which
    // does not fit in a quint16.
    const uint port = p.parser.value(p.port).toUInt(&ok);
    if (!ok || port > 65534) {
        *error = QStringLiteral("--port takes 0 to 65534");
        return std::nullopt;
    }
    options.port = quint16(port);

    // The option struct already starts with Raw, so only "legacy" assigns and "raw" merely passes
    // the check. --fault-on and --model work the same way, so a changed initialiser in the struct
    // would change what their default words mean.
    const QString framing = p.parser.value(p.framing);
    if (framing == QLatin1String("legacy"))
        options.framing = Framing::Legacy;
    else if (framing != QLatin1String("raw")) {
        *error = QStringLiteral("--framing takes raw or legacy");
        return std::nullopt;
    }
    options.compress = p.parser.isSet(p.compress);
    // SimConnection::frame() builds a legacy frame without looking at compress, so the combination
    // would have no effect on what is sent. It is refused instead of being ignored.
    if (options.compress && options.framing == Framing::Legacy) {
        *error = QStringLiteral("--compress needs raw framing");
        return std::nullopt;
    }
    options.wrongKey = p.parser.isSet(p.wrongKey);
    options.securityCode = p.parser.value(p.securityCode);
    // The switch is negative and the field positive, hence the inversion: answering is the normal
    // case.
    options.answerPings = !p.parser.isSet(p.noPong);

    // Converted only when given, since the empty value of an absent option is not in the word list
    // and would be reported as an error. Otherwise the field keeps Fault::None.
    if (p.parser.isSet(p.fault)) {
        const auto fault = faultFromName(p.parser.value(p.fault));
        if (!fault) {
            *error = QStringLiteral("--fault takes drop, silent, stall, bad-length or merge");
            return std::nullopt;
        }
        options.fault = *fault;
    }
    // Checked even without --fault, so a bad number does not go unnoticed. The lowest value is 1
    // because SimConnection::writeFrame() raises its counter before comparing: no frame has the
    // number 0.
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
    if (p.parser.isSet(p.transferFault)) {
        const auto fault = transferFaultFromName(p.parser.value(p.transferFault));
        if (!fault) {
            *error = QStringLiteral("--transfer-fault takes refuse, repeat-ack or silent");
            return std::nullopt;
        }
        options.transferFault = *fault;
    }
    // No isSet() test is needed here: an absent option yields "import", so a failure means that a
    // wrong word was typed.
    const auto transfer = transferFromName(p.parser.value(p.transferFaultOn));
    if (!transfer) {
        *error = QStringLiteral("--transfer-fault-on takes export, import or firmware");
        return std::nullopt;
    }
    options.transferFaultIn = *transfer;
    options.firmware = p.parser.value(p.firmware);
    options.serialNumber = p.parser.value(p.serial);
    options.screening = p.parser.isSet(p.screening);
    options.dropOnRequest = p.parser.value(p.dropOn);
    // The empty entry stands for an absent --drop-on and lets it through the same test as the
    // three request names.
    const QStringList names{QString(), QStringLiteral("database"), QStringLiteral("databaseAbe"),
                            QStringLiteral("databaseKer")};
    if (!names.contains(options.dropOnRequest)) {
        *error = QStringLiteral("--drop-on takes database, databaseAbe or databaseKer");
        return std::nullopt;
    }
    // Reads one whole number with an inclusive lower bound. Text that is no number and values
    // beyond the range of int both fail in toInt(). *value is written before the check, which does
    // no harm because the caller gives up its options on false. The message takes the name from
    // the option: --records-per-page 0 gives "--records-per-page takes a number from 1".
    const auto number = [&p, error](const QCommandLineOption& option, int minimum, int* value) {
        bool valid = false;
        *value = p.parser.value(option).toInt(&valid);
        if (!valid || *value < minimum) {
            *error = QStringLiteral("--%1 takes a number from %2").arg(option.names().first()).arg(minimum);
            return false;
        }
        return true;
    };
    int seed = 0;
    // The || chain stops at the first failure, so a later option cannot overwrite the error text.
    // Counts and delays start at 0, while the page size and the request that drops the link start
    // at 1.
    if (!number(p.resetIndex, 0, &options.resetIndex) || !number(p.seed, 0, &seed) ||
        !number(p.daysLater, 0, &options.daysLater) || !number(p.results, 0, &options.results) ||
        !number(p.page, 1, &options.recordsPerPage) || !number(p.dropAt, 1, &options.dropAtRequest) ||
        !number(p.dropWhenIdle, 0, &options.dropWhenIdleMs) ||
        !number(p.databaseBackAfter, 0, &options.databaseBackAfterMs) ||
        !number(p.newResults, 0, &options.newResultsDuringSync) ||
        !number(p.transferFaultAt, 0, &options.transferFaultAt) ||
        !number(p.failed, 0, &options.failedResults) || !number(p.withhold, 0, &options.withheldResults))
        return std::nullopt;
    // Read as an int from 0, so the cast keeps the value; the largest seed the command line can
    // give is 2147483647.
    options.seed = quint32(seed);
    const QString model = p.parser.value(p.model);
    if (model == QLatin1String("basic"))
        options.model = 0;
    else if (model != QLatin1String("keratometry")) {
        *error = QStringLiteral("--model takes basic or keratometry");
        return std::nullopt;
    }
    // The keys are taken as typed, without a check against known settings; the list is empty when
    // the option is absent.
    options.refusedSettings = p.parser.values(p.refuseSetting);
    // An empty path, the result of an absent option, means that no file is written; main() tests
    // for this before it opens one.
    options.acknowledgementsFile = p.parser.value(p.acknowledgements);
    options.dropBoth = p.parser.isSet(p.dropBoth);
    options.databaseRefusedMeanwhile = p.parser.isSet(p.databaseRefused);
    options.paceFile = p.parser.value(p.paceFile);
    return options;
}

QString DeviceSimOptions::usage()
{
    // The usage line of the help text takes the program name from the running application, so a
    // QCoreApplication has to exist before this is called.
    Parser p;
    return p.parser.helpText();
}
