// Invariant: a project file reads back into exactly the settings it was written from, byte for
// byte on a second write, and anything that is not a whole project file is rejected untouched.
// What the legacy file cannot hold (its code pages) lives in a companion file written with it,
// and only when there is something to keep.
#include "badge/BadgeFile.h"
#include "common/DatabaseAddress.h"
#include "common/QuotedLines.h"
#include "project/ProjectFile.h"
#include "support/FileBytes.h"
#include "support/StatusChecks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vm;
using namespace vm::test;

Q_DECLARE_METATYPE(vm::StoredSettings)

namespace {

StoredSettings exampleProject()
{
    StoredSettings s;
    s.ProjectName = QStringLiteral("Staff");
    s.DatabasePath = QStringLiteral("D:\\Cards\\data\\staff.mdb");
    s.MasterTable = QStringLiteral("Employee");
    s.UniqueField = QStringLiteral("EmpNo");
    s.PlaceImages = 1;
    s.PhotoField = QStringLiteral("Employee.EmpNo");
    s.SignField = QStringLiteral("Employee.EmpNo");
    s.PhotoDir = QStringLiteral("D:\\Cards\\Photos\\");
    s.SignDir = QStringLiteral("D:\\Cards\\Signs\\");
    s.ProjectDir = QStringLiteral("D:\\Cards\\data\\");
    s.BadgeDir = QStringLiteral("D:\\Cards\\Badges\\");
    s.LogoDir = QStringLiteral("D:\\Cards\\Logo\\");
    s.Badges = {QStringLiteral("Visitor")};
    return s;
}

} // namespace

class tst_ProjectFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheExampleProjectExactly();
    void roundTripIsByteIdentical_data();
    void roundTripIsByteIdentical();
    void oldProjectsTakeTheirCodePagesIntoTheCompanion();
    void rejectsWhatIsNotAProject_data();
    void rejectsWhatIsNotAProject();
    void refusesAValueWithADoubleQuote();
    void passwordsAreNeverWrittenOrShown_data();
    void passwordsAreNeverWrittenOrShown();
    void twoStationsSavingKeepEachOthersBadges_data();
    void twoStationsSavingKeepEachOthersBadges();
};

void tst_ProjectFile::writesTheExampleProjectExactly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Staff.Prj"));
    VM_VERIFY_OK(WriteProjectFile(exampleProject(), path));
    const QByteArray expected = encodeQuotedLines(
        QStringLiteral(
            "ProjectName:Staff|Databsepath:D:\\Cards\\data\\staff.mdb|DataTables:0|"
            "MasterTable:Employee|UniqueField:EmpNo|TotalRelations:0|PlaceImages:1|"
            "PhotoField:Employee.EmpNo|SignField:Employee.EmpNo|PhotoDir:D:\\Cards\\Photos\\|"
            "SignDir:D:\\Cards\\Signs\\|ProjectDir:D:\\Cards\\data\\|"
            "BadgeDir:D:\\Cards\\Badges\\|LogoDir:D:\\Cards\\Logo\\|Badges:1|"
            "BadgeName:Visitor")
            .split(u'|'));
    QCOMPARE(fileBytes(path), expected);
}

