// The dialog as a screen reader meets it on the Qt backend: names, relations,
// order, text queries at any offset, presses and the announcement of a job's end.
#include "dialog_harness.h"
#include "jobs/jobs.h"
#include "platform/qt/qt_backend.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// As Windows names them: by the label before the field, or else by the group
// box it lies in. Only the number field can be edited.
TEST(Dialog, EachFieldIsNamedAsOnWindowsAndOnlyTheNumberIsEditable)
{
    RunDialog([](HWND dialog) {
        const std::tuple<int, const char*, bool> fields[] = {
            {IDC_NUMBER, "Number to factor:", true},
            {IDC_FACTOR_FOUND, "Factor Found:", false},
            {IDC_STATUS, "Status:", false},
            {IDC_MPFR_VERSION, "MPFR Version:", false},
            {IDC_MPIR_VERSION, "MPIR Version:", false},
            {IDC_GMP_VERSION, "GMP Compatible Version:", false},
            {IDC_PI_DIGITS, "PI^1000 (Taken from \"Many Digits\" Friendly Competition)", false},
            {IDC_TIME, "Time (s):", false}};
        for (const auto& [id, name, editable] : fields) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Widget(dialog, id));
            ASSERT_NE(field, nullptr) << id;
            EXPECT_EQ(field->role(), QAccessible::EditableText) << id;
            EXPECT_EQ(field->text(QAccessible::Name).toStdString(), name) << id;
            EXPECT_EQ(field->state().editable, editable) << id;
            EXPECT_EQ(field->state().readOnly, !editable) << id;
            QAccessibleTextInterface* text = field->textInterface();
            ASSERT_NE(text, nullptr) << id;
            EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), Text(dialog, id)) << id;
        }
    });
}

// The tree from the top down, as a reader walks it: each node once, parents
// before their children, and each child's parent the node that lists it.
std::vector<QAccessibleInterface*> Walked(QAccessibleInterface* node)
{
    std::vector<QAccessibleInterface*> walked;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        EXPECT_NE(child, nullptr) << i;
        if (!child)
            continue;
        EXPECT_EQ(child->parent(), node) << i;
        EXPECT_EQ(node->indexOfChild(child), i);
        walked.push_back(child);
        for (QAccessibleInterface* below : Walked(child))
            walked.push_back(below);
    }
    return walked;
}

// Each label and the field it names are related both ways (AT-SPI's
// labelled-by and label-for), so that a reader speaks the label once.
TEST(Dialog, EachLabelAndItsFieldAreRelated)
{
    RunDialog([](HWND dialog) {
        std::vector<QAccessibleInterface*> walked =
            Walked(QAccessible::queryAccessibleInterface(qtbackend::WidgetOf(dialog)));
        int related = 0;
        for (std::size_t i = 1; i < walked.size(); ++i) {
            QAccessibleInterface* label = walked[i - 1];
            QAccessibleInterface* field = walked[i];
            if (label->role() != QAccessible::StaticText ||
                field->role() != QAccessible::EditableText)
                continue;
            SCOPED_TRACE(field->text(QAccessible::Name).toStdString());
            auto labelledBy = field->relations(QAccessible::Label);
            ASSERT_EQ(labelledBy.size(), 1);
            EXPECT_EQ(labelledBy[0].first->object(), label->object());
            auto labelFor = label->relations(QAccessible::Labelled);
            ASSERT_EQ(labelFor.size(), 1);
            EXPECT_EQ(labelFor[0].first->object(), field->object());
            EXPECT_EQ(field->text(QAccessible::Name), label->text(QAccessible::Name));
            ++related;
        }
        EXPECT_EQ(related, 7) << "every field but the digits, which its group box names";
    });
}

