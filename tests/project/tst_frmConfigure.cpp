// Invariant: the wizard lets the operator leave a step only when its choices are complete, says
// why when they are not, and changes the open project only when Finish has written its file;
// a configured project reopens with every choice where it was left.
#include "common/QuotedLines.h"
#include "common/SaveFile.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"
#include "project/frmConfigure.h"
#include "support/Controls.h"
#include "support/EngineRows.h"
#include "support/FileBytes.h"
#include "support/Samples.h"
#include "support/ScratchDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/Skip.h"
#include "support/StatusChecks.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace vm;
using namespace vm::test;

namespace {

const QStringList StaffTables = {
    R"(create table "Staff" ("EmpNo" integer, "Name" varchar(30), "DeptID" integer,
       "Photo" varchar(20)))",
    R"(create table "Dept" ("DeptID" integer, "Title" varchar(30)))",
    R"(create table "Badge" ("EmpNo" integer, "Kind" varchar(10)))",
    R"(insert into "Staff" values (1, 'Ann', 10, 'ann'))",
};

// Qt's double click on a list needs the press that comes before it.
void doubleClick(QListWidget* list, QPoint at)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Steps 0 and 1: the database at `path` (none: the one chosen already), then `tables`; with a
// master table, step 2 too, so the wizard stands at the pictures.
void chooseTables(frmConfigure* w, const QString& path, const QStringList& tables,
                  const QString& master = {})
{
    if (!path.isEmpty())
        w->txtDBPath->setText(path);
    w->next();
    for (const QString& table : tables) {
        chooseItem(w->lstAllTables, table);
        w->addTable();
    }
    w->next();
    if (!master.isEmpty()) {
        chooseEntry(w->cmbMasterTable, master);
        w->next();
    }
}

int shownStep(const frmConfigure* w)
{
    for (int i = 0; i < w->Frame1.size(); ++i) {
        if (w->Frame1[i]->isVisible())
            return i;
    }
    return -1;
}

} // namespace

class tst_frmConfigure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyStepChecksItsChoicesBothWays();
    void finishWritesTheFileAndReopensAsLeft();
    void tablesMoveByButtonDoubleClickAndSpace();
    void relationsFollowTheMasterTable();
    void oneTableNeedsNoRelation();
    void finishAsksForAFileWhenTheProjectHasNone();
    void closingAnUnfinishedNewProjectDropsIt();
    void oldAccessFileKeepsItsCodePage();
    void accessQueriesThatCannotBeReadCannotBeChosen();
    void oddNamesAreUsableOrGreyedWithTheReason();
    void relationsTheDatabaseRefusesAreNotMade();
    void theSummarySaysWhatThePhotoSettingsFind();
    void aReopenedProjectIsReadOneWay();

private:
    // With a name, first starts that project as the new-project dialog does.
    frmConfigure* openWizard(const QString& newProject = {});
    void startProject(const QString& name);
    // The wizard on the staff database at step 2, with all three tables chosen.
    frmConfigure* wizardAtTheRelations(frmConfigure* w);
    // Steps 0 to 3 for the staff database: three tables, two relations, photo and signature.
    void configureStaff(frmConfigure* w);
    QByteArray expectedStaffFile() const;

    QTemporaryDir m_dir;
    ScratchDatabase m_staff{DatabaseEngine::SQLite};
    QString m_database; // m_staff's path
    ScriptedDialogs m_dialogs;
    QMdiArea* m_area = nullptr;
    CommonDialog* m_mainDialog = nullptr;
};

void tst_frmConfigure::initTestCase()
{
    m_database = m_staff.build(StaffTables);
    QVERIFY2(!m_database.isEmpty(), qPrintable(m_staff.error));
}

void tst_frmConfigure::init()
{
    ProjectSettings::instance().reset();
    m_dialogs.clear();
    m_area = new QMdiArea;
    m_area->resize(900, 700);
    m_area->show();
    m_mainDialog = new CommonDialog(m_dialogs, m_area);
}

void tst_frmConfigure::cleanup()
{
    delete m_mainDialog;
    delete m_area;
    ProjectSettings::instance().reset();
}

