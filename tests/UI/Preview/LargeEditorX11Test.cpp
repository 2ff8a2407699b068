// The inline editor on a clip of several megabytes, in the history panel on the test session's X
// server: Edit clicked, keys typed and Ctrl+Return pressed for real by xdotool, and the text handed
// to the paste is exactly the clip with what was typed, its CR LF, NBSP, tabs and emoji kept.
#include "HistoryFixture.h"
#include "Settle.h"
#include "TestSession.h"

#include <UI/HistoryWindow/HistoryView.h>
#include <UI/LargeText/LargeTextEditor.h>
#include <UI/Preview/PreviewPane.h>

#include <QAbstractButton>
#include <QProcess>
#include <QTest>

namespace {

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

class LargeEditorX11 : public HistoryFixture {};

TEST_F(LargeEditorX11, EditingAMultiMegabyteClipPastesExactlyTheEditedText) {
    QString clip;
    for (int i = 0; clip.size() < 3 * 1024 * 1024; ++i)
        clip += QStringLiteral("row %1\t{\"name\":\u00a0\"\u017c\u00f3\u0142w \U0001F422\"}\r\n").arg(i);
    NewClipboardItem content;
    content.plainText = clip;
    content.dedupeKey = key(QStringLiteral("txt:"), clip);
    const ClipboardItemPtr item = ClipboardItem::make(content);
    store->add(item);
    // A long text is written to the history in the background.
    store->waitForWrites();
    ASSERT_NE(store->item(item->id()), nullptr);
    QStringList pasted;
    HistoryViewCallbacks callbacks;
    callbacks.onPasteText = [&](const QString& text) {
        pasted << text;
    };
    HistoryViewServices services;
    services.images = images.get();
    HistoryView view(*store, std::move(callbacks), std::move(services));
    view.show();
    view.prepareForShow();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(TestSession::waitForInputFocus(quint32(view.winId())));
    view.model().commitSelection(item->id(), false);
    PreviewPane* pane = view.previewPane();
    ASSERT_NE(pane, nullptr);
    // The header is made again once the long text's analysis is in: the button is taken after.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pane->findChild<QWidget*>(QStringLiteral("characterCount")); }, 20000));
    ASSERT_TRUE(Settle::untilAtRest({&view}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* button = pane->findChild<QAbstractButton*>(QStringLiteral("editButton"));
            return button && button->isVisible();
        },
        Settle::kDeadlineMs));
    auto* edit = pane->findChild<QAbstractButton*>(QStringLiteral("editButton"));
    ASSERT_NE(edit, nullptr);
    const QPoint centre = edit->mapToGlobal(edit->rect().center());
    ASSERT_TRUE(
        xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isEditing(); }, 5000));
    auto* editor = pane->findChild<LargeTextEditor*>(QStringLiteral("draft"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isLoading(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 5000));

    // At the start, then past the first line's break, then at the very end.
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "Hello "}));
    ASSERT_TRUE(xdotool({"key", "Down", "Home", "BackSpace"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+End", "Return"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "end"}));
    QString expected = QStringLiteral("Hello ") + clip;
    const qsizetype firstBreak = expected.indexOf(QStringLiteral("\r\n"));
    expected.remove(firstBreak, 2);
    expected += QStringLiteral("\r\nend");
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->text().size() == expected.size(); }, 5000));

    ASSERT_TRUE(xdotool({"key", "ctrl+Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pasted.isEmpty(); }, 5000));
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.first().size(), expected.size());
    EXPECT_TRUE(pasted.first() == expected) << "the pasted text differs from the edited one";

    // Escape leaves the editor and the panel stays.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pane->isEditing(); }, 5000));
}

} // namespace