// A reader meets a dialog named by its title; each group box a grouping named
// by its title, with the controls that lie in it as its children, so that a
// reader names the group as the focus enters it; and, read from the top, the
// controls in template (tab) order.
TEST(Dialog, AccessibleTreeHoldsEachGroupsControlsInTemplateOrder)
{
    RunDialog([](HWND dialog) {
        QAccessibleInterface* top =
            QAccessible::queryAccessibleInterface(qtbackend::WidgetOf(dialog));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->role(), QAccessible::Dialog);
        EXPECT_EQ(top->text(QAccessible::Name).toStdString(), "MPIR and MPFR tests");
        // Each node as its control's id (a label: -1), after its parent's id
        // (the dialog: 0).
        // clang-format off
        const std::pair<int, int> tree[] = {
            {0, IDC_EXIT},
            {0, IDC_RHO_GROUP},
            {IDC_RHO_GROUP, -1}, {IDC_RHO_GROUP, IDC_NUMBER}, {IDC_RHO_GROUP, IDC_FACTOR},
            {IDC_RHO_GROUP, -1}, {IDC_RHO_GROUP, IDC_FACTOR_FOUND},
            {0, -1}, {0, IDC_STATUS},
            {0, -1}, {0, IDC_MPFR_VERSION}, {0, -1}, {0, IDC_MPIR_VERSION},
            {0, -1}, {0, IDC_GMP_VERSION},
            {0, IDC_PI_GROUP},
            {IDC_PI_GROUP, IDC_CALCULATE}, {IDC_PI_GROUP, IDC_PI_DIGITS},
            {0, -1}, {0, IDC_TIME}};
        // clang-format on
        std::vector<QAccessibleInterface*> walked = Walked(top);
        // The digits field's own parts (its scroll bars) are Qt's.
        std::erase_if(walked, [&](QAccessibleInterface* node) {
            return node->parent()->object() == Widget(dialog, IDC_PI_DIGITS) ||
                   (node->parent()->parent() &&
                    node->parent()->parent()->object() == Widget(dialog, IDC_PI_DIGITS));
        });
        ASSERT_EQ(walked.size(), std::size(tree));
        for (std::size_t i = 0; i < walked.size(); ++i) {
            const auto& [parent, id] = tree[i];
            QAccessibleInterface* node = walked[i];
            EXPECT_EQ(node->parent()->object(),
                      parent ? Widget(dialog, parent) : qtbackend::WidgetOf(dialog))
                << "node " << i;
            if (id != -1)
                EXPECT_EQ(node->object(), Widget(dialog, id)) << "node " << i;
            else
                EXPECT_EQ(node->role(), QAccessible::StaticText) << "node " << i;
        }
        for (int id : {IDC_RHO_GROUP, IDC_PI_GROUP}) {
            QAccessibleInterface* group = QAccessible::queryAccessibleInterface(Widget(dialog, id));
            EXPECT_EQ(group->role(), QAccessible::Grouping) << id;
            EXPECT_EQ(group->text(QAccessible::Name).toStdString(), Text(dialog, id)) << id;
            EXPECT_FALSE(group->state().invisible) << id;
        }
    });
}

// A screen reader's client may ask a read-only field for any range.
TEST(Dialog, ReadOnlyFieldsCutAnyTextRangeToTheText)
{
    RunDialog([](HWND dialog) {
        SetWindowTextA(GetDlgItem(dialog, IDC_STATUS), "Ready");
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(Widget(dialog, IDC_STATUS))->textInterface();
        ASSERT_NE(text, nullptr);
        const std::tuple<int, int, const char*> cases[] = {
            {INT_MIN, INT_MAX, "Ready"},
            {2, INT_MAX, "ady"},
            {INT_MIN, 1, "R"},
            {4, 2, ""},
            {10, 20, ""},
            {INT_MAX, INT_MIN, ""},
        };
        for (const auto& [start, end, expected] : cases)
            EXPECT_EQ(text->text(start, end).toStdString(), expected) << start << ", " << end;
    });
}