frmConfigure* tst_frmConfigure::openWizard(const QString& newProject)
{
    if (!newProject.isEmpty())
        startProject(newProject);
    auto* w = new frmConfigure(m_dialogs, *m_mainDialog);
    w->setAttribute(Qt::WA_DeleteOnClose);
    m_area->addSubWindow(w);
    w->show();
    return w;
}

// Where the new-project dialog leaves a project it hands to the wizard.
void tst_frmConfigure::startProject(const QString& name)
{
    ProjectSettings& s = ProjectSettings::instance();
    const QString root = m_dir.path() + u'/';
    s.ProjectName = name;
    s.ProjectDir = root + QStringLiteral("data/");
    s.BadgeDir = root + QStringLiteral("Badges/");
    s.LogoDir = root + QStringLiteral("Logo/");
    s.PhotoDir = root + QStringLiteral("Photos/");
    s.SignDir = root + QStringLiteral("Signs/");
    s.ProjectFile = s.ProjectDir + name + QStringLiteral(".Prj");
    QVERIFY(QDir().mkpath(s.ProjectDir));
    SetProjectState(ProjectState::Configuring);
}

frmConfigure* tst_frmConfigure::wizardAtTheRelations(frmConfigure* w)
{
    chooseTables(w, m_database, {"Staff", "Dept", "Badge"});
    return w;
}

void tst_frmConfigure::configureStaff(frmConfigure* w)
{
    wizardAtTheRelations(w);
    chooseEntry(w->cmbMasterTable, "Staff");
    chooseEntry(w->cmbMasterField, "DeptID");
    chooseEntry(w->cmbLinkingField, "DeptID"); // Dept is the first child
    w->createRelation();
    chooseEntry(w->cmbMasterField, "EmpNo");
    chooseEntry(w->cmbLinkingField, "EmpNo"); // then Badge
    w->createRelation();
    w->next();
    w->chkPlaceImages->click();
    chooseEntry(w->cmbImageField, "Staff.Photo");
    chooseEntry(w->cmbSignField, "Staff.EmpNo");
    w->next();
    QCOMPARE(w->CurrentStep, qint16(4));
    QVERIFY2(m_dialogs.messages.isEmpty(), qPrintable(m_dialogs.messageTexts().join(u'|')));
}

QByteArray tst_frmConfigure::expectedStaffFile() const
{
    return encodeQuotedLines(
        QStringLiteral("ProjectName:Staff|Databsepath:%1|DataTables:2|Table:1:Dept|Table:2:Badge|"
                       "MasterTable:Staff|UniqueField:EmpNo|TotalRelations:2|"
                       "Relation:1:Staff.[DeptID]=Dept.[DeptID]|"
                       "Relation:2:Staff.[EmpNo]=Badge.[EmpNo]|PlaceImages:1|"
                       "PhotoField:Staff.Photo|SignField:Staff.EmpNo|PhotoDir:%2/Photos/|"
                       "SignDir:%2/Signs/|ProjectDir:%2/data/|BadgeDir:%2/Badges/|"
                       "LogoDir:%2/Logo/|Badges:0")
            .arg(m_database, m_dir.path())
            .split(u'|'));
}

