// Pastes into the real program's own fields while the clipboard's owner never answers (a program
// stopped or hung): the panel's search field, the preview's editor of a short item and of one the
// large-text editor takes, and the snippet editor of the settings, by every road a paste takes (the
// paste keys, the edit menu by the pointer and by the Menu key, a middle click into PRIMARY). The
// program answers all along, well within the 5 s it gives the owner, then says it gave up and keeps
// the field as it was; the same road pastes what an owner that answers hands over. Before, the
// item editor's paste crashed the program 5 s later and the search field froze it for 15 s.
#include "RunningQuillstack.h"
#include "SettingsWindowDriver.h"
#include "TestSession.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using SettingsWindowDriver::xdotool;
using TestSession::Child;

// How long the program waits for a clipboard owner before it gives a paste up (the README's bound):
// no answer to the tests' calls may take this long.
constexpr qint64 kPasteBoundMs = 5000;
constexpr int kDeadlineMs = 30000;

void click(const QPoint& at, const QString& button) {
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", button});
}

// The last point a line of the log gives, with two captured numbers.
std::optional<QPoint> lastPoint(const QString& log, const QString& pattern) {
    QRegularExpressionMatch last;
    for (auto it = QRegularExpression(pattern).globalMatch(log); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return std::nullopt;
    return QPoint(last.captured(1).toInt(), last.captured(2).toInt());
}

// The field under test, opened with the focus in it: where the pointer finds it on the screen.
using Opening = std::function<std::optional<QPoint>(RunningQuillstack&)>;

// The history panel, shown; nothing when it was not.
std::optional<QRect> showPanel(RunningQuillstack& quillstack) {
    const qsizetype shown = quillstack.log().count(QStringLiteral("search field at"));
    if (quillstack.launchAgain({"--show-history"}).exitCode != 0 ||
        !QTest::qWaitFor([&] { return quillstack.log().count(QStringLiteral("search field at")) > shown; },
                         kDeadlineMs))
        return std::nullopt;
    static const QRegularExpression frame(QStringLiteral(R"(panel at (\d+),(\d+) width (\d+) height (\d+))"));
    QRegularExpressionMatch last;
    for (auto it = frame.globalMatch(quillstack.log()); it.hasNext();)
        last = it.next();
    return QRect(last.captured(1).toInt(), last.captured(2).toInt(), last.captured(3).toInt(),
                 last.captured(4).toInt());
}

std::optional<QPoint> searchField(RunningQuillstack& quillstack) {
    if (!showPanel(quillstack))
        return std::nullopt;
    return lastPoint(quillstack.log(), QStringLiteral(R"(search field at (\d+),(\d+))"));
}

// The preview's editor on the newest item: the Edit button at the right end of the preview's header.
std::optional<QPoint> itemEditor(RunningQuillstack& quillstack) {
    const std::optional<QRect> panel = showPanel(quillstack);
    if (!panel)
        return std::nullopt;
    const qsizetype editors = quillstack.log().count(QStringLiteral("ready to edit"));
    click(QPoint(panel->right() - 57, panel->top() + 130), QStringLiteral("1"));
    if (!QTest::qWaitFor([&] { return quillstack.log().count(QStringLiteral("ready to edit")) > editors; },
                         kDeadlineMs))
        return std::nullopt;
    return QPoint(panel->right() - 180, panel->top() + 300);
}

// A new snippet in the settings, its title taking the keys.
std::optional<QPoint> snippetTitle(RunningQuillstack& quillstack) {
    if (quillstack.launchAgain({"--settings"}).exitCode != 0)
        return std::nullopt;
    const quint32 settings = SettingsWindowDriver::settingsInFront();
    if (settings == 0)
        return std::nullopt;
    const std::optional<QPoint> add =
        SettingsWindowDriver::openPage(quillstack, settings, 2, QStringLiteral("snippets"),
                                       QStringLiteral(R"(snippet add button at (\d+),(\d+) in the page)"));
    if (!add)
        return std::nullopt;
    SettingsWindowDriver::clickAt(settings, *add);
    // The new snippet is in the history once added, with the focus in its title.
    if (!QTest::qWaitFor(
            [&] {
                return quillstack.storedValues(QStringLiteral("snippetTitle"))
                    .contains(QStringLiteral("New Snippet"));
            },
            kDeadlineMs))
        return std::nullopt;
    return QPoint();
}

// The text of the new snippet, after its title.
std::optional<QPoint> snippetContent(RunningQuillstack& quillstack) {
    const std::optional<QPoint> title = snippetTitle(quillstack);
    if (title)
        xdotool({"key", "Tab"});
    return title;
}

struct Field {
    const char* name;
    // Its name in the program's log.
    QString logName;
    // What the history holds when it opens.
    QByteArray item;
    Opening open;
    // The edited item is pasted with Ctrl+Return, and must hold the pasted text.
    bool submits = false;
};

// One road of a paste, played at the field's point; it gives the longest the program took to answer
// meanwhile, in milliseconds (-1: no answer).
struct Road {
    const char* name;
    // The selection it pastes.
    QString selection;
    std::function<qint64(const RunningQuillstack& quillstack, const QPoint& field)> take;
};

void key(const QString& keys) {
    xdotool({"key", "--clearmodifiers", keys});
}

// Opens the edit menu with `open`, and chooses its Paste by its key once the log says it is shown.
qint64 pasteFromMenu(const RunningQuillstack& quillstack, const std::function<void()>& open) {
    const auto menus = [&] {
        return quillstack.log().count(QStringLiteral("edit menu of"));
    };
    const qsizetype before = menus();
    open();
    const qint64 longest = quillstack.longestAnswerMs([&] { return menus() > before; }, kDeadlineMs);
    if (menus() > before)
        key(QStringLiteral("p"));
    return longest;
}

const Road kCtrlV{"ctrlV", "CLIPBOARD", [](const RunningQuillstack&, const QPoint&) {
                      key("ctrl+v");
                      return qint64(0);
                  }};
const Road kShiftInsert{"shiftInsert", "CLIPBOARD", [](const RunningQuillstack&, const QPoint&) {
                            key("shift+Insert");
                            return qint64(0);
                        }};
const Road kMenu{"menu", "CLIPBOARD", [](const RunningQuillstack& quillstack, const QPoint& at) {
                     return pasteFromMenu(quillstack, [&] { click(at, QStringLiteral("3")); });
                 }};
const Road kMenuKey{"menuKey", "CLIPBOARD", [](const RunningQuillstack& quillstack, const QPoint&) {
                        return pasteFromMenu(quillstack, [] { key("Menu"); });
                    }};
const Road kMiddleClick{"middleClick", "PRIMARY", [](const RunningQuillstack&, const QPoint& at) {
                            click(at, QStringLiteral("2"));
                            return qint64(0);
                        }};

const Field kSearch{"searchField", "searchField", "an item", searchField};
const Field kItemEditor{"itemEditor", "draft", "an item to edit", itemEditor, true};
// Text with "\r\n" goes to the large-text editor, which keeps every unit.
const Field kLargeEditor{"largeEditor", "draft", "a line\r\nand the next", itemEditor, true};
const Field kSnippetTitle{"snippetTitle", "snippetTitle", "an item", snippetTitle};
const Field kSnippetContent{"snippetContent", "snippetContent", "an item", snippetContent};

struct Case {
    Field field;
    Road road;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.field.name << "/" << c.road.name;
}

class FieldPasteEndToEnd : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());
    }

    // An owner of `selection` for the rest of the case, offering each target with its bytes;
    // `options` go to it first.
    void own(const QString& selection, const QStringList& options,
             const QList<std::pair<QString, QByteArray>>& offers) {
        const QStringList arguments = QStringList{"--selection", selection} + options +
                                      TestSession::offerArguments(offers, quillstack.homePath(QString()));
        owners.push_back(std::make_unique<Child>(QStringLiteral(QS_TEST_SELECTION_OWNER), arguments));
        ASSERT_TRUE(owners.back()->waitForLine(QStringLiteral("owner")).has_value());
    }

    qsizetype logged(const QString& line) const { return quillstack.log().count(line); }

    RunningQuillstack quillstack;
    std::vector<std::unique_ptr<Child>> owners;
};

