// Invariant: the schema questions get the same answers from a SQLite file, an Access file and a
// PostgreSQL server; an Access file is never written; a database that cannot be opened yields a
// text saying why, never a crash and never a new empty file.
#include "project/Database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace vm;

Q_DECLARE_METATYPE(vm::DatabaseEngine)
Q_DECLARE_METATYPE(vm::ColumnKind)
Q_DECLARE_METATYPE(vm::DatabaseConnection::Outcome)

namespace {

using Outcome = DatabaseConnection::Outcome;

QString samplePath(const QString& name)
{
    return QStringLiteral(VELLUMARK_SAMPLES_DIR "/") + name;
}

QString postgresUrl()
{
    return qEnvironmentVariable("VELLUMARK_TEST_PG_URL");
}

const char* engineName(DatabaseEngine engine)
{
    switch (engine) {
    case DatabaseEngine::SQLite:
        return "SQLite";
    case DatabaseEngine::Access:
        return "Access";
    case DatabaseEngine::PostgreSQL:
        return "PostgreSQL";
    }
    return "?";
}

// Why a row of this engine cannot run on this machine; empty when it can.
QString unavailable(DatabaseEngine engine, const QString& sample)
{
    if (engine == DatabaseEngine::PostgreSQL && postgresUrl().isEmpty())
        return QStringLiteral("VELLUMARK_TEST_PG_URL is not set: no PostgreSQL server to test "
                              "against (scripts/test.sh starts one)");
    if (engine == DatabaseEngine::Access && !QFile::exists(samplePath(sample)))
        return QStringLiteral("sample %1 not found: the Access cases need ../shared/samples")
            .arg(samplePath(sample));
    return {};
}

QByteArray sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// An empty database of a writable engine for one test row, gone when the row ends. SQLite: a
// file whose path has blanks, "#" and "?"; PostgreSQL: a schema of its own, the only one on
// the connection's search path, so the catalogue holds this row's tables alone.
class Scratch {
public:
    explicit Scratch(DatabaseEngine engine)
        : m_engine(engine)
    {
    }
    ~Scratch()
    {
        m_connection.close();
        if (!m_schema.isEmpty()) {
            DatabaseConnection admin;
            if (admin.OpenProjectDatabase(postgresUrl()))
                admin.execute(QStringLiteral("drop schema %1 cascade").arg(m_schema));
        }
    }

    // Builds the database and returns its DatabasePath; empty on failure (see error()).
    QString build(const QStringList& statements)
    {
        if (m_engine == DatabaseEngine::SQLite) {
            const QString folder = m_dir.filePath(QStringLiteral("badge data #1"));
            m_path = folder + QStringLiteral("/staff list?.sqlite");
            QFile file(m_path);
            if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly))
                return fail(QStringLiteral("cannot create %1").arg(m_path));
        } else {
            DatabaseConnection admin;
            m_schema = QStringLiteral("vm_test_%1").arg(QRandomGenerator::global()->generate());
            if (!admin.OpenProjectDatabase(postgresUrl()))
                return fail(admin.errorText());
            if (const auto made = admin.execute(QStringLiteral("create schema ") + m_schema);
                made.outcome != Outcome::Ok)
                return fail(made.error);
            QUrl url(postgresUrl());
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("options"),
                               QStringLiteral("-c search_path=") + m_schema);
            url.setQuery(query);
            m_path = url.toString();
        }
        if (!m_connection.OpenProjectDatabase(m_path))
            return fail(m_connection.errorText());
        for (const QString& statement : statements) {
            if (const auto done = m_connection.execute(statement); done.outcome != Outcome::Ok)
                return fail(statement + QStringLiteral(": ") + done.error);
        }
        return m_path;
    }

    QString error() const { return m_error; }
    // A second connection, as another window would hold.
    DatabaseConnection& connection() { return m_connection; }

private:
    QString fail(const QString& why)
    {
        m_error = why;
        return {};
    }

    DatabaseEngine m_engine;
    QTemporaryDir m_dir;
    QString m_schema;
    QString m_path;
    QString m_error;
    DatabaseConnection m_connection;
};

void addSourceColumns()
{
    QTest::addColumn<DatabaseEngine>("engine");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("sample");
}