void tst_frmConfigure::everyStepChecksItsChoicesBothWays()
{
    ScratchDatabase systemOnly(DatabaseEngine::SQLite);
    const QString noTables = systemOnly.build({R"(create table "MSysObjects" ("Id" integer))"});
    const QString notADatabase = m_dir.filePath(QStringLiteral("list.csv"));
    VM_VERIFY_OK(
        saveFileAtomically(notADatabase, QByteArray("Name,Code\r\nAnn,1\r\n").repeated(100)));
    frmConfigure* w = openWizard(QStringLiteral("Staff"));
    QCOMPARE(shownStep(w), 0);
    QVERIFY(!w->cmdBack->isEnabled() && w->cmdNext->isEnabled() && !w->cmdFinish->isEnabled());

    // Each failed check says why and leaves the step where it was.
    auto stays = [&](const QString& message, qint16 step) {
        m_dialogs.clear();
        w->next();
        QCOMPARE(m_dialogs.messageTexts(), QStringList{message});
        QCOMPARE(w->CurrentStep, step);
        QCOMPARE(shownStep(w), int(step));
    };
    stays("Please Select Databse ", 0);
    w->txtDBPath->setText(noTables);
    stays("No Table Exist!", 0);
    w->txtDBPath->setText(notADatabase);
    stays("Not Connected", 0);
    QVERIFY(m_dialogs.messages[0].detail.contains(QLatin1String("is not a SQLite database")));
    QVERIFY(w->lstTables->count() == 0 && w->txtDBPath->text() == notADatabase);
    // Why a server refused is told in full, but never the password of its address.
    const QString server = QStringLiteral("postgresql://ann:secret@127.0.0.1:1/staff");
    w->txtDBPath->setText(server);
    stays("Not Connected", 0);
    for (const QString& said : {m_dialogs.messages[0].detail, w->lblConnection->text()})
        QVERIFY2(said.contains(QLatin1String("Cannot connect")) &&
                     !said.contains(QLatin1String("secret")),
                 qPrintable(said));
    QCOMPARE(w->txtDBPath->text(), server);

    w->txtDBPath->setText(m_database);
    m_dialogs.clear();
    w->next();
    QCOMPARE(w->CurrentStep, qint16(1));
    stays("Please select atleast one table.", 1);
    for (const char* table : {"Staff", "Dept", "Badge"}) {
        chooseItem(w->lstAllTables, table);
        w->addTable();
    }
    w->next();
    stays("Please Select Master Table", 2);
    chooseEntry(w->cmbMasterTable, "Staff");
    stays("Please complete relation of child tables.", 2);
    m_dialogs.clear();
    w->createRelation(); // no linking field chosen yet
    QCOMPARE(m_dialogs.messageTexts(), QStringList{"Please select linking field.."});
    QCOMPARE(w->cmbRelations->count(), 0);
    chooseEntry(w->cmbMasterField, "DeptID");
    chooseEntry(w->cmbLinkingField, "DeptID");
    w->createRelation();
    stays("Please complete relation of child tables.", 2);
    chooseEntry(w->cmbMasterField, "EmpNo");
    chooseEntry(w->cmbLinkingField, "EmpNo");
    w->createRelation();
    m_dialogs.clear();
    w->next();
    QCOMPARE(w->CurrentStep, qint16(3));

    // With the box clear, step 3 asks nothing; ticked, everything must be chosen.
    w->next();
    QCOMPARE(w->CurrentStep, qint16(4));
    w->back();
    QVERIFY(!w->frmImages->isEnabled());
    w->chkPlaceImages->click();
    QVERIFY(w->frmImages->isEnabled());
    w->txtImgPath->clear();
    w->txtSignPath->clear();
    stays("Please select Image Field", 3);
    chooseEntry(w->cmbImageField, "Staff.Photo");
    stays("Please select Sign Field", 3);
    chooseEntry(w->cmbSignField, "<None>");
    stays("Sepcify Image Folder", 3);
    w->txtImgPath->setText(m_dir.filePath("Photos"));
    stays("Specify Signature Folder", 3);
    w->txtSignPath->setText(m_dir.filePath("Signs"));
    m_dialogs.clear();
    w->next();
    QCOMPARE(shownStep(w), 4);
    QVERIFY(!w->cmdNext->isEnabled() && w->cmdFinish->isEnabled());

    // Back goes all the way; the choices stay.
    for (qint16 step = 3; step >= 0; --step) {
        w->back();
        QCOMPARE(w->CurrentStep, step);
        QCOMPARE(shownStep(w), int(step));
        QVERIFY(w->cmdNext->isEnabled() && !w->cmdFinish->isEnabled());
    }
    QVERIFY(!w->cmdBack->isEnabled());
    w->back();
    QCOMPARE(w->CurrentStep, qint16(0));
    for (int i = 0; i < 4; ++i)
        w->next();
    QCOMPARE(w->CurrentStep, qint16(4));
    QVERIFY(m_dialogs.messages.isEmpty());
    QCOMPARE(w->draft().Relations.size(), 2);
}