void tst_ProjectFile::roundTripIsByteIdentical_data()
{
    QTest::addColumn<StoredSettings>("settings");

    StoredSettings none = exampleProject();
    none.Badges.clear();
    none.PlaceImages = 0;
    none.PhotoField = none.SignField = NoneField;
    QTest::newRow("no children, no badges") << none;

    StoredSettings one = exampleProject();
    one.DataTables = {QStringLiteral("Dept")};
    one.Relations = {QStringLiteral("Employee.[DeptID]=Dept.[DeptID]")};
    one.Badges = {QStringLiteral("Visitor"), QStringLiteral("Staff"), QStringLiteral("Guest")};
    QTest::newRow("one child, several badges") << one;

    StoredSettings two = one;
    two.DataTables << QStringLiteral("Site");
    two.Relations << QStringLiteral("Employee.[SiteNo]=Site.[No]");
    QTest::newRow("two children") << two;

    StoredSettings odd = two;
    odd.ProjectName = QStringLiteral("Café Zürich 日本");
    odd.DatabasePath = QStringLiteral("/srv/badge data/C:staff: 2024.sqlite");
    odd.Badges = {QStringLiteral("a:b, c"), QStringLiteral("日本語 é")};
    QTest::newRow("colons, blanks, non-ASCII") << odd;

    StoredSettings empty;
    QTest::newRow("all empty") << empty;

    StoredSettings cyrillic = exampleProject();
    cyrillic.ProjectName = QStringLiteral("Сотрудники");
    cyrillic.CodePage = *TextCodePage::named(u"cp1251");
    cyrillic.AccessCodePage = QStringLiteral("CP1256");
    QTest::newRow("cp1251 and an Access code page") << cyrillic;
}

void tst_ProjectFile::roundTripIsByteIdentical()
{
    QFETCH(StoredSettings, settings);
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.Prj"));
    const QString second = dir.filePath(QStringLiteral("b.Prj"));
    VM_VERIFY_OK(WriteProjectFile(settings, first));

    const Result<StoredSettings> read = ReadProjectFile(first);
    VM_VERIFY_OK(read);
    QCOMPARE(*read, settings);
    VM_VERIFY_OK(WriteProjectFile(*read, second));
    QCOMPARE(fileBytes(second), fileBytes(first));
    const bool companion = settings.CodePage.isChosen() || !settings.AccessCodePage.isEmpty();
    QCOMPARE(QFile::exists(projectCompanionPath(first)), companion);
}

void tst_ProjectFile::oldProjectsTakeTheirCodePagesIntoTheCompanion()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Staff.Prj"));
    StoredSettings legacy = exampleProject();
    legacy.ProjectName = QStringLiteral("Сотрудники");
    legacy.DatabasePath = QStringLiteral("/data/staff.mdb;charset=CP1256");
    const QByteArray name("\xd1\xee\xf2\xf0\xf3\xe4\xed\xe8\xea\xe8");
    const QByteArray bytes =
        encodeQuotedLines(projectFileLines(legacy)).replace(legacy.ProjectName.toUtf8(), name);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const TextCodePage cp1251 = *TextCodePage::named(u"cp1251");
    const Result<StoredSettings> read = ReadProjectFile(path, cp1251);
    VM_VERIFY_OK(read);
    QCOMPARE(read->ProjectName, legacy.ProjectName);
    QCOMPARE(read->DatabasePath, QStringLiteral("/data/staff.mdb"));
    QCOMPARE(read->AccessCodePage, QStringLiteral("CP1256"));
    QCOMPARE(read->CodePage, cp1251);

    // Saved: the same bytes but for the path, and the code pages beside them.
    VM_VERIFY_OK(WriteProjectFile(*read, path));
    QCOMPARE(fileBytes(path), QByteArray(bytes).replace(";charset=CP1256", ""));
    const QByteArray companion = fileBytes(projectCompanionPath(path));
    for (const char* part : {"\"format\"", "\"version\"", "windows-1251", "CP1256"})
        QVERIFY2(companion.contains(part), companion.constData());
    // Now the companion's code page wins over one given for projects without it.
    const Result<StoredSettings> again = ReadProjectFile(path, *TextCodePage::named(u"cp1253"));
    VM_VERIFY_OK(again);
    QCOMPARE(*again, *read);

    // Back to no code page: the companion goes, and the file reads as it always did.
    StoredSettings plain = exampleProject();
    VM_VERIFY_OK(WriteProjectFile(plain, path));
    QVERIFY(!QFile::exists(projectCompanionPath(path)));
    QCOMPARE(ReadProjectFile(path, {}).value(), plain);

    // A companion that cannot be read stops the project from opening with a guess.
    QFile broken(projectCompanionPath(path));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{\"format\": \"vellumark-project\", \"textCodePage\": \"cp932\"}");
    broken.close();
    const Result<StoredSettings> refused = ReadProjectFile(path);
    QVERIFY(!refused);
    QVERIFY2(refused.error().contains(QStringLiteral("Staff.Prj.json")) &&
                 refused.error().contains(QStringLiteral("cp932")),
             qPrintable(refused.error()));
}

