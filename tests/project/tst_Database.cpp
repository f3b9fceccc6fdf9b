// Invariant: the schema questions get the same answers from a SQLite file, an Access file and a
// PostgreSQL server; an Access file is never written; a database that cannot be opened yields a
// text saying why, never a crash and never a new empty file.
#include "common/DatabaseAddress.h"
#include "common/SaveFile.h"
#include "project/AccessImport.h"
#include "project/AccessValues.h"
#include "project/Database.h"
#include "project/ProjectCheck.h"
#include "project/SqlText.h"
#include "support/EngineRows.h"
#include "support/FileBytes.h"
#include "support/Samples.h"
#include "support/Skip.h"
#include "support/StatusChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <limits>
#include <memory>

using namespace vm;
using namespace vm::test;
using Outcome = DatabaseConnection::Outcome;

namespace {

// Why a row of this engine cannot run on this machine; empty when it can.
QString unavailable(DatabaseEngine engine, const QString& sample)
{
    return engine == DatabaseEngine::Access ? missingSample(sample) : engineUnavailable(engine);
}

void addSourceColumns()
{
    QTest::addColumn<DatabaseEngine>("engine");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("sample");
}

// A row for SQLite and one for PostgreSQL, from the same statements (double-quoted names suit
// both).
template <typename... Expected>
void addWritableRows(const char* name, const QStringList& setup, const Expected&... expected)
{
    for (auto [engine, tag] : {std::pair{DatabaseEngine::SQLite, "SQLite"},
                               std::pair{DatabaseEngine::PostgreSQL, "PostgreSQL"}})
        ((QTest::addRow("%s: %s", tag, name) << engine << setup << QString()) << ... << expected);
}

template <typename... Expected>
void addAccessRow(const char* name, const char* sample, const Expected&... expected)
{
    ((QTest::addRow("Access: %s", name)
      << DatabaseEngine::Access << QStringList() << QString::fromUtf8(sample))
     << ... << expected);
}

} // namespace

// Opens the current row's database: an Access sample, or a scratch database built from the
// row's setup statements. Skips the row, saying why, when its engine is not available here.
#define OPEN_ROW(connection)                                                                       \
    QFETCH(DatabaseEngine, engine);                                                                \
    QFETCH(QStringList, setup);                                                                    \
    QFETCH(QString, sample);                                                                       \
    VM_SKIP_IF(unavailable(engine, sample));                                                       \
    ScratchDatabase scratch(engine);                                                               \
    const QString path =                                                                           \
        engine == DatabaseEngine::Access ? samplePath(sample) : scratch.build(setup);              \
    QVERIFY2(!path.isEmpty(), qPrintable(scratch.error));                                          \
    DatabaseConnection connection;                                                                 \
    QVERIFY2(connection.OpenProjectDatabase(path), qPrintable(connection.errorText()))

class tst_Database : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsUserTables_data();
    void listsUserTables();
    void failingTablesAreSkipped_data();
    void failingTablesAreSkipped();
    void columnKindsFollowTheColumnType_data();
    void columnKindsFollowTheColumnType();
    void accessValuesReadAsAccessShowsThem_data();
    void accessValuesReadAsAccessShowsThem();
    void accessFileIsNeverWritten();
    void accessCopyIsSharedWhileTheFileIsUnchanged();
    void boundValuesAreNeverStatementText_data();
    void boundValuesAreNeverStatementText();
    void openingFailsWithAReason_data();
    void openingFailsWithAReason();
    void passwordsComeFromThePassFileTheAddressOrTheOperator();
    void accessDatesAndDecimalsDecodeExactly();
    void translatesBracketsForPostgreSQL_data();
    void translatesBracketsForPostgreSQL();
    void codePageTravelsInThePath_data();
    void codePageTravelsInThePath();
    void codePageInThePathReadsOldText();
    void projectCheckNamesWhatDoesNotFit_data();
    void projectCheckNamesWhatDoesNotFit();
};