void tst_frmConfigure::finishWritesTheFileAndReopensAsLeft()
{
    startProject(QStringLiteral("Staff"));
    ProjectSettings& settings = ProjectSettings::instance();
    settings.setBadges({QStringLiteral("Stale")});
    QPointer<frmConfigure> first = openWizard();
    configureStaff(first);

    // Nothing reaches the open project before Finish.
    QCOMPARE(settings.MasterTable, QString());
    QVERIFY(!settings.DatabaseConfigured);
    settings.setBadges({}); // changed while the wizard was open: Finish keeps the change

    QSignalSpy replaced(&settings, &ProjectSettings::projectReplaced);
    QSignalSpy configured(first.data(), &frmConfigure::configured);
    QVERIFY(first->finish());
    const QByteArray written = fileBytes(settings.ProjectFile);
    QCOMPARE(written, expectedStaffFile());
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(configured.count(), 1);
    QCOMPARE(settings.ProjectState, ProjectState::Written);
    QVERIFY(settings.DatabaseConfigured);
    QCOMPARE(m_dialogs.messageTexts(), QStringList{"Project Saved"});
    QTRY_VERIFY(!first);

    // Reopened, every control is where it was left (the draft is read from the controls).
    m_dialogs.clear();
    frmConfigure* w = openWizard();
    QVERIFY(m_dialogs.messages.isEmpty());
    QCOMPARE(w->draft(), settings.stored());
    QCOMPARE(itemTexts(w->lstTables), (QStringList{"Staff", "Dept", "Badge"}));
    QCOMPARE(itemTexts(w->lstAllTables), QStringList());
    QCOMPARE(itemTexts(w->lstSelectedTables), (QStringList{"Staff", "Dept", "Badge"}));
    QCOMPARE(w->cmbMaster->currentText(), QStringLiteral("Staff"));
    QCOMPARE(itemTexts(w->cmbUniqueField), (QStringList{"EmpNo", "Name", "DeptID", "Photo"}));
    QCOMPARE(w->cmbChild->count(), 0);
    QVERIFY(w->chkPlaceImages->isChecked() && w->frmImages->isEnabled());
    QCOMPARE(w->lblTotalRelations->text(), QStringLiteral("2"));
    QCOMPARE(w->lblSignPath->text(), m_dir.path() + QStringLiteral("/Signs/"));

    // Through every step without a change, and Finish writes the same file again.
    for (int i = 0; i < 4; ++i)
        w->next();
    QCOMPARE(w->CurrentStep, qint16(4));
    QVERIFY(w->finish());
    QCOMPARE(fileBytes(settings.ProjectFile), written);
}

void tst_frmConfigure::tablesMoveByButtonDoubleClickAndSpace()
{
    frmConfigure* w = openWizard(QStringLiteral("Staff"));
    w->txtDBPath->setText(m_database);
    w->next();

    // Nothing selected: the buttons do nothing.
    w->lstAllTables->clearSelection();
    w->addTable();
    QCOMPARE(w->lstSelectedTables->count(), 0);

    chooseItem(w->lstAllTables, "Dept");
    w->cmdAddTable->click();
    QListWidget* all = w->lstAllTables;
    const QRect badge = all->visualItemRect(all->findItems("Badge", Qt::MatchExactly)[0]);
    doubleClick(all, badge.center());
    chooseItem(all, "Staff");
    all->setFocus();
    QTest::keyClick(all, Qt::Key_Space);
    QCOMPARE(itemTexts(w->lstSelectedTables), (QStringList{"Dept", "Badge", "Staff"}));
    QCOMPARE(itemTexts(all), QStringList());
    QVERIFY(!w->lblUnavailable->isVisibleTo(w)); // every table here can be read

    QListWidget* selected = w->lstSelectedTables;
    chooseItem(selected, "Badge");
    w->cmdRemTable->click();
    const QRect dept = selected->visualItemRect(selected->findItems("Dept", Qt::MatchExactly)[0]);
    doubleClick(selected, dept.center());
    chooseItem(selected, "Staff");
    QTest::keyClick(selected, Qt::Key_Space);
    QCOMPARE(itemTexts(selected), QStringList());
    QCOMPARE(itemTexts(all), (QStringList{"Badge", "Dept", "Staff"}));
    QCOMPARE(w->lblTotalSelTables->text(), QStringLiteral("0"));

    // Choosing the same database again lists each table once.
    chooseItem(all, "Staff");
    w->addTable();
    w->back();
    w->txtDBPath->setText(m_database);
    QVERIFY(w->testConnection());
    QCOMPARE(itemTexts(w->lstTables), (QStringList{"Staff", "Dept", "Badge"}));
    QCOMPARE(itemTexts(all), (QStringList{"Dept", "Badge"}));
    QCOMPARE(itemTexts(selected), QStringList{"Staff"});
}