void tst_ProjectFile::rejectsWhatIsNotAProject_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = encodeQuotedLines(projectFileLines(exampleProject()));
    StoredSettings oneTable = exampleProject();
    oneTable.DataTables = {QStringLiteral("Dept")};
    auto replaced = [](const StoredSettings& settings, int line, const QString& text) {
        QStringList lines = projectFileLines(settings);
        lines[line] = text;
        return encodeQuotedLines(lines);
    };

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("garbled") << QByteArray("hello world\nthis is not a project\n");
    QTest::newRow("truncated in the middle") << good.left(good.size() / 2);
    QTest::newRow("huge count") << replaced(exampleProject(), 2, "DataTables:2000000000");
    QTest::newRow("negative count") << replaced(exampleProject(), 2, "DataTables:-1");
    QTest::newRow("count not a number") << replaced(exampleProject(), 5, "TotalRelations:two");
    QTest::newRow("table index wrong") << replaced(oneTable, 3, "Table:2:Dept");
    QTest::newRow("place images not a number") << replaced(exampleProject(), 6, "PlaceImages:yes");
    QTest::newRow("text after the end") << good + "\"BadgeName:Extra\"\r\n";
}

void tst_ProjectFile::rejectsWhatIsNotAProject()
{
    QFETCH(QByteArray, bytes);
    const Result<StoredSettings> read = parseProjectFile(bytes);
    QVERIFY(!read);
    QVERIFY(!read.error().isEmpty());
}

void tst_ProjectFile::refusesAValueWithADoubleQuote()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.Prj"));
    VM_VERIFY_OK(WriteProjectFile(exampleProject(), path));
    const QByteArray before = fileBytes(path);

    StoredSettings quoted = exampleProject();
    quoted.DataTables = {QStringLiteral("Dept")};
    quoted.Relations = {QStringLiteral("Employee.Name=\"x\"")};
    QCOMPARE(unstorableProjectValue(quoted), QStringLiteral("Relation:1:"));
    const Status written = WriteProjectFile(quoted, path);
    QVERIFY(!written);
    QVERIFY(written.error().contains(QStringLiteral("Relation:1:")));
    QCOMPARE(fileBytes(path), before);
}

QTEST_GUILESS_MAIN(tst_ProjectFile)
// Every place a database path leaves the program, a file line or a message, goes through the
// same stripping; the project and badge files are the ones that outlive the session.
void tst_ProjectFile::passwordsAreNeverWrittenOrShown_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kept");
    QTest::newRow("in the user part") << "postgresql://ann:s3cret@db.example:5433/staff"
                                      << "postgresql://ann@db.example:5433/staff";
    QTest::newRow("as a parameter, among others")
        << "postgres://ann@db/staff?sslmode=require&Password=s3cret&connect_timeout=5"
        << "postgres://ann@db/staff?sslmode=require&connect_timeout=5";
    QTest::newRow("encoded") << "postgresql://ann@db/staff?password=s%33cret"
                             << "postgresql://ann@db/staff";
    QTest::newRow("unreadable address") << "postgresql://ann:s3cret@[db/staff"
                                        << "postgresql://…";
    QTest::newRow("no password: kept as written") << "postgresql://ann@db/st%61ff?sslmode=require"
                                                  << "postgresql://ann@db/st%61ff?sslmode=require";
    QTest::newRow("file") << "/data/s3cret.sqlite"
                          << "/data/s3cret.sqlite";
}