void tst_Database::listsUserTables_data()
{
    addSourceColumns();
    QTest::addColumn<QStringList>("tables");
    const QString table = R"(create table "%1" ("Id" integer))";
    addWritableRows("only MSys tables", {table.arg("MSysObjects"), table.arg("MSysACEs")},
                    QStringList());
    addWritableRows("the filter minds case",
                    {table.arg("MSysObjects"), table.arg("msysNotes"), table.arg("MSYS")},
                    QStringList{"msysNotes", "MSYS"});
    addWritableRows(
        "creation order, views included",
        {table.arg("Zeta"), table.arg("Alpha"), R"(create view "Beta" as select * from "Zeta")"},
        QStringList{"Zeta", "Alpha", "Beta"});
    addAccessRow("system tables filtered", "students-jet3-cp1256.mdb", QStringList{"Student"});
    addAccessRow("catalogue order, queries included", "northwind-jet4.mdb",
                 QString("Alphabetical List of Products|Catalog|Categories|Current Product List|"
                         "Customers|Customers and Suppliers by City|Employee Sales by Country|"
                         "Employees|Invoices Filter|Order Details|Order Details Extended|Order "
                         "Subtotals|Orders|Orders Qry|Products|Products Above Average Price|"
                         "Products by Category|Quarterly Orders|Quarterly Orders by Product|Sales "
                         "by Category|Sales by Year|Sales Totals by Amount|Shippers|Summary of "
                         "Sales by Quarter|Summary of Sales by Year|Suppliers|Ten Most Expensive "
                         "Products|Category Sales for 1995|Invoices|Product Sales for 1995")
                     .split(u'|'));
}

void tst_Database::listsUserTables()
{
    OPEN_ROW(connection);
    QFETCH(QStringList, tables);
    QCOMPARE(ListUserTables(connection), tables);
}

void tst_Database::failingTablesAreSkipped_data()
{
    addSourceColumns();
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("reason");

    // Keywords, quotes, dashes and blanks in names are quoted as each engine needs them.
    const QStringList setup = {R"(create table "Order" ("ID" integer, "Name" varchar(20)))",
                               R"(create table "O'Brien" ("ID" integer))",
                               R"(create table "Dash-Table" ("ID" integer, "Code" varchar(5)))",
                               R"(create table "Order Details" ("ID" integer))"};
    const QStringList tables{"Order", "Gone", "O'Brien", "Dash-Table", "Order Details"};
    const QStringList fields{"<None>",          "Order.ID",      "Order.Name",
                             "O'Brien.ID",      "Dash-Table.ID", "Dash-Table.Code",
                             "Order Details.ID"};
    addWritableRows("odd names", setup, tables, fields, QString("Gone"), QString("Gone"));
    const QStringList northwind{"Shippers", "Invoices", "Categories"};
    const QStringList northwindFields =
        QString("<None> Shippers.ShipperID Shippers.CompanyName Shippers.Phone "
                "Categories.CategoryID Categories.CategoryName Categories.Description "
                "Categories.Picture")
            .split(u' ');
    addAccessRow("a query", "northwind-jet4.mdb", northwind, northwindFields, QString("Invoices"),
                 QString("\u201cInvoices\u201d is a query of the Access file"));
    QVERIFY(unusableNameReason(R"(say "hi")").contains(QLatin1String("double quote")));
    QVERIFY(unusableNameReason("a]b").contains(QLatin1String("bracket")));
}

void tst_Database::failingTablesAreSkipped()
{
    OPEN_ROW(connection);
    QFETCH(QStringList, tables);
    QFETCH(QStringList, fields);
    QFETCH(QString, failing);
    QFETCH(QString, reason);
    QCOMPARE(ListQualifiedFields(connection, tables), fields);
    QString error;
    QCOMPARE(ListFieldNames(connection, failing, &error), QStringList());
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void tst_Database::columnKindsFollowTheColumnType_data()
{
    addSourceColumns();
    QTest::addColumn<QString>("kinds"); // Table.Column=T(ext), N(umeric) or O(ther); ...

    addWritableRows(
        "declared types",
        {R"(create table "Staff" ("Code" varchar(10), "No" integer, "Pay" numeric(10,2),
            "Rate" double precision, "Born" date, "Active" boolean, "Notes" text,
            "Seen" timestamp))"},
        QString("Staff.Code=T;Staff.No=N;Staff.Pay=N;Staff.Rate=N;Staff.Born=O;Staff.Active=O;"
                "Staff.Notes=T;Staff.Seen=O;staff.code=T;Staff.Missing=O;Nowhere.Code=O"));
    const QString northwind("Employees.EmployeeID=N;Customers.CustomerID=T;employees.lastname=T;"
                            "Employees.Notes=O;Employees.BirthDate=O;Employees.Photo=O;"
                            "Products.Discontinued=O;Products.UnitPrice=O;Order Details.Quantity=N;"
                            "Order Details.Discount=O;Invoices.OrderID=O");
    addAccessRow("Jet 4", "northwind-jet4.mdb", northwind);
    addAccessRow("Jet 3", "northwind-jet3.mdb", northwind);
}