void tst_frmConfigure::relationsFollowTheMasterTable()
{
    frmConfigure* w = wizardAtTheRelations(openWizard(QStringLiteral("Staff")));
    chooseEntry(w->cmbMasterTable, "Dept");
    QCOMPARE(w->cmbMaster->currentText(), QStringLiteral("Dept"));
    QCOMPARE(itemTexts(w->lstRelatedTables), (QStringList{"Staff", "Badge"}));
    QCOMPARE(itemTexts(w->cmbChild), (QStringList{"Staff", "Badge"}));
    QCOMPARE(itemTexts(w->cmbLinkingField), (QStringList{"EmpNo", "Name", "DeptID", "Photo"}));
    QCOMPARE(itemTexts(w->cmbUniqueField), (QStringList{"DeptID", "Title"}));

    // Another master table: its own columns and children, no relation of the first.
    chooseEntry(w->cmbMasterTable, "Staff");
    QCOMPARE(itemTexts(w->cmbChild), (QStringList{"Dept", "Badge"}));
    chooseEntry(w->cmbMasterField, "DeptID");
    chooseEntry(w->cmbLinkingField, "DeptID");
    w->createRelation();
    QCOMPARE(itemTexts(w->cmbRelations), QStringList{"Staff.[DeptID]=Dept.[DeptID]"});
    QCOMPARE(itemTexts(w->cmbChild), QStringList{"Badge"});

    // A relation may start at a child table, for one that hangs off another child.
    chooseEntry(w->cmbMaster, "Dept");
    QCOMPARE(itemTexts(w->cmbMasterField), (QStringList{"DeptID", "Title"}));
    chooseEntry(w->cmbMasterField, "DeptID");
    chooseEntry(w->cmbLinkingField, "EmpNo");
    w->createRelation();
    QCOMPARE(w->cmbRelations->itemText(1), QStringLiteral("Dept.[DeptID]=Badge.[EmpNo]"));

    // Removing asks first; the child waits for a relation again.
    m_dialogs.clear();
    m_dialogs.answers = {MessageAnswer::No};
    w->cmbRelations->setCurrentIndex(0);
    w->removeRelation();
    QCOMPARE(m_dialogs.messageTexts(), QStringList{"Are You Sure To Delete Relation?"});
    QCOMPARE(m_dialogs.messages[0].buttons, MessageButtons::YesNo);
    QCOMPARE(w->cmbRelations->count(), 2);
    m_dialogs.answers = {MessageAnswer::Yes};
    w->removeRelation();
    QCOMPARE(itemTexts(w->cmbRelations), QStringList{"Dept.[DeptID]=Badge.[EmpNo]"});
    QCOMPARE(itemTexts(w->cmbChild), QStringList{"Dept"});
    m_dialogs.clear();
    w->next();
    QCOMPARE(m_dialogs.messageTexts(), QStringList{"Please complete relation of child tables."});

    // A table removed in step 1 takes its relation along.
    w->back();
    chooseItem(w->lstSelectedTables, "Badge");
    w->removeTable();
    w->next();
    QCOMPARE(itemTexts(w->lstRelatedTables), QStringList{"Dept"});
    QCOMPARE(w->cmbRelations->count(), 0);
    QCOMPARE(itemTexts(w->cmbChild), QStringList{"Dept"});
}

void tst_frmConfigure::oneTableNeedsNoRelation()
{
    frmConfigure* w = openWizard(QStringLiteral("Solo"));
    chooseTables(w, m_database, {"Staff"}, "Staff");
    // Ticked, but neither picture chosen: the project places none.
    w->chkPlaceImages->click();
    chooseEntry(w->cmbImageField, "<None>");
    chooseEntry(w->cmbSignField, "<None>");
    w->next();
    QVERIFY(m_dialogs.messages.isEmpty());
    QVERIFY(w->finish());
    const QString text = QString::fromUtf8(fileBytes(ProjectSettings::instance().ProjectFile));
    QVERIFY(text.contains(QLatin1String("\"DataTables:0\"\r\n\"MasterTable:Staff\"")));
    QVERIFY(text.contains(QLatin1String("\"TotalRelations:0\"\r\n\"PlaceImages:0\"")));
}