// A row for SQLite and one for PostgreSQL, built from the same statements; names are
// double-quoted in them, which both engines take.
template <typename... Expected>
void addWritableRows(const char* name, const QStringList& setup, const Expected&... expected)
{
    for (DatabaseEngine engine : {DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL})
        ((QTest::addRow("%s: %s", engineName(engine), name) << engine << setup << QString())
         << ... << expected);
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
    if (const QString why = unavailable(engine, sample); !why.isEmpty())                           \
        QSKIP(qPrintable(why));                                                                    \
    Scratch scratch(engine);                                                                       \
    const QString path =                                                                           \
        engine == DatabaseEngine::Access ? samplePath(sample) : scratch.build(setup);              \
    QVERIFY2(!path.isEmpty(), qPrintable(scratch.error()));                                        \
    DatabaseConnection connection;                                                                 \
    QVERIFY2(connection.OpenProjectDatabase(path), qPrintable(connection.errorText()))

class tst_Database : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathChoosesTheEngine_data();
    void pathChoosesTheEngine();
    void connectionStringKeepsThePathAsItIs();
    void listsUserTables_data();
    void listsUserTables();
    void qualifiedFieldsSkipTablesThatFail_data();
    void qualifiedFieldsSkipTablesThatFail();
    void fieldNamesFailWithAReason_data();
    void fieldNamesFailWithAReason();
    void columnKindsFollowTheColumnType_data();
    void columnKindsFollowTheColumnType();
    void selectsRunInAccessNotation_data();
    void selectsRunInAccessNotation();
    void aTableThatVanishesIsSkipped_data();
    void aTableThatVanishesIsSkipped();
    void accessValuesReadAsAccessShowsThem_data();
    void accessValuesReadAsAccessShowsThem();
    void accessFileIsNeverWritten();
    void openingFailsWithAReason_data();
    void openingFailsWithAReason();
    void postgresPasswordsComeFromLibpq();
    void eachWindowOwnsItsConnection();
};

void tst_Database::pathChoosesTheEngine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<DatabaseEngine>("engine");
    QTest::newRow("mdb") << "/data/Staff.mdb" << DatabaseEngine::Access;
    QTest::newRow("MDB, capitals") << "/data/STAFF.MDB" << DatabaseEngine::Access;
    QTest::newRow("accdb") << "/data/staff.accdb" << DatabaseEngine::Access;
    QTest::newRow("postgresql URL")
        << "postgresql://cards@db:5432/staff" << DatabaseEngine::PostgreSQL;
    QTest::newRow("postgres URL") << "postgres://cards@db/staff" << DatabaseEngine::PostgreSQL;
    QTest::newRow("sqlite file") << "/data/staff.sqlite" << DatabaseEngine::SQLite;
    QTest::newRow("no extension") << "/data/staff" << DatabaseEngine::SQLite;
    QTest::newRow("mdb in a folder name") << "/data.mdb/staff.db" << DatabaseEngine::SQLite;
}

void tst_Database::pathChoosesTheEngine()
{
    QFETCH(QString, path);
    QFETCH(DatabaseEngine, engine);
    QCOMPARE(engineForPath(path), engine);
}

void tst_Database::connectionStringKeepsThePathAsItIs()
{
    QCOMPARE(DatabaseConnectionString(QStringLiteral("C:\\Badge Data\\staff;1.mdb")),
             QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Badge "
                            "Data\\staff;1.mdb;Persist Security Info=False"));
}