void tst_Database::columnKindsFollowTheColumnType()
{
    OPEN_ROW(connection);
    QFETCH(QString, kinds);
    for (const QString& item : kinds.split(u';')) {
        const qsizetype dot = item.lastIndexOf(u'.');
        const qsizetype equals = item.lastIndexOf(u'=');
        const ColumnKind expected = item.endsWith(u'T')   ? ColumnKind::Text
                                    : item.endsWith(u'N') ? ColumnKind::Numeric
                                                          : ColumnKind::Other;
        QVERIFY2(connection.columnKind(item.left(dot), item.mid(dot + 1, equals - dot - 1)) ==
                     expected,
                 qPrintable(item));
    }
}

void tst_Database::accessValuesReadAsAccessShowsThem_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("value");

    for (const char* sample : {"northwind-jet3.mdb", "northwind-jet4.mdb"}) {
        auto row = [&](const char* name, const char* statement, const char* value) {
            QTest::addRow("%s: %s", sample, name)
                << QString(sample) << QByteArray() << QString(statement) << QString(value);
        };
        row("every row", "select count(*) from [Order Details]", "2155");
        row("primary-key order", "select group_concat(OrderID) from (select * from Orders limit 3)",
            "10248,10249,10250");
        row("date", "select OrderDate from Orders where OrderID=10248", "1994-08-04 00:00:00");
        row("currency", "select Freight from Orders where OrderID=10248", "32.38");
        row("null", "select Region is null from Employees where EmployeeID=5", "1");
        row("accents", "select CompanyName from Customers where CustomerID='OCEAN'",
            "Océano Atlántico Ltda.");
        row("whole OLE photo", "select length(Photo) || ' ' || instr(Photo, 'BM') from Employees",
            "21626 79");
    }
    auto row = [](const char* name, const char* sample, const char* charset, const char* statement,
                  const char* value) {
        QTest::newRow(name) << QString(sample) << QByteArray(charset) << QString(statement)
                            << QString(value);
    };
    row("umlaut in a table name", "northwind-jet3.mdb", "", "select count(*) from [Umsätze]",
        "830");
    row("dates before 1000", "datetest-jet4.mdb", "",
        "select DateTimeCol || ' ' || DateCol from DateTest where IDCol=4",
        "0632-01-01 00:00:00 0633-01-01 00:00:00");
    row("code page from the header", "students-jet3-cp1256.mdb", "",
        "select count(*) from Student where Name = 'حسن'", "0");
    row("code page named", "students-jet3-cp1256.mdb", "CP1256",
        "select Code from Student where Name = 'حسن'", "1");
}

void tst_Database::accessValuesReadAsAccessShowsThem()
{
    QFETCH(QString, sample);
    QFETCH(QByteArray, charset);
    QFETCH(QString, statement);
    QFETCH(QString, value);
    VM_SKIP_IF(missingSample(sample));
    DatabaseConnection connection;
    connection.setAccessCharset(charset);
    QVERIFY2(connection.OpenProjectDatabase(samplePath(sample)),
             qPrintable(connection.errorText()));
    auto selection = connection.select(statement);
    QVERIFY2(selection.query.next(), qPrintable(selection.error));
    QCOMPARE(selection.query.value(0).toString(), value);
}