TEST_P(FieldPasteEndToEnd, AnOwnerThatNeverAnswersNeitherCrashesNorFreezesTheProgram) {
    const auto& [field, road] = GetParam();
    ASSERT_TRUE(quillstack.copyIntoHistory(field.item)) << qPrintable(quillstack.log());
    const std::optional<QPoint> at = field.open(quillstack);
    ASSERT_TRUE(at.has_value()) << "the field did not open" << qPrintable(quillstack.log());

    // An owner that takes the selection and never answers.
    own(road.selection, {"--silent"}, {{"UTF8_STRING", "never sent"}});
    const QString gaveUp = QStringLiteral("paste into %1 gave up").arg(field.logName);
    const qsizetype gaveUpBefore = logged(gaveUp);
    const qint64 taking = road.take(quillstack, *at);
    const qint64 waiting =
        quillstack.longestAnswerMs([&] { return logged(gaveUp) > gaveUpBefore; }, kDeadlineMs);
    const qint64 longest = std::min(taking, waiting) < 0 ? -1 : std::max(taking, waiting);
    EXPECT_EQ(quillstack.process().state(), QProcess::Running) << qPrintable(quillstack.log());
    EXPECT_GE(longest, 0) << "no answer";
    EXPECT_LT(longest, kPasteBoundMs) << "the program did not answer for " << longest << " ms";
    EXPECT_GT(logged(gaveUp), gaveUpBefore) << "the paste was not given up" << qPrintable(quillstack.log());
    std::printf("[ stalls   ] %s/%s: %lld ms\n", field.name, road.name, static_cast<long long>(longest));

    // An owner that answers (marked as a password's, so that capture does not keep it): the same
    // road pastes its text.
    owners.clear();
    own(road.selection, {}, {{"x-kde-passwordManagerHint", "secret"}, {"UTF8_STRING", "pasted"}});
    const QString took = QStringLiteral("paste into %1 took 6 units").arg(field.logName);
    road.take(quillstack, *at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged(took) > 0; }, kDeadlineMs))
        << "the answered paste did not land" << qPrintable(quillstack.log());
    if (field.submits) {
        key(QStringLiteral("ctrl+Return"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.storedTexts().value(0).contains("pasted"); },
                                    kDeadlineMs))
            << qPrintable(quillstack.storedTexts().join(u'|'));
        // Pasted once: the paste given up left nothing.
        EXPECT_EQ(quillstack.storedTexts().value(0).count(QStringLiteral("pasted")), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldPasteEndToEnd,
                         ::testing::Values(Case{kSearch, kCtrlV}, Case{kSearch, kShiftInsert},
                                           Case{kSearch, kMenu}, Case{kSearch, kMiddleClick},
                                           Case{kItemEditor, kCtrlV}, Case{kItemEditor, kMenu},
                                           Case{kItemEditor, kMiddleClick}, Case{kLargeEditor, kCtrlV},
                                           Case{kLargeEditor, kMenu}, Case{kSnippetTitle, kCtrlV},
                                           Case{kSnippetTitle, kMenuKey}, Case{kSnippetContent, kCtrlV}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.field.name) + "_" + info.param.road.name;
                         });

} // namespace