void tst_frmConfigure::finishAsksForAFileWhenTheProjectHasNone()
{
    startProject(QStringLiteral("Staff"));
    ProjectSettings& settings = ProjectSettings::instance();
    settings.ProjectFile.clear();
    SetProjectState(ProjectState::Written);
    frmConfigure* w = openWizard();
    configureStaff(w);

    QVERIFY(!w->finish()); // the save dialog is cancelled
    QCOMPARE(m_dialogs.fileRequests.size(), 1);
    QCOMPARE(m_dialogs.fileRequests[0].filter, QStringLiteral("Project File (*.prj)"));
    QCOMPARE(settings.ProjectState, ProjectState::None);
    QVERIFY(settings.ProjectFile.isEmpty() && settings.MasterTable.isEmpty());

    // A dot in the name is part of it: the file still gets its ending.
    const QString chosen = m_dir.filePath(QStringLiteral("Front Desk.2024"));
    m_dialogs.fileAnswers = {chosen};
    QVERIFY(w->finish());
    QCOMPARE(settings.ProjectFile, chosen + QStringLiteral(".Prj"));
    QCOMPARE(settings.ProjectName, QStringLiteral("Front Desk.2024"));
    QVERIFY(fileBytes(settings.ProjectFile).startsWith("\"ProjectName:Front Desk.2024\"\r\n"));
}

void tst_frmConfigure::closingAnUnfinishedNewProjectDropsIt()
{
    QPointer<frmConfigure> w = openWizard(QStringLiteral("Staff"));
    w->close();
    QCOMPARE(ProjectSettings::instance().ProjectState, ProjectState::None);
    QTRY_VERIFY(!w);

    // A written project stays open when its configuration is left.
    SetProjectState(ProjectState::Written);
    w = openWizard();
    w->close();
    QCOMPARE(ProjectSettings::instance().ProjectState, ProjectState::Written);
}

void tst_frmConfigure::oldAccessFileKeepsItsCodePage()
{
    VM_SKIP_IF(missingSample("students-jet3-cp1256.mdb"));
    const QString students = samplePath("students-jet3-cp1256.mdb");
    frmConfigure* w = openWizard(QStringLiteral("Students"));
    m_dialogs.fileAnswers = {students};
    w->browseDatabase();
    QVERIFY(w->cmbCodePage->isVisible());
    QCOMPARE(w->cmbCodePage->currentData().toByteArray(), QByteArray());
    QVERIFY(!w->lblCodePageSample->text().contains(QStringLiteral("حسن")));

    const int arabic = w->cmbCodePage->findData(QByteArray("CP1256"));
    w->cmbCodePage->setCurrentIndex(arabic);
    Q_EMIT w->cmbCodePage->activated(arabic);
    QVERIFY2(w->lblCodePageSample->text().contains(QStringLiteral("حسن")),
             qPrintable(w->lblCodePageSample->text()));
    chooseTables(w, {}, {"Student"}, "Student");
    w->next();
    QVERIFY(w->finish());
    // The code page goes to the companion file; the path stays the file's, as badges name it.
    const ProjectSettings& project = ProjectSettings::instance();
    QCOMPARE(project.DatabasePath, students);
    QCOMPARE(project.AccessCodePage, QStringLiteral("CP1256"));
    const Result<StoredSettings> read = ReadProjectFile(project.ProjectFile);
    VM_VERIFY_OK(read);
    QCOMPARE(*read, project.stored());

    // Reopened, the wizard shows the file and its code page apart.
    w = openWizard();
    QCOMPARE(w->txtDBPath->text(), students);
    QCOMPARE(w->cmbCodePage->currentData().toByteArray(), QByteArray("CP1256"));
    QCOMPARE(w->draft().DatabasePath, students);
    QCOMPARE(w->draft().AccessCodePage, QStringLiteral("CP1256"));

    // Other engines are offered no code page.
    w->txtDBPath->setText(samplePath("northwind-jet4.mdb"));
    QVERIFY(w->testConnection());
    QVERIFY(!w->cmbCodePage->isVisible());
    QCOMPARE(w->draft().DatabasePath, samplePath("northwind-jet4.mdb"));
}