void tst_Database::listsUserTables_data()
{
    addSourceColumns();
    QTest::addColumn<QStringList>("tables");

    addWritableRows("only MSys tables give nothing",
                    {R"(create table "MSysObjects" ("Id" integer))",
                     R"(create table "MSysACEs" ("Id" integer))"},
                    QStringList());
    addWritableRows("the filter minds case",
                    {R"(create table "MSysObjects" ("Id" integer))",
                     R"(create table "msysNotes" ("Id" integer))",
                     R"(create table "MSYS" ("Id" integer))"},
                    QStringList{"msysNotes", "MSYS"});
    addWritableRows("creation order, views included",
                    {R"(create table "Zeta" ("Id" integer))",
                     R"(create table "Alpha" ("Id" integer))",
                     R"(create view "Beta" as select * from "Zeta")"},
                    QStringList{"Zeta", "Alpha", "Beta"});
    addAccessRow("system tables filtered", "students-jet3-cp1256.mdb", QStringList{"Student"});
    addAccessRow("catalogue order, queries included", "northwind-jet4.mdb",
                 QStringList{"Alphabetical List of Products",
                             "Catalog",
                             "Categories",
                             "Current Product List",
                             "Customers",
                             "Customers and Suppliers by City",
                             "Employee Sales by Country",
                             "Employees",
                             "Invoices Filter",
                             "Order Details",
                             "Order Details Extended",
                             "Order Subtotals",
                             "Orders",
                             "Orders Qry",
                             "Products",
                             "Products Above Average Price",
                             "Products by Category",
                             "Quarterly Orders",
                             "Quarterly Orders by Product",
                             "Sales by Category",
                             "Sales by Year",
                             "Sales Totals by Amount",
                             "Shippers",
                             "Summary of Sales by Quarter",
                             "Summary of Sales by Year",
                             "Suppliers",
                             "Ten Most Expensive Products",
                             "Category Sales for 1995",
                             "Invoices",
                             "Product Sales for 1995"});
}

void tst_Database::listsUserTables()
{
    OPEN_ROW(connection);
    QFETCH(QStringList, tables);
    QCOMPARE(ListUserTables(connection), tables);
}

void tst_Database::qualifiedFieldsSkipTablesThatFail_data()
{
    addSourceColumns();
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("fields");

    addWritableRows("two tables with an ID",
                    {R"(create table "A" ("ID" integer, "Name" varchar(20)))",
                     R"(create table "Order Details" ("ID" integer))",
                     R"(create table "B" ("ID" integer, "Code" varchar(5)))"},
                    QStringList{"A", "Gone", "Order Details", "B"},
                    QStringList{"<None>", "A.ID", "A.Name", "B.ID", "B.Code"});
    addAccessRow("Northwind", "northwind-jet4.mdb",
                 QStringList{"Shippers", "Order Details", "Invoices", "Categories"},
                 QStringList{"<None>", "Shippers.ShipperID", "Shippers.CompanyName",
                             "Shippers.Phone", "Categories.CategoryID", "Categories.CategoryName",
                             "Categories.Description", "Categories.Picture"});
}

void tst_Database::qualifiedFieldsSkipTablesThatFail()
{
    OPEN_ROW(connection);
    QFETCH(QStringList, tables);
    QFETCH(QStringList, fields);
    QCOMPARE(ListQualifiedFields(connection, tables), fields);
    QCOMPARE(ListQualifiedFields(connection, {}), QStringList{"<None>"});
}

void tst_Database::fieldNamesFailWithAReason_data()
{
    addSourceColumns();
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("reason");

    const QStringList setup = {R"(create table "Order Details" ("ID" integer))"};
    addWritableRows("blank in the name", setup, QString("Order Details"), QString("syntax error"));
    addWritableRows("no such table", setup, QString("Gone"), QString("Gone"));
    addAccessRow("blank in the name", "northwind-jet4.mdb", QString("Order Details"),
                 QString("syntax error"));
    addAccessRow("a query", "northwind-jet4.mdb", QString("Invoices"),
                 QString("\u201cInvoices\u201d is a query of the Access file"));
}

void tst_Database::fieldNamesFailWithAReason()
{
    OPEN_ROW(connection);
    QFETCH(QString, table);
    QFETCH(QString, reason);
    QString error;
    QCOMPARE(ListFieldNames(connection, table, &error), QStringList());
    QVERIFY2(error.contains(reason), qPrintable(error));
}

struct KindCase {
    QString table;
    QString column;
    ColumnKind kind;
};
using KindCases = QList<KindCase>;
Q_DECLARE_METATYPE(KindCases)

