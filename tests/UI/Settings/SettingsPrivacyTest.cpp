// The Privacy page over the real settings file and history store, with desktop entries in private
// XDG data directories: the ignore list takes only new ids, removing leaves nothing selected, the
// two destructive actions ask first over the settings window, and an erase that cannot complete
// says so instead of restarting.
#include "SettingsFixture.h"

#include <UI/Settings/ApplicationPicker.h>
#include <UI/Settings/PrivacySettingsTab.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>

using UI::ApplicationPicker;
using UI::PrivacySettingsTab;
using UI::SettingsTab;

namespace {

// Fixture that points XDG data lookup at a temporary tree, with "home" as the user data directory
// and "system" as the only system directory, so the picker sees just the three entries installed
// here. The ignore list is seeded with one installed id and one id that has no desktop file
// anywhere.
class SettingsPrivacy : public SettingsFixture {
protected:
    // The current variables are saved before they are overwritten so the destructor can put them
    // back; the xdg member is already constructed here, so its paths can be used in the body.
    SettingsPrivacy() {
        savedHome = qgetenv("XDG_DATA_HOME");
        savedDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", xdg.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_DATA_DIRS", xdg.filePath(QStringLiteral("system")).toUtf8());
        install(QStringLiteral("system/applications/org.example.Editor.desktop"), "Application", "Editor");
        // This entry sits in a kde subdirectory of applications, so its desktop id joins the
        // subdirectory with a dash as the Desktop Entry rules do: kde-org.example.Mail, which is
        // the id the picker test searches for and expects to be stored.
        install(QStringLiteral("system/applications/kde/org.example.Mail.desktop"), "Application", "Mail");
        // NoDisplay=true hides Helper from menus, which leaves Editor and Mail as the two entries
        // the picker offers.
        install(QStringLiteral("system/applications/org.example.Helper.desktop"), "Application", "Helper",
                "NoDisplay=true\n");
        // Set before any page is opened, so the Privacy page is built from this list; com.gone.App
        // has no desktop file, so its row falls back to showing the id as its name.
        defaults.setValue(App::SettingsKeys::ignoredBundleIDs,
                          QJsonArray{"org.example.Editor", "com.gone.App"});
    }

    // The temporary tree itself is removed afterwards, when the xdg member is destroyed after this
    // body.
    ~SettingsPrivacy() override {
        qputenv("XDG_DATA_HOME", savedHome);
        qputenv("XDG_DATA_DIRS", savedDirs);
    }

    // Writes a minimal desktop entry at a path relative to the temporary tree, creating parent
    // directories first, and appends any extra keys after Exec. A failed open is only recorded as
    // a failure and writing goes on. It returns the absolute path so a test can hand the file to
    // chooseFile.
    QString install(const QString& relative, const char* type, const char* name, const char* extra = "") {
        const QString path = xdg.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Desktop Entry]\nType=") + type + "\nName=" + name + "\nExec=true\n" + extra);
        return path;
    }

    PrivacySettingsTab& privacy() { return page<PrivacySettingsTab>(); }
    QListWidget* list() { return find<QListWidget>(QStringLiteral("ignoredApplications")); }

    // Each row is given as "shown text|desktop id", with the id read from the delegate's role, so
    // one comparison checks both what the user sees and which id stands behind it, e.g.
    // "Editor|org.example.Editor".
    QStringList rows() {
        QStringList shown;
        for (int row = 0; row < list()->count(); ++row)
            shown << list()->item(row)->text() + u'|' +
                         list()->item(row)->data(UI::ApplicationRowDelegate::kDesktopIdRole).toString();
        return shown;
    }

    // Raw bytes of the settings file, or empty if it cannot be opened. Comparing bytes before and
    // after shows that nothing at all was written, not only that the key reads the same.
    QByteArray settingsFile() const {
        QFile file(defaults.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // After Add is clicked, the picker is taken from the window's children as a visible one; if
    // several are visible, the last one found wins. When none is found the failure is recorded and
    // null is returned. Otherwise it waits until the picker is exposed, so input reaches it.
    ApplicationPicker* openPicker() {
        find(QStringLiteral("addApplication"))->click();
        ApplicationPicker* picker = nullptr;
        for (ApplicationPicker* open : controller->window()->findChildren<ApplicationPicker*>()) {
            if (open->isVisible())
                picker = open;
        }
        EXPECT_NE(picker, nullptr);
        if (picker) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(picker));
        }
        return picker;
    }

    // Filters by the id so exactly one row remains, makes it current and presses the dialog's add
    // button. The ASSERT only leaves this helper, not the calling test.
    void pickInstalled(ApplicationPicker& picker, const QString& id) {
        picker.searchField()->setText(id);
        ASSERT_EQ(picker.visibleCount(), 1);
        const QModelIndex row = picker.list()->model()->index(0, 0);
        picker.list()->setCurrentIndex(row);
        picker.findChild<QAbstractButton*>(QStringLiteral("add"))->click();
    }

    QTemporaryDir xdg;
    QByteArray savedHome;
    QByteArray savedDirs;
};