void tst_Database::accessFileIsNeverWritten()
{
    VM_SKIP_IF(missingSample("northwind-jet4.mdb"));
    QTemporaryDir dir;
    const QString path = dir.filePath("writable.mdb");
    QVERIFY(QFile::copy(samplePath("northwind-jet4.mdb"), path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray before = fileBytes(path);
    {
        DatabaseConnection connection;
        QVERIFY(connection.OpenProjectDatabase(path) && connection.isReadOnly());
        const QString update = "update Employees set City='Paris'";
        for (const auto& attempt : {connection.execute(update), connection.select(update),
                                    connection.select("delete from Employees")}) {
            QVERIFY2(attempt.outcome != Outcome::Ok &&
                         attempt.error.contains(QLatin1String("is opened read-only")),
                     qPrintable(attempt.error));
        }
        QSqlQuery direct(connection.database()); // as a table model would write
        QVERIFY(!direct.exec("insert into Shippers values (9, 'x', 'y')"));
        QVERIFY(connection.describe(direct.lastError()).contains(QLatin1String("read-only")));
        auto count = connection.select("select count(*) from Employees");
        QVERIFY(count.query.next() && count.query.value(0).toInt() == 9);
    }
    QVERIFY(fileBytes(path) == before);
}

// A worker thread's connection reads the copy the window's connection made; the copy lives as
// long as one connection uses it, and a changed file is imported afresh.
void tst_Database::accessCopyIsSharedWhileTheFileIsUnchanged()
{
    VM_SKIP_IF(missingSample("northwind-jet4.mdb"));
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.mdb");
    QVERIFY(QFile::copy(samplePath("northwind-jet4.mdb"), path));
    auto employees = [](DatabaseConnection& c) {
        auto count = c.select("select count(*) from Employees");
        return count.query.next() ? count.query.value(0).toInt() : -1;
    };

    auto first = std::make_unique<DatabaseConnection>();
    QVERIFY(first->OpenProjectDatabase(path));
    const QString copy = first->database().databaseName();
    int workerCount = -1;
    QString workerCopy;
    QStringList workerTables;
    QThread* worker = QThread::create([&] {
        DatabaseConnection c;
        if (c.OpenProjectDatabase(path)) {
            workerCopy = c.database().databaseName();
            workerCount = employees(c);
            workerTables = ListUserTables(c);
        }
    });
    worker->start();
    QVERIFY(worker->wait(30000));
    delete worker;
    QCOMPARE(workerCopy, copy);
    QCOMPARE(workerCount, 9);
    QCOMPARE(workerTables, ListUserTables(*first));

    DatabaseConnection second;
    QVERIFY(second.OpenProjectDatabase(path));
    QCOMPARE(second.database().databaseName(), copy);
    QCOMPARE(second.columnKind("Employees", "EmployeeID"), ColumnKind::Numeric);
    first.reset(); // the copy stays while the second connection reads it
    QCOMPARE(employees(second), 9);
    QVERIFY(!second.execute("delete from Employees").error.isEmpty());

    QFile touched(path);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                QFileDevice::FileModificationTime));
    touched.close();
    DatabaseConnection changed;
    QVERIFY(changed.OpenProjectDatabase(path));
    QVERIFY(changed.database().databaseName() != copy);
    QCOMPARE(employees(changed), 9);
    QCOMPARE(employees(second), 9);
}

void tst_Database::boundValuesAreNeverStatementText_data()
{
    addSourceColumns();
    const QStringList setup = {R"(create table "People" ("Code" varchar(20), "Name" varchar(20)))",
                               R"(insert into "People" values ('O''Brien', 'Pat'))",
                               R"(insert into "People" values ('x'' or ''1''=''1', 'Sam'))"};
    addWritableRows("quotes in values", setup);
}

void tst_Database::boundValuesAreNeverStatementText()
{
    OPEN_ROW(connection);
    const QString sql = "select People.[Name] from [People] where People.[Code] = ?";
    for (const auto& [code, name] : {std::pair{"O'Brien", "Pat"}, {"x' or '1'='1", "Sam"}}) {
        auto one = connection.select(sql, {QString(code)});
        QVERIFY2(one.outcome == Outcome::Ok, qPrintable(one.error));
        QVERIFY(one.query.next());
        QCOMPARE(one.query.value(0).toString(), name);
        QVERIFY(!one.query.next());
    }
    auto none = connection.select(sql, {QString("' or 1=1 --")});
    QVERIFY(none.outcome == Outcome::Ok && !none.query.next());
    auto changed = connection.execute("update [People] set [Name] = ? where [Code] = ?",
                                      {QString("Pat's"), QString("O'Brien")});
    QVERIFY2(changed.outcome == Outcome::Ok, qPrintable(changed.error));
    QCOMPARE(changed.query.numRowsAffected(), 1);
}