// A client on the accessibility bus may pass any offset or range to any
// field: nothing overflows, nothing is padded out to a far offset, and a
// read-only field offers and takes no edit at all.
TEST(Dialog, NoFieldCanBeOverrunOrEditedAgainstItsKind)
{
    RunDialog([](HWND dialog) {
        Click(dialog, IDC_CALCULATE);  // the digits field holds its 498 digits
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_PI_DONE) == 1; }, kHangGuardMs));
        for (int id : {IDC_NUMBER, IDC_FACTOR_FOUND, IDC_STATUS, IDC_MPFR_VERSION, IDC_MPIR_VERSION,
                       IDC_GMP_VERSION, IDC_PI_DIGITS, IDC_TIME}) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Widget(dialog, id));
            QAccessibleTextInterface* text = field->textInterface();
            QAccessibleEditableTextInterface* editable = field->editableTextInterface();
            ASSERT_NE(text, nullptr) << id;
            // A read-only field offers no edits, which could only be refused.
            ASSERT_EQ(editable == nullptr, field->state().readOnly) << id;
            const QString before = text->text(INT_MIN, INT_MAX);
            EXPECT_EQ(before.toStdString(), Text(dialog, id)) << id;
            const int count = text->characterCount();
            for (int offset : {INT_MIN, -1, count, INT_MAX})
                EXPECT_TRUE(text->characterRect(offset).isEmpty()) << id << " at " << offset;
            if (count > 0) {
                EXPECT_FALSE(text->characterRect(count - 1).isEmpty()) << id;
            }
            int start = -1, end = -1;
            text->attributes(INT_MAX, &start, &end);
            EXPECT_EQ(start, 0) << id;
            EXPECT_EQ(end, count) << id;
            if (editable) {
                for (int offset : {INT_MIN, -1, count + 1, INT_MAX})
                    editable->insertText(offset, "1");
                EXPECT_EQ(text->text(0, INT_MAX), before) << id << ": an insertion off the text";
            } else {
                text->setSelection(0, INT_MIN, INT_MAX);
                field->setText(QAccessible::Value, "9");
                EXPECT_EQ(text->text(0, INT_MAX), before) << id << " was edited";
                EXPECT_EQ(text->selectionCount(), 0) << id;
            }
        }
    });
}

// A reader moves through every field by character, word, sentence, line
// and paragraph, from any offset, the ends included: each query answers (a
// hang would be stopped by CTest's timeout) with an item inside the text,
// and the items of each kind follow one another to the end of the text.
TEST(Dialog, EveryFieldAnswersEveryBoundaryQueryAtAnyOffset)
{
    RunDialog([](HWND dialog) {
        Click(dialog, IDC_CALCULATE);  // the digits: lines that wrap
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_PI_DONE) == 1; }, kHangGuardMs));
        SetWindowTextA(GetDlgItem(dialog, IDC_STATUS), "Working...");
        const QAccessible::TextBoundaryType types[] = {
            QAccessible::CharBoundary,     QAccessible::WordBoundary,
            QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
            QAccessible::LineBoundary,     QAccessible::NoBoundary};
        for (int id : {IDC_NUMBER, IDC_FACTOR_FOUND, IDC_STATUS, IDC_MPFR_VERSION, IDC_MPIR_VERSION,
                       IDC_GMP_VERSION, IDC_PI_DIGITS, IDC_TIME}) {
            QAccessibleTextInterface* text =
                QAccessible::queryAccessibleInterface(Widget(dialog, id))->textInterface();
            const int count = text->characterCount();
            for (QAccessible::TextBoundaryType type : types) {
                SCOPED_TRACE(testing::Message() << "field " << id << ", boundary " << type);
                for (int offset :
                     {INT_MIN, -1, 0, count / 2, count - 1, count, count + 1, INT_MAX}) {
                    int start = -2, end = -2;
                    QString at = text->textAtOffset(offset, type, &start, &end);
                    EXPECT_TRUE(0 <= start && start <= end && end <= count) << offset;
                    EXPECT_EQ(at, text->text(start, end)) << offset;
                    if (offset >= 0 && offset < count) {
                        EXPECT_TRUE(start <= offset && offset < end) << offset;
                    }
                    QString before = text->textBeforeOffset(offset, type, &start, &end);
                    EXPECT_TRUE(0 <= start && start <= end && end <= count) << offset;
                    EXPECT_EQ(before, text->text(start, end)) << offset;
                    QString after = text->textAfterOffset(offset, type, &start, &end);
                    EXPECT_TRUE(0 <= start && start <= end && end <= count) << offset;
                    EXPECT_EQ(after, text->text(start, end)) << offset;
                }
                // Item after item, from the start, the whole text and no more.
                int start = 0, end = 0;
                QString joined = text->textAtOffset(0, type, &start, &end);
                for (int steps = 0; end < count && steps < count; ++steps) {
                    int itemEnd = end;
                    joined += text->textAfterOffset(start, type, &start, &end);
                    ASSERT_EQ(start, itemEnd) << "a gap or an overlap";
                }
                EXPECT_EQ(joined, text->text(0, count));
                // Nothing after the last item, nothing before the first.
                EXPECT_EQ(text->textAfterOffset(start, type, &start, &end), "");
                EXPECT_EQ(start, count);
                EXPECT_EQ(end, count);
                EXPECT_EQ(text->textBeforeOffset(0, type, &start, &end), "");
                EXPECT_EQ(start, 0);
                EXPECT_EQ(end, 0);
            }
        }
        // A value is read whole, and the digits line by line.
        auto field = [&](int id) {
            return QAccessible::queryAccessibleInterface(Widget(dialog, id))->textInterface();
        };
        int start = 0, end = 0;
        EXPECT_EQ(field(IDC_MPFR_VERSION)->textAtOffset(0, QAccessible::WordBoundary, &start, &end),
                  QString::fromStdString(Text(dialog, IDC_MPFR_VERSION)));
        EXPECT_EQ(field(IDC_STATUS)->textAtOffset(3, QAccessible::WordBoundary, &start, &end),
                  "Working");
        QString firstLine =
            field(IDC_PI_DIGITS)->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
        EXPECT_GT(firstLine.size(), 10);
        EXPECT_LT(firstLine.size(), 498) << "the digits field's lines wrap";
    });
}