void tst_frmConfigure::accessQueriesThatCannotBeReadCannotBeChosen()
{
    VM_SKIP_IF(missingSample("northwind-jet4.mdb"));
    frmConfigure* w = openWizard(QStringLiteral("Northwind"));
    w->txtDBPath->setText(samplePath("northwind-jet4.mdb"));
    w->next();
    QCOMPARE(w->lstAllTables->count(), 30);
    // What cannot be read is greyed and says why; which those are, tst_AccessQueries pins.
    int greyed = 0;
    for (int i = 0; i < w->lstAllTables->count(); ++i) {
        const QListWidgetItem* item = w->lstAllTables->item(i);
        greyed += item->flags() & Qt::ItemIsEnabled ? 0 : 1;
        QCOMPARE(item->toolTip().isEmpty(), bool(item->flags() & Qt::ItemIsEnabled));
    }
    QVERIFY(greyed > 0 && greyed < 30);
    QListWidgetItem* invoices = w->lstAllTables->findItems("Invoices", Qt::MatchExactly)[0];
    w->lstAllTables->setCurrentItem(invoices);
    w->addTable();
    QCOMPARE(w->lstSelectedTables->count(), 0);
    QVERIFY(w->lblConnection->text().contains(QLatin1String("cannot be read here")));

    // A query that became a view is a table like any other.
    chooseItem(w->lstAllTables, "Catalog");
    w->addTable();
    QCOMPARE(itemTexts(w->lstSelectedTables), QStringList{"Catalog"});
}

