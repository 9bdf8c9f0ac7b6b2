// The settings store: written at once, owner-only, values kept exactly.
#include <sys/stat.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "qt_support/qt_main.h"
#include "shell/settings.h"

// init points native user-scope QSettings files at a new subfolder of dir_, named by the current
// milliseconds, so every shell::Settings made in a test reads and writes there.
class SettingsTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  // The file's mode bits, as the file system keeps them.
  static unsigned mode(const QString& path) {
    struct stat st {};
    // Only the permission bits are kept; a failed stat gives 0xFFFF, which lies above 0777 and so
    // never equals 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777u) : 0xFFFFu;
  }

  // What another program would read from the file now.
  QString stored(const QString& key) {
    // A separate QSettings object reads the same user-scope file, so the result shows what reached
    // it; "<absent>" tells a missing key from an empty value.
    QSettings fresh(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarnwick"), QStringLiteral("Quorvane"));
    return fresh.value(key, QStringLiteral("<absent>")).toString();
  }

 private Q_SLOTS:
  void init() {
    QVERIFY(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path() + QStringLiteral("/") +
                                                                          QString::number(QDateTime::currentMSecsSinceEpoch()));
  }

  void absentKeysGiveTheDefault() {
    shell::Settings settings;
    QCOMPARE(settings.GetSetting("Database", ""), std::string());
    QCOMPARE(settings.GetSetting("ShowAgain", "0"), std::string("0"));
    QVERIFY2(!QFile::exists(settings.fileName()), "reading creates no file");
  }

  void everyWriteReachesTheFileAtOnceOwnerOnly() {
    shell::Settings settings;
    settings.SaveSetting("Database", "/data/shop.mdb");
    QVERIFY(settings.fileName().startsWith(dir_.path()));
    QVERIFY(settings.fileName().contains(QStringLiteral("Tarnwick")));
    QCOMPARE(stored(QStringLiteral("Database")), QStringLiteral("/data/shop.mdb"));
    // 0600 is read and write for the owner only, checked on the file right after the first write.
    QCOMPARE(mode(settings.fileName()), 0600u);

    // A file made readable by others meanwhile is made owner-only again with the next write.
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // The file is 0604 now; this write must bring it back to 0600.
    settings.SaveSetting("Password", "secret");
    QCOMPARE(mode(settings.fileName()), 0600u);
    QCOMPARE(stored(QStringLiteral("Password")), QStringLiteral("secret"));
    QCOMPARE(stored(QStringLiteral("Database")), QStringLiteral("/data/shop.mdb"));  // other keys stay
  }

  void valuesComeBackExactly() {
    // Each value holds something a store might reinterpret: quotes and separators, outer spaces, a
    // form like QSettings' own byte-array marker, leading zeros, a boolean word, nothing,
    // non-ASCII text with a backslash, and a newline.
    const std::string values[] = {"p;w\"d='x'", "  padded  ", "@ByteArray(abc)", "0123", "true", "", "Åsa \\ ø ✓",
                                  "a=b;c", "line\nbreak"};
    for (const auto& v : values) {
      {
        // The writer is destroyed before a new object reads, so the value comes back from the file
        // rather than from the writer.
        shell::Settings settings;
        settings.SaveSetting("Password", v);
      }
      shell::Settings again;
      QCOMPARE(again.GetSetting("Password", "<absent>"), v);
    }
    shell::Settings settings;
    settings.SaveSetting("Database", "");
    QCOMPARE(settings.GetSetting("Database", "<absent>"), std::string());  // an empty value is not an absent one
  }

  void anotherCopyOfTheProgramSeesTheLastWrite() {
    // Both objects stay alive, so each read must see the other object's latest write.
    shell::Settings first, second;
    first.SaveSetting("ShowAgain", "1");
    QCOMPARE(second.GetSetting("ShowAgain", "0"), std::string("1"));
    second.SaveSetting("ShowAgain", "0");
    QCOMPARE(first.GetSetting("ShowAgain", "1"), std::string("0"));
  }
};

QUORVANE_QT_TEST(SettingsTest)
#include "settings_test.moc"