// The end of a job is told to a screen reader without the focus moving, in
// one notification: the status, the result (the digits by their field's
// name) and the time.
TEST(Dialog, TheEndOfAJobIsAnnouncedInOneNotification)
{
    RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        auto announcement = [window] {  // the latest
            QList<QWidget*> all = window->findChildren<QWidget*>("announcer");
            QWidget* announcer = all.isEmpty() ? nullptr : all.back();
            QAccessibleInterface* notice =
                announcer ? QAccessible::queryAccessibleInterface(announcer) : nullptr;
            if (!notice || !announcer->isVisible())
                return std::string();
            EXPECT_EQ(notice->role(), QAccessible::Notification);
            return notice->text(QAccessible::Name).toStdString();
        };
        SetNumber(dialog, "15");
        Click(dialog, IDC_FACTOR);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !announcement().empty(); }, kHangGuardMs));
        EXPECT_EQ(announcement(),
                  "Status: Ready. Factor Found: 3. Time (s): " + Text(dialog, IDC_TIME));
        Click(dialog, IDC_CALCULATE);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return announcement().find("PI^1000") != std::string::npos; }, kHangGuardMs));
        EXPECT_EQ(announcement(),
                  "Status: Ready. PI^1000 (Taken from \"Many Digits\" Friendly Competition). "
                  "Time (s): " +
                      Text(dialog, IDC_TIME));
        EXPECT_EQ(window->focusWidget(), Widget(dialog, IDC_CALCULATE)) << "the focus moved";
    });
}

// Each job's end is a notification of its own, which keeps its text: a
// reader that comes to it later (two jobs end close together) still reads
// that job's words, never the next job's, and never one job's twice.
TEST(Dialog, EachJobsEndIsANotificationOfItsOwn)
{
    RunDialog([](HWND dialog) {
        // The notifications in the accessible tree, the application's, by the
        // text each says.
        auto notifications = [] {
            std::vector<std::pair<QPointer<QObject>, std::string>> found;
            QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(qApp);
            for (int i = 0; i < tree->childCount(); ++i)
                if (QAccessibleInterface* child = tree->child(i);
                    child->role() == QAccessible::Notification) {
                    // Its own parent, as a reader asks: else a reader names the
                    // dialog around it.
                    EXPECT_EQ(child->parent(), tree);
                    EXPECT_EQ(tree->indexOfChild(child), i);
                    found.push_back(
                        {child->object(), child->text(QAccessible::Name).toStdString()});
                }
            return found;
        };
        SetNumber(dialog, "15");
        Click(dialog, IDC_FACTOR);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications().empty(); }, kHangGuardMs));
        const auto first = notifications().back();
        EXPECT_EQ(first.second,
                  "Status: Ready. Factor Found: 3. Time (s): " + Text(dialog, IDC_TIME));
        Click(dialog, IDC_CALCULATE);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return notifications().back().second.find("PI^1000") != std::string::npos; },
            kHangGuardMs));
        const auto second = notifications().back();
        EXPECT_NE(second.first, first.first) << "the first job's notification was said again";
        ASSERT_TRUE(first.first) << "the first job's notification went while a reader may read it";
        EXPECT_EQ(QAccessible::queryAccessibleInterface(first.first)
                      ->text(QAccessible::Name)
                      .toStdString(),
                  first.second)
            << "the first job's notification was renamed";
        // However many jobs end, the tree keeps only the latest few.
        QPointer<QObject> latest = second.first;
        for (int job = 0; job < 10; ++job) {
            Click(dialog, IDC_CALCULATE);
            ASSERT_TRUE(QTest::qWaitFor([&] { return notifications().back().first != latest; },
                                        kHangGuardMs));
            latest = notifications().back().first;
        }
        EXPECT_LT(notifications().size(), 10u);
    });
}