void tst_frmConfigure::oddNamesAreUsableOrGreyedWithTheReason()
{
    ScratchDatabase odd(DatabaseEngine::SQLite);
    const QString path = odd.build({R"(create table "Order" ("ID" integer))",
                                    R"(create table "O'Brien" ("No" integer))",
                                    R"(create table "Dash-Table" ("No" integer))",
                                    R"(create table "say ""hi""" ("No" integer))"});
    QVERIFY2(!path.isEmpty(), qPrintable(odd.error));
    frmConfigure* w = openWizard(QStringLiteral("Odd"));
    chooseTables(w, path, {"Order", "O'Brien", "Dash-Table"});
    // The name with a double quote is left behind, greyed, saying why.
    QCOMPARE(itemTexts(w->lstAllTables), QStringList{R"(say "hi")"});
    const QListWidgetItem* quoted = w->lstAllTables->item(0);
    QVERIFY2(!(quoted->flags() & Qt::ItemIsEnabled) &&
                 quoted->toolTip().contains(QLatin1String("double quote")),
             qPrintable(quoted->toolTip()));
    chooseEntry(w->cmbMasterTable, "Order");
    QCOMPARE(itemTexts(w->cmbUniqueField), QStringList{"ID"});
    for (int child = 0; child < 2; ++child) {
        chooseEntry(w->cmbLinkingField, "No");
        w->createRelation();
    }
    QCOMPARE(itemTexts(w->cmbRelations), (QStringList{"[Order].[ID]=[O'Brien].[No]",
                                                      "[Order].[ID]=[Dash-Table].[No]"}));
    w->next();
    w->next();
    QVERIFY(w->finish());
    QCOMPARE(m_dialogs.messageTexts(), QStringList{"Project Saved"});
}

void tst_frmConfigure::relationsTheDatabaseRefusesAreNotMade()
{
    VM_SKIP_IF(engineUnavailable(DatabaseEngine::PostgreSQL));
    ScratchDatabase server(DatabaseEngine::PostgreSQL);
    const QString path = server.build({R"(create table "Staff" ("Code" varchar(5)))",
                                       R"(create table "Dept" ("ID" integer, "Code" text))"});
    QVERIFY2(!path.isEmpty(), qPrintable(server.error));
    frmConfigure* w = openWizard(QStringLiteral("Refused"));
    chooseTables(w, path, {"Staff", "Dept"});
    chooseEntry(w->cmbMasterTable, "Staff");
    chooseEntry(w->cmbLinkingField, "ID");
    m_dialogs.clear();
    w->createRelation();
    QCOMPARE(m_dialogs.messageTexts(),
             QStringList{"The relation between Staff and Dept cannot be made."});
    QVERIFY2(m_dialogs.messages[0].detail.contains(
                 QLatin1String("Staff.Code holds text and Dept.ID holds numbers")),
             qPrintable(m_dialogs.messages[0].detail));
    QCOMPARE(w->cmbRelations->count(), 0);
    chooseEntry(w->cmbLinkingField, "Code");
    m_dialogs.clear();
    w->createRelation();
    QVERIFY(m_dialogs.messages.isEmpty());
    QCOMPARE(w->cmbRelations->count(), 1);
}

// Values that hold their ending already are the common mistake: they find nothing.
void tst_frmConfigure::theSummarySaysWhatThePhotoSettingsFind()
{
    ScratchDatabase people(DatabaseEngine::SQLite);
    const QString path = people.build(
        {R"(create table "People" ("ID" integer, "Photo" varchar(20)))",
         R"(insert into "People" values (1, 'E-001.jpg'), (2, 'E-002.jpg'), (3, 'E-003'))"});
    QVERIFY2(!path.isEmpty(), qPrintable(people.error));
    const QString photos = m_dir.filePath(QStringLiteral("Photos/"));
    QVERIFY(QDir().mkpath(photos));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const char* name : {"E-001.jpg", "E-003.jpg"})
        QVERIFY(picture.save(photos + QLatin1String(name)));

    frmConfigure* w = openWizard(QStringLiteral("People"));
    chooseTables(w, path, {"People"}, "People");
    w->chkPlaceImages->click();
    w->txtImgPath->setText(photos);
    chooseEntry(w->cmbImageField, "People.Photo");
    chooseEntry(w->cmbSignField, "<None>");
    w->next();
    QCOMPARE(w->CurrentStep, qint16(4));
    const QString said = w->lblPictureCheck->text();
    QVERIFY2(said.startsWith(QStringLiteral("Photographs found for 1 of 3 people; looked for ") +
                             photos + QStringLiteral("E-001.jpg.jpg.")),
             qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("without their ending")), qPrintable(said));
}

// A relative database path lies beside the project file; a database that is away says so over
// the drawn wizard and, once back, gives its column lists again; PlaceImages 7 places nothing
// here either, as the record browser reads it.
void tst_frmConfigure::aReopenedProjectIsReadOneWay()
{
    const QString database = m_dir.filePath(QStringLiteral("data/staff.sqlite"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("data"))));
    QVERIFY(QFile::copy(m_database, database + QStringLiteral(".away")));
    StoredSettings s;
    s.DatabasePath = QStringLiteral("staff.sqlite");
    s.MasterTable = QStringLiteral("Staff");
    s.UniqueField = QStringLiteral("Name");
    s.PlaceImages = 7;
    s.PhotoField = QStringLiteral("Staff.Photo");
    s.SignField = NoneField;
    ProjectSettings& settings = ProjectSettings::instance();
    settings.replace(s, m_dir.filePath(QStringLiteral("data/Staff.Prj")));
    settings.DatabaseConfigured = true;
    SetProjectState(ProjectState::Written);

    frmConfigure* w = openWizard();
    QVERIFY(m_dialogs.messages.isEmpty()); // not before the window is drawn
    QTRY_COMPARE(m_dialogs.messageTexts(), QStringList{"Not Connected"});
    QCOMPARE(itemTexts(w->cmbUniqueField), QStringList{"Name"});
    QVERIFY(!w->chkPlaceImages->isChecked() && !w->frmImages->isEnabled());

    QVERIFY(QFile::rename(database + QStringLiteral(".away"), database));
    m_dialogs.clear();
    QVERIFY(w->testConnection());
    QCOMPARE(itemTexts(w->cmbUniqueField), (QStringList{"EmpNo", "Name", "DeptID", "Photo"}));
    QCOMPARE(w->cmbUniqueField->currentText(), QStringLiteral("Name"));
    QCOMPARE(w->draft().PlaceImages, qint16(7)); // kept unless the box is clicked
}

QTEST_MAIN(tst_frmConfigure)
#include "tst_frmConfigure.moc"