void tst_Database::columnKindsFollowTheColumnType_data()
{
    addSourceColumns();
    QTest::addColumn<KindCases>("cases");

    addWritableRows("declared types",
                    {R"(create table "Staff" ("Code" varchar(10), "No" integer, "Pay" numeric(10,2),
             "Rate" double precision, "Born" date, "Active" boolean, "Notes" text,
             "Seen" timestamp))"},
                    KindCases{{"Staff", "Code", ColumnKind::Text},
                              {"Staff", "No", ColumnKind::Numeric},
                              {"Staff", "Pay", ColumnKind::Numeric},
                              {"Staff", "Rate", ColumnKind::Numeric},
                              {"Staff", "Born", ColumnKind::Other},
                              {"Staff", "Active", ColumnKind::Other},
                              {"Staff", "Notes", ColumnKind::Text},
                              {"Staff", "Seen", ColumnKind::Other},
                              {"staff", "code", ColumnKind::Text},
                              {"Staff", "Missing", ColumnKind::Other},
                              {"Nowhere", "Code", ColumnKind::Other}});
    const KindCases northwind{{"Employees", "EmployeeID", ColumnKind::Numeric},
                              {"Customers", "CustomerID", ColumnKind::Text},
                              {"employees", "lastname", ColumnKind::Text},
                              {"Employees", "Notes", ColumnKind::Other},
                              {"Employees", "BirthDate", ColumnKind::Other},
                              {"Employees", "Photo", ColumnKind::Other},
                              {"Products", "Discontinued", ColumnKind::Other},
                              {"Products", "UnitPrice", ColumnKind::Other},
                              {"Order Details", "Quantity", ColumnKind::Numeric},
                              {"Order Details", "Discount", ColumnKind::Other},
                              {"Invoices", "OrderID", ColumnKind::Other}};
    addAccessRow("Northwind, Jet 4", "northwind-jet4.mdb", northwind);
    addAccessRow("Northwind, Jet 3", "northwind-jet3.mdb", northwind);
}