// Two jobs that end in the same turn of the event loop (two Factor presses
// close together) are two notifications, each with its own job's words.
TEST(Dialog, JobsThatEndTogetherAreANotificationEach)
{
    RunDialog([](HWND dialog) {
        auto notifications = [] {
            std::vector<std::string> said;
            QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(qApp);
            for (int i = 0; i < tree->childCount(); ++i)
                if (QAccessibleInterface* child = tree->child(i);
                    child->role() == QAccessible::Notification)
                    said.push_back(child->text(QAccessible::Name).toStdString());
            return said;
        };
        SetNumber(dialog, "15");
        Click(dialog, IDC_FACTOR);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications().empty(); }, kHangGuardMs));
        const std::size_t before = notifications().size();
        PostMessageA(dialog, WM_FACTOR_DONE, 0, 0);
        PostMessageA(dialog, WM_PI_DONE, 0, 0);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return notifications().size() >= before + 2; }, kHangGuardMs));
        QTest::qWait(0);
        const std::vector<std::string> said = notifications();
        ASSERT_EQ(said.size(), before + 2) << said.back();
        EXPECT_EQ(said[before].rfind("Status: Ready. Factor Found: 3. Time (s): ", 0), 0u)
            << said[before];
        EXPECT_EQ(said[before + 1].rfind("Status: Ready. PI^1000", 0), 0u) << said[before + 1];
        for (const std::string& words : said)
            EXPECT_EQ(words.find("Status", 1), std::string::npos) << "two jobs in one: " << words;
    });
}

// The digits are read by moving the caret from the keyboard: the field's
// text interface follows the caret, and the line it gives at the caret holds
// it. (That each move is told to a reader needs a reader's bridge; the
// end-to-end accessible test checks it.)
TEST(Dialog, TheDigitsCaretMovesByKeyboardAndTheTextInterfaceFollows)
{
    RunDialog([](HWND dialog) {
        Click(dialog, IDC_CALCULATE);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return WaitForStatusReady(dialog) && Text(dialog, IDC_PI_DIGITS).size() == 498; },
            kHangGuardMs));
        QWidget* digits = Widget(dialog, IDC_PI_DIGITS);
        digits->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return digits->hasFocus(); }, kHangGuardMs));
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(digits)->textInterface();
        ASSERT_NE(text, nullptr);
        // The field wraps its one line of digits: a line of the field is a
        // run of whole digits, all alike in width.
        int lineStart = -1, lineEnd = -1;
        text->textAtOffset(0, QAccessible::LineBoundary, &lineStart, &lineEnd);
        const int lineLength = lineEnd - lineStart;
        ASSERT_GT(lineLength, 1);
        ASSERT_LT(lineLength, 498) << "the digits do not wrap";
        // Each key and where the caret is after it.
        const std::tuple<Qt::Key, Qt::KeyboardModifiers, int> keys[] = {
            {Qt::Key_End, Qt::ControlModifier, 498},
            {Qt::Key_Home, Qt::ControlModifier, 0},
            {Qt::Key_Right, Qt::NoModifier, 1},
            {Qt::Key_Down, Qt::NoModifier, 1 + lineLength},
            {Qt::Key_Home, Qt::NoModifier, lineLength},
            {Qt::Key_Down, Qt::NoModifier, 2 * lineLength},
        };
        for (const auto& [key, modifiers, offset] : keys) {
            QTest::keyClick(digits, key, modifiers);
            EXPECT_EQ(text->cursorPosition(), offset) << "key " << key;
            if (offset == 498)
                continue;  // past the last digit: the end of the last line
            text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &lineStart,
                               &lineEnd);
            EXPECT_EQ(lineStart, offset - offset % lineLength) << "key " << key;
        }
    });
}

