// The grid over a recordset: a large table opens without reading its rows, and only the
// rows on screen are read.
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "pages/data_grid.h"
#include "qt_support/qt_main.h"
#include "support/database_maker.h"

// Shows that DataGrid reads recordset rows lazily. A 150,000-row People table is opened through a
// dynamic recordset and bound to a grid in a shown window. The model's rowsRead counter stays at
// zero until painting and grows only by the rows on screen, even after scrolling to the bottom.
// The slot also checks values and headers, that unbinding removes the model, and that binding a
// closed recordset throws ado::Error.
class GridTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aLargeTableIsReadOnlyWhereItIsShown() {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.path().toStdString() + "/people.mdb";
    constexpr int kRows = 150000;
    testsupport::makePeopleTable(file, kRows);
    ado::Connection cn;
    cn.open(testsupport::connectionStringFor(file));
    auto rs = std::make_shared<ado::Recordset>();
    rs->open("SELECT * FROM [People];", cn, ado::adOpenDynamic, ado::adLockOptimistic);

    QWidget window;
    window.resize(500, 300);
    pages::DataGrid grid(&window);
    grid.setGeometry(0, 0, 500, 300);
    window.show();
    grid.setDataSource(rs);
    auto* model = grid.recordsetModel();
    QCOMPARE(model->rowCount(), kRows);
    QCOMPARE(model->columnCount(), 3);
    // Row and column counts are known at binding without any row being read.
    QCOMPARE(model->rowsRead(), 0L);
    // Waiting lets the first paint happen, which is what reads the visible rows.
    QTest::qWait(20);
    const long firstScreen = model->rowsRead();
    QVERIFY(firstScreen > 0 && firstScreen < 50);

    grid.scrollToBottom();
    QTest::qWait(20);
    // Jumping to the last rows adds only a screenful, so the total stays far below the table size.
    QVERIFY(model->rowsRead() < 200);
    QCOMPARE(model->data(model->index(kRows - 1, 0)).toString(), QString::number(kRows));
    QCOMPARE(model->data(model->index(kRows - 1, 1)).toString(),
             QStringLiteral("Hiro") + QString::number((kRows - 1) / 8 % 1000));
    // A Null field reads back as an empty string, not a placeholder text.
    QCOMPARE(model->data(model->index(96, 2)).toString(), QString());  // Null shows empty
    QCOMPARE(model->data(model->index(95, 2)).toString(), QStringLiteral("Kyoto"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));

    grid.setDataSource(nullptr);
    QVERIFY(grid.model() == nullptr);
    QVERIFY(!grid.dataSource());

    // Once the recordset is closed, setDataSource must throw instead of binding it.
    rs->close();
    bool raised = false;
    try {
      grid.setDataSource(rs);
    } catch (const ado::Error&) {
      raised = true;
    }
    QVERIFY2(raised, "a closed recordset cannot be bound");
  }
};

QUORVANE_QT_TEST(GridTest)
#include "grid_test.moc"