void tst_Database::openingFailsWithAReason_data()
{
    QTest::addColumn<QString>("path");       // %1: a temporary folder
    QTest::addColumn<QByteArray>("content"); // written to path; "<folder>": made a folder
    QTest::addColumn<QString>("reason");

    const QByteArray none = "<none>";
    const QByteArray text = "Name,Code\r\nAnn,1\r\n" + QByteArray(200, 'x');
    QTest::newRow("missing SQLite file") << "%1/gone.sqlite" << none << "does not exist";
    QTest::newRow("folder named .mdb") << "%1/data.mdb" << QByteArray("<folder>") << "a folder";
    // What a closed folder is told apart from (a closed one itself cannot be made as root).
    QTest::newRow("a file on the way")
        << "%1/list.csv/staff.sqlite" << QByteArray("<under a file>") << "is a file, not a folder";
    QTest::newRow("text file as SQLite") << "%1/list.csv" << text << "is not a SQLite database";
    QTest::newRow("text file as Access") << "%1/list.mdb" << text << "is not an Access database";
    QTest::newRow("SQLite file locked by a writer")
        << "%1/busy.sqlite" << QByteArray("<locked>") << "is locked";
    const QByteArray whole = fileBytes(samplePath("northwind-jet4.mdb"));
    if (!whole.isEmpty()) {
        QTest::newRow("truncated .mdb") << "%1/a.mdb" << whole.left(1000000) << "truncated";
        QByteArray scrambled = whole;
        for (qsizetype i = 700 * 4096; i < 760 * 4096; i += 97) // the Orders pages
            scrambled[i] = char(0xa5);
        QTest::newRow("damaged rows") << "%1/a.mdb" << scrambled << "is damaged";
    }
    QTest::newRow("server refusing")
        << "postgresql://postgres@127.0.0.1:1/staff" << none << "Cannot connect";
    QTest::newRow("password in the path")
        << "postgresql://postgres:s3cret@127.0.0.1:1" << none << "no PostgreSQL address";
    QTest::newRow("password as a parameter")
        << "postgresql://postgres@127.0.0.1:1/staff?password=s3cret" << none << "Cannot connect";
    QTest::newRow("password beside a \";\"")
        << "postgresql://postgres@127.0.0.1:1/staff?PASSWORD=s3cret&options=a;b" << none
        << "cannot be passed on";
}

void tst_Database::openingFailsWithAReason()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    path.replace(QLatin1String("%1"), dir.path());
    // Another program in the middle of writing holds the file for itself.
    const QString locker = QStringLiteral("locker");
    const auto closeLocker = qScopeGuard([&] { QSqlDatabase::removeDatabase(locker); });
    if (content == "<locked>") {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), locker);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("create table t (a)") && q.exec("begin exclusive") &&
                q.exec("insert into t values (1)"));
    } else if (content == "<folder>")
        QVERIFY(QDir().mkpath(path));
    else if (content == "<under a file>")
        VM_VERIFY_OK(saveFileAtomically(QFileInfo(path).path(), "Name\r\n"));
    else if (content != "<none>")
        VM_VERIFY_OK(saveFileAtomically(path, content));

    DatabaseConnection connection;
    QVERIFY(!connection.OpenProjectDatabase(path) && !connection.isOpen());
    QVERIFY2(connection.errorText().contains(reason), qPrintable(connection.errorText()));
    QVERIFY(!connection.errorText().contains(QLatin1String("s3cret")));
    StoredSettings project; // the project check names the database too
    project.DatabasePath = path;
    DatabaseConnection checked;
    const Status fits = checkProjectDatabase(checked, project);
    QVERIFY(!fits.ok() && !fits.error().contains(QLatin1String("s3cret")));
    const QString where =
        path.startsWith(QLatin1String("postgresql")) ? WithoutPassword(path) : path;
    QVERIFY2(fits.error().count(where) == 1, qPrintable(fits.error())); // named once
    QVERIFY2(content != "<none>" || !QFile::exists(path), "a missing file must not be created");
    QCOMPARE(ListUserTables(connection), QStringList());
    QCOMPARE(connection.select("select 1").outcome, Outcome::Failed);
}