// A listed id without a desktop file still gets a row, with its id standing in for the name.
TEST_F(SettingsPrivacy, IgnoredApplicationsShowNameAndIdEvenWhenGone) {
    open(SettingsTab::Privacy);
    EXPECT_EQ(rows(), (QStringList{"Editor|org.example.Editor", "com.gone.App|com.gone.App"}));
    EXPECT_FALSE(find(QStringLiteral("removeApplication"))->isEnabled()) << "nothing selected";
}

TEST_F(SettingsPrivacy, ThePickerOffersInstalledApplicationsSearchableByNameAndId) {
    open(SettingsTab::Privacy);
    ApplicationPicker* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker->parentWidget(), controller->window()) << "over the settings window";
    // The hidden Helper is left out; Editor is still offered even though it is already on the
    // list.
    EXPECT_EQ(picker->visibleCount(), 2) << "entries hidden from menus are not offered";
    picker->searchField()->setText(QStringLiteral("mail"));
    EXPECT_EQ(picker->visibleCount(), 1);
    // "kde-org" matches only the id, never the name "Mail", so this proves the id is searched.
    picker->searchField()->setText(QStringLiteral("kde-org"));
    EXPECT_EQ(picker->visibleCount(), 1) << "the id is searched too";

    pickInstalled(*picker, QStringLiteral("kde-org.example.Mail"));
    EXPECT_EQ(privacy().ignoredApplications(),
              (QStringList{"org.example.Editor", "com.gone.App", "kde-org.example.Mail"}))
        << "added at the end, with the id capture records";
    // The stored key holds exactly the page's list, in the same order.
    EXPECT_EQ(defaults.stringList(App::SettingsKeys::ignoredBundleIDs), privacy().ignoredApplications());
    EXPECT_EQ(rows().last(), "Mail|kde-org.example.Mail");
}

// A desktop file outside every XDG directory: its id is taken from the file name without
// ".desktop".
TEST_F(SettingsPrivacy, ADesktopFileElsewhereIsAddedByItsFileName) {
    const QString portable =
        install(QStringLiteral("Downloads/com.example.Portable.desktop"), "Application", "Portable");
    open(SettingsTab::Privacy);
    ApplicationPicker* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    picker->chooseFile(portable);
    EXPECT_EQ(defaults.stringList(App::SettingsKeys::ignoredBundleIDs)->last(), "com.example.Portable");
}