void tst_Database::columnKindsFollowTheColumnType()
{
    OPEN_ROW(connection);
    QFETCH(KindCases, cases);
    for (const KindCase& c : cases) {
        const QByteArray where = (c.table + u'.' + c.column).toUtf8();
        QTest::qCompare(connection.columnKind(c.table, c.column), c.kind, "kind", where.data(),
                        __FILE__, __LINE__);
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_Database::selectsRunInAccessNotation_data()
{
    addSourceColumns();
    QTest::addColumn<QString>("statement"); // %1, %2: the tables, as the program inserts them
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("value");

    const QStringList setup = {
        R"(create table "Staff" ("No" integer, "Code" varchar(10), "DeptID" integer))",
        R"(create table "Dept" ("DeptID" integer, "Name" varchar(20)))",
        R"(insert into "Staff" values (1, 'A-1', 10), (2, 'B-2', 20))",
        R"(insert into "Dept" values (10, 'Sales'), (20, 'Stores'))"};
    const QStringList staffAndDept{"Staff", "Dept"};
    addWritableRows("relation and numeric key", setup,
                    QString("select Dept.[Name] from %1,%2 where Staff.[DeptID]=Dept.[DeptID] AND "
                            " %1.[No]=2"),
                    staffAndDept, Outcome::Ok, QString("Stores"));
    const QStringList staff{"Staff"};
    addWritableRows("text key", setup, QString("select %1.* from %1 where %1.[Code]='A-1'"), staff,
                    Outcome::Ok, QString("1"));
    addWritableRows("apostrophe in a text key", setup,
                    QString("select %1.* from %1 where %1.[Code]='O'Brien'"), staff,
                    Outcome::Rejected, QString());
    addWritableRows("unknown column", setup, QString("select %1.[Nope] from %1"), staff,
                    Outcome::Rejected, QString());
    addWritableRows("blank in a table name", setup, QString("select * from Order Details"),
                    QStringList(), Outcome::Rejected, QString());
    const QStringList employees{"Employees"};
    addAccessRow("numeric key", "northwind-jet4.mdb",
                 QString("select %1.[LastName] from %1 where %1.[EmployeeID]=5"), employees,
                 Outcome::Ok, QString("Buchanan"));
    addAccessRow("text key", "northwind-jet3.mdb",
                 QString("select %1.[CompanyName] from %1 where %1.[CustomerID]='OCEAN'"),
                 QStringList{"Customers"}, Outcome::Ok, QString("Océano Atlántico Ltda."));
    addAccessRow("apostrophe in a text key", "northwind-jet4.mdb",
                 QString("select * from %1 where %1.[LastName]='O'Brien'"), employees,
                 Outcome::Rejected, QString());
    addAccessRow("blank in a table name", "northwind-jet4.mdb",
                 QString("select * from Order Details"), QStringList(), Outcome::Rejected,
                 QString());
}

void tst_Database::selectsRunInAccessNotation()
{
    OPEN_ROW(connection);
    QFETCH(QString, statement);
    QFETCH(QStringList, tables);
    QFETCH(Outcome, outcome);
    QFETCH(QString, value);
    for (const QString& table : tables)
        statement = statement.arg(connection.quoteName(table));
    auto selection = connection.select(statement);
    QCOMPARE(selection.outcome, outcome);
    if (outcome == Outcome::Ok) {
        QVERIFY(selection.query.next());
        QCOMPARE(selection.query.value(0).toString(), value);
    } else {
        QVERIFY(!selection.error.isEmpty());
    }
}

void tst_Database::aTableThatVanishesIsSkipped_data()
{
    addSourceColumns();
    addWritableRows("dropped by another window", {R"(create table "Staff" ("No" integer))",
                                                  R"(create table "Dept" ("DeptID" integer))"});
}

void tst_Database::aTableThatVanishesIsSkipped()
{
    OPEN_ROW(connection);
    QCOMPARE(ListUserTables(connection), (QStringList{"Staff", "Dept"}));
    QVERIFY(scratch.connection().execute(R"(drop table "Staff")").outcome == Outcome::Ok);
    QString error;
    QCOMPARE(ListFieldNames(connection, QStringLiteral("Staff"), &error), QStringList());
    QVERIFY(error.contains(QLatin1String("Staff")));
    QCOMPARE(ListQualifiedFields(connection, {"Staff", "Dept"}),
             (QStringList{"<None>", "Dept.DeptID"}));
}

void tst_Database::accessValuesReadAsAccessShowsThem_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("value");

    for (const char* sample : {"northwind-jet3.mdb", "northwind-jet4.mdb"}) {
        auto row = [&](const char* name, const char* statement, const QString& value) {
            QTest::addRow("%s: %s", sample, name)
                << QString(sample) << QByteArray() << QString(statement) << value;
        };
        row("all rows", "select count(*) from [Order Details]", "2155");
        row("primary-key order",
            "select group_concat(OrderID) from (select OrderID from Orders limit 4)",
            "10248,10249,10250,10251");
        row("date", "select OrderDate from Orders where OrderID=10248", "1994-08-04 00:00:00");
        row("currency", "select Freight from Orders where OrderID=10248", "32.38");
        row("single", "select Discount from [Order Details] where OrderID=10250 and ProductID=51",
            "0.15");
        row("booleans", "select count(*) from Products where Discontinued=1", "8");
        row("null", "select Region is null from Employees where EmployeeID=5", "1");
        row("line breaks kept", "select Address from Employees where EmployeeID=1",
            "507 - 20th Ave. E.\r\nApt. 2A");
        row("non-ASCII text", "select CompanyName from Customers where CustomerID='OCEAN'",
            "Océano Atlántico Ltda.");
        row("memo read whole", "select length(Notes) from Employees where EmployeeID=2", "448");
        row("OLE photo read whole",
            "select length(Photo) || ' ' || instr(Photo, 'BM') from Employees where EmployeeID=1",
            "21626 79");
    }
    QTest::newRow("jet3: non-ASCII table name")
        << "northwind-jet3.mdb" << QByteArray() << "select count(*) from [Umsätze]"
        << "830";
    QTest::newRow("dates before 1000")
        << "datetest-jet4.mdb" << QByteArray()
        << "select DateTimeCol || ' ' || DateCol from DateTest where IDCol=4"
        << "0632-01-01 00:00:00 0633-01-01 00:00:00";
    QTest::newRow("dates before 1900")
        << "datetest-jet4.mdb" << QByteArray() << "select DateTimeCol from DateTest where IDCol=3"
        << "1898-01-01 00:00:00";
    QTest::newRow("year 9999") << "datetest-jet4.mdb" << QByteArray()
                               << "select DateTimeCol from DateTest where IDCol=2"
                               << "9999-01-01 00:00:00";
    QTest::newRow("code page as the header says")
        << "students-jet3-cp1256.mdb" << QByteArray()
        << "select count(*) from Student where Name = 'حسن'"
        << "0";
    QTest::newRow("code page named by the operator")
        << "students-jet3-cp1256.mdb" << QByteArray("CP1256")
        << "select Code from Student where Name = 'حسن'"
        << "1";
}

void tst_Database::accessValuesReadAsAccessShowsThem()
{
    QFETCH(QString, sample);
    QFETCH(QByteArray, charset);
    QFETCH(QString, statement);
    QFETCH(QString, value);
    if (const QString why = unavailable(DatabaseEngine::Access, sample); !why.isEmpty())
        QSKIP(qPrintable(why));
    DatabaseConnection connection;
    connection.setAccessCharset(charset);
    QVERIFY2(connection.OpenProjectDatabase(samplePath(sample)),
             qPrintable(connection.errorText()));
    auto selection = connection.select(statement);
    QVERIFY2(selection.outcome == Outcome::Ok, qPrintable(selection.error));
    QVERIFY(selection.query.next());
    QCOMPARE(selection.query.value(0).toString(), value);
}

void tst_Database::accessFileIsNeverWritten()
{
    const QString sample = QStringLiteral("northwind-jet4.mdb");
    if (const QString why = unavailable(DatabaseEngine::Access, sample); !why.isEmpty())
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    const QString path = dir.filePath(sample);
    QVERIFY(QFile::copy(samplePath(sample), path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray before = sha256(path);

    {
        DatabaseConnection connection;
        QVERIFY2(connection.OpenProjectDatabase(path), qPrintable(connection.errorText()));
        QVERIFY(connection.isReadOnly());
        const QString update = QStringLiteral("update Employees set City='Paris'");
        for (const auto& attempt : {connection.execute(update), connection.select(update),
                                    connection.select("delete from Employees")}) {
            QVERIFY(attempt.outcome != Outcome::Ok);
            QVERIFY2(attempt.error.contains(QLatin1String("opened read-only")),
                     qPrintable(attempt.error));
        }
        QSqlQuery direct(connection.database());
        QVERIFY(!direct.exec(QStringLiteral("insert into Shippers values (9, 'x', 'y')")));
        QVERIFY(connection.describe(direct.lastError()).contains(QLatin1String("read-only")));
        auto count = connection.select(QStringLiteral("select count(*) from Employees"));
        QVERIFY(count.query.next());
        QCOMPARE(count.query.value(0).toInt(), 9);
    }
    QCOMPARE(sha256(path), before);
}

void tst_Database::openingFailsWithAReason_data()
{
    QTest::addColumn<QString>("path");       // %1: a temporary folder
    QTest::addColumn<QByteArray>("content"); // written to the path; "<folder>" makes a folder
    QTest::addColumn<QString>("reason");

    const QByteArray none = "<none>";
    const QByteArray folder = "<folder>";
    const QByteArray text = "Name,Code\r\nAnn,1\r\n" + QByteArray(200, 'x');
    QTest::newRow("missing SQLite file") << "%1/gone.sqlite" << none << "does not exist";
    QTest::newRow("missing Access file") << "%1/gone.mdb" << none << "does not exist";
    QTest::newRow("no path") << "" << none << "No database file";
    QTest::newRow("folder") << "%1/data" << folder << "is a folder";
    QTest::newRow("folder named .mdb") << "%1/data.mdb" << folder << "is a folder";
    QTest::newRow("text file as SQLite") << "%1/list.csv" << text << "is not a SQLite database";
    QTest::newRow("text file as Access") << "%1/list.mdb" << text << "is not an Access database";
    QTest::newRow("empty Access file") << "%1/empty.mdb" << QByteArray() << "is not an Access";

    QFile northwind(samplePath(QStringLiteral("northwind-jet4.mdb")));
    if (northwind.open(QIODevice::ReadOnly)) {
        const QByteArray whole = northwind.readAll();
        QTest::newRow("truncated Access file")
            << "%1/cut.mdb" << whole.left(1000000) << "truncated or damaged";
        QTest::newRow("Access file cut at a page boundary")
            << "%1/cut.mdb" << whole.left(40 * 4096) << "is damaged";
        QByteArray scrambled = whole;
        for (qsizetype i = 700 * 4096; i < 760 * 4096; i += 97) // inside the Orders pages
            scrambled[i] = char(0xa5);
        QTest::newRow("damaged rows") << "%1/bad.mdb" << scrambled << "is damaged";
    }

    QTest::newRow("PostgreSQL refusing connections")
        << "postgresql://postgres@127.0.0.1:1/staff" << none << "Cannot connect";
    QTest::newRow("PostgreSQL password in the path")
        << "postgresql://postgres:s3cret@127.0.0.1:1/staff" << none << "holds a password";
    QTest::newRow("PostgreSQL without a database")
        << "postgresql://postgres@127.0.0.1:1" << none << "no PostgreSQL address";
}

void tst_Database::openingFailsWithAReason()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    if (path.contains(QLatin1String("%1")))
        path = path.arg(dir.path());
    if (content == "<folder>") {
        QVERIFY(QDir().mkpath(path));
    } else if (content != "<none>") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    DatabaseConnection connection;
    QVERIFY(!connection.OpenProjectDatabase(path));
    QVERIFY(!connection.isOpen());
    QVERIFY2(connection.errorText().contains(reason), qPrintable(connection.errorText()));
    QVERIFY(!connection.errorText().contains(QLatin1String("s3cret")));
    if (content == "<none>" && !path.startsWith(QLatin1String("postgres")))
        QVERIFY2(!QFileInfo::exists(path), "a missing database must not be created");
    QCOMPARE(ListUserTables(connection), QStringList());
    QCOMPARE(connection.select(QStringLiteral("select 1")).outcome, Outcome::Failed);
}

void tst_Database::postgresPasswordsComeFromLibpq()
{
    if (const QString why = unavailable(DatabaseEngine::PostgreSQL, {}); !why.isEmpty())
        QSKIP(qPrintable(why));
    DatabaseConnection admin;
    QVERIFY2(admin.OpenProjectDatabase(postgresUrl()), qPrintable(admin.errorText()));
    // The test server makes this role, and only it, give a password.
    admin.execute(QStringLiteral("create role vellumark_pw login"));
    QCOMPARE(admin.execute(QStringLiteral("alter role vellumark_pw password 'right'")).outcome,
             Outcome::Ok);

    QUrl url(postgresUrl());
    url.setUserName(QStringLiteral("vellumark_pw"));
    const QString asRole = url.toString();
    url.setUserName(QStringLiteral("nobody_here"));
    const QString asStranger = url.toString();
    const QByteArray saved = qgetenv("PGPASSWORD");
    auto openWith = [&](const QByteArray& password, const QString& path) {
        qputenv("PGPASSWORD", password);
        DatabaseConnection connection;
        const bool opened = connection.OpenProjectDatabase(path);
        return opened ? QString() : connection.errorText();
    };
    const QString wrong = openWith("wrong", asRole);
    const QString right = openWith("right", asRole);
    const QString stranger = openWith("", asStranger);
    if (saved.isNull())
        qunsetenv("PGPASSWORD");
    else
        qputenv("PGPASSWORD", saved);

    QVERIFY2(wrong.contains(QLatin1String("password authentication failed")), qPrintable(wrong));
    QCOMPARE(right, QString());
    QVERIFY2(stranger.contains(QLatin1String("nobody_here")), qPrintable(stranger));
}

void tst_Database::eachWindowOwnsItsConnection()
{
    Scratch scratch(DatabaseEngine::SQLite);
    const QString path = scratch.build({R"(create table "Staff" ("No" integer))"});
    QVERIFY2(!path.isEmpty(), qPrintable(scratch.error()));

    auto wizard = std::make_unique<DatabaseConnection>();
    DatabaseConnection browser;
    QVERIFY(wizard->OpenProjectDatabase(path));
    QVERIFY(browser.OpenProjectDatabase(path));
    const QString wizardName = wizard->database().connectionName();
    QVERIFY(wizardName != browser.database().connectionName());

    QCOMPARE(wizard->execute(R"(insert into "Staff" values (7))").outcome, Outcome::Ok);
    QVERIFY(wizard->OpenProjectDatabase(path)); // reopening replaces, never adds
    QCOMPARE(wizard->database().connectionName(), wizardName);
    wizard.reset();
    QVERIFY(!QSqlDatabase::contains(wizardName));

    auto rows = browser.select(QStringLiteral("select No from Staff"));
    QVERIFY(rows.query.next());
    QCOMPARE(rows.query.value(0).toInt(), 7);
    browser.close();
    QVERIFY(!browser.isOpen());
    QCOMPARE(browser.select(QStringLiteral("select 1")).outcome, Outcome::Failed);
}

QTEST_GUILESS_MAIN(tst_Database)
#include "tst_Database.moc"