// The samples hold no Decimal column, so its bytes are built here.
// The role vellumark_pw must give its password: libpq's pass file gives it unasked, a password in
// the address is used and the operator told once that it is not saved, else the operator is asked
// once a session; a wrong answer is refused without being repeated.
void tst_Database::passwordsComeFromThePassFileTheAddressOrTheOperator()
{
    VM_SKIP_IF(postgresUrl().isEmpty() ? noPostgresReason() : QString());
    const QString secret = PasswordRoleSecret;
    QTemporaryDir dir;
    const QByteArray noPassFile = QFile::encodeName(dir.filePath(QStringLiteral("none")));
    qputenv("PGPASSFILE", noPassFile);
    qunsetenv("PGPASSWORD");
    QStringList answers;
    QStringList asked;
    QStringList told;
    DatabaseConnection::setPasswordPrompt(
        {[&](const QString& address, const QString& user) -> std::optional<QString> {
             asked << address + u' ' + user;
             if (answers.isEmpty())
                 return std::nullopt;
             return answers.takeFirst();
         },
         [&](const QString& text) {
             told << text;
         }});
    const auto restore = qScopeGuard([] {
        qunsetenv("PGPASSFILE");
        DatabaseConnection::setPasswordPrompt({});
    });
    const QString address = passwordRoleAddress();
    const QUrl url(address);

    DatabaseConnection db;
    answers = {QStringLiteral("wrong-guess")};
    QVERIFY(!db.OpenProjectDatabase(address));
    QCOMPARE(asked, QStringList{address + QStringLiteral(" vellumark_pw")});
    QVERIFY2(db.errorText().contains(QLatin1String("was not accepted")) &&
                 !db.errorText().contains(QLatin1String("wrong-guess")),
             qPrintable(db.errorText()));

    asked.clear();
    const QString passFile = dir.filePath(QStringLiteral("pgpass"));
    VM_VERIFY_OK(saveFileAtomically(passFile, QStringLiteral("%1:%2:*:vellumark_pw:%3\n")
                                                  .arg(url.host())
                                                  .arg(url.port(5432))
                                                  .arg(secret)
                                                  .toUtf8()));
    QVERIFY(QFile::setPermissions(passFile, QFile::ReadOwner | QFile::WriteOwner));
    qputenv("PGPASSFILE", QFile::encodeName(passFile));
    QVERIFY2(db.OpenProjectDatabase(address), qPrintable(db.errorText()));
    qputenv("PGPASSFILE", noPassFile);

    QUrl withPassword = url;
    withPassword.setPassword(secret);
    for (int i = 0; i < 2; ++i)
        QVERIFY2(db.OpenProjectDatabase(withPassword.toString()), qPrintable(db.errorText()));
    QCOMPARE(told.size(), 1);
    QVERIFY(told[0].contains(address) && !told[0].contains(QLatin1String("tests")));
    QVERIFY(asked.isEmpty());

    answers = {secret};
    for (int i = 0; i < 2; ++i) // asked once a session
        QVERIFY2(db.OpenProjectDatabase(address), qPrintable(db.errorText()));
    QCOMPARE(asked.size(), 1);

    // Changed on the server meanwhile: the password kept is dropped and asked for again.
    DatabaseConnection admin;
    QVERIFY2(admin.OpenProjectDatabase(postgresUrl()), qPrintable(admin.errorText()));
    const auto setSecret = [&](const char* sql) {
        QCOMPARE(admin.execute(QString::fromLatin1(sql)).error, QString());
    };
    setSecret("alter role vellumark_pw password 'changed'");
    const auto changeBack =
        qScopeGuard([&] { setSecret("alter role vellumark_pw password 'pw for ''tests'''"); });
    answers = {QStringLiteral("changed")};
    QVERIFY2(db.OpenProjectDatabase(address), qPrintable(db.errorText()));
    QCOMPARE(asked.size(), 2);
}