void tst_ProjectFile::passwordsAreNeverWrittenOrShown()
{
    QFETCH(QString, path);
    QFETCH(QString, kept);
    QCOMPARE(WithoutPassword(path), kept);
    const bool secret = !kept.contains(QLatin1String("s3cret"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Staff.Prj"));
    StoredSettings settings = exampleProject();
    settings.DatabasePath = path;
    VM_VERIFY_OK(WriteProjectFile(settings, file));
    QCOMPARE(fileBytes(file).contains("s3cret"), !secret);
    const auto read = ReadProjectFile(file);
    VM_VERIFY_OK(read);
    QCOMPARE(read->DatabasePath, kept);

    const QString badge = generalSectionLines(QStringLiteral("Staff"), path, 1).join(u'\n');
    QCOMPARE(badge.contains(QLatin1String("s3cret")), !secret);
}

#include "tst_ProjectFile.moc"

void tst_ProjectFile::twoStationsSavingKeepEachOthersBadges_data()
{
    QTest::addColumn<QStringList>("first");  // the first station's list when it saves
    QTest::addColumn<QStringList>("second"); // the second's, saving after it
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("kept");    // told to the second station
    QTest::addColumn<QStringList>("dropped"); // told to the second station
    // Both read the file when it listed Visitor and Staff.
    QTest::newRow("each adds one")
        << QStringList{"Visitor", "Staff", "Guest"} << QStringList{"Visitor", "Staff", "Contractor"}
        << QStringList{"Visitor", "Staff", "Contractor", "Guest"} << QStringList{"Guest"}
        << QStringList{};
    QTest::newRow("one removes, the other adds")
        << QStringList{"Staff"} << QStringList{"Visitor", "Staff", "Guest"}
        << QStringList{"Staff", "Guest"} << QStringList{} << QStringList{"Visitor"};
    QTest::newRow("removed here stays removed")
        << QStringList{"Visitor", "Staff", "Guest"} << QStringList{"Visitor"}
        << QStringList{"Visitor", "Guest"} << QStringList{"Guest"} << QStringList{};
    QTest::newRow("the same badge in another letter case")
        << QStringList{"Visitor", "Staff", "guest"} << QStringList{"Visitor", "Staff", "Guest"}
        << QStringList{"Visitor", "Staff", "Guest"} << QStringList{} << QStringList{};
}

// Two stations on one project folder, each saving the list it changed: the file ends with both
// changes, whichever saves last, and the second is told what it kept of the first.
void tst_ProjectFile::twoStationsSavingKeepEachOthersBadges()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QStringList, written);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, dropped);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Staff.Prj"));
    StoredSettings project = exampleProject();
    project.Badges = {QStringLiteral("Visitor"), QStringLiteral("Staff")};
    VM_VERIFY_OK(WriteProjectFile(project, path));
    const QStringList read = project.Badges;

    StoredSettings one = project, two = project;
    one.Badges = first;
    two.Badges = second;
    const Result<BadgeListMerge> firstSaved = WriteProjectFileMerged(one, path, read);
    VM_VERIFY_OK(firstSaved.status());
    QCOMPARE(firstSaved->badges, first);
    const Result<BadgeListMerge> secondSaved = WriteProjectFileMerged(two, path, read);
    VM_VERIFY_OK(secondSaved.status());
    QCOMPARE(secondSaved->badges, written);
    QCOMPARE(secondSaved->keptFromDisk, kept);
    QCOMPARE(secondSaved->droppedFromDisk, dropped);
    QCOMPARE(ReadProjectFile(path)->Badges, written);
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    // Without a list read before (saved as another file) the list is written as it is.
    QCOMPARE(WriteProjectFileMerged(one, path, std::nullopt)->badges, first);
    QCOMPARE(ReadProjectFile(path)->Badges, first);
}
