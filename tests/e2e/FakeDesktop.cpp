// Stand-ins for the desktop's D-Bus services, for the end-to-end tests of the window on a
// private session bus: a file manager (org.freedesktop.FileManager1) that writes every item
// it is asked to show to a file, and the desktop portal's appearance setting, changed by a
// line "scheme N" on standard input. Prints "ready" once both are on the bus.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>

namespace {

// Exported on the session bus with all its slots; each call appends one line per URI, "items",
// "folders" or "properties" followed by the URI, to the file given with --file-manager.
class FileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit FileManager(QString record) : record_(std::move(record)) {}

public slots:
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) { write("items", uris); }
    void ShowFolders(const QStringList& uris, const QString& /*startupId*/) {
        write("folders", uris);
    }
    void ShowItemProperties(const QStringList& uris, const QString& /*startupId*/) {
        write("properties", uris);
    }

private:
    // The file is opened anew in append mode on every call and closed when file goes out of scope,
    // so lines from successive calls accumulate and are on disk once the call returns; if it
    // cannot be opened the call records nothing.
    void write(const char* what, const QStringList& uris) {
        QFile file(record_);
        if (!file.open(QIODevice::Append | QIODevice::Text)) return;
        QTextStream out(&file);
        for (const QString& uri : uris) out << what << ' ' << uri << '\n';
    }

    QString record_;
};

class Portal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Served colour-scheme value: 2 unless --portal sets it, and each "scheme N" line on standard
    // input replaces it.
    unsigned scheme = 2;

public slots:
    // Only the org.freedesktop.appearance color-scheme pair is answered, with the value wrapped as
    // a variant inside a variant; any other pair gets an empty variant.
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme")) {
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme))));
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption fileManagerRecord(QStringLiteral("file-manager"),
                                               QStringLiteral("Record shown items in FILE."),
                                               QStringLiteral("FILE"));
    const QCommandLineOption portalScheme(QStringLiteral("portal"),
                                          QStringLiteral("Serve the colour scheme N."),
                                          QStringLiteral("N"));
    parser.addOption(fileManagerRecord);
    parser.addOption(portalScheme);
    parser.process(application);

    // Without a session bus nothing can be registered, so the process ends with status 1 before
    // printing "ready".
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake desktop: no session bus\n");
        return 1;
    }
    FileManager fileManager(parser.value(fileManagerRecord));
    // Each service is registered only when its option is given, so a test can run either one
    // alone; any failed object or name registration ends with status 1.
    if (parser.isSet(fileManagerRecord)) {
        if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                QDBusConnection::ExportAllSlots) ||
            !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
            std::fprintf(stderr, "fake desktop: file manager not registered\n");
            return 1;
        }
    }
    Portal portal;
    if (parser.isSet(portalScheme)) {
        // toUInt gives 0 for text that is not a number.
        portal.scheme = parser.value(portalScheme).toUInt();
        if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                QDBusConnection::ExportAllSlots) ||
            !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
            std::fprintf(stderr, "fake desktop: portal not registered\n");
            return 1;
        }
    }
    // "scheme N" changes the appearance and says so as the portal does; end of input quits.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Each time standard input is readable, at most 255 bytes are read, leaving room for the
    // terminator; a read of 0 at end of input, or an error, quits the event loop and so the
    // process.
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        buffer[got] = '\0';
        for (const QString& line : QString::fromUtf8(buffer).split('\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1String("scheme "))) continue;
            // mid(7) skips the seven characters of "scheme ".
            portal.scheme = line.mid(7).trimmed().toUInt();
            // SettingChanged is sent from the portal's object path with namespace, key and new
            // value, so clients following the setting learn of the change without calling Read
            // again.
            QDBusMessage changed =
                QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                           QStringLiteral("org.freedesktop.portal.Settings"),
                                           QStringLiteral("SettingChanged"));
            changed << QStringLiteral("org.freedesktop.appearance")
                    << QStringLiteral("color-scheme")
                    << QVariant::fromValue(QDBusVariant(QVariant(portal.scheme)));
            bus.send(changed);
            // Flushed at once because standard output is a pipe to the test and would otherwise
            // stay buffered; "changed N" tells the test the signal has gone out.
            std::printf("changed %u\n", portal.scheme);
            std::fflush(stdout);
        }
    });
    // Printed only after every requested registration succeeded and the input watcher was
    // connected, so a test waiting for "ready" can call the services straight away.
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "FakeDesktop.moc"