void tst_Database::accessDatesAndDecimalsDecodeExactly()
{
    QCOMPARE(accessDateTimeText(-1.25), "1899-12-29 06:00:00"); // time runs forward before day 0
    QCOMPARE(accessDateTimeText(0.9999999), "1899-12-31 00:00:00"); // rounding carries a day
    QCOMPARE(accessDateTimeText(-657434.0), "0100-01-01 00:00:00");
    QCOMPARE(accessDateTimeText(2958466.0), "");
    QCOMPARE(accessDateTimeText(std::numeric_limits<double>::quiet_NaN()), "");
    QCOMPARE(currencyText(std::numeric_limits<qint64>::min()), "-922337203685477.5808");
    // Decimal: a sign byte, then four little-endian words, most significant first.
    auto decimal = [](unsigned char sign, quint32 top, quint32 bottom, int scale) {
        unsigned char bytes[17] = {sign};
        for (int b = 0; b < 4; ++b) {
            bytes[1 + b] = (top >> (8 * b)) & 0xff;
            bytes[13 + b] = (bottom >> (8 * b)) & 0xff;
        }
        return accessDecimalText(bytes, scale);
    };
    QCOMPARE(decimal(0x80, 0, 12345, 2), "-123.45");
    QCOMPARE(decimal(0, 0, 5, 3), "0.005");
    QCOMPARE(decimal(0x80, 0, 0, 4), "0");
    QCOMPARE(decimal(0, 1, 0, 0), "79228162514264337593543950336");
}