// The number field takes a client's edits, each range cut to the text.
TEST(Dialog, TheNumberFieldTakesEditsCutToItsText)
{
    RunDialog([](HWND dialog) {
        QAccessibleInterface* field =
            QAccessible::queryAccessibleInterface(Widget(dialog, IDC_NUMBER));
        QAccessibleEditableTextInterface* editable = field->editableTextInterface();
        QAccessibleTextInterface* text = field->textInterface();
        const std::tuple<std::function<void()>, const char*> steps[] = {
            {[&] { editable->replaceText(INT_MIN, INT_MAX, "15"); }, "15"},
            {[&] { editable->insertText(2, "0"); }, "150"},
            {[&] { editable->insertText(0, "2"); }, "2150"},
            {[&] { editable->deleteText(-5, 1); }, "150"},
            {[&] { editable->deleteText(2, INT_MAX); }, "15"},
            {[&] { field->setText(QAccessible::Value, "21"); }, "21"},
        };
        for (const auto& [step, expected] : steps) {
            step();
            EXPECT_EQ(Text(dialog, IDC_NUMBER), expected);
        }
        text->setSelection(0, -3, INT_MAX);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 2));
        // However long a client's text, the field keeps no more than it holds.
        const int room = static_cast<QLineEdit*>(Widget(dialog, IDC_NUMBER))->maxLength();
        editable->insertText(1, QString(room + 10, u'7'));
        EXPECT_EQ(text->characterCount(), room);
    });
}

// A client's edit never leaves half a character: a text cut to the field's
// room, or an offset or range inside a character of two UTF-16 units, falls
// before that character.
TEST(Dialog, TheNumberFieldKeepsWholeCharacters)
{
    RunDialog([](HWND dialog) {
        QAccessibleInterface* field =
            QAccessible::queryAccessibleInterface(Widget(dialog, IDC_NUMBER));
        QAccessibleEditableTextInterface* editable = field->editableTextInterface();
        const QString face = QString::fromUtf8("\U0001F600");  // two UTF-16 units
        auto* line = static_cast<QLineEdit*>(Widget(dialog, IDC_NUMBER));
        const int room = line->maxLength();
        const std::tuple<std::function<void()>, QString> steps[] = {
            {[&] { editable->replaceText(0, INT_MAX, QString(room - 1, u'7') + face); },
             QString(room - 1, u'7')},
            {[&] { editable->replaceText(0, INT_MAX, "1" + face + "2"); }, "1" + face + "2"},
            {[&] { editable->insertText(2, "5"); }, "15" + face + "2"},
            {[&] { editable->deleteText(3, 4); }, "152"},
        };
        for (const auto& [step, expected] : steps) {
            step();
            EXPECT_TRUE(line->text() == expected)
                << line->text().size() << " units, ending " << line->text().right(4).toStdString();
        }
    });
}

// Each press through the action interface is one press, as each BM_CLICK is
// one WM_COMMAND on Windows, and the client's call returns before the press
// is handled (it may open a box).
TEST(Dialog, EachPressThroughTheActionInterfaceIsOnePress)
{
    RunDialog([](HWND dialog) {
        QAccessibleActionInterface* action =
            QAccessible::queryAccessibleInterface(Widget(dialog, IDC_CALCULATE))->actionInterface();
        ASSERT_NE(action, nullptr);
        ASSERT_EQ(action->actionNames().value(0), QAccessibleActionInterface::pressAction());
        auto calculatePresses = [] {
            int presses = 0;
            for (const auto& [message, wParam] : g_seen)
                presses += message == WM_COMMAND && LOWORD(wParam) == IDC_CALCULATE;
            return presses;
        };
        for (int i = 0; i < 5; ++i)
            action->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(calculatePresses(), 0) << "a press was handled inside the client's call";
        ASSERT_TRUE(QTest::qWaitFor([&] { return calculatePresses() >= 5; }, kHangGuardMs));
        EXPECT_EQ(calculatePresses(), 5);
    });
}

}  // namespace