// Every case opens a fresh picker, makes a choice that must be rejected and requires the dialog to
// end while both the rows and the settings file bytes stay as they were.
TEST_F(SettingsPrivacy, ADuplicateOrAnEntryWithoutIdLeavesListAndKeyUnchanged) {
    const QString link = install(QStringLiteral("Downloads/site.desktop"), "Link", "A web page");
    // The file name is only ".desktop", so taking the suffix off leaves an empty id.
    const QString nameless = install(QStringLiteral("Downloads/.desktop"), "Application", "Nameless");
    // The contents are a valid application entry, but the file lacks the .desktop extension.
    const QString notDesktop = install(QStringLiteral("Downloads/tool.txt"), "Application", "Tool");
    struct Case {
        const char* name;
        std::function<void(ApplicationPicker&)> choose;
    };
    const Case cases[] = {
        {"an installed application already listed",
         [&](ApplicationPicker& picker) {
             pickInstalled(picker, QStringLiteral("org.example.Editor"));
         }},
        {"the listed application's own desktop file",
         [&](ApplicationPicker& picker) {
             // The same id as the listed Editor, reached through its file path instead of the
             // list, so duplicates are caught by id whichever way they come in.
             picker.chooseFile(
                 xdg.filePath(QStringLiteral("system/applications/org.example.Editor.desktop")));
         }},
        {"a desktop entry that is no application",
         [&](ApplicationPicker& picker) {
             picker.chooseFile(link);
         }},
        {"a desktop file without a name",
         [&](ApplicationPicker& picker) {
             picker.chooseFile(nameless);
         }},
        {"a file that is no desktop file",
         [&](ApplicationPicker& picker) {
             picker.chooseFile(notDesktop);
         }},
        {"a file that is not there",
         [&](ApplicationPicker& picker) {
             picker.chooseFile(xdg.filePath(QStringLiteral("missing.desktop")));
         }},
    };
    open(SettingsTab::Privacy);
    const QStringList before = rows();
    const QByteArray fileBefore = settingsFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QPointer turns null if the picker is deleted once it closes, so the wait and the check
        // accept either a deleted or a hidden dialog.
        QPointer<ApplicationPicker> picker = openPicker();
        ASSERT_NE(picker, nullptr);
        c.choose(*picker);
        Settle::waitUntil([&] { return !picker || !picker->isVisible(); });
        EXPECT_TRUE(!picker || !picker->isVisible()) << "the dialog ends";
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(settingsFile(), fileBefore);
    }
}

TEST_F(SettingsPrivacy, RemovingTakesTheSelectedApplicationAndLeavesNothingSelected) {
    open(SettingsTab::Privacy);
    list()->setCurrentRow(0);
    EXPECT_TRUE(find(QStringLiteral("removeApplication"))->isEnabled());
    find(QStringLiteral("removeApplication"))->click();
    EXPECT_EQ(rows(), QStringList{"com.gone.App|com.gone.App"});
    // Removing leaves no current item, so the remove button is disabled again until the user
    // selects a row.
    EXPECT_EQ(list()->currentItem(), nullptr);
    EXPECT_FALSE(find(QStringLiteral("removeApplication"))->isEnabled());
    EXPECT_EQ(defaults.stringList(App::SettingsKeys::ignoredBundleIDs), QStringList{"com.gone.App"});
}

TEST_F(SettingsPrivacy, TurningConcealedContentOffStoresFalseAtOnce) {
    open(SettingsTab::Privacy);
    auto* toggle = find(QStringLiteral("ignoreConcealed"));
    EXPECT_TRUE(toggle->isChecked()) << "on by default";
    QTest::mouseClick(toggle, Qt::LeftButton);
    // With true as the fallback, reading false can only come from a stored false, and
    // hasStoredValue confirms the key is written explicitly, not left to its default.
    EXPECT_TRUE(defaults.hasStoredValue(App::SettingsKeys::ignoreConcealed));
    EXPECT_FALSE(defaults.boolValue(App::SettingsKeys::ignoreConcealed, true));
    // A second UserDefaults opened on the same file path must also read false.
    EXPECT_FALSE(
        Platform::UserDefaults(defaults.filePath()).boolValue(App::SettingsKeys::ignoreConcealed, true))
        << "in the file";
}

// Fixture for Clear and Erase: fill leaves one pinned item, one plain item and one snippet, and
// marks onboarding done so that erase removing that key can be observed.
class SettingsDestructive : public SettingsFixture {
protected:
    void fill() {
        NewClipboardItem text;
        text.plainText = QStringLiteral("pinned");
        text.dedupeKey = QStringLiteral("txt:pinned");
        store->add(ClipboardItem::make(text));
        // Only one item exists at this point, so the first item is the "pinned" text just added.
        store->togglePin(store->items().first());
        text.plainText = QStringLiteral("plain");
        text.dedupeKey = QStringLiteral("txt:plain");
        store->add(ClipboardItem::make(text));
        store->addSnippet(QStringLiteral("Signature"), QStringLiteral("Anna"));
        defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
    }