// PostgreSQL gets the same names in the same case: bracketed names and the table before ".["
// are double-quoted, quoted text stays as it is.
void tst_Database::translatesBracketsForPostgreSQL_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("postgres");
    const auto row = [](const char* name, const char* access, const char* postgres) {
        QTest::newRow(name) << QString(access) << QString(postgres);
    };
    row("relation", "Staff.[DeptID]=Dept.[DeptID]", R"("Staff"."DeptID"="Dept"."DeptID")");
    row("quoted table", R"("Staff".[No]=17)", R"("Staff"."No"=17)");
    row("blanks, umlauts", "[Order Details].[Straße]", R"("Order Details"."Straße")");
    row("literal", "T.[C]='[A] ''x'' [B]'", R"("T"."C"='[A] ''x'' [B]')");
    row("quote in a name", R"([say "hi"])", R"("say ""hi""")");
    row("bare qualifier stays", "S.Code=D.[Code]", R"(S.Code="D"."Code")");
    row("unbalanced", "select [x from t", "select [x from t");
}

void tst_Database::translatesBracketsForPostgreSQL()
{
    QFETCH(QString, access);
    QFETCH(QString, postgres);
    QCOMPARE(bracketsToDoubleQuotes(access), postgres);
}

void tst_Database::codePageTravelsInThePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<DatabaseEngine>("engine");

    auto row = [](const char* name, const char* path, const char* file, const char* charset,
                  DatabaseEngine engine) {
        QTest::newRow(name) << QString::fromUtf8(path) << QString::fromUtf8(file)
                            << QByteArray(charset) << engine;
    };
    row("plain file", "/d/staff.mdb", "/d/staff.mdb", "", DatabaseEngine::Access);
    row("code page named", "/d/staff.mdb;charset=CP1256", "/d/staff.mdb", "CP1256",
        DatabaseEngine::Access);
    row("any letter case", "/d/STAFF.MDB;Charset=cp1250", "/d/STAFF.MDB", "cp1250",
        DatabaseEngine::Access);
    row(".accdb", "/d/a b;c.accdb;charset=ISO-8859-1", "/d/a b;c.accdb", "ISO-8859-1",
        DatabaseEngine::Access);
    row("not after an Access file", "/d/staff.sqlite;charset=CP1256",
        "/d/staff.sqlite;charset=CP1256", "", DatabaseEngine::SQLite);
    row("no code page name", "/d/staff.mdb;charset=", "/d/staff.mdb;charset=", "",
        DatabaseEngine::SQLite);
    row("not a code page name", "/d/staff.mdb;charset=x/y", "/d/staff.mdb;charset=x/y", "",
        DatabaseEngine::SQLite);
}

void tst_Database::codePageTravelsInThePath()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(QByteArray, charset);
    QFETCH(DatabaseEngine, engine);
    const AccessLocation location = splitAccessPath(path);
    QCOMPARE(location.file, file);
    QCOMPARE(location.charset, charset);
    QCOMPARE(engineForPath(path), engine);
    const AccessLocation again = splitAccessPath(accessPathWithCharset(file, charset));
    QCOMPARE(again.file, file);
    QCOMPARE(again.charset, charset);
}

// The code page a project names wins over the header's and over the connection's default; a
// project that keeps it in its companion file reads the same.
void tst_Database::codePageInThePathReadsOldText()
{
    VM_SKIP_IF(missingSample("students-jet3-cp1256.mdb"));
    const QString students = samplePath("students-jet3-cp1256.mdb");
    QVERIFY(isJet3File(students));
    QVERIFY(!isJet3File(samplePath("northwind-jet4.mdb")));
    QVERIFY(!isJet3File(QStringLiteral("/nonexistent.mdb")));

    DatabaseConnection connection;
    connection.setAccessCharset("CP1252");
    QVERIFY2(connection.OpenProjectDatabase(accessPathWithCharset(students, "CP1256")),
             qPrintable(connection.errorText()));
    auto arabic = connection.select("select count(*) from Student where Name = 'حسن'");
    QVERIFY(arabic.query.next());
    QCOMPARE(arabic.query.value(0).toInt(), 1);

    QVERIFY(!connection.OpenProjectDatabase(accessPathWithCharset(students, "NO-SUCH-CODE")));
    QVERIFY2(connection.errorText().contains(QLatin1String("NO-SUCH-CODE")),
             qPrintable(connection.errorText()));

    // The open project's code page, from its companion file, serves a path that names none.
    DatabaseConnection::setProjectAccessCharset("CP1256");
    const auto reset = qScopeGuard([] { DatabaseConnection::setProjectAccessCharset({}); });
    DatabaseConnection plain;
    QVERIFY2(plain.OpenProjectDatabase(students), qPrintable(plain.errorText()));
    arabic = plain.select("select count(*) from Student where Name = 'حسن'");
    QVERIFY(arabic.query.next());
    QCOMPARE(arabic.query.value(0).toInt(), 1);
}

// What the project names must be there, and each relation must join; a refusal says why.
void tst_Database::projectCheckNamesWhatDoesNotFit_data()
{
    addSourceColumns();
    QTest::addColumn<QString>("uniqueField");
    QTest::addColumn<QStringList>("relations");
    QTest::addColumn<QString>("problem"); // empty: the database fits the project
    const QStringList setup = {R"(create table "Employee" ("EmpNo" integer, "Code" varchar(5)))",
                               R"(create table "O'Brien" ("ID" integer))"};
    const QStringList joined{"Employee.[EmpNo]=[O'Brien].[ID]"};
    addWritableRows("exact", setup, QString("EmpNo"), joined, QString());
    QTest::newRow("SQLite: other case") << DatabaseEngine::SQLite << setup << QString()
                                        << QString("empno") << joined << QString();
    QTest::newRow("PostgreSQL: other case")
        << DatabaseEngine::PostgreSQL << setup << QString() << QString("empno") << joined
        << QString("the master table Employee has no unique field empno");
    addWritableRows("child without relation", setup, QString("EmpNo"), QStringList(),
                    QString("the child table O'Brien has no relation"));
    addWritableRows("relation to a missing column", setup, QString("EmpNo"),
                    QStringList{"Employee.[Nope]=[O'Brien].[ID]"},
                    QString("the relation Employee.[Nope]=[O'Brien].[ID] between Employee and "
                            "O'Brien is refused by the database (")); // the engine's words follow
    QTest::newRow("PostgreSQL: text to integer")
        << DatabaseEngine::PostgreSQL << setup << QString() << QString("EmpNo")
        << QStringList{"Employee.[Code]=[O'Brien].[ID]"}
        << QString("Employee.Code holds text and O'Brien.ID holds numbers");
}

void tst_Database::projectCheckNamesWhatDoesNotFit()
{
    OPEN_ROW(connection);
    QFETCH(QString, uniqueField);
    QFETCH(QStringList, relations);
    QFETCH(QString, problem);
    StoredSettings project;
    project.DatabasePath = path;
    project.MasterTable = QStringLiteral("Employee");
    project.UniqueField = uniqueField;
    project.DataTables = {QStringLiteral("O'Brien")};
    project.Relations = relations;
    DatabaseConnection db;
    const Status fits = checkProjectDatabase(db, project);
    QVERIFY2(fits.ok() == problem.isEmpty(), qPrintable(fits.error()));
    QVERIFY2(fits.error().contains(problem), qPrintable(fits.error()));
    QVERIFY(db.isOpen());
}

QTEST_GUILESS_MAIN(tst_Database)
#include "tst_Database.moc"
