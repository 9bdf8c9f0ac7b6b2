// The splash window: when it shows, which picture, its layout, the check box.
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "qt_support/qt_main.h"
#include "shell/settings.h"
#include "shell/splash.h"
#include "shell/twips.h"

// init gives each test a new temporary folder, with the settings file under config and the program
// folder, whose Splash subfolder holds the pictures, under program.
class SplashTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;
  QString folder_;

  void picture(const QString& name, QSize size, QColor colour) {
    QDir().mkpath(folder_ + QStringLiteral("/Splash"));
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(folder_ + QStringLiteral("/Splash/") + name, "PNG"));
  }

 private Q_SLOTS:
  void init() {
    // Replacing the pointer destroys the previous QTemporaryDir and its contents, so no picture or
    // ShowAgain value carries over between tests.
    dir_ = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_->path() + QStringLiteral("/config"));
    folder_ = dir_->path() + QStringLiteral("/program");
    QDir().mkpath(folder_);
  }

  void noPictureNoSplashNoWait() {
    shell::Settings settings;
    shell::Splash splash(settings, folder_);
    splash.setPauseSeconds(2);
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(!splash.SplashShow(), "no Splash folder");
    QDir().mkpath(folder_ + QStringLiteral("/Splash"));
    QVERIFY2(!splash.SplashShow(), "an empty Splash folder");
    QDir().mkpath(folder_ + QStringLiteral("/Splash/sub"));
    QVERIFY2(!splash.SplashShow(), "a folder is not a picture");
    // A pause of 2 seconds was set, so finishing all three calls within 1 second shows that
    // SplashShow does not wait when it has nothing to show.
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(!splash.isVisible());
  }

  void tickedBeforeMeansNoSplash() {
    picture(QStringLiteral("a.png"), QSize(200, 100), Qt::red);
    shell::Settings settings;
    settings.SaveSetting("ShowAgain", "1");
    shell::Splash splash(settings, folder_);
    splash.setPauseSeconds(2);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!splash.SplashShow());
    QVERIFY(clock.elapsed() < 1000);
    // With ShowAgain back to 0 the same Splash object shows, so the setting is read at each call
    // rather than once.
    settings.SaveSetting("ShowAgain", "0");
    splash.setPauseSeconds(0.05);
    QVERIFY(splash.SplashShow());
  }

  void showsTheFirstListedPictureSizedAndFramed() {
    picture(QStringLiteral("one.png"), QSize(240, 120), Qt::red);
    picture(QStringLiteral("two.png"), QSize(300, 150), Qt::blue);
    // Unsorted gives the file system's own order, so the expected size follows whichever picture
    // it lists first.
    const QString first = QDir(folder_ + QStringLiteral("/Splash")).entryList(QDir::Files, QDir::Unsorted).first();
    const QSize expected = first == QStringLiteral("one.png") ? QSize(240, 120) : QSize(300, 150);

    shell::Settings settings;
    shell::Splash splash(settings, folder_);
    splash.setPauseSeconds(0.3);
    bool seen = false;
    // SplashShow returns only after the pause, so the checks run from a timer at 100 ms, while the
    // window is still up.
    QTimer::singleShot(100, [&] {
      seen = splash.isVisible();
      // The window is the picture plus a strip 300 twips high; if a pixel is 15 twips, that is 20
      // pixels, so a 240 by 120 picture gives 240 by 140.
      const int strip = shell::twipsToPixelsY(300);
      QCOMPARE(splash.size(), QSize(expected.width(), expected.height() + strip));
      QCOMPARE(splash.windowTitle(), QStringLiteral("Quorvane"));
      QCOMPARE(splash.Image1->pixmap().size(), expected);
      // bottom() is the last row inside the box, so adding 1 gives its lower edge, which must sit
      // 20 twips above the window's.
      QCOMPARE(splash.Check1->geometry().bottom() + 1, splash.height() - shell::twipsToPixelsY(20));
      QCOMPARE(splash.Check1->x(), shell::twipsToPixelsX(120));
      QCOMPARE(splash.Check1->width(), shell::twipsToPixelsX(4215));
      // The frame lines lie on the window's four edges.
      QCOMPARE(splash.Line1->x(), 0);
      QCOMPARE(splash.Line2->y(), 0);
      QCOMPARE(splash.Line3->x(), splash.width() - 1);
      QCOMPARE(splash.Line4->y(), splash.height() - 1);
      QVERIFY(splash.Line1->height() >= splash.height() && splash.Line2->width() >= splash.width());
    });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(splash.SplashShow());
    // At least 300 ms elapsed shows the call waited the whole pause before hiding the window.
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY(seen);
    QVERIFY2(!splash.isVisible(), "hidden after the pause");
  }

  void tickingWritesAtOnceUntickingWritesZero() {
    picture(QStringLiteral("a.png"), QSize(200, 100), Qt::green);
    shell::Settings settings;
    shell::Splash splash(settings, folder_);
    splash.setPauseSeconds(0.4);
    std::vector<std::string> during;
    QTimer::singleShot(100, [&] {
      // Each click toggles the box and the stored ShowAgain is read straight away, so a write held
      // back until closing would show as a wrong value.
      QTest::mouseClick(splash.Check1, Qt::LeftButton, {}, QPoint(8, splash.Check1->height() / 2));
      during.push_back(settings.GetSetting("ShowAgain", "absent"));
      QTest::mouseClick(splash.Check1, Qt::LeftButton, {}, QPoint(8, splash.Check1->height() / 2));
      during.push_back(settings.GetSetting("ShowAgain", "absent"));
      QTest::mouseClick(splash.Check1, Qt::LeftButton, {}, QPoint(8, splash.Check1->height() / 2));
      during.push_back(settings.GetSetting("ShowAgain", "absent"));
    });
    QVERIFY(splash.SplashShow());
    QCOMPARE(during, (std::vector<std::string>{"1", "0", "1"}));
    shell::Splash next(settings, folder_);
    // The last click left ShowAgain at 1, so a later Splash with the same settings shows nothing.
    QVERIFY2(!next.SplashShow(), "the next start shows no splash");
  }

  void aFileThatIsNoPictureShowsNothing() {
    QDir().mkpath(folder_ + QStringLiteral("/Splash"));
    QFile f(folder_ + QStringLiteral("/Splash/readme.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hello");
    f.close();
    shell::Settings settings;
    shell::Splash splash(settings, folder_);
    QVERIFY(!splash.SplashShow());
  }
};

QUORVANE_QT_TEST(SplashTest)
#include "splash_test.moc"