    // Plain texts of everything the store holds, snippets included, with an empty string for an
    // item that has no plain text.
    QStringList texts() const {
        QStringList all;
        for (const ClipboardItemPtr& item : store->items())
            all << item->plainText().value_or(QString());
        return all;
    }
};

TEST_F(SettingsDestructive, ClearingAsksOverTheWindowAndKeepsOnlySnippets) {
    fill();
    open(SettingsTab::Privacy);
    find(QStringLiteral("clearHistory"))->click();
    QMessageBox* question = dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Clear entire history?");
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    EXPECT_EQ(question->parentWidget(), controller->window()) << "stays in front of the settings window";
    answer(QStringLiteral("cancel"));
    // Three texts: the two history items and the snippet.
    EXPECT_EQ(texts().size(), 3) << "cancelled: nothing changes";

    find(QStringLiteral("clearHistory"))->click();
    answer(QStringLiteral("confirm"));
    // Both history items are gone, the pinned one included; only the snippet's text remains.
    EXPECT_EQ(texts(), QStringList{"Anna"}) << "pinned items go too, snippets stay";
}

TEST_F(SettingsDestructive, ErasingRestartsOnlyAfterEverythingIsGone) {
    fill();
    open(SettingsTab::Privacy);
    find(QStringLiteral("eraseAllData"))->click();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->text(), "Reset Quillstack?");
    answer(QStringLiteral("cancel"));
    EXPECT_EQ(relauncher.relaunchCount, 0);
    EXPECT_EQ(texts().size(), 3);

    find(QStringLiteral("eraseAllData"))->click();
    answer(QStringLiteral("confirm"));
    EXPECT_TRUE(texts().isEmpty());
    // The onboarding flag is removed along with the rest, so the restarted instance starts again
    // from onboarding.
    EXPECT_FALSE(defaults.hasStoredValue(App::SettingsKeys::hasCompletedOnboarding));
    EXPECT_EQ(relauncher.relaunchCount, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(dialog(), nullptr) << "nothing to report";
}

TEST_F(SettingsDestructive, AnEraseThatCannotCompleteSaysSoAndDoesNotRestart) {
    fill();
    open(SettingsTab::Privacy);
    {
        // Another program holds the history database.
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        locker.setDatabaseName(dir.filePath(QStringLiteral("data/history.sqlite")));
        ASSERT_TRUE(locker.open());
        // BEGIN IMMEDIATE takes SQLite's reserved write lock on the file, so while it is held the
        // erase cannot write to the history database.
        QSqlQuery(QStringLiteral("BEGIN IMMEDIATE"), locker);
        find(QStringLiteral("eraseAllData"))->click();
        answer(QStringLiteral("confirm"));
        // The lock is released and the connection closed inside the block, so no QSqlDatabase
        // handle to "locker" is left when removeDatabase runs below.
        QSqlQuery(QStringLiteral("ROLLBACK"), locker);
        locker.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    EXPECT_EQ(relauncher.relaunchCount, 0);
    EXPECT_EQ(quits, 0);
    // The failed erase left history and snippet in place: all three texts are still there.
    EXPECT_EQ(texts().size(), 3) << "the history is still there";
    QMessageBox* report = dialog();
    ASSERT_NE(report, nullptr) << "the failure is told";
    EXPECT_EQ(report->text(), "Not everything could be erased");
    EXPECT_EQ(report->parentWidget(), controller->window());
    // Acknowledging the report is the last dialog; none remains afterwards.
    answer(QStringLiteral("ok"));
    EXPECT_EQ(dialog(), nullptr);
}

// Here the erase itself succeeds but the relaunch fails: the data is gone, the instance does not
// quit and the failure is reported.
TEST_F(SettingsDestructive, AnEraseWhoseRestartFailsSaysSo) {
    fill();
    relauncher.succeeds = false;
    open(SettingsTab::Privacy);
    find(QStringLiteral("eraseAllData"))->click();
    answer(QStringLiteral("confirm"));
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(quits, 0);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->text(), "Quillstack could not restart");
    // After the erase the page shows the seeded default list, not the list it showed before.
    EXPECT_EQ(page<PrivacySettingsTab>().ignoredApplications(), App::seedIgnoredBundleIDs())
        << "the page shows the settings this instance goes on with";
}

} // namespace
